| A program that draws through graphics.library and layers.library itself: BltClear, RectFill, a line, a complemented WritePixel, JAM2 Text in a font the test left at FONT, BltBitMap with a minterm and a plane mask, and a RectFill through a Layer whose clip Region it installed; the results go to RES.
        .include "hle_gfx_lvo.i"
        .equ    TextLength, -54         | graphics
        .equ    Text, -60
        .equ    SetFont, -66
        .equ    Move, -240
        .equ    Draw, -246
        .equ    BltClear, -300
        .equ    RectFill, -306
        .equ    ReadPixel, -318
        .equ    WritePixel, -324
        .equ    SetAPen, -342
        .equ    SetBPen, -348
        .equ    SetDrMd, -354
        .equ    OrRectRegion, -510
        .equ    NewRegion, -516
        .equ    BltBitMap, -30
        .equ    InitRastPort, -198
        .equ    InstallClipRegion, -174 | layers

        .equ    RP_LAYER, 0             | RastPort
        .equ    RP_BITMAP, 4
        .equ    RASTPORT_SIZE, 100
        .equ    LR_MINX, 16             | Layer
        .equ    LR_MAXX, 20
        .equ    LAYER_SIZE, 160
        .equ    COMPLEMENT, 2
        .equ    JAM2, 1

        .equ    RES, 0x70000            | +0 done, +4 WritePixel, +8 TextLength, +12 BltBitMap, +16 ReadPixel
        .equ    PLANES, 0x30000         | three planes of 64 x 32, 256 bytes each
        .equ    SRC, 0x34000            | one plane of 16 x 4
        .equ    FONT, 0x38000

        bra.w   start

start:  movea.l 4.w,a6
        lea     layersname,a1
        moveq   #0,d0
        jsr     OpenLibrary(a6)
        move.l  d0,layersbase
        lea     gfxname,a1
        moveq   #0,d0
        jsr     OpenLibrary(a6)
        movea.l d0,a6

        lea     bitmap,a0
        moveq   #3,d0
        moveq   #64,d1
        moveq   #32,d2
        jsr     InitBitMap(a6)
        lea     bitmap+BM_PLANES,a0
        move.l  #PLANES,(a0)+
        move.l  #PLANES+256,(a0)+
        move.l  #PLANES+512,(a0)+
        lea     PLANES,a1
        move.l  #96<<16+8,d0            | 96 rows of 8 bytes
        moveq   #3,d1
        jsr     BltClear(a6)

        lea     rastport,a1
        jsr     InitRastPort(a6)
        move.l  #bitmap,rastport+RP_BITMAP
        lea     rastport,a1
        moveq   #5,d0
        jsr     SetAPen(a6)
        lea     rastport,a1
        moveq   #4,d0
        moveq   #3,d1
        moveq   #40,d2
        moveq   #20,d3
        jsr     RectFill(a6)

        lea     rastport,a1
        moveq   #2,d0
        jsr     SetAPen(a6)
        lea     rastport,a1
        moveq   #0,d0
        moveq   #31,d1
        jsr     Move(a6)
        lea     rastport,a1
        moveq   #63,d0
        moveq   #0,d1
        jsr     Draw(a6)

        lea     rastport,a1
        moveq   #COMPLEMENT,d0
        jsr     SetDrMd(a6)
        lea     rastport,a1
        moveq   #10,d0
        moveq   #10,d1
        jsr     WritePixel(a6)
        move.l  d0,RES+4

        lea     rastport,a1
        moveq   #JAM2,d0
        jsr     SetDrMd(a6)
        lea     rastport,a1
        moveq   #6,d0
        jsr     SetAPen(a6)
        lea     rastport,a1
        moveq   #1,d0
        jsr     SetBPen(a6)
        lea     rastport,a1
        lea     FONT,a0
        jsr     SetFont(a6)
        lea     rastport,a1
        moveq   #30,d0
        moveq   #27,d1
        jsr     Move(a6)
        lea     rastport,a1
        lea     string,a0
        moveq   #3,d0
        jsr     TextLength(a6)
        move.l  d0,RES+8
        lea     rastport,a1
        lea     string,a0
        moveq   #3,d0
        jsr     Text(a6)

| The source: one plane of four rows of 0xF0F0.
        lea     source,a0
        moveq   #1,d0
        moveq   #16,d1
        moveq   #4,d2
        jsr     InitBitMap(a6)
        move.l  #SRC,source+BM_PLANES
        lea     SRC,a0
        move.l  #0xf0f0f0f0,(a0)+
        move.l  #0xf0f0f0f0,(a0)+
        lea     source,a0
        moveq   #0,d0
        moveq   #0,d1
        lea     bitmap,a1
        moveq   #20,d2
        moveq   #22,d3
        moveq   #16,d4
        moveq   #4,d5
        moveq   #0x60,d6
        moveq   #5,d7
        suba.l  a2,a2
        jsr     BltBitMap(a6)
        move.l  d0,RES+12

| A Layer over the right half with a clip Region of its top left 16 x 8.
        lea     rastport2,a1
        jsr     InitRastPort(a6)
        move.l  #bitmap,rastport2+RP_BITMAP
        move.l  #layer,rastport2+RP_LAYER
        move.l  #32<<16+0,layer+LR_MINX
        move.l  #63<<16+31,layer+LR_MAXX
        jsr     NewRegion(a6)
        move.l  d0,region
        movea.l d0,a0
        lea     rect,a1
        jsr     OrRectRegion(a6)
        movea.l layersbase,a6
        lea     layer,a0
        movea.l region,a1
        jsr     InstallClipRegion(a6)
        movea.l 4.w,a6
        lea     gfxname,a1
        moveq   #0,d0
        jsr     OpenLibrary(a6)
        movea.l d0,a6
        lea     rastport2,a1
        moveq   #7,d0
        jsr     SetAPen(a6)
        lea     rastport2,a1
        moveq   #0,d0
        moveq   #0,d1
        moveq   #31,d2
        moveq   #31,d3
        jsr     RectFill(a6)
        lea     rastport2,a1
        moveq   #3,d0
        moveq   #3,d1
        jsr     ReadPixel(a6)
        move.l  d0,RES+16

        move.l  #1,RES
idle:   bra.s   idle

gfxname:        .asciz  "graphics.library"
layersname:     .asciz  "layers.library"
string:         .ascii  "A1Z"
        .even
rect:   .word   0, 0, 15, 7
layersbase:     .long   0
region:         .long   0
bitmap:         .space  BITMAP_SIZE
source:         .space  BITMAP_SIZE
rastport:       .space  RASTPORT_SIZE
rastport2:      .space  RASTPORT_SIZE
layer:          .space  LAYER_SIZE
