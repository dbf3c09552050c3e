/*
 * Moves a whole file between disk and a byte vector, turning failures into -1 and a message for
 * the caller to print.
 */
#include "host_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

int host_read_file(const std::string& path, std::vector<std::uint8_t>& data, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = std::string("cannot open: ") + std::strerror(errno);
    return -1;
  }
  data.clear();
  std::uint8_t buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
  const bool failed = std::ferror(f) != 0;
  // Saved before fclose, which may overwrite errno before the message is built.
  const int err = errno;
  std::fclose(f);
  if (failed) {
    error = std::string("read error: ") + std::strerror(err);
    return -1;
  }
  return 0;
}

int host_write_file(const std::string& path, const std::vector<std::uint8_t>& data, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    error = std::string("cannot create: ") + std::strerror(errno);
    return -1;
  }
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // fclose flushes buffered bytes, so a full disk may show up only here; it comes first so that it
  // runs even after a short fwrite.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) {
    std::remove(path.c_str());
    error = "write error";
    return -1;
  }
  return 0;
}
