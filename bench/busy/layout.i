| Shared by the busy workload's boot block and program: disk blocks, the
| chip-RAM map and the register offsets they use.

| The program sits in TW1's raw blocks reserved from block 2 on; the count
| must match bench/busy.cmake.
        .equ    PROG_BLOCK, 2
        .equ    PROG_BLOCKS, 16                 | 8 KB
        .equ    PROG_OFFSET, PROG_BLOCK*512
        .equ    PROG_BYTES, PROG_BLOCKS*512

| Chip RAM.
        .equ    STACK_TOP, 0x01EF00
        .equ    STATUS, 0x01F000                | status block (below)
        .equ    PROG_BASE, 0x020000
        .equ    COPPER, 0x030000                | the copper list, 8 KB
        .equ    SPRITES, 0x034000               | 8 sprite images, SPRITE_STRIDE apart
        .equ    SPRITE_STRIDE, 0x100
        .equ    SAMPLES, 0x036000               | four 64-byte waveforms
        .equ    SOURCE, 0x038000                | 8 KB the copies read from
        .equ    SOURCE_MASK, 0x1FFF
        .equ    SCREEN, 0x040000                | 320 x 256, 8 planes interleaved
        .equ    SCRATCH, 0x058000               | 8 KB the copies also write to

| The status block, for a look at a chip-RAM dump.
        .equ    ST_MAGIC, 0                     | "EMBR" once the program owns the machine
        .equ    ST_FRAMES, 4                    | vertical blanks seen
        .equ    ST_SLICES, 8                    | work slices run
        .equ    ST_LATE, 12                     | frames whose work ran into the blank
        .equ    ST_SUM, 16                      | running checksum of the integer work

        .equ    MAGIC_PROG, 0x454D4252          | "EMBR"

| Screen geometry.
        .equ    ROWBYTES, 40
        .equ    LINEBYTES, 320                  | one line: 8 plane rows
        .equ    LINES, 256
        .equ    FIRST_LINE, 44                  | beam line of screen line 0

| Custom registers, as offsets from 0xDFF000.
        .equ    CUSTOM, 0xDFF000
        .equ    VPOSR, 0x004
        .equ    VHPOSR, 0x006
        .equ    INTREQR, 0x01E
        .equ    COP1LC, 0x080
        .equ    COPJMP1, 0x088
        .equ    DIWSTRT, 0x08E
        .equ    DIWSTOP, 0x090
        .equ    DDFSTRT, 0x092
        .equ    DDFSTOP, 0x094
        .equ    DMACON, 0x096
        .equ    INTENA, 0x09A
        .equ    INTREQ, 0x09C
        .equ    AUD0LC, 0x0A0                   | channel n at + 0x10 n
        .equ    AUDLEN, 0x04
        .equ    AUDPER, 0x06
        .equ    AUDVOL, 0x08
        .equ    BPL1PT, 0x0E0
        .equ    BPLCON0, 0x100
        .equ    BPLCON1, 0x102
        .equ    BPLCON2, 0x104
        .equ    BPLCON3, 0x106
        .equ    BPL1MOD, 0x108
        .equ    BPL2MOD, 0x10A
        .equ    BPLCON4, 0x10C
        .equ    SPR0PT, 0x120
        .equ    COLOR00, 0x180
        .equ    FMODE, 0x1FC

        .equ    CIAA_ICR, 0xBFED01
        .equ    CIAB_ICR, 0xBFDD00

| exec.library and trackdisk.device.
        .equ    DoIO, -456
        .equ    SuperState, -150
        .equ    IO_COMMAND, 28
        .equ    IO_LENGTH, 36
        .equ    IO_DATA, 40
        .equ    IO_OFFSET, 44
        .equ    CMD_READ, 2
