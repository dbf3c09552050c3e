// An independent PNG reader for tests: Python's zlib checks and inflates
// what the program wrote.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "test_files.h"

// Checks every chunk's CRC, inflates the IDAT data with zlib, walks the stored
// blocks and writes the pixels (filter bytes checked and dropped) to argv[2].
// Prints: chunk types, the IHDR fields, the zlib header and the blocks as
// final:length ("bad" when NLEN is not LEN's complement).
inline const char kPngReader[] = R"(import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n', 'signature'
pos, types, idat = 8, [], b''
while pos < len(data):
    n, = struct.unpack('>I', data[pos:pos + 4])
    kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
    crc, = struct.unpack('>I', data[pos + 8 + n:pos + 12 + n])
    assert zlib.crc32(kind + body) == crc, 'crc of ' + kind.decode()
    types.append(kind.decode())
    if kind == b'IHDR': ihdr = struct.unpack('>IIBBBBB', body)
    if kind == b'IDAT': idat += body
    pos += 12 + n
raw = zlib.decompress(idat)
blocks, p = [], 2
while True:
    ln, nln = struct.unpack('<HH', idat[p + 1:p + 5])
    blocks.append('%d:%d' % (idat[p], ln) if nln == ln ^ 0xFFFF else 'bad')
    p += 5 + ln
    if idat[p - 5 - ln] & 1: break
assert p + 4 == len(idat), 'trailer'
w, h = ihdr[0], ihdr[1]
assert len(raw) == (3 * w + 1) * h, 'raw size'
rows = [raw[r * (3 * w + 1):(r + 1) * (3 * w + 1)] for r in range(h)]
assert all(row[0] == 0 for row in rows), 'filter'
open(sys.argv[2], 'wb').write(b''.join(row[1:] for row in rows))
print(','.join(types), *ihdr, idat[:2].hex(), ','.join(blocks))
)";

struct PngImage {
    std::string summary;
    std::vector<uint8_t> rgb;  // 3 bytes per pixel, rows top to bottom
};

inline PngImage png_decode(const std::string &dir, const std::string &png)
{
    auto at = [&](const char *name) { return dir + "/" + name; };
    FILE *f = std::fopen(at("read.py").c_str(), "w");
    std::fputs(kPngReader, f);
    std::fclose(f);
    std::string cmd = "python3 '" + at("read.py") + "' '" + png + "' '" + at("rgb") + "' >'" + at("summary") +
                      "' 2>&1";
    PngImage r;
    int status = std::system(cmd.c_str());
    std::vector<uint8_t> s = file_bytes(at("summary"));
    r.summary.assign(s.begin(), s.end());
    if (status == 0) r.rgb = file_bytes(at("rgb"));
    return r;
}
