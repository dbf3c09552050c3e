// elf2hunk IN.elf OUT.hunk: converts an m68k ELF file into a hunk executable.
#include <cstdio>
#include <string>

#include "elf2hunk.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: elf2hunk IN.elf OUT.hunk\n");
    return 2;
  }
  std::string error;
  if (embercove::elf_to_hunk_file(argv[1], argv[2], error) != 0) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}
