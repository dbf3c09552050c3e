// adf-build: builds an OFS or FFS floppy image from host files.
// Exit status: 0 success, 1 build error, 2 usage error. The output file is
// written to a temporary file beside it and renamed, so it either appears
// complete or not at all.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "adf_builder.h"
#include "host_file.h"

namespace {

constexpr const char* kUsage =
    "Usage: adf-build [OPTIONS] OUTPUT.adf [DEST=SOURCE]...\n"
    "Builds a double-density Amiga floppy image (901,120 bytes) holding the host\n"
    "file SOURCE at path DEST on the disk for each DEST=SOURCE argument. Missing\n"
    "directories in DEST are created; '/' separates names.\n"
    "\n"
    "Options:\n"
    "  --ffs                      Fast File System (default: Old File System)\n"
    "  --name NAME                volume name, 1..30 characters (default: Empty)\n"
    "  --boot FILE                boot block, at most 1024 bytes from offset 0;\n"
    "                             \"DOS\", the flags byte and the checksum are set\n"
    "  --reserve FIRST:COUNT[:FILE]\n"
    "                             set blocks FIRST..FIRST+COUNT-1 aside as raw\n"
    "                             blocks, filled from FILE if given (repeatable)\n"
    "  --dir PATH                 create an empty directory (repeatable)\n"
    "  --help                     show this text\n"
    "\n"
    "Example:\n"
    "  adf-build --ffs --name TW1 out.adf s/startup-sequence=startup.txt c/prog=prog.bin\n";

// An empty file member means the range is set aside but not filled. parse_reserve refuses an empty
// FILE after a second colon, so the two cases stay distinct.
struct Reserve {
  uint32_t first = 0;
  uint32_t count = 0;
  std::string file;
};

struct FileArg {
  std::string dest;
  std::string source;
};

struct Options {
  bool help = false;
  bool ffs = false;
  std::string name = "Empty";
  std::string boot;
  std::vector<Reserve> reserves;
  std::vector<std::string> dirs;
  std::string output;
  std::vector<FileArg> files;
};

// Accepts plain digits only, with no sign or space. The nine-digit limit keeps the largest value
// at 999999999, which fits in 32 bits, so the conversion cannot overflow.
bool parse_u32(const std::string& text, uint32_t* out) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9) return false;
  *out = uint32_t(std::strtoul(text.c_str(), nullptr, 10));
  return true;
}

bool parse_reserve(const std::string& text, Reserve* r) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  const size_t colon2 = text.find(':', colon + 1);
  // With no second colon, npos as the length takes the rest of the text. For "100:20:raw.bin" the
  // colons are at 3 and 6, so the count is the two characters "20". Later colons belong to the
  // file name.
  const std::string count = text.substr(colon + 1, colon2 == std::string::npos ? colon2 : colon2 - colon - 1);
  if (!parse_u32(text.substr(0, colon), &r->first) || !parse_u32(count, &r->count)) return false;
  if (colon2 != std::string::npos) {
    r->file = text.substr(colon2 + 1);
    if (r->file.empty()) return false;
  }
  return true;
}

// Returns an empty string or the usage problem.
std::string parse_args(int argc, char** argv, Options* o) {
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A lone "-" is too short to count as an option and is taken as a positional argument, as is
    // everything after "--".
    if (!options_done && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--") {
        options_done = true;
        continue;
      }
      // Parsing goes on after --help, so a later bad argument is still a usage error; only the
      // need for an output name is dropped.
      if (arg == "--help" || arg == "-h") {
        o->help = true;
        continue;
      }
      if (arg == "--ffs") {
        o->ffs = true;
        continue;
      }
      // Because other names are turned away here, the last else branch below can only mean
      // --reserve.
      if (arg != "--name" && arg != "--boot" && arg != "--reserve" && arg != "--dir") {
        return "unknown option " + arg;
      }
      if (i + 1 >= argc) return arg + " needs a value";
      // The next argument is taken whatever it looks like: "--name --ffs" names the volume "--ffs"
      // and does not select FFS.
      const std::string value = argv[++i];
      if (arg == "--name") {
        o->name = value;
      } else if (arg == "--boot") {
        o->boot = value;
      } else if (arg == "--dir") {
        o->dirs.push_back(value);
      } else {
        Reserve r;
        if (!parse_reserve(value, &r)) return "bad --reserve " + value + " (want FIRST:COUNT[:FILE])";
        o->reserves.push_back(r);
      }
      continue;
    }
    if (o->output.empty()) {
      o->output = arg;
      continue;
    }
    // The first '=' splits the argument, so SOURCE may contain more of them but DEST may not:
    // "c/prog=a=b" reads host file "a=b".
    const size_t eq = arg.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == arg.size()) return "bad file argument " + arg + " (want DEST=SOURCE)";
    o->files.push_back({arg.substr(0, eq), arg.substr(eq + 1)});
  }
  if (!o->help && o->output.empty()) return "no output file given";
  return {};
}

bool read_file(const std::string& path, std::vector<uint8_t>* out, std::string* error) {
  std::string why;
  if (host_read_file(path, *out, why) == 0) return true;
  // "cannot open: reason" / "read error: reason" -> "cannot read PATH: reason"
  *error = "cannot read " + path + ": " + why.substr(why.find(": ") + 2);
  return false;
}

// write may take fewer bytes than asked, so the loop advances by what was accepted. An interrupted
// call is retried; a return of zero counts as failure, which keeps the loop from spinning.
bool write_all(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

// Writes through a temporary file in the same directory, then renames it.
bool write_output(const std::string& path, const std::vector<uint8_t>& image, std::string* error) {
  std::string temp = path + ".XXXXXX";
  // mkstemp replaces the X characters in place, so from here on temp holds the real name that
  // rename and unlink need.
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  // The process mask can only be read by setting it, hence the set and restore. mkstemp creates a
  // private file, and fchmod gives it ordinary permissions: a mask of 022 yields 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  bool ok = ::fchmod(fd, 0666 & ~mask) == 0 && write_all(fd, image.data(), image.size());
  // Saved now because close may overwrite errno before the message is built.
  int err = errno;
  // close can report a delayed write error, so its result decides whether the rename happens. An
  // earlier failure keeps its own error code.
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    *error = "cannot write " + path + ": " + std::strerror(err);
  }
  return ok;
}

// Returns the exit status for a build error, so callers can report and leave in one statement.
int build_error(const std::string& message) {
  std::fprintf(stderr, "adf-build: %s\n", message.c_str());
  return 1;
}

int build_error(const std::string& what, const AdfBuilder& b) { return build_error(what + ": " + adf_error(&b)); }

// The order matters: adf_init must come first, and ranges are reserved before directories and
// files so that allocation steers around them. The output is touched only after every step has
// succeeded.
int build(const Options& o) {
  AdfBuilder b;
  if (adf_init(&b, o.name.c_str(), o.ffs) != 0) return build_error("--name " + o.name, b);

  std::vector<uint8_t> bytes;
  std::string error;
  if (!o.boot.empty()) {
    if (!read_file(o.boot, &bytes, &error)) return build_error(error);
    if (adf_set_boot_block(&b, bytes.data(), bytes.size()) != 0) return build_error(o.boot, b);
  }
  for (const Reserve& r : o.reserves) {
    const std::string what = "--reserve " + std::to_string(r.first) + ":" + std::to_string(r.count);
    if (adf_reserve(&b, r.first, r.count) != 0) return build_error(what, b);
    // Without a file the blocks keep the zeros that adf_init put there.
    if (r.file.empty()) continue;
    if (!read_file(r.file, &bytes, &error)) return build_error(error);
    // adf_write_raw only asks that the target blocks are reserved, so a long file could run on
    // into an adjoining reservation. This check holds it to its own range: two blocks take at most
    // 1024 bytes.
    if (bytes.size() > uint64_t{r.count} * kAdfBlockSize) {
      return build_error(r.file + ": " + std::to_string(bytes.size()) + " bytes do not fit in " +
                         std::to_string(r.count) + " reserved blocks");
    }
    if (adf_write_raw(&b, r.first, bytes.data(), bytes.size()) != 0) return build_error(r.file, b);
  }
  // Order counts among these too: "s/x" creates s on the way, so a later "--dir s" fails as a
  // duplicate, while the reverse order works.
  for (const std::string& dir : o.dirs) {
    if (adf_mkdir(&b, dir.c_str()) != 0) return build_error(dir, b);
  }
  for (const FileArg& f : o.files) {
    if (!read_file(f.source, &bytes, &error)) return build_error(error);
    if (adf_add_file(&b, f.dest.c_str(), bytes.data(), bytes.size()) != 0) return build_error(f.dest, b);
  }
  if (!write_output(o.output, b.image, &error)) return build_error(error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  const std::string problem = parse_args(argc, argv, &o);
  if (!problem.empty()) {
    std::fprintf(stderr, "adf-build: %s\nTry 'adf-build --help'.\n", problem.c_str());
    return 2;
  }
  if (o.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  return build(o);
}
