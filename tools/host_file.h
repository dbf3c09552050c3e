// Whole-file reads and writes for the host tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads the whole file. Returns 0, or -1 with the cause in `error`
// ("cannot open: No such file or directory", "read error: ...").
int host_read_file(const std::string& path, std::vector<std::uint8_t>& data, std::string& error);

// Writes the whole file, removing it again if anything goes wrong. Returns 0,
// or -1 with the cause in `error`.
int host_write_file(const std::string& path, const std::vector<std::uint8_t>& data, std::string& error);
