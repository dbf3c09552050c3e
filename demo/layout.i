| Shared by the demo's boot block, program and TW2 data: where everything
| lives on the disks and in chip RAM, the custom-chip register offsets and the
| note names of the tunes.

| ---------------------------------------------------------------------------
| Disks. Both keep their data in raw blocks reserved from block 2 on; the
| numbers here must match demo/CMakeLists.txt.
        .equ    PROG_BLOCK, 2
        .equ    PROG_BLOCKS, 80                 | 40 KB of program on TW1
        .equ    PROG_OFFSET, PROG_BLOCK*512
        .equ    PROG_BYTES, PROG_BLOCKS*512
        .equ    TW2_BLOCK, 2
        .equ    TW2_BLOCKS, 16                  | 8 KB of data on TW2
        .equ    TW2_OFFSET, TW2_BLOCK*512
        .equ    TW2_BYTES, TW2_BLOCKS*512

| ---------------------------------------------------------------------------
| Chip RAM.
        .equ    STACK_TOP, 0x01EF00             | supervisor stack, 3.75 KB below
        .equ    STATUS, 0x01F000                | status block (below)
        .equ    PROG_BASE, 0x020000             | the program, loaded by the boot block
        .equ    COPPER0, 0x030000               | two copper lists, 16 KB each
        .equ    COPPER1, 0x034000
        .equ    SPRITES, 0x038000               | 8 sprite images, SPRITE_STRIDE apart
        .equ    SPRITE_STRIDE, 0x140
        .equ    SAMPLES, 0x039000               | waveforms and drums, 16 KB
        .equ    BOBGFX, 0x03D000                | bob planes and mask
        .equ    SCROLLBUF, 0x03D800             | scroll-text strip, 22 words x 16 rows
        .equ    SCREEN0, 0x040000               | two interleaved 8-plane screens
        .equ    SCREEN1, 0x054000
        .equ    TW2_BUF, 0x068000               | TW2's data, loaded before take-over
        .equ    TABLES, 0x06C000                | tables computed at start-up

| The status block: what a test or a debugger reads from a chip-RAM dump.
        .equ    ST_MAGIC, 0                     | "EMBR" once the demo owns the machine
        .equ    ST_FRAMES, 4                    | vertical blanks seen by the demo
        .equ    ST_RENDERS, 8                   | frames drawn by the main loop
        .equ    ST_KEYS, 12                     | key events received
        .equ    ST_LASTKEY, 16                  | byte: last raw key code (bit 7 = up)
        .equ    ST_THEME, 17                    | byte: colour theme 0-3
        .equ    ST_MUTE, 18                     | byte: muted channels, bit n = channel n
        .equ    ST_TUNE, 19                     | byte: tune 0 (TW1) or 1 (TW2)
        .equ    ST_TW2, 20                      | "TW2D" when TW2's data was loaded
        .equ    ST_ROWS, 24                     | music rows played

        .equ    MAGIC_PROG, 0x454D4252          | "EMBR"
        .equ    MAGIC_TW2, 0x54573244           | "TW2D"

| ---------------------------------------------------------------------------
| Screen geometry: 320 x 256 lores, 8 planes interleaved line by line.
        .equ    ROWBYTES, 40
        .equ    LINEBYTES, 320                  | one screen line: 8 plane rows
        .equ    HORIZON, 150                    | first floor line

| ---------------------------------------------------------------------------
| Custom registers, as offsets from 0xDFF000.
        .equ    CUSTOM, 0xDFF000
        .equ    DMACONR, 0x002
        .equ    VPOSR, 0x004
        .equ    VHPOSR, 0x006
        .equ    INTENAR, 0x01C
        .equ    INTREQR, 0x01E
        .equ    BLTCON0, 0x040
        .equ    BLTCON1, 0x042
        .equ    BLTAFWM, 0x044
        .equ    BLTALWM, 0x046
        .equ    BLTCPT, 0x048
        .equ    BLTBPT, 0x04C
        .equ    BLTAPT, 0x050
        .equ    BLTAPTL, 0x052
        .equ    BLTDPT, 0x054
        .equ    BLTSIZE, 0x058
        .equ    BLTCMOD, 0x060
        .equ    BLTBMOD, 0x062
        .equ    BLTAMOD, 0x064
        .equ    BLTDMOD, 0x066
        .equ    BLTCDAT, 0x070
        .equ    BLTBDAT, 0x072
        .equ    BLTADAT, 0x074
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
        .equ    AUDLEN, 0x04                    | offsets within a channel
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

| CIA-A registers (odd addresses).
        .equ    CIAA_SDR, 0xBFEC01
        .equ    CIAA_ICR, 0xBFED01
        .equ    CIAA_CRA, 0xBFEE01
        .equ    CIAB_ICR, 0xBFDD00

| exec.library and trackdisk.device.
        .equ    OpenDevice, -444
        .equ    DoIO, -456
        .equ    SuperState, -150
        .equ    IO_ERROR, 31
        .equ    IO_COMMAND, 28
        .equ    IO_LENGTH, 36
        .equ    IO_DATA, 40
        .equ    IO_OFFSET, 44
        .equ    IOTD_SIZE, 56
        .equ    CMD_READ, 2

| ---------------------------------------------------------------------------
| Notes: 1 = C-1 (period 856) up to 36 = B-3 (period 113), 0 = rest.
        .equ    C1, 1
        .equ    Cs1, 2
        .equ    D1, 3
        .equ    Ds1, 4
        .equ    E1, 5
        .equ    F1, 6
        .equ    Fs1, 7
        .equ    G1, 8
        .equ    Gs1, 9
        .equ    A1, 10
        .equ    As1, 11
        .equ    B1, 12
        .equ    C2, 13
        .equ    Cs2, 14
        .equ    D2, 15
        .equ    Ds2, 16
        .equ    E2, 17
        .equ    F2, 18
        .equ    Fs2, 19
        .equ    G2, 20
        .equ    Gs2, 21
        .equ    A2, 22
        .equ    As2, 23
        .equ    B2, 24
        .equ    C3, 25
        .equ    Cs3, 26
        .equ    D3, 27
        .equ    Ds3, 28
        .equ    E3, 29
        .equ    F3, 30
        .equ    Fs3, 31
        .equ    G3, 32
        .equ    Gs3, 33
        .equ    A3, 34
        .equ    As3, 35
        .equ    B3, 36
        .equ    REST, 0
        .equ    SONG_END, 0xFF

| Chord kinds for the arpeggio channel.
        .equ    MINOR, 0
        .equ    MAJOR, 1
        .equ    SUS4, 2
        .equ    MINOR7, 3

| A tune: what the sequencer reads.
        .equ    TUNE_SPEED, 0                   | word: frames per row
        .equ    TUNE_BARS, 2                    | word: bars before the chords repeat
        .equ    TUNE_CHORDS, 4                  | long: bars x (root note, kind) bytes
        .equ    TUNE_BASSMASK, 8                | word: rows of a bar the bass plays
        .equ    TUNE_BASSOCT, 10                | word: rows it plays an octave up
        .equ    TUNE_ARPMASK, 12                | word: rows the arpeggio restarts
        .equ    TUNE_MELODY, 14                 | long: (note, rows) bytes, SONG_END
        .equ    TUNE_DRUMS, 18                  | long: 16 characters, K S H or .
        .equ    TUNE_FILL, 22                   | long: the same for every fourth bar
        .equ    TUNE_SIZE, 26
