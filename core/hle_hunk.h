// The hunk loader: an AmigaOS executable read through a reader callback
// becomes a segment list in emulated memory, as dos.library's LoadSeg makes
// it: one block per code, data and BSS hunk, chained, with 32-bit
// relocations applied. Programs with the standard AmigaDOS overlays load
// their root here, and their overlay manager's later requests for nodes load
// into the root's hunk table.
//
// The file is outside input: nothing is written outside the segments this
// load allocated (and, for overlays, the hunk table and hunk F's pointer
// area), every count it gives ends in a short read at the latest, and a load
// that fails gives back everything it took.
#pragma once

#include "hle.h"

// Block types (the type word masked with HUNK_TYPE_MASK).
inline constexpr uint32_t HUNK_CODE = 0x3E9;
inline constexpr uint32_t HUNK_DATA = 0x3EA;
inline constexpr uint32_t HUNK_BSS = 0x3EB;
inline constexpr uint32_t HUNK_RELOC32 = 0x3EC;
inline constexpr uint32_t HUNK_SYMBOL = 0x3F0;
inline constexpr uint32_t HUNK_DEBUG = 0x3F1;
inline constexpr uint32_t HUNK_END = 0x3F2;
inline constexpr uint32_t HUNK_HEADER = 0x3F3;
inline constexpr uint32_t HUNK_OVERLAY = 0x3F5;
inline constexpr uint32_t HUNK_BREAK = 0x3F6;
inline constexpr uint32_t HUNK_TYPE_MASK = 0x3FFFFFFF;

// A hunk size longword: the size in longwords and the memory it asks for.
inline constexpr uint32_t HUNK_SIZE_MASK = 0x3FFFFFFF;
inline constexpr uint32_t HUNKF_CHIP = 1u << 30;
inline constexpr uint32_t HUNKF_FAST = 1u << 31;

// A segment: its block's byte size, the next segment's BPTR, then the data.
inline constexpr uint32_t SEG_SIZE = 0;
inline constexpr uint32_t SEG_NEXT = 4;
inline constexpr uint32_t SEG_DATA = 8;

// An overlaid root's hunk F gets, at this offset into its data, the file
// handle, the overlay table's address, the hunk table's BPTR and a 0.
inline constexpr uint32_t HUNK_OVERLAY_POINTERS = 8;
inline constexpr uint32_t HUNK_OVERLAY_POINTERS_END = HUNK_OVERLAY_POINTERS + 16;

// Where the loader reads the file from: `read` copies the next `length`
// bytes to `dest` and returns how many it copied (fewer at the end of the
// file). `data` is the reader's own (dos: the file-handle entry).
struct HunkReader {
    uint32_t (*read)(Machine *m, uint32_t data, uint8_t *dest, uint32_t length);
    uint32_t data;
};

// Loads a root file (LoadSeg): the segment list's BPTR, or 0 with *error
// set to 212 (not a hunk file, nothing allocated), 103 (out of memory) or 0
// (a fatal error; the machine has stopped). Everything a failed load
// allocated is freed again. A program without overlays leaves *overlay all
// 0; one that ends with HUNK_OVERLAY keeps its hunk table, gets its overlay
// table, and *overlay tells both with `fh` (written into hunk F for the
// overlay manager) and the segment list.
uint32_t hle_hunk_load(Machine *m, const HunkReader *reader, uint32_t fh, uint32_t *error, DosOverlay *overlay);

// Loads an overlay node into the hunk table at `hunk_table` (an address),
// which must belong to one of dos's overlay slots: the node's segment list,
// or 0 with *error 103 or 0 as for hle_hunk_load. A failed node's segments
// are freed and its table entries cleared.
uint32_t hle_hunk_node(Machine *m, const HunkReader *reader, uint32_t hunk_table, uint32_t *error);

// Frees every segment of the list (UnLoadSeg without the overlay bookkeeping).
void hle_hunk_unload(Machine *m, uint32_t seglist);
