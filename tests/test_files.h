// Whole files for tests: read back as bytes or text (a missing file reads as
// empty) and written in one go.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<uint8_t> file_bytes(const std::string &path)
{
    std::vector<uint8_t> bytes;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    return bytes;
}

inline std::string file_text(const std::string &path)
{
    std::vector<uint8_t> bytes = file_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// True when every byte was written and the file closed cleanly.
inline bool write_file(const std::string &path, const void *data, size_t size)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    return (std::fclose(f) == 0) && ok;
}

// Writes a test's input file (bytes or text); a failure fails the test.
template <class Contents>
    requires requires(const Contents &c) { c.data(), c.size(); }
void put_file(const std::string &path, const Contents &contents)
{
    ASSERT_TRUE(write_file(path, contents.data(), contents.size())) << "cannot write " << path;
}

inline void put_file(const std::string &path, const char *text)
{
    put_file(path, std::string(text));
}

// A program's output as its lines, and whether a line starts with a prefix.
inline std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

inline bool starts(const std::string &s, const std::string &prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}
