#include "m68k_internal.h"

#include <cstdio>

unsigned m68k_disassemble(char *out, unsigned size, uint32_t pc)
{
    unsigned op = m68k_read_disassembler_16(pc & 0xFFFFFF);
    std::snprintf(out, size, "dc.w $%04x", op);
    return 2;
}
