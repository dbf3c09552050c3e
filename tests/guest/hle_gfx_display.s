| A View shown through MakeVPort, MrgCop and LoadView from ViewPort descriptions the test may rewrite; as assembled, one 320 x 256 ViewPort of five planes and 32 colours.
        bra.w   start                   | 1000
        .long   views                   | 1004

        .include "hle_gfx_view.i"

views:  .word   1
        .word   0, 0, 320, 256          | DxOffset, DyOffset, DWidth, DHeight
        .word   320, 256, 5, 0          | the BitMap, depth 5; modes
        .word   0, 0, 32, 0x2f51        | RxOffset, RyOffset, 32 colours, seed
        .long   0                       | no user copper list
        .word   0x000, 0xfff, 0xf00, 0x0f0, 0x00f, 0xff0, 0x0ff, 0xf0f
        .word   0x111, 0x222, 0x333, 0x444, 0x555, 0x666, 0x777, 0x888
        .word   0x999, 0xaaa, 0xbbb, 0xccc, 0xddd, 0xeee, 0x800, 0x080
        .word   0x008, 0x880, 0x088, 0x808, 0x123, 0x456, 0x789, 0xabc
        .space  DESC_SIZE*(VIEWS_MAX-1)
