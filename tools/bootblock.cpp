#include "bootblock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace embercove {

namespace {

std::uint32_t read_be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
         (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

void write_be32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

// Reads a whole file; on failure leaves the reason in `error`.
int read_file(const std::string& path, std::vector<std::uint8_t>& data, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = std::string("cannot open: ") + std::strerror(errno);
    return -1;
  }
  data.clear();
  std::uint8_t buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    error = "read error";
    return -1;
  }
  return 0;
}

// Writes a whole file, removing it again if anything goes wrong.
int write_file(const std::string& path, const std::vector<std::uint8_t>& data,
               std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    error = std::string("cannot create: ") + std::strerror(errno);
    return -1;
  }
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) {
    std::remove(path.c_str());
    error = "write error";
    return -1;
  }
  return 0;
}

}  // namespace

std::uint32_t bootblock_checksum(std::span<const std::uint8_t, kBootBlockSize> block) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < kBootBlockSize; i += 4) {
    if (i == kBootBlockChecksumOffset) continue;
    const std::uint32_t before = sum;
    sum += read_be32(block.data() + i);
    if (sum < before) ++sum;  // end-around carry; cannot overflow again
  }
  return ~sum;
}

int bootblock_build(std::span<const std::uint8_t> image, bool ffs,
                    std::vector<std::uint8_t>& out, std::string& error) {
  if (image.size() > kBootBlockSize) {
    error = std::to_string(image.size()) + " bytes, more than the " +
            std::to_string(kBootBlockSize) + " a boot block holds";
    return -1;
  }
  out.assign(kBootBlockSize, 0);
  std::memcpy(out.data(), image.data(), image.size());
  if (ffs) out[3] |= 1;
  const std::uint32_t sum =
      bootblock_checksum(std::span<const std::uint8_t, kBootBlockSize>(out.data(), kBootBlockSize));
  write_be32(out.data() + kBootBlockChecksumOffset, sum);
  return 0;
}

int bootblock_build_file(const std::string& in_path, const std::string& out_path, bool ffs,
                         std::string& error) {
  std::vector<std::uint8_t> image;
  std::vector<std::uint8_t> block;
  std::string why;
  if (read_file(in_path, image, why) != 0 || bootblock_build(image, ffs, block, why) != 0) {
    error = "bootblock: " + in_path + ": " + why;
    return -1;
  }
  if (write_file(out_path, block, why) != 0) {
    error = "bootblock: " + out_path + ": " + why;
    return -1;
  }
  return 0;
}

}  // namespace embercove
