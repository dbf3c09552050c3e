// hunk-overlay: joins two hunk executables into one overlaid program, the
// first as the root and the second as its one overlay node:
//
//   HUNK_HEADER (the root's hunks of a table for both), the root's hunks,
//   HUNK_OVERLAY with the overlay table, HUNK_HEADER (the node's hunks,
//   numbered after the root's), the node's hunks, HUNK_BREAK.
//
// The overlay table is our overlay managers' own layout: the node count (1),
// then the node's byte offset in the file, its first hunk number and the
// offset of its entry in that hunk (0). The node's relocations are renumbered
// to its hunks' places in the shared table.
//
//   hunk-overlay ROOT.hunk NODE.hunk OUT.hunk     (exit 0, or 1 with a message)
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "host_file.h"

namespace {

constexpr uint32_t HUNK_CODE = 0x3E9;
constexpr uint32_t HUNK_DATA = 0x3EA;
constexpr uint32_t HUNK_BSS = 0x3EB;
constexpr uint32_t HUNK_RELOC32 = 0x3EC;
constexpr uint32_t HUNK_END = 0x3F2;
constexpr uint32_t HUNK_HEADER = 0x3F3;
constexpr uint32_t HUNK_OVERLAY = 0x3F5;
constexpr uint32_t HUNK_BREAK = 0x3F6;

struct HunkFile {
    std::vector<uint32_t> sizes;   // the HUNK_HEADER size longs
    std::vector<uint32_t> blocks;  // everything after the header
    std::vector<size_t> targets;   // where in `blocks` a RELOC32 names a hunk
};

// Reads a file as the hunk converter writes it: a header for hunks 0..n-1,
// then CODE, DATA, BSS, RELOC32 and END blocks.
bool parse(const std::vector<uint8_t> &bytes, HunkFile &f, std::string &why)
{
    if (bytes.size() % 4) {
        why = "not a whole number of longs";
        return false;
    }
    std::vector<uint32_t> l(bytes.size() / 4);
    for (size_t i = 0; i < l.size(); i++)
        l[i] = uint32_t(bytes[4 * i]) << 24 | uint32_t(bytes[4 * i + 1]) << 16 | uint32_t(bytes[4 * i + 2]) << 8 |
               bytes[4 * i + 3];
    if (l.size() < 5 || l[0] != HUNK_HEADER || l[1] != 0 || l[3] != 0 || l[4] + 1 != l[2]) {
        why = "not a plain HUNK_HEADER for hunks 0..n-1";
        return false;
    }
    const size_t n = l[2];
    if (l.size() < 5 + n) {
        why = "the header is cut short";
        return false;
    }
    f.sizes.assign(l.begin() + 5, l.begin() + 5 + long(n));
    f.blocks.assign(l.begin() + 5 + long(n), l.end());
    const std::vector<uint32_t> &b = f.blocks;
    for (size_t i = 0; i < b.size();) {
        const uint32_t type = b[i++];
        if ((type == HUNK_CODE || type == HUNK_DATA) && i < b.size()) {
            i += 1 + (b[i] & 0x3FFFFFFF);
        } else if (type == HUNK_BSS && i < b.size()) {
            i++;
        } else if (type == HUNK_RELOC32) {
            while (i < b.size() && b[i] != 0) {
                const uint32_t count = b[i];
                f.targets.push_back(i + 1);
                i += 2 + count;
            }
            i++;
        } else if (type != HUNK_END) {
            char text[40];
            std::snprintf(text, sizeof text, "unexpected block 0x%X", type);
            why = text;
            return false;
        }
        if (i > b.size()) {
            why = "a block is cut short";
            return false;
        }
    }
    return true;
}

bool load(const char *path, HunkFile &f)
{
    std::vector<uint8_t> bytes;
    std::string why;
    if (host_read_file(path, bytes, why) != 0 || !parse(bytes, f, why)) {
        std::fprintf(stderr, "hunk-overlay: %s: %s\n", path, why.c_str());
        return false;
    }
    return true;
}

void put(std::vector<uint8_t> &out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: hunk-overlay ROOT.hunk NODE.hunk OUT.hunk\n");
        return 1;
    }
    HunkFile root, node;
    if (!load(argv[1], root) || !load(argv[2], node)) return 1;
    const uint32_t nr = uint32_t(root.sizes.size());
    const uint32_t table = nr + uint32_t(node.sizes.size());

    std::vector<uint8_t> out;
    put(out, HUNK_HEADER);
    put(out, 0);
    put(out, table);
    put(out, 0);
    put(out, nr - 1);
    for (uint32_t s : root.sizes) put(out, s);
    for (uint32_t v : root.blocks) put(out, v);

    const uint32_t overlay_table[] = {1, 0, nr, 0};  // the node's offset goes in [1]
    const size_t node_offset = out.size() + 8 + sizeof overlay_table;
    put(out, HUNK_OVERLAY);
    put(out, uint32_t(std::size(overlay_table)) - 1);
    for (size_t i = 0; i < std::size(overlay_table); i++) put(out, i == 1 ? uint32_t(node_offset) : overlay_table[i]);

    for (size_t at : node.targets) node.blocks[at] += nr;
    put(out, HUNK_HEADER);
    put(out, 0);
    put(out, table);
    put(out, nr);
    put(out, table - 1);
    for (uint32_t s : node.sizes) put(out, s);
    for (uint32_t v : node.blocks) put(out, v);
    put(out, HUNK_BREAK);

    std::string why;
    if (host_write_file(argv[3], out, why) != 0) {
        std::fprintf(stderr, "hunk-overlay: %s: %s\n", argv[3], why.c_str());
        return 1;
    }
    return 0;
}
