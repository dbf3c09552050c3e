/*
 * Turns an ELF image into hunk file bytes in four checked stages followed by a write that cannot
 * report failure. The header decides whether addresses are absolute, the section table is loaded,
 * each non-empty allocated section becomes a hunk, and relocations then patch the hunks' data and
 * collect the offsets the loader must fix up. The stages share one Elf object and must run in that
 * order, since each relies on what earlier ones validated or filled in. The first problem stops
 * the conversion with a message.
 */
#include "elf2hunk.h"

#include "host_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

namespace embercove {

namespace {

// ELF constants this converter needs.
constexpr std::uint16_t kEtRel = 1;
constexpr std::uint16_t kEtExec = 2;
constexpr std::uint16_t kEm68k = 4;
constexpr std::uint32_t kShtProgbits = 1;
constexpr std::uint32_t kShtSymtab = 2;
constexpr std::uint32_t kShtRela = 4;
constexpr std::uint32_t kShtNobits = 8;
constexpr std::uint32_t kShtRel = 9;
constexpr std::uint32_t kShfAlloc = 0x2;
constexpr std::uint32_t kShfExecinstr = 0x4;
constexpr std::uint16_t kShnUndef = 0;
constexpr std::uint16_t kShnLoreserve = 0xFF00;
constexpr std::uint16_t kShnAbs = 0xFFF1;
constexpr std::uint16_t kShnCommon = 0xFFF2;
constexpr std::size_t kEhdrSize = 52;
constexpr std::size_t kShdrSize = 40;
constexpr std::size_t kSymSize = 16;
constexpr std::size_t kRelaSize = 12;

enum RelocType : std::uint32_t {
  kR68kNone = 0,
  kR68k32 = 1,
  kR68k16 = 2,
  kR68k8 = 3,
  kR68kPc32 = 4,
  kR68kPc16 = 5,
  kR68kPc8 = 6,
};

// Bounds-checked big-endian view of the input file.
struct Image {
  std::span<const std::uint8_t> bytes;

  // Subtracting from the size, after checking the offset, keeps huge values from wrapping. u16 and
  // u32 do no checking of their own, so a range must pass through here before it is read.
  bool has(std::uint64_t offset, std::uint64_t length) const {
    return offset <= bytes.size() && length <= bytes.size() - offset;
  }
  std::uint16_t u16(std::uint64_t offset) const {
    return static_cast<std::uint16_t>((bytes[offset] << 8) | bytes[offset + 1]);
  }
  std::uint32_t u32(std::uint64_t offset) const {
    return (std::uint32_t{bytes[offset]} << 24) | (std::uint32_t{bytes[offset + 1]} << 16) |
           (std::uint32_t{bytes[offset + 2]} << 8) | std::uint32_t{bytes[offset + 3]};
  }
};

struct Section {
  std::string name;
  std::uint32_t type = 0;
  std::uint32_t flags = 0;
  std::uint32_t addr = 0;
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
  std::uint32_t link = 0;
  std::uint32_t info = 0;
  int hunk = -1;  // index of the hunk made from this section, or -1
};

struct Symbol {
  std::string name;
  std::uint32_t value = 0;
  std::uint16_t shndx = 0;
};

// `size` is the section's exact byte count, while `data` is padded to whole longs. For a BSS hunk
// `data` stays empty. The map keeps target hunks in ascending order, so the output does not depend
// on the order of the relocations.
struct Hunk {
  std::uint32_t type = 0;
  std::uint32_t size = 0;  // bytes
  bool chip = false;
  std::size_t section = 0;
  std::vector<std::uint8_t> data;                          // CODE/DATA contents
  std::map<std::uint32_t, std::vector<std::uint32_t>> relocs;  // target hunk -> offsets
};

struct Elf {
  Image image;
  bool linked = false;  // ET_EXEC: addresses are absolute, relocations already applied
  std::vector<Section> sections;
  std::vector<Hunk> hunks;
};

std::string hex(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%x", v);
  return buf;
}

std::string where(const Section& s, std::uint32_t offset) { return s.name + "+" + hex(offset); }

void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

// Writes the low `width` bytes of `v`, high byte first: width 2 and 0x1234 store 0x12, then 0x34.
// The caller must already have checked that the field lies inside `data`.
void store(std::vector<std::uint8_t>& data, std::uint32_t offset, std::uint32_t width,
           std::uint32_t v) {
  for (std::uint32_t i = 0; i < width; ++i)
    data[offset + i] = static_cast<std::uint8_t>(v >> (8 * (width - 1 - i)));
}

// Whether `v` fits a field of `width` bytes as a signed value or, when
// `allow_unsigned` is set (absolute values), as an unsigned one.
bool fits(std::uint32_t v, std::uint32_t width, bool allow_unsigned) {
  if (width == 4) return true;
  // For one byte `half` is 128: signed values -128..127 fit, so 0xFFFFFF80 passes as -128, and
  // `allow_unsigned` extends the range to 255. The early return above avoids treating 32-bit
  // fields as limited at all.
  const std::int64_t half = std::int64_t{1} << (8 * width - 1);
  const std::int64_t s = static_cast<std::int32_t>(v);
  return (s >= -half && s < half) || (allow_unsigned && v < 2 * half);
}

// NUL-terminated string at `offset` inside string-table section `table`.
int string_at(const Elf& elf, const Section& table, std::uint32_t offset, std::string& out) {
  // The terminator must also lie inside the table, so a name running off its end fails instead of
  // reading into whatever follows.
  if (table.type == kShtNobits || !elf.image.has(table.offset, table.size) ||
      offset >= table.size)
    return -1;
  const std::uint8_t* begin = elf.image.bytes.data() + table.offset + offset;
  const std::uint8_t* end = elf.image.bytes.data() + table.offset + table.size;
  const std::uint8_t* nul = std::find(begin, end, std::uint8_t{0});
  if (nul == end) return -1;
  out.assign(begin, nul);
  return 0;
}

int read_header(Elf& elf, std::string& error) {
  const Image& im = elf.image;
  // The size test comes first because the later operands index the bytes directly. It also covers
  // the header fields that read_sections fetches without a check of its own.
  if (!im.has(0, kEhdrSize) || std::memcmp(im.bytes.data(), "\x7f" "ELF", 4) != 0 ||
      im.bytes[4] != 1 /* 32-bit */ || im.bytes[5] != 2 /* big-endian */ ||
      im.u16(18) != kEm68k) {
    error = "not an m68k ELF file";
    return -1;
  }
  const std::uint16_t type = im.u16(16);
  if (type != kEtRel && type != kEtExec) {
    error = "not an executable or relocatable ELF file";
    return -1;
  }
  elf.linked = type == kEtExec;
  return 0;
}

int read_sections(Elf& elf, std::string& error) {
  const Image& im = elf.image;
  const std::uint32_t shoff = im.u32(32);
  const std::uint16_t shentsize = im.u16(46);
  const std::uint16_t shnum = im.u16(48);
  const std::uint16_t shstrndx = im.u16(50);
  if (shnum == 0) {
    error = "no section headers";
    return -1;
  }
  // The product is formed in 64 bits. Entries may be larger than the 40 bytes known here; the loop
  // steps by the file's own entry size and ignores the extra.
  if (shentsize < kShdrSize || !im.has(shoff, std::uint64_t{shnum} * shentsize)) {
    error = "section header out of range";
    return -1;
  }
  elf.sections.resize(shnum);
  std::vector<std::uint32_t> name_offsets(shnum);
  for (std::uint16_t i = 0; i < shnum; ++i) {
    const std::uint64_t h = shoff + std::uint64_t{i} * shentsize;
    Section& s = elf.sections[i];
    name_offsets[i] = im.u32(h);
    s.type = im.u32(h + 4);
    s.flags = im.u32(h + 8);
    s.addr = im.u32(h + 12);
    s.offset = im.u32(h + 16);
    s.size = im.u32(h + 20);
    s.link = im.u32(h + 24);
    s.info = im.u32(h + 28);
    // Null and NOBITS sections occupy no file bytes, so their offsets are not held to the file
    // size. Later stages rely on this check when they copy contents or read symbols and
    // relocations.
    if (s.type != kShtNobits && s.type != 0 && !im.has(s.offset, s.size)) {
      error = "section " + std::to_string(i) + " out of range";
      return -1;
    }
  }
  if (shstrndx >= shnum || elf.sections[shstrndx].type == kShtNobits) {
    error = "section name table out of range";
    return -1;
  }
  const Section strings = elf.sections[shstrndx];
  // Names need a second pass, because the string table's own header may come after the sections
  // that use it.
  for (std::uint16_t i = 0; i < shnum; ++i) {
    if (string_at(elf, strings, name_offsets[i], elf.sections[i].name) != 0) {
      error = "section " + std::to_string(i) + " name out of range";
      return -1;
    }
  }
  return 0;
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Hunks are numbered in section order, and the number is recorded in the section so that
// apply_relocs can map a symbol's section to its hunk. Skipped sections keep -1.
int make_hunks(Elf& elf, std::string& error) {
  for (std::size_t i = 0; i < elf.sections.size(); ++i) {
    Section& s = elf.sections[i];
    if (!(s.flags & kShfAlloc) || s.size == 0) continue;
    Hunk h;
    if (s.type == kShtProgbits) {
      h.type = (s.flags & kShfExecinstr) ? kHunkCode : kHunkData;
      h.data.assign(elf.image.bytes.begin() + s.offset,
                    elf.image.bytes.begin() + s.offset + s.size);
      // Hunk contents are counted in longs, so 5 bytes become 8. `h.size` keeps the 5, which
      // bounds relocations to the real contents.
      h.data.resize((h.data.size() + 3) & ~std::size_t{3}, 0);
    } else if (s.type == kShtNobits) {
      h.type = kHunkBss;
    } else {
      error = "section " + s.name + " has unsupported type " + std::to_string(s.type);
      return -1;
    }
    // The long count shares its header word with the chip bit at bit 30 and must stay below it.
    // The 64-bit sum matters: 0xFFFFFFFD bytes round up to 0x40000000 longs and are rejected,
    // where 32 bits would wrap to 0.
    if ((std::uint64_t{s.size} + 3) / 4 >= kHunkMemChip) {
      error = "section " + s.name + " too large";
      return -1;
    }
    h.size = s.size;
    // Chip RAM is requested through the section name alone: a section called ".data_chip" sets the
    // flag, for any hunk type.
    h.chip = ends_with(s.name, "_chip");
    h.section = i;
    s.hunk = static_cast<int>(elf.hunks.size());
    elf.hunks.push_back(std::move(h));
  }
  // write_hunks stores the last hunk number as n - 1, which would wrap with no hunks.
  if (elf.hunks.empty()) {
    error = "no allocated sections";
    return -1;
  }
  return 0;
}

int read_symbol(const Elf& elf, const Section& symtab, std::uint32_t index, Symbol& sym,
                std::string& error) {
  // Staying within the table's size is enough to stay within the file, since read_sections has
  // already checked the table's extent.
  if (std::uint64_t{index} * kSymSize + kSymSize > symtab.size) {
    error = "symbol index " + std::to_string(index) + " out of range";
    return -1;
  }
  const std::uint64_t e = std::uint64_t{symtab.offset} + std::uint64_t{index} * kSymSize;
  const Image& im = elf.image;
  sym.value = im.u32(e + 4);
  sym.shndx = im.u16(e + 14);
  if (symtab.link >= elf.sections.size() ||
      string_at(elf, elf.sections[symtab.link], im.u32(e), sym.name) != 0) {
    error = "symbol " + std::to_string(index) + " name out of range";
    return -1;
  }
  // Section symbols usually have no name, so the section's name stands in for it in error
  // messages.
  if (sym.name.empty() && sym.shndx != kShnUndef && sym.shndx < elf.sections.size())
    sym.name = elf.sections[sym.shndx].name;
  return 0;
}

// Applies one relocation entry of section `a` (which became hunk `a.hunk`).
int apply_reloc(Elf& elf, const Section& a, const Section& symtab, std::uint32_t r_offset,
                std::uint32_t r_info, std::uint32_t addend, std::string& error) {
  // The low byte is the type and the rest the symbol index: 0x501 is type 1 against symbol 5.
  const std::uint32_t type = r_info & 0xFF;
  const std::uint32_t sym_index = r_info >> 8;
  std::uint32_t width = 0;
  switch (type) {
    case kR68kNone:
      return 0;
    case kR68k32:
    case kR68kPc32:
      width = 4;
      break;
    case kR68k16:
    case kR68kPc16:
      width = 2;
      break;
    case kR68k8:
    case kR68kPc8:
      width = 1;
      break;
    default:
      error = "unsupported relocation type " + std::to_string(type) + " at " +
              a.name + "+" + hex(r_offset - (elf.linked ? a.addr : 0));
      return -1;
  }
  // Linked files give addresses; relocatable objects give section offsets.
  const std::uint32_t offset = elf.linked ? r_offset - a.addr : r_offset;
  // An address below the section would have wrapped in the subtraction, so it is tested
  // separately. With the section at 0x1000, address 0x1010 gives offset 0x10.
  if ((elf.linked && r_offset < a.addr) || std::uint64_t{offset} + width > a.size) {
    error = "relocation at " + where(a, offset) + " out of range";
    return -1;
  }
  Hunk& hunk = elf.hunks[static_cast<std::size_t>(a.hunk)];
  // A BSS hunk has no bytes to patch, and store would write past its empty data.
  if (hunk.type == kHunkBss) {
    error = "relocation in uninitialised section at " + where(a, offset);
    return -1;
  }

  // Resolve the symbol: either absolute, or an offset into another section.
  Symbol sym;
  // Symbol index 0 means no symbol: `sym` keeps its zero value and the result is the addend alone.
  if (sym_index != 0 && read_symbol(elf, symtab, sym_index, sym, error) != 0) return -1;
  const Section* b = nullptr;
  // The absolute and common indices lie inside the reserved range, so they must be tested before
  // the general range check below. That last check also catches symbols in sections that produced
  // no hunk, such as empty ones.
  if (sym_index == 0 || sym.shndx == kShnAbs) {
    // absolute value
  } else if (sym.shndx == kShnUndef) {
    error = "undefined symbol '" + sym.name + "'";
    return -1;
  } else if (sym.shndx == kShnCommon) {
    error = "common symbol '" + sym.name + "' (link the object first)";
    return -1;
  } else if (sym.shndx >= kShnLoreserve || sym.shndx >= elf.sections.size() ||
             elf.sections[sym.shndx].hunk < 0) {
    error = "symbol '" + sym.name + "' is not in a loaded section";
    return -1;
  } else {
    b = &elf.sections[sym.shndx];
  }
  // Unsigned wraparound makes negative addends work. In a linked file the symbol value is an
  // address: 0x2010 plus addend 4, in a section at 0x2000, becomes offset 0x14. In a relocatable
  // object it is already a section offset.
  std::uint32_t value = sym.value + addend;
  if (b && elf.linked) value -= b->addr;

  if (type == kR68kPc32 || type == kR68kPc16 || type == kR68kPc8) {
    // Hunks are loaded at unrelated addresses, so a distance is fixed only within one section.
    // Comparing pointers works because both refer to elements of `elf.sections`, which is not
    // resized at this stage.
    if (b != &a) {
      error = "PC-relative reference at " + where(a, offset) + " to " +
              (b ? b->name : std::string("an absolute symbol")) +
              " cannot be expressed across hunks";
      return -1;
    }
    if (elf.linked) return 0;  // the linker already resolved it within the section
    // The field holds target minus its own position: target 0x20 from offset 0x12 stores 0x0E. No
    // loader entry is needed, as both ends move together.
    value -= offset;
    if (!fits(value, width, false)) {
      error = "PC-relative reference at " + where(a, offset) + " out of range";
      return -1;
    }
    store(hunk.data, offset, width, value);
    return 0;
  }
  if (width != 4) {
    // The output carries 32-bit relocations, so the loader has no way to add a hunk's base to a
    // narrower field. A plain number needs no base and may be stored if it fits.
    if (b) {
      error = std::to_string(8 * width) + "-bit absolute relocation at " + where(a, offset) +
              " cannot be expressed in a hunk file";
      return -1;
    }
    if (!fits(value, width, true)) {
      error = "value of '" + sym.name + "' does not fit at " + where(a, offset);
      return -1;
    }
  }
  // The field receives the offset inside the target hunk, and the loader adds that hunk's base. In
  // a linked file this replaces the absolute address put there by the linker. Absolute values get
  // no entry, so they stay unchanged at load time.
  store(hunk.data, offset, width, value);
  if (b) hunk.relocs[static_cast<std::uint32_t>(b->hunk)].push_back(offset);
  return 0;
}

int apply_relocs(Elf& elf, std::string& error) {
  const Image& im = elf.image;
  for (const Section& r : elf.sections) {
    if (r.type != kShtRela && r.type != kShtRel) continue;
    if (r.info >= elf.sections.size()) {
      error = "relocation section " + r.name + " has no target section";
      return -1;
    }
    const Section& a = elf.sections[r.info];
    // This comes before the REL test, so an unsupported format does not matter for sections that
    // are not loaded.
    if (!(a.flags & kShfAlloc)) continue;  // debugging information and the like
    if (r.type == kShtRel) {
      error = "relocation section " + r.name + " has unsupported type REL";
      return -1;
    }
    // An empty relocation section is accepted even when its target has no hunk.
    if (r.size == 0) continue;
    if (a.hunk < 0) {
      error = "relocations for empty section " + a.name;
      return -1;
    }
    if (r.link >= elf.sections.size() || elf.sections[r.link].type != kShtSymtab) {
      error = "relocation section " + r.name + " has no symbol table";
      return -1;
    }
    const Section& symtab = elf.sections[r.link];
    for (std::uint64_t e = 0; e + kRelaSize <= r.size; e += kRelaSize) {
      const std::uint64_t p = r.offset + e;
      if (apply_reloc(elf, a, symtab, im.u32(p), im.u32(p + 4), im.u32(p + 8), error) != 0)
        return -1;
    }
  }
  // Offsets are gathered across all targets, because one field listed under two hunks would have
  // both bases added to it. Sorting puts equal offsets side by side for adjacent_find and also
  // fixes their order in the output.
  for (Hunk& h : elf.hunks) {
    std::vector<std::uint32_t> all;
    for (auto& [target, offsets] : h.relocs) {
      std::sort(offsets.begin(), offsets.end());
      all.insert(all.end(), offsets.begin(), offsets.end());
    }
    std::sort(all.begin(), all.end());
    const auto dup = std::adjacent_find(all.begin(), all.end());
    if (dup != all.end()) {
      error = "two relocations at " + where(elf.sections[h.section], *dup);
      return -1;
    }
  }
  return 0;
}

void write_hunks(const Elf& elf, std::vector<std::uint8_t>& out) {
  const auto n = static_cast<std::uint32_t>(elf.hunks.size());
  out.clear();
  put_be32(out, kHunkHeader);
  put_be32(out, 0);  // no resident libraries
  put_be32(out, n);
  // First and last hunk numbers: three hunks give the header 3, 0, 2, followed by three sizes.
  put_be32(out, 0);
  put_be32(out, n - 1);
  // The chip bit goes into the header size; the size repeated in the hunk's own block leaves it
  // out.
  for (const Hunk& h : elf.hunks) put_be32(out, (h.size + 3) / 4 | (h.chip ? kHunkMemChip : 0));
  for (const Hunk& h : elf.hunks) {
    put_be32(out, h.type);
    put_be32(out, (h.size + 3) / 4);
    // For BSS this adds nothing, so the block consists of its type and size.
    out.insert(out.end(), h.data.begin(), h.data.end());
    if (!h.relocs.empty()) {
      put_be32(out, kHunkReloc32);
      for (const auto& [target, offsets] : h.relocs) {
        put_be32(out, static_cast<std::uint32_t>(offsets.size()));
        put_be32(out, target);
        for (std::uint32_t o : offsets) put_be32(out, o);
      }
      // A zero count ends the list of count, target and offsets groups.
      put_be32(out, 0);
    }
    put_be32(out, kHunkEnd);
  }
}


}  // namespace

// `elf` keeps a view of `bytes`, which must stay valid during the call. `out` is first touched by
// write_hunks, so a failed conversion leaves it as it was.
int elf_to_hunk(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out,
                std::string& error) {
  Elf elf;
  elf.image.bytes = bytes;
  if (read_header(elf, error) != 0 || read_sections(elf, error) != 0 ||
      make_hunks(elf, error) != 0 || apply_relocs(elf, error) != 0)
    return -1;
  write_hunks(elf, out);
  return 0;
}

int elf_to_hunk_file(const std::string& in_path, const std::string& out_path,
                     std::string& error) {
  std::vector<std::uint8_t> elf;
  std::vector<std::uint8_t> hunk;
  std::string why;
  // The short circuit leaves `why` describing the step that failed, and the output path is not
  // used until the conversion has succeeded.
  if (host_read_file(in_path, elf, why) != 0 || elf_to_hunk(elf, hunk, why) != 0) {
    error = "elf2hunk: " + in_path + ": " + why;
    return -1;
  }
  if (host_write_file(out_path, hunk, why) != 0) {
    error = "elf2hunk: " + out_path + ": " + why;
    return -1;
  }
  return 0;
}

}  // namespace embercove
