// Converts a big-endian m68k ELF32 file (a linked executable carrying its
// relocations via --emit-relocs, or an unlinked relocatable object) into an
// AmigaDOS hunk executable: one hunk per non-empty allocated section.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace embercove {

// Hunk block identifiers used in the output.
constexpr std::uint32_t kHunkCode = 0x3E9;
constexpr std::uint32_t kHunkData = 0x3EA;
constexpr std::uint32_t kHunkBss = 0x3EB;
constexpr std::uint32_t kHunkReloc32 = 0x3EC;
constexpr std::uint32_t kHunkEnd = 0x3F2;
constexpr std::uint32_t kHunkHeader = 0x3F3;
// Memory request bit in a HUNK_HEADER size long: the hunk must be in chip RAM.
constexpr std::uint32_t kHunkMemChip = 1u << 30;

// Converts the ELF image `elf` into hunk file bytes in `out`.
// Returns 0, or -1 with `error` describing the problem (no file-name prefix).
int elf_to_hunk(std::span<const std::uint8_t> elf, std::vector<std::uint8_t>& out,
                std::string& error);

// Reads `in_path`, converts it and writes `out_path`. Returns 0, or -1 with
// `error` set to a complete message ("elf2hunk: <file>: <problem>"). Nothing
// is written when the conversion fails.
int elf_to_hunk_file(const std::string& in_path, const std::string& out_path,
                     std::string& error);

}  // namespace embercove
