// Guest-code kit: hunk executables from ELF, boot blocks, flat images and
// embedded blobs, checked against values worked out from the guest sources.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bootblock.h"
#include "elf2hunk.h"
#include "guest_blobs.h"
#include "test_files.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Relocs = std::map<std::uint32_t, std::vector<std::uint32_t>>;

// An empty result is recorded as a failure but the test goes on, so a caller that indexes into the
// bytes needs a size check of its own first.
Bytes read_file(const std::string& path) {
  Bytes bytes = file_bytes(path);
  EXPECT_FALSE(bytes.empty()) << "cannot read " << path;
  return bytes;
}

Bytes guest_file(const std::string& name) { return read_file(std::string(GUESTKIT_DIR) + "/" + name); }

// Nothing is range-checked here: the caller must make sure that at + 4 does not pass the end. Each
// high byte is widened to 32 unsigned bits before its shift, which keeps a byte of 0x80 or more
// out of an int's sign bit.
std::uint32_t be32(const Bytes& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// Big-endian bytes of a list of 16-bit words, as instruction listings give them.
Bytes words(std::initializer_list<std::uint16_t> ws) {
  Bytes b;
  for (std::uint16_t w : ws) {
    b.push_back(static_cast<std::uint8_t>(w >> 8));
    b.push_back(static_cast<std::uint8_t>(w));
  }
  return b;
}

// Works on its own copy, so one good image can serve many damaged variants. A patch that runs past
// the end throws from at() instead of writing outside the buffer.
Bytes patched(Bytes b, std::size_t at, std::initializer_list<std::uint8_t> values) {
  for (std::uint8_t v : values) b.at(at++) = v;
  return b;
}

// A hunk as read back by this test's own reader.
struct ReadHunk {
  std::uint32_t header_size = 0;  // size long from HUNK_HEADER, memory bits included
  // Block id: 0x3E9 for code, 0x3EA for data, 0x3EB for BSS.
  std::uint32_t type = 0;
  Bytes data;
  // Keyed by the number of the target hunk; the values are byte offsets, within this hunk's data,
  // of the longs to relocate.
  Relocs relocs;
};

// Reads a hunk file of the shape the converter writes: HUNK_HEADER, then per
// hunk its CODE/DATA/BSS block, an optional RELOC32 block and END.
std::vector<ReadHunk> read_hunks(const Bytes& file) {
  std::size_t pos = 0;
  bool overrun = false;
  // Past the end this returns 0, sets overrun and leaves pos alone, so parsing can go on without
  // reading outside the file. The loops below test overrun because a 0 by itself looks like
  // ordinary data.
  auto next = [&]() -> std::uint32_t {
    if (pos + 4 > file.size()) {
      overrun = true;
      return 0;
    }
    pos += 4;
    return be32(file, pos - 4);
  };
  EXPECT_EQ(next(), 0x3F3u);
  // A zero here is the empty list of resident library names. After it come the hunk count and the
  // first and last hunk numbers, so three hunks read as 3, 0, 2.
  EXPECT_EQ(next(), 0u);
  const std::uint32_t count = next();
  EXPECT_EQ(next(), 0u);
  EXPECT_EQ(next(), count - 1);
  // Checked before the vector is sized, so a damaged count cannot cause a huge allocation. The
  // limit of 16 belongs to this reader, not to the format.
  if (count == 0 || count > 16 || overrun) {
    ADD_FAILURE() << "bad hunk count " << count;
    return {};
  }
  std::vector<ReadHunk> hunks(count);
  // The header lists the sizes of all hunks before the first block begins, hence a separate pass.
  for (ReadHunk& h : hunks) h.header_size = next();
  for (ReadHunk& h : hunks) {
    h.type = next();
    const std::uint32_t longs = next();
    // The top two bits of the header's size are memory flags and the block repeats the size
    // without them: 0x40000002 in the header goes with 2 here.
    EXPECT_EQ(longs, h.header_size & 0x3FFFFFFF);
    if (h.type == 0x3E9 || h.type == 0x3EA) {
      for (std::uint32_t i = 0; i < longs && !overrun; ++i) {
        const std::uint32_t v = next();
        // Split high byte first, which restores the file's byte order and lets the data be
        // compared directly with words().
        for (int s = 24; s >= 0; s -= 8) h.data.push_back(static_cast<std::uint8_t>(v >> s));
      }
    } else {
      // A BSS block ends after its size long, so there is nothing to consume and data stays empty.
      EXPECT_EQ(h.type, 0x3EBu);
    }
    std::uint32_t id = next();
    if (id == 0x3EC) {
      // Each group is a count, a target hunk and that many offsets; a count of zero closes the
      // block. Running out of input also yields zero and ends the loop.
      for (std::uint32_t n = next(); n != 0 && !overrun; n = next()) {
        // Groups naming the same target are joined in file order, and the later comparison is
        // sensitive to the order of offsets within a target.
        std::vector<std::uint32_t>& offsets = h.relocs[next()];
        for (std::uint32_t i = 0; i < n && !overrun; ++i) offsets.push_back(next());
      }
      id = next();
    }
    EXPECT_EQ(id, 0x3F2u);
  }
  EXPECT_FALSE(overrun);
  // Bytes left over after the last END are an error too.
  EXPECT_EQ(pos, file.size());
  return hunks;
}

// Sum of big-endian longs with end-around carry, folded from 64 bits.
std::uint32_t carry_sum(const Bytes& b) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i + 4 <= b.size(); i += 4) {
    sum += be32(b, i);
    // One fold per addition is enough: the largest sum, 0xFFFFFFFF twice, is 0x1FFFFFFFE and folds
    // to 0xFFFFFFFF, which fits in 32 bits again.
    sum = (sum & 0xFFFFFFFF) + (sum >> 32);
  }
  return static_cast<std::uint32_t>(sum);
}

// kit_hunks.s: the hunks worked out from its listing. Relocated longs hold
// offsets into their target hunk; relocations are grouped by target hunk.
const std::vector<ReadHunk> kExpectedKitHunks = {
    {9, 0x3E9,
     words({0x41F9, 0x0000, 0x0008,    // lea table+8,a0       data+8
            0x203C, 0x0000, 0x0004,    // move.l #buffer+4,d0  bss+4
            0x43F9, 0x0000, 0x001E,    // lea sub,a1           code+0x1E
            0x2439, 0x0000, 0x0010,    // move.l table+16,d2   data+16
            0x6100, 0x0004,            // bsr.w sub
            0x4E75, 0x7001, 0x4E75,    // rts; sub: moveq #1,d0; rts
            0x0000}),                  // padding to a long
     {{0, {0x0E}}, {1, {0x02, 0x14}}, {2, {0x08}}}},
    {5, 0x3EA,
     words({0x1111, 0x1111,    // .long 0x11111111
            0x0000, 0x0006,    // .long start+6
            0x0000, 0x000C,    // .long buffer+12
            0x0000, 0x0004,    // .long table+4
            0xABCD, 0x0000}),  // .word 0xABCD, padding
     {{0, {0x04}}, {1, {0x0C}}, {2, {0x08}}}},
    {5, 0x3EB, {}, {}},  // 18 bytes of bss
};

// The size check leaves this function before any indexing, which also covers the empty list
// read_hunks returns for a bad header.
void expect_hunks(const std::vector<ReadHunk>& got, const std::vector<ReadHunk>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("hunk " + std::to_string(i));
    EXPECT_EQ(got[i].header_size, want[i].header_size);
    EXPECT_EQ(got[i].type, want[i].type);
    EXPECT_EQ(got[i].data, want[i].data);
    EXPECT_EQ(got[i].relocs, want[i].relocs);
  }
}

TEST(ElfToHunk, CodeDataAndBssWithReferencesBetweenThem) {
  expect_hunks(read_hunks(guest_file("kit_hunks.hunk")), kExpectedKitHunks);
}

TEST(ElfToHunk, RelocatableObjectGivesTheSameHunks) {
  Bytes out;
  std::string error;
  ASSERT_EQ(embercove::elf_to_hunk(guest_file("kit_hunks_obj.o"), out, error), 0) << error;
  expect_hunks(read_hunks(out), kExpectedKitHunks);
}

TEST(ElfToHunk, ChipSectionsRequestChipMemory) {
  // Bit 30 of a header size asks for chip memory, so 0x40000002 means two longs there; the code
  // hunk's plain 1 asks for no particular memory.
  const std::vector<ReadHunk> want = {
      {1, 0x3E9, words({0x4E75, 0x0000}), {}},
      {0x40000002, 0x3EA, words({0x1234, 0x5678, 0x0000, 0x0000}), {}},
      {0x40000003, 0x3EB, {}, {}},
  };
  expect_hunks(read_hunks(guest_file("kit_chip.hunk")), want);
}

TEST(ElfToHunk, RejectsBadInput) {
  const Bytes elf = guest_file("kit_hunks_elf.elf");
  // 52 bytes is a 32-bit ELF header. The cut at 40 and the patches up to byte 51 below rely on at
  // least that much being present.
  ASSERT_GT(elf.size(), 52u);
  const std::string text = "this is not an ELF file, just some text long enough for a header";
  struct Case {
    const char* what;
    Bytes input;
    const char* error;
  };
  // The patched offsets are ELF header fields: 4 is the class, 5 the byte order, 16 the file type,
  // 18 the machine, 32 the offset of the section headers and 50 the index of the name table. Each
  // row damages one field, so the message shows which check caught it.
  const Case cases[] = {
      {"empty", {}, "not an m68k ELF file"},
      {"garbage", Bytes(text.begin(), text.end()), "not an m68k ELF file"},
      {"truncated header", Bytes(elf.begin(), elf.begin() + 40), "not an m68k ELF file"},
      {"wrong machine", patched(elf, 18, {0x00, 0x3E}), "not an m68k ELF file"},
      {"little-endian", patched(elf, 5, {1}), "not an m68k ELF file"},
      {"64-bit", patched(elf, 4, {2}), "not an m68k ELF file"},
      {"shared object", patched(elf, 16, {0, 3}), "not an executable or relocatable ELF file"},
      {"truncated section headers", Bytes(elf.begin(), elf.end() - 1), "section header out of range"},
      {"section headers far away", patched(elf, 32, {0x7F, 0xFF, 0xFF, 0xF0}),
       "section header out of range"},
      {"bad name table index", patched(elf, 50, {0x7F, 0xFF}), "section name table out of range"},
      {"undefined symbol", guest_file("kit_undef.o"), "undefined symbol 'missing_routine'"},
      {"16-bit absolute", guest_file("kit_abs16.elf"),
       "16-bit absolute relocation at .text+0x2 cannot be expressed"},
      {"PC-relative across hunks", guest_file("kit_pccross.elf"),
       "PC-relative reference at .text+0x4 to .data cannot be expressed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes out;
    std::string error;
    EXPECT_EQ(embercove::elf_to_hunk(c.input, out, error), -1);
    // A substring match, so the converter may put more text around the expected message.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(ElfToHunk, TruncatedOrCorruptedInputFailsCleanly) {
  const Bytes elf = guest_file("kit_hunks_elf.elf");
  Bytes out;
  std::string error;
  // The section headers come last, so every proper prefix is incomplete.
  for (std::size_t n = 0; n < elf.size(); ++n) {
    const Bytes prefix(elf.begin(), elf.begin() + static_cast<std::ptrdiff_t>(n));
    // Stops at the first accepted length instead of reporting a failure for each one after it.
    ASSERT_EQ(embercove::elf_to_hunk(prefix, out, error), -1) << "length " << n;
  }
  // Random damage may or may not be detected, but must never read out of
  // bounds (the sanitizer build checks that).
  std::mt19937 rng(12345);
  // The generator has a fixed seed, so a failing round comes back with the same damage on the next
  // run.
  for (const char* file : {"kit_hunks_elf.elf", "kit_hunks_obj.o"}) {
    const Bytes good = guest_file(file);
    for (int round = 0; round < 3000; ++round) {
      Bytes bad = good;
      // k starts at 0 to 3 and the loop includes 0, so one to four bytes are overwritten. A byte
      // may get its old value back, which is one reason success is accepted.
      for (int k = rng() % 4; k >= 0; --k) bad[rng() % bad.size()] = static_cast<std::uint8_t>(rng());
      // Without this, a message left by an earlier round would satisfy the check below.
      error.clear();
      if (embercove::elf_to_hunk(bad, out, error) != 0) {
        EXPECT_FALSE(error.empty());
      }
    }
  }
}

TEST(ElfToHunk, FileFormNamesTheFileInErrors) {
  const std::string dir = testing::TempDir();
  const std::string bad = dir + "guestkit_bad.elf";
  const std::string out = dir + "guestkit_out.hunk";
  // Clears what an earlier run may have left, so that a file found after the failed call must come
  // from that call.
  std::remove(out.c_str());
  put_file(bad, words({0x1234, 0x5678}));
  std::string error;
  EXPECT_EQ(embercove::elf_to_hunk_file(bad, out, error), -1);
  EXPECT_EQ(error, "elf2hunk: " + bad + ": not an m68k ELF file");
  EXPECT_FALSE(std::ifstream(out).good()) << "no output on failure";

  EXPECT_EQ(embercove::elf_to_hunk_file(dir + "guestkit_missing.elf", out, error), -1);
  // rfind with position 0 tests for a prefix; whatever follows "cannot open" is left unchecked.
  EXPECT_EQ(error.rfind("elf2hunk: " + dir + "guestkit_missing.elf: cannot open", 0), 0u) << error;

  ASSERT_EQ(embercove::elf_to_hunk_file(std::string(GUESTKIT_DIR) + "/kit_hunks_elf.elf", out, error), 0)
      << error;
  EXPECT_EQ(read_file(out), guest_file("kit_hunks.hunk"));
  std::remove(out.c_str());
  std::remove(bad.c_str());
}

TEST(BootBlock, ChecksumWithEndAroundCarry) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::size_t, std::uint32_t>> longs;  // offset, value; rest zero
    std::uint32_t checksum;
  };
  // The expected value is the complement of the sum, leaving out the long at offset 4. In the
  // carry row 0xFFFFFFFF + 2 wraps to 1, the carry makes it 2, and the result is 0xFFFFFFFD.
  // Offset 1020 is the block's last long, so its carry has to be folded after the final addition.
  const Case cases[] = {
      {"all zero", {}, 0xFFFFFFFF},
      {"checksum field ignored", {{4, 0x12345678}}, 0xFFFFFFFF},
      {"plain sum", {{0, 0x444F5300}, {8, 0x370}}, ~std::uint32_t{0x444F5670}},
      {"carry folds back", {{0, 0xFFFFFFFF}, {8, 0x00000002}}, ~std::uint32_t{0x00000002}},
      {"carry from the last long", {{0, 0x80000000}, {1020, 0x80000000}}, ~std::uint32_t{1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::array<std::uint8_t, embercove::kBootBlockSize> block{};
    for (const auto& [at, v] : c.longs)
      for (int i = 0; i < 4; ++i) block[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    EXPECT_EQ(embercove::bootblock_checksum(block), c.checksum);
  }
}

TEST(BootBlock, BuiltBlocksArePaddedAndChecksummed) {
  struct Case {
    const char* file;
    std::uint8_t flags;
  };
  for (const Case& c : {Case{"kit_boot.bb", 0}, Case{"kit_boot_ffs.bb", 1}}) {
    SCOPED_TRACE(c.file);
    const Bytes bb = guest_file(c.file);
    // Fatal, because the fixed offsets below would otherwise index past a short file.
    ASSERT_EQ(bb.size(), 1024u);
    EXPECT_EQ(Bytes(bb.begin(), bb.begin() + 4), (Bytes{'D', 'O', 'S', c.flags}));
    EXPECT_EQ(be32(bb, 8), 880u);
    // The code begins right after the 12-byte header: moveq #0,d0 and rts.
    EXPECT_EQ(Bytes(bb.begin() + 12, bb.begin() + 16), words({0x7000, 0x4E75}));
    EXPECT_EQ(Bytes(bb.begin() + 16, bb.end()), Bytes(1024 - 16, 0));
    // The stored checksum is the complement of the sum of the other longs, and a value plus its
    // complement is all ones.
    EXPECT_EQ(carry_sum(bb), 0xFFFFFFFFu);
  }
}

TEST(BootBlock, RejectsImagesLargerThanABlock) {
  Bytes out;
  std::string error;
  // Exactly 1024 bytes still fits; the next call goes one byte over.
  EXPECT_EQ(embercove::bootblock_build(Bytes(1024, 0x4E), false, out, error), 0);
  EXPECT_EQ(carry_sum(out), 0xFFFFFFFFu);
  EXPECT_EQ(embercove::bootblock_build(Bytes(1025, 0x4E), false, out, error), -1);
  EXPECT_EQ(error, "1025 bytes, more than the 1024 a boot block holds");

  const std::string in = testing::TempDir() + "guestkit_big.bin";
  put_file(in, Bytes(1100, 0));
  EXPECT_EQ(embercove::bootblock_build_file(in, in + ".bb", false, error), -1);
  // The file form puts the tool name and the path in front of the message that bootblock_build
  // gives.
  EXPECT_EQ(error, "bootblock: " + in + ": 1100 bytes, more than the 1024 a boot block holds");
  EXPECT_FALSE(std::ifstream(in + ".bb").good());
  std::remove(in.c_str());
}

TEST(FlatImage, LinkedAtItsOrigin) {
  // The image is linked at 0x1000 and carries no relocations, so its longs hold final addresses:
  // data is at 0x1010 and data+4 is stored as 0x1014.
  EXPECT_EQ(guest_file("kit_flat.bin"),
            words({0x7001,                  // 1000: moveq #1,d0
                   0x323C, 0x1234,          // 1002: move.w #KIT_VALUE,d1 (from kit_flat.i)
                   0x243C, 0x0000, 0x1010,  // 1006: move.l #data,d2
                   0x4E75,                  // 100C: rts
                   0x4E71,                  // 100E: nop
                   0x0000, 0x1000,          // 1010: data: .long start
                   0x0000, 0x1014}));       // 1014: .long data+4
}

TEST(Embed, BlobsMatchTheBuiltFiles) {
  struct Case {
    const char* file;
    const unsigned char* data;
    unsigned int size;
  };
  for (const Case& c : {Case{"kit_flat.bin", guest_kit_flat, guest_kit_flat_size},
                        Case{"kit_boot.bb", guest_kit_boot, guest_kit_boot_size},
                        Case{"kit_hunks.hunk", guest_kit_hunks, guest_kit_hunks_size}}) {
    SCOPED_TRACE(c.file);
    // Comparing vectors checks the length as well as the bytes, so a wrong size constant fails
    // here too.
    EXPECT_EQ(Bytes(c.data, c.data + c.size), guest_file(c.file));
  }
}

}  // namespace
