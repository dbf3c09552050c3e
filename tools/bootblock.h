// Floppy boot blocks: padding to the fixed size and the checksum the boot code
// in ROM verifies before running the block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace embercove {

constexpr std::size_t kBootBlockSize = 1024;
constexpr std::size_t kBootBlockChecksumOffset = 4;

// Checksum of a boot block of kBootBlockSize bytes: the sum of its 256
// big-endian longs with end-around carry, the checksum long itself taken as 0,
// then inverted. Storing it at kBootBlockChecksumOffset makes the full sum
// 0xFFFFFFFF.
std::uint32_t bootblock_checksum(std::span<const std::uint8_t, kBootBlockSize> block);

// Builds a boot block from `image` (the block from offset 0, at most
// kBootBlockSize bytes): pads with zeros, sets the fast-file-system flag in
// byte 3 when `ffs` is true, and stores the checksum.
// Returns 0, or -1 with `error` set.
int bootblock_build(std::span<const std::uint8_t> image, bool ffs,
                    std::vector<std::uint8_t>& out, std::string& error);

// File form of bootblock_build. Returns 0, or -1 with `error` set to a
// complete message ("bootblock: <file>: <problem>"). Nothing is written on
// failure.
int bootblock_build_file(const std::string& in_path, const std::string& out_path,
                         bool ffs, std::string& error);

}  // namespace embercove
