// bootblock [--ffs] IN.bin OUT.bb: pads a boot-block image to 1024 bytes and
// stores its checksum.
#include <cstdio>
#include <cstring>
#include <string>

#include "bootblock.h"

int main(int argc, char** argv) {
  bool ffs = false;
  int arg = 1;
  if (arg < argc && std::strcmp(argv[arg], "--ffs") == 0) {
    ffs = true;
    ++arg;
  }
  if (argc - arg != 2) {
    std::fprintf(stderr, "usage: bootblock [--ffs] IN.bin OUT.bb\n");
    return 2;
  }
  std::string error;
  if (embercove::bootblock_build_file(argv[arg], argv[arg + 1], ffs, error) != 0) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}
