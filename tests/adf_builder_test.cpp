// Tests for the ADF builder and the adf-build command. Images are checked with
// a reader written here from the on-disk format, sharing no code with the
// builder: it walks boot block, root, hash chains, headers, extension and data
// blocks, recomputes every checksum and compares the bitmap with the blocks it
// found in use.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adf_builder.h"
#include "test_files.h"

namespace {

// Builds disk images through the library calls or the adf-build executable, then parses the raw
// bytes back into a Volume holding a tree of Node values and compares that tree with what was put
// in. Reader keeps two pieces of state for one pass: the set of block numbers reached so far and
// the text of the first problem. Boot block and root are read first, the directory tree only if
// they were sound, and the bitmap last, because it is judged against the finished set. Tests
// therefore expect an empty string from read_volume before they look at the tree. The command
// tests run the executable in a temporary directory and read its output with the same reader.
constexpr size_t kBlock = 512;
constexpr uint32_t kBlocks = 1760;
constexpr uint32_t kRoot = 880;

// ---- Independent reader -------------------------------------------------

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Folds ASCII letters only; bytes outside a to z, accented ones included, come back unchanged and
// so compare by exact value.
char fold(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

bool names_equal(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// The hash starts from the length, is cut to 11 bits after each character and reduced to one of 72
// slots. For "ab": 2*13+65 = 91, then 91*13+66 = 1249, and 1249 % 72 = 25. The cast to uint8_t
// keeps characters above 127 from being added as negative numbers.
uint32_t ref_hash(const std::string& name) {
  uint32_t h = uint32_t(name.size());
  for (char c : name) h = (h * 13 + uint8_t(fold(c))) & 0x7FF;
  return h % 72;
}

// A directory owns its children by value, in slot order and then chain order. The data and block
// lists are filled for files only, and children for directories only.
struct Node {
  std::string name;
  bool dir = false;
  uint32_t header = 0;
  uint32_t slot = 0;       // index in the parent's hash table
  uint32_t chain_pos = 0;  // 0 = straight from the table, 1 = first hash_chain link, ...
  uint32_t days = 0, minutes = 0, ticks = 0;
  std::vector<uint8_t> data;
  // Block numbers in file order, gathered across the header and its extension blocks.
  std::vector<uint32_t> data_blocks;
  std::vector<uint32_t> extension_blocks;
  std::vector<Node> children;
};

struct Volume {
  bool ffs = false;
  bool bootable = false;
  uint32_t boot_checksum = 0;
  std::string name;
  // Three triples of days, minutes and ticks, so dates[3] to dates[5] are the disk alteration.
  uint32_t dates[9] = {};  // root alteration, disk alteration, creation
  Node root;
  std::set<uint32_t> blocks;  // every block the file system reached, plus the bitmap
};

// Good for one read() only, since claimed_ and problem_ are never reset. It holds references to
// the image and the reserved set, so both must outlive it.
class Reader {
 public:
  Reader(const std::vector<uint8_t>& img, const std::set<uint32_t>& reserved) : img_(img), reserved_(reserved) {}

  // Returns "" for a consistent volume, else the first problem found.
  std::string read(Volume* v) {
    // Returns at once because the block accessors do no bounds checks; the checks that follow rely
    // on the full 1760 * 512 = 901120 bytes being there.
    if (img_.size() != kBlock * kBlocks) return "image is " + std::to_string(img_.size()) + " bytes";
    read_boot(v);
    read_root(v);
    // The walk starts only from a sound root, as its hash table supplies the block numbers to
    // follow.
    if (problem_.empty()) read_dir(kRoot, &v->root);
    if (problem_.empty()) read_bitmap(v);
    return problem_;
  }

 private:
  // Does not check n. Block numbers taken from the image have to pass claim() before they are used
  // here.
  const uint8_t* blk(uint32_t n) const { return img_.data() + size_t{n} * kBlock; }
  uint32_t at(uint32_t n, size_t off) const { return be32(blk(n) + off); }

  // Keeps the first message and ignores later ones. It also returns false when ok is true but an
  // earlier check failed, so callers that test the result stop at the next opportunity.
  bool expect(bool ok, const std::string& what) {
    if (!ok && problem_.empty()) problem_ = what;
    return ok && problem_.empty();
  }

  // The order of the tests matters: a number enters claimed_ only once it is in range and not
  // reserved. A second arrival at the same block fails the insert, which catches blocks shared by
  // two files and also ends a chain that loops.
  bool claim(uint32_t n, const std::string& what) {
    const std::string where = what + " block " + std::to_string(n);
    return expect(n >= 2 && n < kBlocks, where + " out of range") &&
           expect(reserved_.count(n) == 0, where + " lies in a reserved range") &&
           expect(claimed_.insert(n).second, where + " reached twice");
  }

  // The stored checksum is one of the 128 longs added, so a correct block sums to zero modulo
  // 2^32.
  bool checksum_ok(uint32_t n) const {
    uint32_t sum = 0;
    for (size_t i = 0; i < kBlock; i += 4) sum += be32(blk(n) + i);
    return sum == 0;
  }

  // The first byte is the length and no terminator follows: 03 54 57 31 reads as "TW1".
  std::string bcpl(uint32_t n, size_t off) const {
    const uint8_t* p = blk(n) + off;
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
  }

  // AmigaDOS paths use ':' and '/' as separators, so neither may occur inside a name; the length
  // has to be 1 to 30.
  bool name_ok(const std::string& s) const {
    return !s.empty() && s.size() <= 30 && s.find(':') == std::string::npos && s.find('/') == std::string::npos;
  }

  // A zero checksum long is taken to mean a disk that does not boot; in that case the other bytes
  // after the flag must be zero too.
  void read_boot(Volume* v) {
    const uint8_t* b = img_.data();
    expect(b[0] == 'D' && b[1] == 'O' && b[2] == 'S' && b[3] <= 1, "boot block does not start with DOS and a flag 0/1");
    v->ffs = b[3] == 1;
    v->boot_checksum = be32(b + 4);
    v->bootable = v->boot_checksum != 0;
    if (v->bootable) {
      uint32_t sum = 0;
      for (size_t i = 0; i < 1024; i += 4) {
        // Adds with the carry wrapped back in, counting the checksum's own long at offset 4 as
        // zero. For example 0xFFFFFFFF + 2 gives 0x100000001, which folds to 1 + 1 = 2.
        const uint64_t wide = uint64_t{sum} + (i == 4 ? 0 : be32(b + i));
        sum = uint32_t(wide) + uint32_t(wide >> 32);
      }
      expect(~sum == v->boot_checksum, "boot checksum wrong");
    } else {
      for (size_t i = 4; i < 1024; ++i) {
        // Stops at the first nonzero byte, or straight away if the flag check above has already
        // failed.
        if (!expect(b[i] == 0, "non-bootable boot block has data at " + std::to_string(i))) break;
      }
    }
  }

  void read_root(Volume* v) {
    // Entered directly, without claim(), so that a directory entry pointing back at the root is
    // reported as reached twice.
    claimed_.insert(kRoot);
    expect(checksum_ok(kRoot), "root checksum wrong");
    expect(at(kRoot, 0) == 2 && at(kRoot, 4) == 0 && at(kRoot, 8) == 0 && at(kRoot, 12) == 72, "root header fields");
    expect(at(kRoot, 312) == 0xFFFFFFFF, "root bitmap flag not valid");
    expect(at(kRoot, 316) == 881, "root does not point to the bitmap at 881");
    // These 25 longs must be zero because the single bitmap block at 881 covers the whole disk.
    for (size_t off = 320; off <= 416; off += 4) expect(at(kRoot, off) == 0, "extra bitmap pointer in root");
    expect(at(kRoot, 496) == 0 && at(kRoot, 500) == 0 && at(kRoot, 504) == 0 && at(kRoot, 508) == 1,
           "root chain/parent/extension/secondary type");
    v->name = bcpl(kRoot, 432);
    expect(name_ok(v->name), "bad volume name");
    // Three groups of three consecutive longs, at 420, 472 and 484, in the order of Volume::dates.
    const size_t date_offsets[] = {420, 424, 428, 472, 476, 480, 484, 488, 492};
    for (int i = 0; i < 9; ++i) v->dates[i] = at(kRoot, date_offsets[i]);
  }

  // Visits the 72 hash slots and follows each chain, recursing into subdirectories. It ends even
  // on a damaged image, because claim() lets a block through only once.
  void read_dir(uint32_t dir, Node* node) {
    node->dir = true;
    for (uint32_t slot = 0; slot < 72; ++slot) {
      uint32_t pos = 0;
      // The link at offset 496 joins entries that share a slot. Testing problem_ here stops the
      // walk in this directory and in its callers after the first failure.
      for (uint32_t n = at(dir, 24 + 4 * slot); n != 0 && problem_.empty(); n = at(n, 496), ++pos) {
        // Must come before the field reads below, which would otherwise use an unchecked block
        // number.
        if (!claim(n, "header")) return;
        Node child;
        child.header = n;
        child.slot = slot;
        child.chain_pos = pos;
        child.name = bcpl(n, 432);
        child.days = at(n, 420);
        child.minutes = at(n, 424);
        child.ticks = at(n, 428);
        const std::string what = "entry \"" + child.name + "\"";
        expect(checksum_ok(n), what + ": checksum wrong");
        expect(at(n, 0) == 2 && at(n, 4) == n, what + ": type/header key");
        expect(at(n, 500) == dir, what + ": parent pointer");
        expect(name_ok(child.name), what + ": bad name");
        // An entry in another slot would be missed by a lookup that hashes the name, even though
        // this full walk finds it.
        expect(ref_hash(child.name) == slot, what + ": in the wrong hash slot");
        // Compares with entries from earlier slots as well; those read later do their own
        // comparison, so each pair is tested once.
        for (const Node& sibling : node->children) {
          expect(!names_equal(sibling.name, child.name), what + ": duplicate name in directory");
        }
        const uint32_t sec = at(n, 508);
        if (sec == 2) {
          expect(at(n, 504) == 0, what + ": directory with extension");
          read_dir(n, &child);
        } else if (expect(sec == 0xFFFFFFFD, what + ": unknown secondary type")) {
          read_file(n, &child);
        }
        // Moved in only once its own subtree or contents have been read, so nothing refers to the
        // child while the vector may reallocate.
        node->children.push_back(std::move(child));
      }
    }
  }

  // First collects the data block pointers from the header and its extensions, then reads the data
  // in that order. Any structural error returns early and leaves the node partly filled, with
  // problem_ set.
  void read_file(uint32_t h, Node* node) {
    const std::string what = "file \"" + node->name + "\"";
    const uint32_t size = at(h, 324);
    // An OFS data block spends 24 of its 512 bytes on a header, leaving 488; an FFS block is data
    // throughout.
    const uint32_t per_block = img_[3] == 1 ? 512 : 488;
    // Rounds up: 489 bytes in OFS give (489 + 487) / 488 = 2 blocks, and an empty file gives 0.
    const uint32_t count = (size + per_block - 1) / per_block;

    std::vector<uint32_t> pointers;
    // The header and the extension blocks keep their pointer table at the same offsets, so one
    // loop serves both, starting with the header.
    for (uint32_t b = h;;) {
      const uint32_t high = at(b, 8);
      if (!expect(high <= 72, what + ": high_seq over 72")) return;
      for (uint32_t i = 0; i < 72; ++i) {
        // The table is filled backwards: pointer 0 is at offset 308 and pointer 71 at 308 - 284 =
        // 24.
        const uint32_t p = at(b, 308 - 4 * i);
        if (i < high) pointers.push_back(p);
        else expect(p == 0, what + ": pointer beyond high_seq");
      }
      const uint32_t next = at(b, 504);
      if (next == 0) break;
      // Only the last block of the chain may have unused pointer slots.
      if (!expect(high == 72, what + ": extension after a block that is not full")) return;
      if (!claim(next, what + " extension")) return;
      expect(checksum_ok(next), what + ": extension checksum wrong");
      // The parent field of an extension names the file header, even when the extension was
      // reached from another extension.
      expect(at(next, 0) == 16 && at(next, 4) == next && at(next, 500) == h && at(next, 508) == 0xFFFFFFFD,
             what + ": extension block fields");
      node->extension_blocks.push_back(next);
      b = next;
    }
    // Has to stop here on a mismatch, since the code below indexes pointers by count.
    if (!expect(pointers.size() == count, what + ": " + std::to_string(pointers.size()) + " data blocks for " +
                                              std::to_string(size) + " bytes")) {
      return;
    }
    expect(at(h, 16) == (count > 0 ? pointers[0] : 0), what + ": first data block pointer");

    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t d = pointers[i];
      if (!claim(d, what + " data")) return;
      // The last block may be partly used: 102400 bytes in OFS fill 209 blocks (101992 bytes) and
      // leave 408 for the last.
      const uint32_t chunk = std::min(per_block, size - i * per_block);
      const uint8_t* bytes = blk(d);
      // Only OFS data blocks carry a type, owner, sequence number counted from 1, length, link and
      // checksum; in FFS there is nothing but the contents to check.
      if (per_block == 488) {
        expect(checksum_ok(d), what + ": data block checksum wrong");
        expect(at(d, 0) == 8 && at(d, 4) == h && at(d, 8) == i + 1 && at(d, 12) == chunk, what + ": data block header");
        expect(at(d, 16) == (i + 1 < count ? pointers[i + 1] : 0), what + ": next_data pointer");
        bytes += 24;
      }
      // Appends the used bytes only, so padding after the end of the file is not looked at.
      node->data.insert(node->data.end(), bytes, bytes + chunk);
    }
    node->data_blocks = pointers;
  }

  // Runs after the tree walk, when claimed_ holds the root and the headers, extensions and data
  // blocks found. It adds the bitmap block itself before comparing.
  void read_bitmap(Volume* v) {
    claimed_.insert(881);
    uint32_t sum = 0;
    for (size_t i = 0; i < kBlock; i += 4) sum += at(881, i);
    expect(sum == 0, "bitmap checksum wrong");
    for (uint32_t n = 2; n < kBlocks; ++n) {
      // Long 0 is the checksum and a set bit means free. Block 1759 gives 1757 = 54 * 32 + 29, so
      // it is bit 29 of the long at offset 220.
      const bool free = (at(881, 4 + 4 * ((n - 2) / 32)) >> ((n - 2) % 32) & 1) != 0;
      const bool used = claimed_.count(n) != 0 || reserved_.count(n) != 0;
      // Fails in both directions: a used block marked free and a block marked used that nothing
      // reaches.
      if (!expect(free != used, "bitmap says block " + std::to_string(n) + (free ? " is free" : " is used"))) break;
    }
    v->blocks = claimed_;
  }

  const std::vector<uint8_t>& img_;
  const std::set<uint32_t>& reserved_;
  std::set<uint32_t> claimed_;
  // Empty as long as no check has failed.
  std::string problem_;
};

// The default reserved set is a temporary that lives until the call returns, which is long enough
// because the Reader is gone by then.
std::string read_volume(const std::vector<uint8_t>& img, Volume* v, const std::set<uint32_t>& reserved = {}) {
  return Reader(img, reserved).read(v);
}

// Looks names up without regard to case and returns a pointer into the tree, valid while the
// Volume lives unchanged. The result is null for an unknown name, an empty path, a trailing slash
// or a path that goes through a file.
const Node* find(const Node& root, const std::string& path) {
  const Node* node = &root;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    // Without a further slash the length is npos, which makes substr take the rest of the path.
    const std::string name = path.substr(start, slash == std::string::npos ? slash : slash - start);
    const Node* next = nullptr;
    for (const Node& c : node->children) {
      if (names_equal(c.name, name)) next = &c;
    }
    if (next == nullptr) return nullptr;
    node = next;
    if (slash == std::string::npos) return node;
    start = slash + 1;
  }
}

// ---- Helpers ------------------------------------------------------------

std::vector<uint8_t> pattern(size_t size, uint32_t seed) {
  std::vector<uint8_t> out(size);
  // The + 1 gives seed 0 a nonzero state; from zero the xorshift steps below would produce nothing
  // but zero bytes. The same size and seed always give the same bytes, so a test can call
  // pattern() again for its expected data.
  uint32_t x = seed * 2654435761u + 1;
  for (uint8_t& byte : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    byte = uint8_t(x >> 11);
  }
  return out;
}

std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

const std::vector<uint8_t> kStartup = bytes_of("; Tiltworks AGA\nc/prog\n");
// 3000 bytes need 7 OFS blocks (6 * 488 = 2928) or 6 FFS blocks, so the last block is partly
// filled in both.
const std::vector<uint8_t> kProg = pattern(3000, 1);
const std::vector<uint8_t> kBig = pattern(102400, 2);

int add(AdfBuilder* b, const char* path, const std::vector<uint8_t>& data) {
  return adf_add_file(b, path, data.data(), data.size());
}

void expect_tw1(const Volume& v, bool ffs) {
  EXPECT_EQ(v.ffs, ffs);
  EXPECT_EQ(v.name, "TW1");
  const Node* startup = find(v.root, "s/startup-sequence");
  const Node* prog = find(v.root, "c/prog");
  const Node* big = find(v.root, "big");
  // Guards the dereferences below. A failed ASSERT leaves only this helper, not the test that
  // called it.
  ASSERT_TRUE(startup && prog && big);
  EXPECT_TRUE(find(v.root, "s")->dir);
  EXPECT_TRUE(find(v.root, "c")->dir);
  EXPECT_EQ(startup->data, kStartup);
  EXPECT_EQ(prog->data, kProg);
  EXPECT_EQ(big->data, kBig);
  // 102,400 bytes: 210 blocks of 488 (OFS) or 200 of 512 (FFS), two extension blocks either way.
  EXPECT_EQ(big->data_blocks.size(), ffs ? 200u : 210u);
  EXPECT_EQ(big->extension_blocks.size(), 2u);
}

struct Fs {
  const char* label;
  bool ffs;
};
constexpr Fs kFileSystems[] = {{"OFS", false}, {"FFS", true}};

// ---- Builder tests ------------------------------------------------------

TEST(AdfBuilder, Tw1DiskReadsBack) {
  for (const Fs& fs : kFileSystems) {
    SCOPED_TRACE(fs.label);
    AdfBuilder b;
    ASSERT_EQ(adf_init(&b, "TW1", fs.ffs), 0);
    ASSERT_EQ(add(&b, "s/startup-sequence", kStartup), 0) << adf_error(&b);
    ASSERT_EQ(add(&b, "c/prog", kProg), 0) << adf_error(&b);
    ASSERT_EQ(add(&b, "big", kBig), 0) << adf_error(&b);
    Volume v;
    ASSERT_EQ(read_volume(b.image, &v), "");
    expect_tw1(v, fs.ffs);
    EXPECT_FALSE(v.bootable);
    // The 2 stands for the boot blocks, which lie outside the bitmap; blocks already includes root
    // and bitmap.
    EXPECT_EQ(adf_free_blocks(&b), kBlocks - 2 - v.blocks.size());
  }
}

// Every long below was worked out by hand from the block layouts.
TEST(AdfBuilder, EmptyVolumeMatchesHandComputedBlocks) {
  for (const Fs& fs : kFileSystems) {
    SCOPED_TRACE(fs.label);
    AdfBuilder b;
    ASSERT_EQ(adf_init(&b, "TW1", fs.ffs), 0);
    std::vector<uint8_t> want(kBlock * kBlocks, 0);
    // Writes one big-endian long into the expected image.
    auto put = [&](uint32_t block, size_t off, uint32_t v) {
      uint8_t* p = want.data() + block * kBlock + off;
      p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
    };
    put(0, 0, fs.ffs ? 0x444F5301 : 0x444F5300);  // "DOS" + flags, checksum 0
    put(880, 0, 2);
    put(880, 12, 72);
    put(880, 20, 0xFCABA514);  // -(2 + 72 - 1 + 881 + 0x03545731 + 1)
    put(880, 312, 0xFFFFFFFF);
    put(880, 316, 881);
    put(880, 432, 0x03545731);  // BCPL "TW1"
    put(880, 508, 1);
    put(881, 0, 0xC000C037);  // -(53 * 0xFFFFFFFF + 0xFFFF3FFF + 0x3FFFFFFF)
    // Has to come before the two puts below, which overwrite longs 28 and 55. 55 longs are needed
    // because 54 give only 1728 bits for the 1758 blocks from 2 on.
    for (uint32_t i = 1; i <= 55; ++i) put(881, 4 * i, 0xFFFFFFFF);
    put(881, 4 * 28, 0xFFFF3FFF);  // blocks 880 and 881: bits 14 and 15 of long 28
    put(881, 4 * 55, 0x3FFFFFFF);  // long 55 covers blocks 1730..1759 only
    // Compares the complete image, so the date fields and the blocks not written above must be
    // zero as well.
    EXPECT_TRUE(b.image == want);
    EXPECT_EQ(adf_free_blocks(&b), 1756u);
  }
}

TEST(AdfBuilder, BootBlockChecksum) {
  // Code FFFFFFFF 00000002 after "DOS"+flags and root 880 (0x370): the carry-add
  // sum is 0x444F5672 (OFS) / 0x444F5673 (FFS), the checksum its complement.
  const std::vector<uint8_t> code = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 2};
  std::vector<uint8_t> full(1024, 0);
  // The first eight bytes are deliberately wrong: the checks below require the builder to replace
  // them with its own DOS flag and checksum. The long after them is the root block number, 0x370 =
  // 880.
  const uint8_t head[] = {'X', 'Y', 'Z', 9, 0x12, 0x34, 0x56, 0x78, 0, 0, 0x03, 0x70};
  std::copy(std::begin(head), std::end(head), full.begin());
  std::copy(code.begin(), code.end(), full.begin() + 12);

  struct Case {
    const char* label;
    bool ffs;
    bool whole_block;
    uint32_t checksum;
  };
  const Case cases[] = {
      {"OFS code", false, false, 0xBBB0A98D},
      {"FFS code", true, false, 0xBBB0A98C},
      {"OFS whole block", false, true, 0xBBB0A98D},
      {"FFS whole block", true, true, 0xBBB0A98C},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    AdfBuilder b;
    ASSERT_EQ(adf_init(&b, "Boot", c.ffs), 0);
    ASSERT_EQ(c.whole_block ? adf_set_boot_block(&b, full.data(), full.size())
                            : adf_set_boot_code(&b, code.data(), code.size()),
              0);
    Volume v;
    ASSERT_EQ(read_volume(b.image, &v), "");
    EXPECT_TRUE(v.bootable);
    EXPECT_EQ(v.ffs, c.ffs);
    EXPECT_EQ(v.boot_checksum, c.checksum);
    // Starts at byte 8 because the flag and checksum differ from the input. The code-only cases
    // are held to the same bytes, so the builder must supply the root number and put the code at
    // offset 12.
    EXPECT_TRUE(std::equal(full.begin() + 8, full.end(), b.image.begin() + 8));
  }
}

TEST(AdfBuilder, FileSizeEdgeCases) {
  // Size = whole_blocks full data blocks of the file system plus extra bytes.
  struct Case {
    const char* name;
    // Scaled by the block size of the file system under test, so the rows around 72 and 144 blocks
    // hit the pointer table limits in both. Rows with 0 here have a fixed byte size.
    uint32_t whole_blocks;
    uint32_t extra;
    size_t ofs_blocks;
    size_t ffs_blocks;
    size_t extensions;
  };
  const Case cases[] = {
      {"empty", 0, 0, 0, 0, 0},
      {"one byte", 0, 1, 1, 1, 0},
      {"488 bytes", 0, 488, 1, 1, 0},
      {"489 bytes", 0, 489, 2, 1, 0},
      {"512 bytes", 0, 512, 2, 1, 0},
      {"513 bytes", 0, 513, 2, 2, 0},
      {"72 blocks", 72, 0, 72, 72, 0},
      {"73 blocks", 72, 1, 73, 73, 1},
      {"145 blocks", 144, 1, 145, 145, 2},
  };
  for (const Fs& fs : kFileSystems) {
    SCOPED_TRACE(fs.label);
    const uint32_t per_block = fs.ffs ? 512 : 488;
    AdfBuilder b;
    ASSERT_EQ(adf_init(&b, "Sizes", fs.ffs), 0);
    std::vector<std::vector<uint8_t>> contents;
    for (const Case& c : cases) {
      // The seed grows with the row, so nonempty files have their own pattern and mixed-up blocks
      // would show.
      contents.push_back(pattern(size_t{c.whole_blocks} * per_block + c.extra, uint32_t(contents.size()) + 10));
      ASSERT_EQ(add(&b, c.name, contents.back()), 0) << c.name << ": " << adf_error(&b);
    }
    Volume v;
    ASSERT_EQ(read_volume(b.image, &v), "");
    for (size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(cases[i].name);
      const Node* f = find(v.root, cases[i].name);
      ASSERT_NE(f, nullptr);
      EXPECT_FALSE(f->dir);
      EXPECT_EQ(f->data, contents[i]);
      EXPECT_EQ(f->data_blocks.size(), fs.ffs ? cases[i].ffs_blocks : cases[i].ofs_blocks);
      EXPECT_EQ(f->extension_blocks.size(), cases[i].extensions);
    }
  }
}

TEST(AdfBuilder, LargestFileFillsTheDisk) {
  // 1756 free blocks hold 1731 data blocks + 24 extensions + 1 header.
  for (const Fs& fs : kFileSystems) {
    SCOPED_TRACE(fs.label);
    // The header holds 72 pointers and the other 1659 need 24 extensions of 72, since 23 would
    // hold only 1656.
    const std::vector<uint8_t> data = pattern(size_t{1731} * (fs.ffs ? 512 : 488), 7);
    AdfBuilder b;
    ASSERT_EQ(adf_init(&b, "Full", fs.ffs), 0);
    std::vector<uint8_t> one_more = data;
    one_more.push_back(0);
    // One extra byte takes a 1732nd data block, 1757 blocks in total. The add after it needs the
    // whole free space, so it also shows that the refused file kept none.
    EXPECT_EQ(add(&b, "big", one_more), -1);
    EXPECT_NE(std::string(adf_error(&b)).find("file too large"), std::string::npos) << adf_error(&b);
    ASSERT_EQ(add(&b, "big", data), 0) << adf_error(&b);
    EXPECT_EQ(adf_free_blocks(&b), 0u);
    Volume v;
    ASSERT_EQ(read_volume(b.image, &v), "");
    EXPECT_EQ(find(v.root, "big")->data, data);
    EXPECT_EQ(v.blocks.size(), kBlocks - 2);
  }
}

TEST(AdfBuilder, HashCollisionsAndCaseInsensitiveNames) {
  // Hand-computed: "s" -> (1*13 + 'S') % 72 = 24; "ab", "EV" and "fi" all land in slot 25.
  ASSERT_EQ(ref_hash("s"), 24u);
  ASSERT_EQ(ref_hash("ab"), 25u);
  AdfBuilder b;
  ASSERT_EQ(adf_init(&b, "Hash", false), 0);
  const char* colliding[] = {"ab", "EV", "fi"};
  for (size_t i = 0; i < std::size(colliding); ++i) {
    ASSERT_EQ(add(&b, colliding[i], pattern(10 + i, uint32_t(i))), 0) << adf_error(&b);
  }
  ASSERT_EQ(adf_mkdir(&b, "Dir"), 0);
  EXPECT_EQ(add(&b, "AB", pattern(1, 0)), -1);
  EXPECT_EQ(add(&b, "ev", pattern(1, 0)), -1);
  EXPECT_EQ(adf_mkdir(&b, "dIR"), -1);
  // "Fi" matches the file "fi", which cannot serve as a parent directory.
  EXPECT_EQ(add(&b, "Fi/inner", pattern(1, 0)), -1);
  // The path resolves to the existing "Dir" despite the different case; the name check further
  // down confirms that its original spelling stays.
  ASSERT_EQ(add(&b, "DIR/inner", pattern(5, 9)), 0) << adf_error(&b);

  Volume v;
  ASSERT_EQ(read_volume(b.image, &v), "");
  // Three files and one directory: the refused calls have added nothing.
  ASSERT_EQ(v.root.children.size(), 4u);
  std::set<uint32_t> positions;
  for (size_t i = 0; i < std::size(colliding); ++i) {
    const Node* f = find(v.root, colliding[i]);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->name, colliding[i]);
    EXPECT_EQ(f->slot, 25u);
    EXPECT_EQ(f->data, pattern(10 + i, uint32_t(i)));
    positions.insert(f->chain_pos);
  }
  // Requires one chain of three links without fixing which name comes first.
  EXPECT_EQ(positions, (std::set<uint32_t>{0, 1, 2}));
  const Node* dir = find(v.root, "dir");
  ASSERT_NE(dir, nullptr);
  EXPECT_EQ(dir->name, "Dir");
  ASSERT_EQ(dir->children.size(), 1u);
  EXPECT_EQ(dir->children[0].name, "inner");
  EXPECT_EQ(dir->children[0].data, pattern(5, 9));
}

TEST(AdfBuilder, NestedDirectoriesAndDates) {
  AdfBuilder b;
  ASSERT_EQ(adf_init(&b, "Nest", true), 0);
  // Set before anything is added; the test expects this date on the file added later and in all
  // three root dates.
  ASSERT_EQ(adf_set_date(&b, AdfDate{5000, 600, 25}), 0);
  ASSERT_EQ(adf_mkdir(&b, "a"), 0);
  // The parents b and c do not exist yet, so the add has to create them.
  ASSERT_EQ(add(&b, "a/b/c/file", kProg), 0) << adf_error(&b);
  ASSERT_EQ(add(&b, "a/b/other", kStartup), 0) << adf_error(&b);
  ASSERT_EQ(adf_mkdir(&b, "a/b/c/d"), 0) << adf_error(&b);
  // 30 characters is the longest name name_ok() accepts.
  const std::string longest(30, 'n');
  ASSERT_EQ(add(&b, ("a/" + longest).c_str(), kStartup), 0) << adf_error(&b);

  Volume v;
  ASSERT_EQ(read_volume(b.image, &v), "");
  ASSERT_EQ(v.root.children.size(), 1u);
  for (const char* dir : {"a", "a/b", "a/b/c", "a/b/c/d"}) {
    const Node* d = find(v.root, dir);
    ASSERT_NE(d, nullptr) << dir;
    EXPECT_TRUE(d->dir) << dir;
  }
  EXPECT_EQ(find(v.root, "a/b")->children.size(), 2u);
  EXPECT_TRUE(find(v.root, "a/b/c/d")->children.empty());
  EXPECT_EQ(find(v.root, "a/b/c/file")->data, kProg);
  EXPECT_EQ(find(v.root, "a/b/other")->data, kStartup);
  EXPECT_EQ(find(v.root, "a/" + longest)->data, kStartup);
  const Node* file = find(v.root, "a/b/c/file");
  EXPECT_EQ(file->days, 5000u);
  EXPECT_EQ(file->minutes, 600u);
  EXPECT_EQ(file->ticks, 25u);
  for (int i = 0; i < 9; i += 3) {
    EXPECT_EQ(v.dates[i], 5000u);
    EXPECT_EQ(v.dates[i + 1], 600u);
    EXPECT_EQ(v.dates[i + 2], 25u);
  }
}

TEST(AdfBuilder, ReservedRangesAreSkippedAndKept) {
  AdfBuilder b;
  ASSERT_EQ(adf_init(&b, "Loader", false), 0);
  const std::vector<uint8_t> low = pattern(98 * kBlock, 3);
  // 17 bytes short of 100 blocks, so the raw write ends inside a block.
  const std::vector<uint8_t> high = pattern(100 * kBlock - 17, 4);
  ASSERT_EQ(adf_reserve(&b, 2, 98), 0) << adf_error(&b);
  ASSERT_EQ(adf_reserve(&b, 1000, 100), 0) << adf_error(&b);
  ASSERT_EQ(adf_write_raw(&b, 2, low.data(), low.size()), 0) << adf_error(&b);
  ASSERT_EQ(adf_write_raw(&b, 1000, high.data(), high.size()), 0) << adf_error(&b);
  EXPECT_EQ(adf_free_blocks(&b), 1756u - 198u);

  // 1500 data blocks + 20 extensions + header: allocation has to pass both
  // ranges, from 882 up to the end and then from 100 on.
  const std::vector<uint8_t> data = pattern(1500 * 488, 5);
  ASSERT_EQ(add(&b, "game", data), 0) << adf_error(&b);
  EXPECT_EQ(adf_free_blocks(&b), 1558u - 1521u);

  std::set<uint32_t> reserved;
  for (uint32_t n = 2; n < 100; ++n) reserved.insert(n);
  for (uint32_t n = 1000; n < 1100; ++n) reserved.insert(n);
  Volume v;
  ASSERT_EQ(read_volume(b.image, &v, reserved), "");  // no file block inside, all marked used
  EXPECT_EQ(find(v.root, "game")->data, data);
  // Blocks 882 to 999 and 1100 to 1759 offer 118 + 660 = 778 of the 1521 blocks needed, so the
  // file must go on below the root, at 100 after the reserved range.
  EXPECT_TRUE(v.blocks.count(100) && v.blocks.count(1759));
  EXPECT_TRUE(std::equal(low.begin(), low.end(), b.image.begin() + 2 * kBlock));
  EXPECT_TRUE(std::equal(high.begin(), high.end(), b.image.begin() + 1000 * kBlock));
}

TEST(AdfBuilder, ErrorsLeaveTheImageUnchanged) {
  // Each case starts from: directory c (882), file c/prog (header 883 and 7 data
  // blocks), blocks 100..109 reserved. "fill" then leaves exactly 3 free blocks:
  // 1756 - 9 - 10 - 3 = 1734 = 1710 data blocks + 23 extensions + header.
  const std::vector<uint8_t> two_blocks(2 * 488, 1);
  const std::vector<uint8_t> three_blocks(3 * 488, 1);
  const std::vector<uint8_t> raw(3 * kBlock, 1);
  // The boot area has 1024 - 12 = 1012 bytes for code, so this is one too many.
  const std::vector<uint8_t> boot(1013, 1);
  struct Case {
    const char* label;
    bool fill;
    // The lambdas capture the buffers above by reference, so they may run only inside this test.
    std::function<int(AdfBuilder*)> action;
    const char* error;
  };
  const Case cases[] = {
      {"disk full with new dirs", true, [&](AdfBuilder* b) { return add(b, "x/y/z", two_blocks); }, "disk full"},
      {"disk full", true, [&](AdfBuilder* b) { return add(b, "z", three_blocks); }, "disk full"},
      {"mkdir on full disk", true, [](AdfBuilder* b) { return adf_mkdir(b, "p/q/r/s"); }, "disk full"},
      {"file too large", false, [](AdfBuilder* b) { return add(b, "huge", std::vector<uint8_t>(900000)); }, "too large"},
      {"name too long", false, [&](AdfBuilder* b) { return add(b, ("c/" + std::string(31, 'x')).c_str(), raw); },
       "too long"},
      {"empty path", false, [&](AdfBuilder* b) { return add(b, "", raw); }, "empty name"},
      {"empty component", false, [&](AdfBuilder* b) { return add(b, "c//x", raw); }, "empty name"},
      {"trailing slash", false, [](AdfBuilder* b) { return adf_mkdir(b, "new/"); }, "empty name"},
      {"colon in name", false, [&](AdfBuilder* b) { return add(b, "df0:x", raw); }, "contains ':'"},
      {"file used as directory", false, [&](AdfBuilder* b) { return add(b, "c/prog/x", raw); }, "is a file"},
      {"duplicate file", false, [&](AdfBuilder* b) { return add(b, "C/PROG", raw); }, "duplicate name"},
      {"duplicate directory", false, [](AdfBuilder* b) { return adf_mkdir(b, "c"); }, "duplicate name"},
      {"reserve root block", false, [](AdfBuilder* b) { return adf_reserve(b, 880, 1); }, "block 880"},
      {"reserve over bitmap", false, [](AdfBuilder* b) { return adf_reserve(b, 881, 5); }, "block 881"},
      {"reserve across root", false, [](AdfBuilder* b) { return adf_reserve(b, 870, 20); }, "block 880"},
      {"reserve allocated block", false, [](AdfBuilder* b) { return adf_reserve(b, 883, 1); }, "block 883"},
      {"reserve twice", false, [](AdfBuilder* b) { return adf_reserve(b, 105, 10); }, "already reserved"},
      {"reserve boot block", false, [](AdfBuilder* b) { return adf_reserve(b, 0, 2); }, "outside"},
      {"reserve past end", false, [](AdfBuilder* b) { return adf_reserve(b, 1750, 20); }, "outside"},
      {"raw write past range", false, [&](AdfBuilder* b) { return adf_write_raw(b, 108, raw.data(), raw.size()); },
       "block 110 is not reserved"},
      {"boot code too large", false, [&](AdfBuilder* b) { return adf_set_boot_code(b, boot.data(), boot.size()); },
       "too large"},
      {"bad volume name", false, [](AdfBuilder* b) { return adf_init(b, "a:b", true); }, "contains ':'"},
      {"volume name too long", false, [](AdfBuilder* b) { return adf_init(b, std::string(31, 'v').c_str(), true); },
       "too long"},
      {"empty volume name", false, [](AdfBuilder* b) { return adf_init(b, "", true); }, "empty volume name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    AdfBuilder b;
    ASSERT_EQ(adf_init(&b, "TW1", false), 0);
    ASSERT_EQ(adf_mkdir(&b, "c"), 0);
    ASSERT_EQ(add(&b, "c/prog", kProg), 0);
    ASSERT_EQ(adf_reserve(&b, 100, 10), 0);
    if (c.fill) {
      // The 3 blocks left also cover the one-byte file added at the end of the loop, which takes a
      // header and a data block.
      ASSERT_EQ(add(&b, "fill", pattern(1710 * 488, 6)), 0) << adf_error(&b);
      ASSERT_EQ(adf_free_blocks(&b), 3u);
    }
    // Taken after the setup and just before the action, so any byte the failed call changes shows
    // up.
    const std::vector<uint8_t> before = b.image;
    const uint32_t free_before = adf_free_blocks(&b);

    EXPECT_EQ(c.action(&b), -1);
    EXPECT_NE(std::string(adf_error(&b)).find(c.error), std::string::npos) << adf_error(&b);
    EXPECT_TRUE(b.image == before);
    EXPECT_EQ(adf_free_blocks(&b), free_before);
    Volume v;
    std::set<uint32_t> reserved;
    // Blocks 100 to 109 are marked used but belong to no file; without this set the reader would
    // report them as bitmap errors.
    for (uint32_t n = 100; n < 110; ++n) reserved.insert(n);
    EXPECT_EQ(read_volume(b.image, &v, reserved), "");
    // The builder still works after the failure.
    EXPECT_EQ(add(&b, "after", std::vector<uint8_t>(1, 1)), 0) << adf_error(&b);
  }
}

// ---- The adf-build command ----------------------------------------------

class AdfBuildCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = ::testing::TempDir() + "adf-build-XXXXXX";
    // mkdtemp replaces the X characters in place, so templ holds the real directory name only
    // after this call.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  void write(const std::string& name, const std::vector<uint8_t>& data) const { put_file(path(name), data); }

  std::vector<uint8_t> read(const std::string& name) const { return file_bytes(path(name)); }

  // Runs adf-build in the temporary directory; returns its exit status.
  int run(const std::string& args) {
    // The arguments go in unquoted so that the shell splits them into words. Because of the cd,
    // relative file names resolve in the temporary directory, and so would a relative
    // ADF_BUILD_EXE.
    const std::string command = "cd '" + dir_ + "' && '" ADF_BUILD_EXE "' " + args + " >stdout.txt 2>stderr.txt";
    const int status = std::system(command.c_str());
    const std::vector<uint8_t> err = read("stderr.txt");
    stderr_.assign(err.begin(), err.end());
    // Both capture files are removed so that listing() shows only the test's own files and
    // whatever the command left behind.
    std::filesystem::remove(path("stdout.txt"));
    std::filesystem::remove(path("stderr.txt"));
    // Gives -1 when the shell did not exit normally, a value no expected status uses.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::set<std::string> listing() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }

  std::string dir_;
  std::string stderr_;
};

TEST_F(AdfBuildCommand, BuildsTw1Disks) {
  write("startup.txt", kStartup);
  write("prog.bin", kProg);
  write("big.bin", kBig);
  for (const Fs& fs : kFileSystems) {
    SCOPED_TRACE(fs.label);
    ASSERT_EQ(run(std::string(fs.ffs ? "--ffs " : "") +
                  "--name TW1 out.adf s/startup-sequence=startup.txt c/prog=prog.bin big=big.bin"),
              0)
        << stderr_;
    const std::vector<uint8_t> image = read("out.adf");
    Volume v;
    ASSERT_EQ(read_volume(image, &v), "");
    expect_tw1(v, fs.ffs);

    AdfBuilder b;  // the library given the same input makes the same bytes
    ASSERT_EQ(adf_init(&b, "TW1", fs.ffs), 0);
    ASSERT_EQ(add(&b, "s/startup-sequence", kStartup), 0);
    ASSERT_EQ(add(&b, "c/prog", kProg), 0);
    ASSERT_EQ(add(&b, "big", kBig), 0);
    EXPECT_TRUE(image == b.image);
  }
}

TEST_F(AdfBuildCommand, BootReserveAndDirectoryOptions) {
  // Bytes 0 to 7 stay zero here; the builder has to fill in the flag and checksum, so the
  // comparison below starts at byte 8.
  std::vector<uint8_t> boot(1024, 0);
  boot[8] = 0x00, boot[9] = 0x00, boot[10] = 0x03, boot[11] = 0x70;
  boot[12] = 0x4E, boot[13] = 0x75;  // rts
  write("boot.bin", boot);
  const std::vector<uint8_t> raw = pattern(10 * kBlock, 8);
  write("raw.bin", raw);
  write("prog.bin", kProg);
  ASSERT_EQ(run("--ffs --boot boot.bin --reserve 2:10:raw.bin --reserve 1700:5 --dir empty/dir disk.adf c/prog=prog.bin"),
            0)
      << stderr_;
  const std::vector<uint8_t> image = read("disk.adf");
  // --reserve takes first block and count: 1700:5 covers 1700 to 1704, and 2:10 covers 2 to 11.
  std::set<uint32_t> reserved = {1700, 1701, 1702, 1703, 1704};
  for (uint32_t n = 2; n < 12; ++n) reserved.insert(n);
  Volume v;
  ASSERT_EQ(read_volume(image, &v, reserved), "");
  EXPECT_TRUE(v.bootable);
  EXPECT_TRUE(v.ffs);
  // The command line has no --name, so this is the default volume name.
  EXPECT_EQ(v.name, "Empty");
  EXPECT_TRUE(std::equal(boot.begin() + 8, boot.end(), image.begin() + 8));
  EXPECT_TRUE(std::equal(raw.begin(), raw.end(), image.begin() + 2 * kBlock));
  ASSERT_NE(find(v.root, "empty/dir"), nullptr);
  EXPECT_TRUE(find(v.root, "empty/dir")->dir);
  EXPECT_EQ(find(v.root, "c/prog")->data, kProg);
}

TEST_F(AdfBuildCommand, FailuresCreateNoOutput) {
  write("prog.bin", kProg);
  write("big.bin", kBig);
  struct Case {
    const char* label;
    std::string args;
    // The rows expect 1 when reading a source or building the image fails and 2 when the command
    // line itself is wrong.
    int status;
    std::string message;
  };
  // In the disk full row 870 + 800 blocks are reserved, leaving 1756 - 1670 = 86, while big.bin
  // needs 210 data blocks, 2 extensions and a header.
  const Case cases[] = {
      {"missing source", "out.adf c/prog=prog.bin s/x=missing.bin", 1,
       "adf-build: cannot read missing.bin: No such file or directory"},
      {"disk full", "--reserve 2:870 --reserve 900:800 out.adf big=big.bin", 1, "adf-build: big: disk full"},
      {"bad destination", "out.adf c/prog=prog.bin c/prog/x=prog.bin", 1, "adf-build: c/prog/x: bad path"},
      {"no output", "--ffs", 2, "no output file"},
      {"unknown option", "--floppy out.adf", 2, "unknown option --floppy"},
      {"bad reserve", "--reserve 2 out.adf", 2, "bad --reserve"},
      {"file argument without =", "out.adf prog.bin", 2, "DEST=SOURCE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(run(c.args), c.status);
    EXPECT_NE(stderr_.find(c.message), std::string::npos) << stderr_;
    // An exact match, so neither out.adf nor any temporary file may remain.
    EXPECT_EQ(listing(), (std::set<std::string>{"prog.bin", "big.bin"}));
  }
}

TEST_F(AdfBuildCommand, HelpExitsZero) {
  const std::string command = "'" ADF_BUILD_EXE "' --help";
  // Captures standard output only, which is where the help text has to appear. The output is read
  // to its end before pclose, so the command is not cut off while writing.
  FILE* p = ::popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[256];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  EXPECT_EQ(WEXITSTATUS(::pclose(p)), 0);
  EXPECT_NE(out.find("Usage: adf-build"), std::string::npos);
  EXPECT_NE(out.find("--reserve FIRST:COUNT[:FILE]"), std::string::npos);
}

}  // namespace
