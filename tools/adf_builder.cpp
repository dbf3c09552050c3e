/*
 * Builds an Amiga OFS or FFS floppy image in memory, with a use table beside it that records the
 * state of each block. adf_init must succeed first, since it sizes the image and the calls that
 * change the disk refuse to run without that. To add an entry, the path is resolved through the
 * hash tables already in the image and the space is counted; only then are blocks allocated,
 * written and linked into the parent directory. A refused call therefore leaves the disk as it
 * was. Changes to the use table end with a rewrite of the bitmap block, so the image is consistent
 * after each successful call.
 */
#include "adf_builder.h"

#include <cstring>
#include <string_view>

namespace {

// Block types and secondary types.
constexpr uint32_t kTypeHeader = 2;
constexpr uint32_t kTypeData = 8;
constexpr uint32_t kTypeList = 16;
constexpr uint32_t kSecRoot = 1;
constexpr uint32_t kSecUserDir = 2;
constexpr uint32_t kSecFile = 0xFFFFFFFDu;  // -3

// Offsets shared by root, directory, file header and extension blocks.
constexpr size_t kOffType = 0;
constexpr size_t kOffHeaderKey = 4;
constexpr size_t kOffHighSeq = 8;
constexpr size_t kOffHashSize = 12;
constexpr size_t kOffFirstData = 16;
constexpr size_t kOffChecksum = 20;
constexpr size_t kOffTable = 24;  // hash table, or data-block pointers
// Pointer i sits at 308 - 4 * i, so the 72nd lands at 24, the start of the same area that
// directories use as their hash table.
constexpr size_t kOffLastPointer = 308;  // first data pointer; later ones go downwards
constexpr size_t kOffBitmapFlag = 312;
constexpr size_t kOffBitmapPages = 316;
constexpr size_t kOffByteSize = 324;
constexpr size_t kOffDate = 420;  // root: root alteration date
constexpr size_t kOffName = 432;
constexpr size_t kOffDiskDate = 472;      // root only: last disk alteration
constexpr size_t kOffCreationDate = 484;  // root only
constexpr size_t kOffHashChain = 496;
constexpr size_t kOffParent = 500;
constexpr size_t kOffExtension = 504;
constexpr size_t kOffSecType = 508;

// OFS data block header.
constexpr size_t kOffSeqNum = 8;
constexpr size_t kOffDataSize = 12;
constexpr size_t kOffNextData = 16;
constexpr size_t kOfsDataOffset = 24;
constexpr uint32_t kOfsDataBytes = kAdfBlockSize - kOfsDataOffset;  // 488

constexpr uint32_t kHashSize = 72;
constexpr uint32_t kPointersPerBlock = 72;
constexpr uint32_t kFirstBlock = 2;  // blocks 0-1 hold the boot block
constexpr uint32_t kLongsPerBlock = kAdfBlockSize / 4;
// Blocks 2..1759 minus root and bitmap: the most one file can occupy.
constexpr uint32_t kMaxFileBlocks = kAdfBlockCount - kFirstBlock - 2;

// The block number is not checked. The pointer stays valid while the image is not resized, so code
// here can hold pointers to several blocks at once.
uint8_t* block_at(AdfBuilder* b, uint32_t n) { return b->image.data() + size_t{n} * kAdfBlockSize; }
const uint8_t* block_at(const AdfBuilder* b, uint32_t n) {
  return b->image.data() + size_t{n} * kAdfBlockSize;
}

// Numbers on the disk are big-endian; assembling them byte by byte gives the same result on any
// host and needs no alignment.
uint32_t get32(const uint8_t* p, size_t off) {
  return uint32_t{p[off]} << 24 | uint32_t{p[off + 1]} << 16 | uint32_t{p[off + 2]} << 8 | p[off + 3];
}

void put32(uint8_t* p, size_t off, uint32_t v) {
  p[off] = uint8_t(v >> 24);
  p[off + 1] = uint8_t(v >> 16);
  p[off + 2] = uint8_t(v >> 8);
  p[off + 3] = uint8_t(v);
}

// Standard checksum: makes the 128 longs of the block sum to zero.
void set_block_checksum(uint8_t* blk) {
  // The old checksum must be cleared or it would enter its own sum. Any later change to the block
  // makes the result stale, so this has to be the last step after editing a block.
  put32(blk, kOffChecksum, 0);
  uint32_t sum = 0;
  for (uint32_t i = 0; i < kLongsPerBlock; ++i) sum += get32(blk, i * 4);
  put32(blk, kOffChecksum, 0u - sum);
}

// Boot checksum: NOT of the 256-long sum with end-around carry.
void set_boot_checksum(uint8_t* boot) {
  put32(boot, 4, 0);
  uint32_t sum = 0;
  for (size_t i = 0; i < kAdfBootSize; i += 4) {
    uint32_t v = get32(boot, i);
    uint32_t next = sum + v;
    // Unsigned addition wrapped exactly when the result is smaller than before, and the lost carry
    // is added back: 0xFFFFFFFF + 2 wraps to 1 and becomes 2.
    if (next < sum) ++next;
    sum = next;
  }
  put32(boot, 4, ~sum);
}

// Stores a length byte followed by the characters, with no terminator. The length is not checked
// here; names have passed check_name before they arrive.
void put_bcpl(uint8_t* blk, size_t off, std::string_view s) {
  blk[off] = uint8_t(s.size());
  std::memcpy(blk + off + 1, s.data(), s.size());
}

// The view points into the image itself, so it must not outlive a rewrite of that block.
std::string_view get_bcpl(const uint8_t* blk, size_t off) {
  return {reinterpret_cast<const char*>(blk + off + 1), blk[off]};
}

void put_date(uint8_t* blk, size_t off, const AdfDate& d) {
  put32(blk, off, d.days);
  put32(blk, off + 4, d.minutes);
  put32(blk, off + 8, d.ticks);
}

unsigned char upper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// The length seeds the hash and letters are folded to upper case, as in same_name, so names that
// compare equal share a slot. For "c": 1 * 13 + 67 = 80, and 80 % 72 gives slot 8.
uint32_t name_hash(std::string_view name) {
  uint32_t h = uint32_t(name.size());
  for (unsigned char c : name) h = (h * 13 + upper(c)) & 0x7FF;
  return h % kHashSize;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

// The message stays until another failure or a successful adf_init, so it is meaningful only right
// after a call that returned -1.
int fail(AdfBuilder* b, std::string message) {
  b->error = std::move(message);
  return -1;
}

// The image size serves as the mark of an initialised builder, as only adf_init gives it the full
// length.
bool ready(AdfBuilder* b) {
  if (b->image.size() == kAdfImageSize) return true;
  b->error = "builder not initialised";
  return false;
}

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Checks one name (volume or entry); returns an empty string when it is valid.
std::string check_name(std::string_view name, const char* what) {
  // For path entries plan_path reports empty names itself and has already split at '/', so these
  // two cases matter for volume names.
  if (name.empty()) return std::string("empty ") + what;
  if (name.size() > kAdfMaxNameLength) {
    return std::string(what) + " too long: " + quoted(name) + " has " + std::to_string(name.size()) +
           " characters, at most " + std::to_string(kAdfMaxNameLength);
  }
  for (char c : name) {
    if (c == ':' || c == '/') return std::string("bad ") + what + " " + quoted(name) + ": contains '" + c + "'";
  }
  return {};
}

// Returns the header block, or 0 when the name is absent. Zero can serve as "none" because block 0
// belongs to the boot block and never holds an entry.
uint32_t find_entry(const AdfBuilder* b, uint32_t dir, std::string_view name) {
  uint32_t n = get32(block_at(b, dir), kOffTable + 4 * name_hash(name));
  while (n != 0) {
    const uint8_t* e = block_at(b, n);
    if (same_name(get_bcpl(e, kOffName), name)) return n;
    n = get32(e, kOffHashChain);
  }
  return 0;
}

// Hangs a new header into its directory's hash table, at the end of the chain.
void link_entry(AdfBuilder* b, uint32_t dir, uint32_t entry) {
  uint8_t* d = block_at(b, dir);
  // The slot comes from the name stored in the new header, so that header must be written before
  // linking. Duplicates are not looked for here; plan_path has ruled them out.
  size_t slot = kOffTable + 4 * name_hash(get_bcpl(block_at(b, entry), kOffName));
  uint32_t n = get32(d, slot);
  if (n == 0) {
    put32(d, slot, entry);
    set_block_checksum(d);
    return;
  }
  for (;;) {
    uint8_t* e = block_at(b, n);
    uint32_t next = get32(e, kOffHashChain);
    if (next == 0) {
      // Only the former last entry changes, so it alone needs a new checksum; the directory block
      // is untouched in this case.
      put32(e, kOffHashChain, entry);
      set_block_checksum(e);
      return;
    }
    n = next;
  }
}

// Lowest free block in allocation order: 882..1759, then 2..879.
uint32_t allocate(AdfBuilder* b) {
  for (uint32_t n = kAdfBitmapBlock + 1; n < kAdfBlockCount; ++n) {
    if (b->use[n] == AdfBlockUse::kFree) {
      // Marked at once so that the next call yields another block. Directories and extension
      // blocks get the same mark as file data.
      b->use[n] = AdfBlockUse::kFile;
      return n;
    }
  }
  for (uint32_t n = kFirstBlock; n < kAdfRootBlock; ++n) {
    if (b->use[n] == AdfBlockUse::kFree) {
      b->use[n] = AdfBlockUse::kFile;
      return n;
    }
  }
  return 0;  // unreachable: callers check the free count first
}

// Bit set = free; bit (n-2) lives in long 1 + (n-2)/32, LSB first.
void write_bitmap(AdfBuilder* b) {
  uint8_t* bm = block_at(b, kAdfBitmapBlock);
  std::memset(bm, 0, kAdfBlockSize);
  for (uint32_t n = kFirstBlock; n < kAdfBlockCount; ++n) {
    if (b->use[n] != AdfBlockUse::kFree) continue;
    // Long 0 is left for the checksum. Block 880 gives 878 = 27 * 32 + 14, so it is bit 14 of long
    // 28, at byte offset 112.
    size_t off = 4 * (1 + (n - kFirstBlock) / 32);
    put32(bm, off, get32(bm, off) | 1u << ((n - kFirstBlock) % 32));
  }
  // This block keeps its checksum in long 0. set_block_checksum would write at offset 20 and
  // destroy map bits there.
  uint32_t sum = 0;
  for (uint32_t i = 1; i < kLongsPerBlock; ++i) sum += get32(bm, i * 4);
  put32(bm, 0, 0u - sum);
}

// Fills in only the nonzero fields and relies on adf_init having just cleared the image, which
// also leaves the hash table empty.
void write_root(AdfBuilder* b, std::string_view name) {
  uint8_t* r = block_at(b, kAdfRootBlock);
  put32(r, kOffType, kTypeHeader);
  put32(r, kOffHashSize, kHashSize);
  // All ones marks the bitmap as valid.
  put32(r, kOffBitmapFlag, 0xFFFFFFFFu);
  put32(r, kOffBitmapPages, kAdfBitmapBlock);
  put_date(r, kOffDate, b->date);
  put_bcpl(r, kOffName, name);
  put_date(r, kOffDiskDate, b->date);
  put_date(r, kOffCreationDate, b->date);
  put32(r, kOffSecType, kSecRoot);
  set_block_checksum(r);
}

// Header fields common to directories and files; the caller adds the rest and the checksum.
uint8_t* start_header(AdfBuilder* b, uint32_t n, std::string_view name, uint32_t parent, uint32_t sec_type) {
  uint8_t* h = block_at(b, n);
  // Clearing the block also sets the hash chain, the table and the extension pointer to zero,
  // which means "none" in each.
  std::memset(h, 0, kAdfBlockSize);
  put32(h, kOffType, kTypeHeader);
  put32(h, kOffHeaderKey, n);
  // Protection bits 0 and an empty comment: those fields stay zero.
  put_date(h, kOffDate, b->date);
  put_bcpl(h, kOffName, name);
  put32(h, kOffParent, parent);
  put32(h, kOffSecType, sec_type);
  return h;
}

// Space must have been checked, since the result of allocate is not tested. The header is finished
// before it is linked, and its block number is returned to serve as parent for the next name on
// the path.
uint32_t create_dir(AdfBuilder* b, uint32_t parent, std::string_view name) {
  uint32_t n = allocate(b);
  set_block_checksum(start_header(b, n, name, parent, kSecUserDir));
  link_entry(b, parent, n);
  return n;
}

uint32_t data_bytes_per_block(const AdfBuilder* b) { return b->ffs ? kAdfBlockSize : kOfsDataBytes; }

// The first 72 pointers fit in the file header, so 72 blocks need no extension, 73 to 144 need one
// and 145 need two. Testing the small case first also keeps zero from wrapping in the subtraction.
uint32_t extension_blocks_for(uint32_t data_blocks) {
  return data_blocks <= kPointersPerBlock ? 0 : (data_blocks - 1) / kPointersPerBlock;
}

void create_file(AdfBuilder* b, uint32_t parent, std::string_view name, const uint8_t* data, uint32_t size) {
  const uint32_t per_block = data_bytes_per_block(b);
  // Rounds up: under OFS 488 bytes take one block and 489 take two. An empty file has no data
  // blocks, just a header. adf_add_file has already bounded the size, so the sum cannot overflow.
  const uint32_t count = (size + per_block - 1) / per_block;
  const uint32_t header = allocate(b);

  // Blocks in allocation order: each group of 72 pointers after the first
  // gets its extension block just before its data blocks.
  std::vector<uint32_t> data_blocks;
  std::vector<uint32_t> extensions;
  data_blocks.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    // Takes an extension at i = 72, 144 and so on, which must match extension_blocks_for, because
    // the space check relied on that number.
    if (i > 0 && i % kPointersPerBlock == 0) extensions.push_back(allocate(b));
    data_blocks.push_back(allocate(b));
  }

  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* d = block_at(b, data_blocks[i]);
    const uint32_t offset = i * per_block;
    // The last block takes what is left: 1000 bytes under OFS split into 488, 488 and 24. The rest
    // of that block stays zero.
    const uint32_t chunk = size - offset < per_block ? size - offset : per_block;
    std::memset(d, 0, kAdfBlockSize);
    // FFS blocks are pure data, so they get neither a header nor a checksum.
    if (b->ffs) {
      std::memcpy(d, data + offset, chunk);
      continue;
    }
    put32(d, kOffType, kTypeData);
    put32(d, kOffHeaderKey, header);
    // Sequence numbers start at 1, and the next-block field of the last block is 0.
    put32(d, kOffSeqNum, i + 1);
    put32(d, kOffDataSize, chunk);
    put32(d, kOffNextData, i + 1 < count ? data_blocks[i + 1] : 0);
    std::memcpy(d + kOfsDataOffset, data + offset, chunk);
    set_block_checksum(d);
  }

  // Group 0 lives in the header, group g > 0 in extensions[g - 1].
  auto fill_pointers = [&](uint8_t* blk, uint32_t group) {
    const uint32_t first = group * kPointersPerBlock;
    // An extension exists only when there are blocks beyond its first index, so the subtraction
    // cannot wrap. With 100 data blocks the header lists 72 and the one extension lists 28.
    const uint32_t n = count - first < kPointersPerBlock ? count - first : kPointersPerBlock;
    put32(blk, kOffHighSeq, n);
    for (uint32_t i = 0; i < n; ++i) put32(blk, kOffLastPointer - 4 * i, data_blocks[first + i]);
    // The header points to extensions[0] and extension g to extensions[g]; the last group stores 0
    // to end the list.
    put32(blk, kOffExtension, group < extensions.size() ? extensions[group] : 0);
  };

  uint8_t* h = start_header(b, header, name, parent, kSecFile);
  put32(h, kOffFirstData, count > 0 ? data_blocks[0] : 0);
  put32(h, kOffByteSize, size);
  fill_pointers(h, 0);
  set_block_checksum(h);

  for (uint32_t g = 1; g <= extensions.size(); ++g) {
    uint8_t* e = block_at(b, extensions[g - 1]);
    std::memset(e, 0, kAdfBlockSize);
    put32(e, kOffType, kTypeList);
    put32(e, kOffHeaderKey, extensions[g - 1]);
    // An extension names the file header as its parent, not the directory.
    put32(e, kOffParent, header);
    put32(e, kOffSecType, kSecFile);
    fill_pointers(e, g);
    set_block_checksum(e);
  }

  // Linking comes last, when the header's name and its zero chain field are in place.
  link_entry(b, parent, header);
}

// Where a new entry goes: the deepest existing directory on its path and the
// names still to create below it (missing directories, then the new entry).
struct PathPlan {
  uint32_t parent = kAdfRootBlock;
  // These views point into the caller's path text, so the plan must be used while that text is
  // alive.
  std::vector<std::string_view> missing;
};

int plan_path(AdfBuilder* b, const char* path_text, PathPlan* plan) {
  if (path_text == nullptr) return fail(b, "no path given");
  const std::string_view path(path_text);
  std::vector<std::string_view> names;
  for (size_t start = 0;;) {
    size_t slash = path.find('/', start);
    std::string_view name = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
    // A leading, trailing or doubled slash produces an empty name and is refused, so "s/" is an
    // error and does not mean "s".
    if (name.empty()) return fail(b, "bad path " + quoted(path) + ": empty name");
    std::string problem = check_name(name, "name");
    if (!problem.empty()) return fail(b, problem);
    names.push_back(name);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }

  uint32_t dir = kAdfRootBlock;
  size_t i = 0;
  for (; i < names.size(); ++i) {
    uint32_t found = find_entry(b, dir, names[i]);
    if (found == 0) break;
    // The distance from the start of the path plus the name's length gives the prefix reached so
    // far: for "b" in "a/b/c" that is 2 + 1 = 3 characters, "a/b".
    const std::string_view so_far = path.substr(0, size_t(names[i].data() - path.data()) + names[i].size());
    // An existing last name is refused whether it is a file or a directory. On success missing
    // therefore holds at least one name, which adf_add_file needs for size() - 1 and back().
    if (i + 1 == names.size()) return fail(b, "duplicate name: " + quoted(so_far) + " already exists");
    // A file must not be descended into: the bytes that form a directory's hash table hold
    // data-block pointers in a file header.
    if (get32(block_at(b, found), kOffSecType) != kSecUserDir) {
      return fail(b, "bad path " + quoted(path) + ": " + quoted(so_far) + " is a file, not a directory");
    }
    dir = found;
  }
  plan->parent = dir;
  plan->missing.assign(names.begin() + i, names.end());
  return 0;
}

int check_space(AdfBuilder* b, uint32_t needed) {
  const uint32_t free_blocks = adf_free_blocks(b);
  if (needed <= free_blocks) return 0;
  return fail(b, "disk full: needs " + std::to_string(needed) + " blocks, " + std::to_string(free_blocks) + " free");
}

// The offset is 0 for a whole boot block or kAdfBootCodeOffset for code alone. Each call replaces
// the entire boot block, so earlier boot contents do not survive.
int set_boot(AdfBuilder* b, const uint8_t* data, size_t size, size_t offset) {
  if (!ready(b)) return -1;
  if (size > kAdfBootSize - offset) {
    return fail(b, "boot block too large: " + std::to_string(size) + " bytes, at most " +
                       std::to_string(kAdfBootSize - offset));
  }
  if (data == nullptr && size > 0) return fail(b, "no boot data given");
  uint8_t* boot = b->image.data();
  std::memset(boot, 0, kAdfBootSize);
  if (size > 0) std::memcpy(boot + offset, data, size);
  // Written after the copy so that the signature and flags win over the caller's first bytes. The
  // checksum follows last because it covers all of them.
  std::memcpy(boot, "DOS", 3);
  boot[3] = b->ffs ? 1 : 0;
  // Only the code-only form needs the root block number filled in; a full boot block keeps the
  // caller's bytes at this place.
  if (offset >= kAdfBootCodeOffset) put32(boot, 8, kAdfRootBlock);
  set_boot_checksum(boot);
  return 0;
}

const char* use_text(AdfBlockUse use) {
  switch (use) {
    case AdfBlockUse::kSystem: return "in use by the file system";
    case AdfBlockUse::kReserved: return "already reserved";
    case AdfBlockUse::kFile: return "in use by a file or directory";
    case AdfBlockUse::kFree: break;
  }
  return "free";
}

}  // namespace

int adf_init(AdfBuilder* b, const char* volume_name, bool ffs) {
  const std::string_view name = volume_name != nullptr ? volume_name : "";
  std::string problem = check_name(name, "volume name");
  // The name is checked before anything is changed, so a failed call on a builder already in use
  // keeps its disk.
  if (!problem.empty()) return fail(b, problem);

  b->image.assign(kAdfImageSize, 0);
  b->use.fill(AdfBlockUse::kFree);
  b->use[0] = b->use[1] = AdfBlockUse::kSystem;
  b->use[kAdfRootBlock] = b->use[kAdfBitmapBlock] = AdfBlockUse::kSystem;
  b->ffs = ffs;
  b->date = AdfDate{};
  b->error.clear();

  // A disk that is not bootable carries only "DOS" and the flags byte.
  std::memcpy(b->image.data(), "DOS", 3);
  b->image[3] = ffs ? 1 : 0;
  write_root(b, name);
  write_bitmap(b);
  return 0;
}

// Updates the root block and the date that later entries receive. Files and directories already
// created keep their old dates, so call this before adding them.
int adf_set_date(AdfBuilder* b, AdfDate date) {
  if (!ready(b)) return -1;
  b->date = date;
  uint8_t* r = block_at(b, kAdfRootBlock);
  put_date(r, kOffDate, date);
  put_date(r, kOffDiskDate, date);
  put_date(r, kOffCreationDate, date);
  set_block_checksum(r);
  return 0;
}

int adf_set_boot_block(AdfBuilder* b, const uint8_t* data, size_t size) { return set_boot(b, data, size, 0); }

int adf_set_boot_code(AdfBuilder* b, const uint8_t* code, size_t size) {
  return set_boot(b, code, size, kAdfBootCodeOffset);
}

int adf_mkdir(AdfBuilder* b, const char* path) {
  if (!ready(b)) return -1;
  PathPlan plan;
  if (plan_path(b, path, &plan) != 0) return -1;
  // Each missing name costs exactly one block. For "a/b/c" with a present, two are needed: b is
  // created in a, then c in b.
  if (check_space(b, uint32_t(plan.missing.size())) != 0) return -1;
  uint32_t dir = plan.parent;
  for (std::string_view name : plan.missing) dir = create_dir(b, dir, name);
  write_bitmap(b);
  return 0;
}

int adf_add_file(AdfBuilder* b, const char* path, const uint8_t* data, size_t size) {
  if (!ready(b)) return -1;
  if (data == nullptr && size > 0) return fail(b, "no file data given");
  PathPlan plan;
  if (plan_path(b, path, &plan) != 0) return -1;

  const uint64_t per_block = data_bytes_per_block(b);
  const uint64_t data_blocks = (uint64_t{size} + per_block - 1) / per_block;
  // Counts the header, data and extension blocks. Under OFS 100000 bytes need 1 + 205 + 2 = 208. A
  // data count already over the limit skips the extension step, so its narrowing to 32 bits cannot
  // lose digits.
  const uint64_t file_blocks =
      data_blocks > kMaxFileBlocks ? data_blocks : 1 + data_blocks + extension_blocks_for(uint32_t(data_blocks));
  if (file_blocks > kMaxFileBlocks) {
    return fail(b, "file too large: " + std::to_string(size) + " bytes need " + std::to_string(file_blocks) +
                       " blocks, a disk holds at most " + std::to_string(kMaxFileBlocks));
  }
  // The last missing name is the file itself, already counted in file_blocks.
  const uint32_t new_dirs = uint32_t(plan.missing.size() - 1);
  if (check_space(b, new_dirs + uint32_t(file_blocks)) != 0) return -1;

  uint32_t dir = plan.parent;
  for (size_t i = 0; i < new_dirs; ++i) dir = create_dir(b, dir, plan.missing[i]);
  create_file(b, dir, plan.missing.back(), data, uint32_t(size));
  write_bitmap(b);
  return 0;
}

int adf_reserve(AdfBuilder* b, uint32_t first_block, uint32_t count) {
  if (!ready(b)) return -1;
  // Computed in 64 bits so that a large first block plus count cannot wrap and slip past the range
  // check.
  const uint64_t end = uint64_t{first_block} + count;
  if (count == 0) return fail(b, "cannot reserve 0 blocks");
  if (first_block < kFirstBlock || end > kAdfBlockCount) {
    return fail(b, "cannot reserve blocks " + std::to_string(first_block) + ".." + std::to_string(end - 1) +
                       ": outside blocks " + std::to_string(kFirstBlock) + ".." + std::to_string(kAdfBlockCount - 1));
  }
  // The whole range is checked before any block is marked, so a conflict in the middle reserves
  // nothing.
  for (uint32_t n = first_block; n < end; ++n) {
    if (b->use[n] != AdfBlockUse::kFree) {
      return fail(b, "cannot reserve block " + std::to_string(n) + ": " + use_text(b->use[n]));
    }
  }
  for (uint32_t n = first_block; n < end; ++n) b->use[n] = AdfBlockUse::kReserved;
  write_bitmap(b);
  return 0;
}

int adf_write_raw(AdfBuilder* b, uint32_t block, const uint8_t* data, size_t size) {
  if (!ready(b)) return -1;
  if (size == 0) return 0;
  if (data == nullptr) return fail(b, "no raw data given");
  // A partly filled last block counts in full: 600 bytes at block 10 need blocks 10 and 11
  // reserved. The unused tail of that block keeps its former contents.
  const uint64_t end = uint64_t{block} + (uint64_t{size} + kAdfBlockSize - 1) / kAdfBlockSize;
  const std::string what = "raw write of " + std::to_string(size) + " bytes at block " + std::to_string(block);
  if (end > kAdfBlockCount) return fail(b, what + ": runs past the end of the disk");
  for (uint64_t n = block; n < end; ++n) {
    if (b->use[n] != AdfBlockUse::kReserved) {
      return fail(b, what + ": block " + std::to_string(n) + " is not reserved");
    }
  }
  std::memcpy(block_at(b, block), data, size);
  return 0;
}

uint32_t adf_free_blocks(const AdfBuilder* b) {
  uint32_t n = 0;
  for (AdfBlockUse u : b->use) n += u == AdfBlockUse::kFree ? 1 : 0;
  // Before adf_init the use table says nothing about a disk, so the answer is 0 and not a count.
  return b->image.size() == kAdfImageSize ? n : 0;
}

// The pointer refers to the builder's own string, so copy the text if it must outlast the next
// call that changes the error.
const char* adf_error(const AdfBuilder* b) { return b->error.c_str(); }
