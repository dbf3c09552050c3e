| TW2:tune, the music the demo reads from its second disk: 32 rows of a
| note per channel, six frames a row. Channels 0-2 play notes 1 (C-1) to
| 36 (B-3) on looped waves, 0 holds the note, 255 silences it; channel 3
| plays drums: 1 kick, 2 snare, 3 hat.
        .equ    REST, 255
        .ascii  "TUNE"
        .word   32, 6
        | bass  lead  arp   drum
        .byte   13,   25,   32,   1
        .byte   0,    0,    37-1, 3
        .byte   0,    28,   32,   2
        .byte   25,   0,    35,   3
        .byte   13,   30,   32,   1
        .byte   0,    0,    35,   3
        .byte   0,    28,   32,   2
        .byte   25,   REST, 35,   3
        .byte   18,   30,   30,   1
        .byte   0,    0,    34,   3
        .byte   0,    32,   30,   2
        .byte   30,   0,    34,   3
        .byte   18,   33,   30,   1
        .byte   0,    32,   34,   3
        .byte   0,    30,   30,   2
        .byte   30,   REST, 34,   3
        .byte   20,   32,   32,   1
        .byte   0,    0,    35,   3
        .byte   0,    30,   32,   2
        .byte   32,   0,    35,   3
        .byte   20,   28,   32,   1
        .byte   0,    0,    35,   3
        .byte   0,    27,   32,   2
        .byte   32,   REST, 35,   3
        .byte   15,   27,   31,   1
        .byte   0,    0,    34,   3
        .byte   0,    25,   31,   2
        .byte   27,   0,    34,   3
        .byte   15,   23,   31,   1
        .byte   0,    25,   34,   2
        .byte   0,    0,    31,   2
        .byte   27,   REST, 34,   3
