/*
 * Pads a boot image to the fixed block size, stamps its checksum and moves it between host files.
 * The file form reads the input, builds the block in memory and then writes it. Each failure comes
 * back as -1 with a message, to which the file form adds the path concerned.
 */
#include "bootblock.h"

#include "host_file.h"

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


}  // namespace

std::uint32_t bootblock_checksum(std::span<const std::uint8_t, kBootBlockSize> block) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < kBootBlockSize; i += 4) {
    if (i == kBootBlockChecksumOffset) continue;
    const std::uint32_t before = sum;
    sum += read_be32(block.data() + i);
    // Unsigned wrap shows up as a sum smaller than before: 0xFFFFFFFF + 2 gives 1, and the carry
    // makes it 2.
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
  // The output is zeroed before the copy, so `image` must not be a view of `out`.
  out.assign(kBootBlockSize, 0);
  std::memcpy(out.data(), image.data(), image.size());
  // Byte 3 is covered by the checksum, so the flag goes in first. When `ffs` is false, a flag
  // already in the image stays.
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
  if (host_read_file(in_path, image, why) != 0 || bootblock_build(image, ffs, block, why) != 0) {
    error = "bootblock: " + in_path + ": " + why;
    return -1;
  }
  if (host_write_file(out_path, block, why) != 0) {
    error = "bootblock: " + out_path + ": " + why;
    return -1;
  }
  return 0;
}

}  // namespace embercove
