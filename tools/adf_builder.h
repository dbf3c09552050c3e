// Builds double-density AmigaDOS floppy images (OFS or FFS) in memory.
//
// Every call leaves the image a complete, consistent volume: the bitmap and all
// checksums are kept current, so the bytes can be saved at any moment. Calls
// return 0 on success or -1 with the cause in adf_error(); a failing call leaves
// the image and the allocation state exactly as they were.
//
// Blocks for headers, extension blocks and data are taken from 882 upward, then
// from 2 upward, skipping anything in use or reserved, so the same sequence of
// calls always yields the same bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint32_t kAdfBlockSize = 512;
inline constexpr uint32_t kAdfBlockCount = 1760;
inline constexpr size_t kAdfImageSize = size_t{kAdfBlockSize} * kAdfBlockCount;  // 901,120
inline constexpr size_t kAdfBootSize = 1024;
inline constexpr size_t kAdfBootCodeOffset = 12;
inline constexpr uint32_t kAdfRootBlock = 880;
inline constexpr uint32_t kAdfBitmapBlock = 881;
inline constexpr size_t kAdfMaxNameLength = 30;

// AmigaDOS date stamp: days since 1978-01-01, minutes past midnight, 1/50 s ticks.
struct AdfDate {
  uint32_t days = 0;
  uint32_t minutes = 0;
  uint32_t ticks = 0;
};

enum class AdfBlockUse : uint8_t {
  kFree,
  kSystem,    // boot block, root block, bitmap
  kReserved,  // raw blocks set aside by adf_reserve
  kFile,      // directory and file headers, extension and data blocks
};

struct AdfBuilder {
  std::vector<uint8_t> image;  // kAdfImageSize bytes once adf_init has succeeded
  std::array<AdfBlockUse, kAdfBlockCount> use{};
  bool ffs = false;
  AdfDate date;  // stamped on the root and on every entry created afterwards
  std::string error;
};

// Starts an empty volume. The name is 1..30 characters without ':' or '/'.
int adf_init(AdfBuilder* b, const char* volume_name, bool ffs);

// Sets the date used for the root block and for entries created from now on.
int adf_set_date(AdfBuilder* b, AdfDate date);

// Makes the disk bootable. adf_set_boot_block takes a boot block image of at most
// 1024 bytes written from offset 0 (bytes from offset 8 on are kept as given);
// adf_set_boot_code takes code of at most 1012 bytes placed from offset 12, with
// the root block number written at offset 8. Both then write "DOS" and the
// file-system flag at offset 0 and the boot checksum at offset 4.
int adf_set_boot_block(AdfBuilder* b, const uint8_t* data, size_t size);
int adf_set_boot_code(AdfBuilder* b, const uint8_t* code, size_t size);

// Creates a directory; missing parent directories are created too. Paths use
// '/' between names, names are 1..30 characters without ':' and compare
// case-insensitively (a..z only). An existing entry of the same name is an error.
int adf_mkdir(AdfBuilder* b, const char* path);

// Adds a file of any size that fits, creating missing parent directories.
int adf_add_file(AdfBuilder* b, const char* path, const uint8_t* data, size_t size);

// Sets blocks first..first+count-1 aside for raw data (for track loaders): they
// are marked used and never given to files. Every block must be free.
int adf_reserve(AdfBuilder* b, uint32_t first_block, uint32_t count);

// Copies raw bytes into reserved blocks starting at the given block.
int adf_write_raw(AdfBuilder* b, uint32_t block, const uint8_t* data, size_t size);

// Blocks still free for files and directories.
uint32_t adf_free_blocks(const AdfBuilder* b);

// Cause of the last failure.
const char* adf_error(const AdfBuilder* b);
