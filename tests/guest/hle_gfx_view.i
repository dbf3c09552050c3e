| The graphics guests' program: opens graphics.library, builds one ViewPort per description at `views` (planes from AllocRaster filled with pseudo-random bits, colours through GetColorMap and LoadRGB4, an optional user copper list), chains them into a View, shows it with MakeVPort, MrgCop and LoadView and counts frames with WaitTOF.
        .include "hle_gfx_lvo.i"

| `views`: a word with the number of ViewPorts (1 to VIEWS_MAX), then one
| description each, top to bottom.
        .equ    DESC_DX, 0              | ViewPort DxOffset, DyOffset, DWidth, DHeight
        .equ    DESC_DY, 2
        .equ    DESC_WIDTH, 4
        .equ    DESC_HEIGHT, 6
        .equ    DESC_BMWIDTH, 8         | BitMap width and height in pixels, depth
        .equ    DESC_BMHEIGHT, 10
        .equ    DESC_DEPTH, 12
        .equ    DESC_MODES, 14
        .equ    DESC_RX, 16             | RasInfo RxOffset, RyOffset
        .equ    DESC_RY, 18
        .equ    DESC_COLOURS, 20        | ColorMap entries (0: none), loaded from DESC_PALETTE
        .equ    DESC_SEED, 22           | the planes' first pseudo-random value
        .equ    DESC_UCOP, 24           | long: the UCopList, or 0
        .equ    DESC_PALETTE, 28        | 32 colour words
        .equ    DESC_SIZE, 92
        .equ    VIEWS_MAX, 3

| Each ViewPort's structures, one slot per description.
        .equ    SLOT_VP, 0
        .equ    SLOT_RI, VIEWPORT_SIZE
        .equ    SLOT_BM, VIEWPORT_SIZE+RASINFO_SIZE
        .equ    SLOT_SIZE, VIEWPORT_SIZE+RASINFO_SIZE+BITMAP_SIZE

| The result area, claimed with AllocAbs; the tests read it.
        .equ    RES, 0x70000
        .equ    RES_SIZE, 0x100
        .equ    R_ALLOCABS, 0           | AllocAbs's result
        .equ    R_GFXBASE, 4            | OpenLibrary's result
        .equ    R_VIEWS, 8              | where the descriptions are
        .equ    R_SLOTS, 12             | where the slots are
        .equ    R_VIEW, 16              | the View
        .equ    R_READY, 20             | 1 once LoadView has returned
        .equ    R_FRAMES, 24            | WaitTOF returns since then

start:  movea.l 4.w,a6
        lea     RES,a4
        move.l  #RES_SIZE,d0
        movea.l a4,a1
        jsr     AllocAbs(a6)
        move.l  d0,R_ALLOCABS(a4)
        lea     gfxname,a1
        moveq   #39,d0
        jsr     OpenLibrary(a6)
        move.l  d0,R_GFXBASE(a4)
        beq.s   idle
        movea.l d0,a6
        lea     views,a2
        move.l  a2,R_VIEWS(a4)
        lea     slots,a3
        move.l  a3,R_SLOTS(a4)
        lea     view,a1
        move.l  a1,R_VIEW(a4)
        jsr     InitView(a6)

| View.ViewPort and ViewPort.Next are both at offset 0: a5 is the link to fill.
        lea     view+V_VIEWPORT,a5
        move.w  (a2)+,d7
        bra.s   2f
1:      bsr     build
        move.l  a3,(a5)
        lea     VP_NEXT(a3),a5
        lea     DESC_SIZE(a2),a2
        lea     SLOT_SIZE(a3),a3
2:      dbra    d7,1b

        movea.l view+V_VIEWPORT,a3
        bra.s   4f
3:      lea     view,a0
        movea.l a3,a1
        jsr     MakeVPort(a6)
        movea.l VP_NEXT(a3),a3
4:      move.l  a3,d0
        bne.s   3b
        lea     view,a1
        jsr     MrgCop(a6)
        lea     view,a1
        jsr     LoadView(a6)
        move.l  #1,R_READY(a4)
loop:   jsr     WaitTOF(a6)
        addq.l  #1,R_FRAMES(a4)
        bra.s   loop
idle:   bra.s   idle

| One ViewPort in slot a3 from description a2.
build:  move.l  a5,-(sp)
        movea.l a3,a0
        jsr     InitVPort(a6)
        move.w  DESC_DX(a2),VP_DXOFFSET(a3)
        move.w  DESC_DY(a2),VP_DYOFFSET(a3)
        move.w  DESC_WIDTH(a2),VP_DWIDTH(a3)
        move.w  DESC_HEIGHT(a2),VP_DHEIGHT(a3)
        move.w  DESC_MODES(a2),VP_MODES(a3)
        move.l  DESC_UCOP(a2),VP_UCOPINS(a3)
        lea     SLOT_RI(a3),a0
        move.l  a0,VP_RASINFO(a3)
        lea     SLOT_BM(a3),a1
        move.l  a1,RI_BITMAP(a0)
        move.w  DESC_RX(a2),RI_RXOFFSET(a0)
        move.w  DESC_RY(a2),RI_RYOFFSET(a0)
        lea     SLOT_BM(a3),a0
        moveq   #0,d0
        move.w  DESC_DEPTH(a2),d0
        moveq   #0,d1
        move.w  DESC_BMWIDTH(a2),d1
        moveq   #0,d2
        move.w  DESC_BMHEIGHT(a2),d2
        jsr     InitBitMap(a6)

| The planes: BytesPerRow x height bytes each, a word at a time from a
| 32-bit generator whose high half is taken (its low bits repeat too soon).
        lea     SLOT_BM+BM_PLANES(a3),a5
        moveq   #0,d4
        move.w  DESC_SEED(a2),d4
        move.w  DESC_DEPTH(a2),d6
        bra.s   6f
5:      moveq   #0,d0
        move.w  DESC_BMWIDTH(a2),d0
        moveq   #0,d1
        move.w  DESC_BMHEIGHT(a2),d1
        jsr     AllocRaster(a6)
        move.l  d0,(a5)+
        beq.s   6f
        movea.l d0,a0
        move.w  SLOT_BM+BM_BYTESPERROW(a3),d3
        mulu.w  DESC_BMHEIGHT(a2),d3
        lsr.l   #1,d3
        bra.s   8f
7:      mulu.l  #69069,d4
        addq.l  #1,d4
        move.l  d4,d5
        swap    d5
        move.w  d5,(a0)+
8:      dbra    d3,7b
6:      dbra    d6,5b

        move.w  DESC_COLOURS(a2),d0
        beq.s   9f
        jsr     GetColorMap(a6)
        move.l  d0,VP_COLORMAP(a3)
        movea.l a3,a0
        lea     DESC_PALETTE(a2),a1
        move.w  DESC_COLOURS(a2),d0
        jsr     LoadRGB4(a6)
9:      movea.l (sp)+,a5
        rts

gfxname: .asciz "graphics.library"
        .even
view:   .space  VIEW_SIZE
        .even
slots:  .space  SLOT_SIZE*VIEWS_MAX
