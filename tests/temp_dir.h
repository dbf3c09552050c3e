// A fresh folder under /tmp for one test, removed with everything in it when
// the test ends.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

struct TempDir {
    std::filesystem::path p;
    TempDir()
    {
        char tmpl[] = "/tmp/embercove_test_XXXXXX";
        p = mkdtemp(tmpl);
    }
    ~TempDir() { std::filesystem::remove_all(p); }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    std::string at(const std::string &name) const { return (p / name).string(); }
};
