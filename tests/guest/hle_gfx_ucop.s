| A user copper list built by hand (two UCopLists, the first with two CopList blocks) merged into a 320 x 256 ViewPort of three planes: colour changes at lines relative to the ViewPort, a WAIT below line 255, a MOVE given a custom-chip address, and the end WAIT after which everything is dropped.
        bra.w   start                   | 1000
        .long   views                   | 1004
        .long   ucl1                    | 1008

        .include "hle_gfx_view.i"

views:  .word   1
        .word   0, 0, 320, 256
        .word   320, 256, 3, 0
        .word   0, 0, 8, 0x6a3d
        .long   ucl1
        .word   0x000, 0xfff, 0xf80, 0x08f, 0x4c4, 0xc4c, 0x448, 0x884
        .space  48

| UCopList: Next, FirstCopList, CopList (the block last filled).
ucl1:   .long   ucl2, cl1, cl2
ucl2:   .long   0, cl3, cl3

| CopList: Next, _CopList, _ViewPort, CopIns, CopPtr, CopLStart, CopSStart,
| Count, MaxCount, DyOffset (34 bytes).
cl1:    .long   cl2, 0, 0, ins1, ins1+6*5, 0, 0
        .word   5, 8, 0
cl2:    .long   0, 0, 0, ins2, ins2+6*6, 0, 0
        .word   6, 8, 0
cl3:    .long   0, 0, 0, ins3, ins3+6*1, 0, 0
        .word   1, 8, 0

| CopIns: OpCode (0 MOVE, 1 WAIT), then DestAddr, DestData or VWaitPos, HWaitPos.
ins1:   .word   1, 64, 0                | line 64 of the ViewPort
        .word   0, 0x180, 0x0f00        | COLOR00
        .word   0, 0xf182, 0x00f0       | COLOR01, as the address 0xdff182 truncated
        .word   1, 128, 0
        .word   0, 0x180, 0x000f
ins2:   .word   1, 220, 0               | line 264 of the frame: past line 255
        .word   0, 0x184, 0x0ff0        | COLOR02
        .word   1, 240, 0
        .word   0, 0x180, 0x0fff
        .word   1, 10000, 255           | the end of the list
        .word   0, 0x180, 0x0f0f        | dropped
ins3:   .word   0, 0x182, 0x0f0f        | dropped: a later list
