// Writes the opcode sweep for the disassembler test: every 16-bit first word
// in its own 48-byte slot, followed by ten extension words and NOPs. The
// NOPs let objdump fall back into step at each slot whatever it made of the
// extension words. Pattern 0 uses zero extension words, pattern 1 a fixed
// pseudo-random sequence.
//   m68k_disasm_sweepgen <pattern> <output file>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 3) return 2;
    int pattern = std::atoi(argv[1]);
    std::FILE *f = std::fopen(argv[2], "wb");
    if (!f) return 1;
    unsigned seed = 0x2468ACE1u;
    for (unsigned op = 0; op < 0x10000; op++) {
        unsigned char slot[48];
        for (unsigned i = 0; i < 24; i++) {
            unsigned w = 0x4E71;
            if (i == 0) w = op;
            else if (i <= 10) {
                seed = seed * 1103515245u + 12345u;
                w = pattern ? seed >> 16 : 0;
            }
            slot[2 * i] = (unsigned char)(w >> 8);
            slot[2 * i + 1] = (unsigned char)w;
        }
        if (std::fwrite(slot, 1, sizeof slot, f) != sizeof slot) return 1;
    }
    return std::fclose(f) ? 1 : 0;
}
