// The real program in a window under Xvfb, for tests: started with its
// output going to files, found by its title, ended with a signal, and its
// window's pixels read back from the X server.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.h"
#include "test_files.h"

namespace window_harness {

inline std::string output_of(const std::string &command)
{
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

inline void pause_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

inline bool wait_for_file(const std::string &path, int seconds)
{
    for (int i = 0; i < seconds * 20; i++) {
        if (access(path.c_str(), F_OK) == 0) return true;
        pause_ms(50);
    }
    return false;
}

// The program in a window, its output going to files in `dir`.
struct Program {
    pid_t pid = -1;
    std::string out, err;

    Program(const TempDir &dir, const std::vector<std::string> &args, const std::vector<std::string> &env,
            const char *program = TILTWORKSAGA_BIN)
        : out(dir.at("out")), err(dir.at("err"))
    {
        pid = fork();
        if (pid != 0) return;
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(o, 1);
        dup2(e, 2);
        for (const std::string &v : env) putenv(strdup(v.c_str()));
        std::vector<char *> argv{const_cast<char *>(program)};
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(program, argv.data());
        _exit(127);
    }
    ~Program()
    {
        if (pid > 0) finish(SIGKILL);
    }

    // Ends it (a signal SDL turns into a quit event), or waits when `signal` is 0.
    int finish(int signal = SIGTERM)
    {
        if (pid <= 0) return -1;
        if (signal) kill(pid, signal);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The program's window, once it is shown.
    std::string window(const std::string &title = "Tiltworks AGA")
    {
        for (int i = 0; i < 100; i++) {
            std::string id = output_of("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null");
            if (!id.empty()) return id.substr(0, id.find('\n'));
            pause_ms(100);
        }
        return "";
    }
};

struct Capture {
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * w + x]; }
};

inline uint32_t be32(const std::vector<uint8_t> &b, size_t at)
{
    return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
           static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

// The window's pixels as the X server has them (xwd's dump: a big-endian
// header, the colour map, then 32-bit pixels on a 24-bit screen).
inline Capture capture(const std::string &window, const TempDir &dir)
{
    Capture c;
    std::string file = dir.at("window.xwd");
    if (std::system(("xwd -silent -id " + window + " -out '" + file + "'").c_str()) != 0) return c;
    std::vector<uint8_t> b = file_bytes(file);
    if (b.size() < 100) return c;
    uint32_t header = be32(b, 0), bits = be32(b, 44), line = be32(b, 48), colours = be32(b, 76);
    uint32_t byte_order = be32(b, 28);
    c.w = static_cast<int>(be32(b, 16));
    c.h = static_cast<int>(be32(b, 20));
    size_t data = header + 12u * colours;
    if (bits != 32 || b.size() < data + static_cast<size_t>(line) * c.h) return Capture{};
    c.pixels.resize(static_cast<size_t>(c.w) * c.h);
    for (int y = 0; y < c.h; y++)
        for (int x = 0; x < c.w; x++) {
            const uint8_t *p = &b[data + static_cast<size_t>(y) * line + 4u * x];
            uint32_t v = byte_order == 0 ? (p[0] | p[1] << 8 | p[2] << 16) : (p[3] | p[2] << 8 | p[1] << 16);
            c.pixels[static_cast<size_t>(y) * c.w + x] = v & 0xFFFFFF;
        }
    return c;
}

}  // namespace window_harness
