| The picture: tables, the static screen contents, the copper lists, the
| rotating solid, the bobs, the scroll text and the sprites. Included by
| main.s; a6 = CUSTOM throughout.

        .equ    SINE, TABLES+0x0000             | 1024 words, sin scaled by 16384
        .equ    DOUBLE, TABLES+0x0800           | 256 words: each bit of a byte twice
        .equ    FONT, TABLES+0x0A00             | 59 glyphs x 8 bytes, ' ' to 'Z'
        .equ    ZTAB, TABLES+0x0C00             | floor depth per floor line
        .equ    SKYTAB, TABLES+0x1000           | COLOR00 per line, high:low words
        .equ    C128TAB, TABLES+0x1400          | colour 128 (sun, grid) per line
        .equ    FLTAB, TABLES+0x1800            | floor grid lines, per floor line
        .equ    TEXTTAB, TABLES+0x1A00          | 64 text colours, cycled
        .equ    BARTAB, TABLES+0x1B00           | 16 raster-bar colours
        .equ    PALETTE, TABLES+0x1C00          | 256 colours, high:low words
        .equ    PAL24, TABLES+0x2000            | the same as 0xRRGGBB
        .equ    OBJCOL, TABLES+0x2400           | 8 solid shades (0 unused)
        .equ    BOBCOL, TABLES+0x2420           | 6 bob shades (0 unused)
        .equ    PROJ, TABLES+0x2500             | projected vertices, x and y words
        .equ    ROTN, TABLES+0x2540             | rotated normals, x y z words

        .equ    GLYPHS, 59
        .equ    LOGO_Y, 4
        .equ    SUBTITLE_Y, 40
        .equ    SUN_X, 160
        .equ    SUN_Y, 98
        .equ    SUN_R, 52
        .equ    STRIPE_Y, 100                   | the sun's stripes start here
        .equ    SCROLL_Y, 238
        .equ    SB_BYTES, 44                    | scroll strip: 40 shown, 2 for the
                                                | next glyph, 2 always empty
        .equ    OBJ_Y0, 22                      | rows the solid may use
        .equ    OBJ_Y1, 180
        .equ    BOB_Y0, 70                      | rows the bobs may use
        .equ    BOB_Y1, 224
        .equ    BOB_BASE, 222                   | where the balls touch the floor
        .equ    BOBS, 6
        .equ    SPRITE_ROWS, 32
        .equ    LINE_XOR, 0x0B4A                | line: USEA USEC USED, D = A xor C
        .equ    LINE_OR, 0x0BCA                 | line: D = A or C
        .equ    LINE_FILL, 0x02                 | SING: one dot per row, for fills

| Copper line blocks: 14 instructions per line, the colour values at these
| offsets.
        .equ    CL_BLOCK, 56
        .equ    CL_C0HI, 14
        .equ    CL_C128HI, 22
        .equ    CL_C128LO, 30
        .equ    CL_C0LO, 38
        .equ    CL_T64, 46
        .equ    CL_T192, 54
        .equ    BPLCON3_BASE, 0x0C20            | BRDRBLNK: black border

| ---------------------------------------------------------------------------
| Tables computed once.
init_tables:
        | Sine by the recurrence s(n+1) = 2 cos(d) s(n) - s(n-1), d = 2 pi / 1024,
        | in 2.30 fixed point.
        lea     SINE,a0
        moveq   #0,d3                   | s(n-1)
        move.l  #6588356,d4             | s(1) = sin(d) << 30
        move.l  #2147443222,d5          | 2 cos(d) << 30
        clr.w   (a0)+
        move.w  #1022,d7
1:      move.l  d4,d0
        asr.l   #8,d0
        asr.l   #8,d0
        move.w  d0,(a0)+
        move.l  d4,d0
        muls.l  d5,d1:d0
        lsl.l   #2,d1
        rol.l   #2,d0
        andi.l  #3,d0
        or.l    d0,d1
        sub.l   d3,d1
        move.l  d4,d3
        move.l  d1,d4
        dbra    d7,1b

        | Each bit of a byte doubled, for 2x and 4x text.
        lea     DOUBLE,a0
        moveq   #0,d0
2:      moveq   #0,d1
        moveq   #7,d2
3:      lsl.w   #2,d1
        btst    d2,d0
        beq.s   4f
        addq.w  #3,d1
4:      dbra    d2,3b
        move.w  d1,(a0)+
        addq.w  #1,d0
        cmpi.w  #256,d0
        blo.s   2b

        | The font from its picture: '#' is a set pixel.
        lea     font_art,a0
        lea     FONT,a1
        move.w  #GLYPHS*8-1,d7
5:      moveq   #0,d0
        moveq   #7,d1
6:      add.b   d0,d0
        cmpi.b  #0x23,(a0)+             | '#'
        bne.s   7f
        addq.b  #1,d0
7:      dbra    d1,6b
        move.b  d0,(a1)+
        dbra    d7,5b

        | Floor depth: 8192 / r for floor line r.
        lea     ZTAB,a0
        move.w  #8192,(a0)+
        moveq   #1,d1
8:      move.l  #8192,d0
        divu.w  d1,d0
        move.w  d0,(a0)+
        addq.w  #1,d1
        cmpi.w  #256-HORIZON,d1
        bls.s   8b
        rts

| ---------------------------------------------------------------------------
| Static screen contents, drawn into both screens: the logo and subtitle
| (plane 6), the sun and the floor grid (plane 7).
init_screens:
        lea     SCREEN0,a0
        bsr.s   clear_screen
        lea     SCREEN1,a0
        bsr.s   clear_screen
        lea     SCROLLBUF,a0
        move.w  #SB_BYTES*16/4-1,d0
1:      clr.l   (a0)+
        dbra    d0,1b
        move.l  scroll_text,scroll_pos
        lea     SCREEN0,a2
        bsr.s   static_picture
        lea     SCREEN1,a2
        bra.s   static_picture

clear_screen:                           | a0: 1024 rows of 80 bytes
        WAITBLIT
        move.l  #0x01000000,BLTCON0(a6) | D only, D = 0
        move.l  a0,BLTDPT(a6)
        move.w  #0,BLTDMOD(a6)
        move.w  #40,BLTSIZE(a6)         | height 0 means 1024
        rts

static_picture:                         | a2 = screen
        lea     logo_text(pc),a0
        lea     LOGO_Y*LINEBYTES+6*ROWBYTES+2(a2),a1
        bsr.w   text_4x
        lea     subtitle_text(pc),a0
        lea     SUBTITLE_Y*LINEBYTES+6*ROWBYTES+11(a2),a1
        bsr.w   text_1x

        | The sun: a disc in plane 7 down to the horizon.
        move.w  #SUN_Y-SUN_R,d4         | row
1:      move.w  d4,d0
        subi.w  #SUN_Y,d0
        muls.w  d0,d0
        move.w  #SUN_R*SUN_R,d5
        sub.w   d0,d5                   | r^2 - dy^2
        moveq   #SUN_R,d3               | half width: largest with hw^2 <= that
2:      move.w  d3,d0
        mulu.w  d0,d0
        cmp.w   d5,d0
        bls.s   3f
        subq.w  #1,d3
        bra.s   2b
3:      move.w  d4,d0
        mulu.w  #LINEBYTES,d0
        lea     7*ROWBYTES(a2,d0.l),a0
        move.w  #SUN_X,d0
        sub.w   d3,d0
        move.w  #SUN_X,d1
        add.w   d3,d1
        subq.w  #1,d1
        bsr.w   hspan
        addq.w  #1,d4
        cmpi.w  #HORIZON,d4
        blo.s   1b

        | The floor grid: lines from the middle of the horizon, drawn by the
        | blitter into plane 7, clipped at the screen's sides.
        lea     7*ROWBYTES(a2),a0
        move.w  #LINE_OR,d4
        moveq   #0,d5
        moveq   #-12,d6                 | k: the line's step from the middle
4:      move.w  d6,d2
        muls.w  #44,d2                  | bottom x offset
        move.w  #255,d3
        move.w  d2,d0
        bpl.s   5f
        neg.w   d0
5:      cmpi.w  #159,d0
        ble.s   6f
        | Clip: the line meets the side at y = HORIZON + 105 * 159 / |dx|.
        move.l  #105*159,d1
        divu.w  d0,d1
        move.w  d1,d3
        addi.w  #HORIZON,d3
        move.w  #159,d0
        tst.w   d2
        bpl.s   7f
        move.w  #-160,d0
7:      move.w  d0,d2
6:      addi.w  #SUN_X,d2               | end x
        move.w  #SUN_X,d0
        move.w  #HORIZON,d1
        movem.l d4-d6,-(sp)
        bsr.w   blit_line
        movem.l (sp)+,d4-d6
        addq.w  #1,d6
        cmpi.w  #12,d6
        ble.s   4b
        rts

| Sets pixels d0..d1 (inclusive) of the plane row at a0. Start-up only.
hspan:  move.w  d0,d2
        lsr.w   #3,d2
        move.w  d0,d7
        not.w   d7
        bset    d7,(a0,d2.w)
        addq.w  #1,d0
        cmp.w   d1,d0
        ble.s   hspan
        rts

| Text in the 8x8 font, one plane: a0 = NUL-ended text, a1 = the byte of
| the first glyph's top row. 1x: one byte per glyph row.
text_1x:
        moveq   #0,d0
        move.b  (a0)+,d0
        beq.s   9f
        bsr.w   glyph_of
        moveq   #7,d1
        movea.l a1,a3
1:      move.b  (a4)+,(a3)
        lea     LINEBYTES(a3),a3
        dbra    d1,1b
        addq.l  #1,a1
        bra.s   text_1x
9:      rts

| 4x: each glyph row a long, four lines high.
text_4x:
        moveq   #0,d0
        move.b  (a0)+,d0
        beq.s   9f
        bsr.w   glyph_of
        moveq   #7,d1
        movea.l a1,a3
        lea     DOUBLE,a5
1:      moveq   #0,d2
        move.b  (a4)+,d2
        move.w  (a5,d2.w*2),d2          | 2x
        moveq   #0,d3
        move.b  d2,d3
        move.w  (a5,d3.w*2),d3          | low byte 4x
        lsr.w   #8,d2
        move.w  (a5,d2.w*2),d2          | high byte 4x
        swap    d2
        move.w  d3,d2
        moveq   #3,d3
2:      move.l  d2,(a3)
        lea     LINEBYTES(a3),a3
        dbra    d3,2b
        dbra    d1,1b
        addq.l  #4,a1
        bra.s   text_4x
9:      rts

| a4 = the glyph of character d0 (lower case as upper case, unknown as space).
glyph_of:
        cmpi.b  #0x61,d0
        blo.s   1f
        cmpi.b  #0x7A,d0
        bhi.s   1f
        subi.b  #0x20,d0
1:      subi.w  #0x20,d0
        bmi.s   2f
        cmpi.w  #GLYPHS,d0
        blo.s   3f
2:      moveq   #0,d0
3:      lea     FONT,a4
        lsl.w   #3,d0
        adda.w  d0,a4
        rts

logo_text:
        .asciz  "EMBERCOVE"
subtitle_text:
        .asciz  "AGA DEMO DISK"
        .balign 2

| ---------------------------------------------------------------------------
| Blitter line from (d0,d1) to (d2,d3) into the plane whose line 0 starts at
| a0 (lines LINEBYTES apart). d4 = BLTCON0's function (LINE_XOR or LINE_OR),
| d5 = LINE_FILL for lines that bound filled areas: they are drawn top down
| with one dot per row and their first dot cancelled, so every row of a
| closed outline holds an even number of dots. Horizontal lines draw nothing.
| Trashes d0-d3, d6, d7, a1.
blit_line:
        cmp.w   d1,d3
        beq.w   9f
        bgt.s   1f
        exg     d0,d2
        exg     d1,d3
1:      move.w  d1,d6
        mulu.w  #LINEBYTES,d6
        lea     (a0,d6.l),a1
        move.w  d0,d6
        asr.w   #3,d6
        adda.w  d6,a1                   | the byte of the first dot
        tst.w   d5
        beq.s   2f
        move.w  d0,d6
        not.w   d6
        bchg    d6,(a1)                 | the line puts it back: no first dot
2:      move.l  a1,d6
        bclr    #0,d6
        movea.l d6,a1                   | its word
        sub.w   d0,d2                   | dx
        sub.w   d1,d3                   | dy > 0
        moveq   #0,d7
        tst.w   d2
        bpl.s   3f
        neg.w   d2
        moveq   #1,d7                   | leftwards
3:      cmp.w   d3,d2
        blt.s   4f
        moveq   #0x10,d6                | x major: SUD; AUL when leftwards
        tst.w   d7
        beq.s   5f
        ori.w   #0x04,d6
        bra.s   5f
4:      moveq   #0,d6                   | y major: SUL when leftwards
        tst.w   d7
        beq.s   6f
        ori.w   #0x08,d6
6:      exg     d2,d3
5:      | d2 = dmax, d3 = dmin
        move.w  d3,d7
        lsl.w   #2,d7                   | BLTBMOD = 4 dmin
        move.w  d2,d1
        add.w   d1,d1
        move.w  d7,d3
        sub.w   d1,d3                   | BLTAPTL = 4 dmin - 2 dmax
        bpl.s   7f
        ori.w   #0x40,d6                | SIGN
7:      move.w  d2,d1
        lsl.w   #2,d1
        neg.w   d1
        add.w   d7,d1                   | BLTAMOD = 4 (dmin - dmax)
        or.w    d5,d6
        addq.w  #1,d6                   | LINE
        addq.w  #1,d2
        lsl.w   #6,d2
        addq.w  #2,d2                   | BLTSIZE
        andi.w  #15,d0
        ror.w   #4,d0
        or.w    d4,d0                   | BLTCON0
        WAITBLIT
        move.w  d0,BLTCON0(a6)
        move.w  d6,BLTCON1(a6)
        move.w  d3,BLTAPTL(a6)
        move.l  a1,BLTCPT(a6)
        move.l  a1,BLTDPT(a6)
        move.w  #LINEBYTES,BLTCMOD(a6)
        move.w  #LINEBYTES,BLTDMOD(a6)
        move.w  d7,BLTBMOD(a6)
        move.w  d1,BLTAMOD(a6)
        move.w  #0x8000,BLTADAT(a6)
        move.w  #0xFFFF,BLTBDAT(a6)
        move.l  #0xFFFFFFFF,BLTAFWM(a6)
        move.w  d2,BLTSIZE(a6)
9:      rts

| ---------------------------------------------------------------------------
| Copper list for the screen at d0, built at a0: display set-up, bitplane
| and sprite pointers, then a block per line that sets colours 0, 64, 128
| and 192 before the line starts (24-bit colours for 0 and 128).
init_copper:
        lea     copper_head(pc),a1
1:      move.l  (a1)+,d1
        beq.s   2f
        move.l  d1,(a0)+
        bra.s   1b
2:      move.w  #BPL1PT,d1              | eight plane pointers, 40 bytes apart
        moveq   #7,d2
3:      move.w  d1,(a0)+
        swap    d0
        move.w  d0,(a0)+
        addq.w  #2,d1
        move.w  d1,(a0)+
        swap    d0
        move.w  d0,(a0)+
        addq.w  #2,d1
        addi.l  #ROWBYTES,d0
        dbra    d2,3b
        move.w  #SPR0PT,d1              | eight sprite pointers
        move.l  #SPRITES,d0
        moveq   #7,d2
4:      move.w  d1,(a0)+
        swap    d0
        move.w  d0,(a0)+
        addq.w  #2,d1
        move.w  d1,(a0)+
        swap    d0
        move.w  d0,(a0)+
        addq.w  #2,d1
        addi.l  #SPRITE_STRIDE,d0
        dbra    d2,4b
        move.l  a0,d0
        subi.l  #COPPER0,d0
        andi.w  #0x3FFF,d0
        move.w  d0,copper_lines         | the same in both lists

        | Line blocks: screen line L is beam line 44 + L.
        moveq   #44,d3
5:      move.w  d3,d0
        lsl.w   #8,d0
        ori.w   #0x0001,d0
        swap    d0
        move.w  #0xFFFE,d0              | WAIT (line, 0)
        move.l  d0,d1
        cmpi.w  #256,d3
        bne.s   6f
        move.l  #0xFFDFFFFE,d1          | first pass line 255 (the PAL part)
6:      move.l  d1,(a0)+
        move.l  d0,(a0)+
        lea     line_moves(pc),a1
        moveq   #11,d2
7:      move.l  (a1)+,(a0)+
        dbra    d2,7b
        addq.w  #1,d3
        cmpi.w  #300,d3
        blo.s   5b
        move.l  #0xFFFFFFFE,(a0)+
        rts

copper_head:
        .word   DIWSTRT,0x2C81, DIWSTOP,0x2CC1
        .word   DDFSTRT,0x0038, DDFSTOP,0x00A0  | 64-bit fetch: 5 units of 64 pixels
        .word   BPLCON0,0x0211                  | 8 planes, COLOR, ECSENA
        .word   BPLCON1,0x0000
        .word   BPLCON2,0x0024                  | sprites in front
        .word   BPLCON4,0x007F                  | even sprites bank 7, odd bank 15
        .word   FMODE,0x0007                    | 64-bit planes, 32-pixel sprites
        .word   BPL1MOD,LINEBYTES-ROWBYTES, BPL2MOD,LINEBYTES-ROWBYTES
        .long   0
line_moves:
        .word   BPLCON3,BPLCON3_BASE,        COLOR00,0
        .word   BPLCON3,BPLCON3_BASE+0x8000, COLOR00,0
        .word   BPLCON3,BPLCON3_BASE+0x8200, COLOR00,0
        .word   BPLCON3,BPLCON3_BASE+0x0200, COLOR00,0
        .word   BPLCON3,BPLCON3_BASE+0x4000, COLOR00,0
        .word   BPLCON3,BPLCON3_BASE+0xC000, COLOR00,0

| All 256 colours from PALETTE, bank by bank: the high nibbles, then the low
| ones with LOCT.
load_palette:
        lea     PALETTE,a0
        move.w  #BPLCON3_BASE,d1
        moveq   #7,d7
1:      move.w  d1,BPLCON3(a6)
        lea     COLOR00(a6),a1
        moveq   #31,d6
2:      move.w  (a0),(a1)+
        addq.l  #4,a0
        dbra    d6,2b
        lea     -128(a0),a0
        move.w  d1,d2
        ori.w   #0x0200,d2
        move.w  d2,BPLCON3(a6)
        lea     COLOR00(a6),a1
        moveq   #31,d6
3:      move.w  2(a0),(a1)+
        addq.l  #4,a0
        dbra    d6,3b
        addi.w  #0x2000,d1
        dbra    d7,1b
        move.w  #BPLCON3_BASE,BPLCON3(a6)
        rts

| ---------------------------------------------------------------------------
| Colour themes. to_hilo turns 0xRRGGBB in d0 into the high nibbles (high
| word) and the low nibbles (low word) of a 24-bit AGA colour write.
to_hilo:
        movem.l d1-d4,-(sp)
        move.l  d0,d4
        move.l  d4,d2
        andi.l  #0x0F0F0F,d2
        bsr.s   1f
        move.w  d3,d1                   | low nibbles
        move.l  d4,d2
        lsr.l   #4,d2
        andi.l  #0x0F0F0F,d2
        bsr.s   1f
        move.w  d3,d0                   | high nibbles
        swap    d0
        move.w  d1,d0
        movem.l (sp)+,d1-d4
        rts
1:      move.l  d2,d3                   | 0x0R0G0B -> 0x0RGB
        swap    d3
        lsl.w   #8,d3
        move.w  d2,d0
        lsr.w   #4,d0
        or.w    d0,d3
        move.w  d2,d0
        andi.w  #0x000F,d0
        or.w    d0,d3
        rts

| Gradient of d2 colours from d0 to d1 (0xRRGGBB) into the longs at a0;
| a0 ends after them. grad_hilo stores high:low words instead.
grad24: movem.l d0-d7,-(sp)
        moveq   #0,d7
        bra.s   grad
grad_hilo:
        movem.l d0-d7,-(sp)
        moveq   #1,d7
grad:   move.w  d7,grad_mode
        move.w  d2,d6
        subq.w  #1,d6
        bne.s   1f
        moveq   #1,d6                   | one colour: the first
1:      moveq   #0,d7                   | i
2:      moveq   #0,d5
        move.l  d0,d3                   | red
        swap    d3
        andi.w  #0xFF,d3
        move.l  d1,d4
        swap    d4
        andi.w  #0xFF,d4
        bsr.s   lerp
        move.w  d3,d5
        move.l  d0,d3                   | green
        lsr.l   #8,d3
        andi.w  #0xFF,d3
        move.l  d1,d4
        lsr.l   #8,d4
        andi.w  #0xFF,d4
        bsr.s   lerp
        lsl.l   #8,d5
        or.w    d3,d5
        move.w  d0,d3                   | blue
        andi.w  #0xFF,d3
        move.w  d1,d4
        andi.w  #0xFF,d4
        bsr.s   lerp
        lsl.l   #8,d5
        or.w    d3,d5
        tst.w   grad_mode
        beq.s   3f
        exg     d0,d5
        bsr.w   to_hilo
        exg     d0,d5
3:      move.l  d5,(a0)+
        addq.w  #1,d7
        cmp.w   d2,d7
        blo.s   2b
        move.l  a0,grad_end
        movem.l (sp)+,d0-d7
        movea.l grad_end,a0
        rts
lerp:   sub.w   d3,d4                   | d3 += (d4 - d3) * i / (n - 1)
        muls.w  d7,d4
        divs.w  d6,d4
        add.w   d4,d3
        rts

| Builds every table of the current theme: the per-line colours, the text
| and bar cycles and the 256-colour palette.
set_theme:
        movem.l d0-d7/a0-a4,-(sp)
        moveq   #0,d0
        move.b  theme,d0
        mulu.w  #TH_SIZE,d0
        lea     themes(pc),a4
        adda.w  d0,a4

        lea     SKYTAB,a0
        move.l  TH_SKY0(a4),d0
        move.l  TH_SKY1(a4),d1
        moveq   #90,d2
        bsr.w   grad_hilo
        move.l  TH_SKY1(a4),d0
        move.l  TH_SKY2(a4),d1
        moveq   #HORIZON-90,d2
        bsr.w   grad_hilo
        move.l  TH_HORIZ(a4),d0
        bsr.w   to_hilo
        move.l  d0,(a0)+
        move.l  TH_FLOOR0(a4),d0
        move.l  TH_FLOOR1(a4),d1
        moveq   #255-HORIZON,d2
        bsr.w   grad_hilo

        lea     C128TAB,a0
        move.l  TH_SUN0(a4),d0
        move.l  d0,d1
        moveq   #SUN_Y-SUN_R,d2
        bsr.w   grad_hilo
        move.l  TH_SUN1(a4),d1
        moveq   #HORIZON-(SUN_Y-SUN_R),d2
        bsr.w   grad_hilo
        move.l  TH_HORIZ(a4),d0
        bsr.w   to_hilo
        move.l  d0,(a0)+
        move.l  TH_GRID0(a4),d0
        move.l  TH_GRID1(a4),d1
        moveq   #255-HORIZON,d2
        bsr.w   grad_hilo

        lea     FLTAB+4,a0              | floor line r at entry r
        move.l  TH_FLINE0(a4),d0
        move.l  TH_FLINE1(a4),d1
        moveq   #255-HORIZON,d2
        bsr.w   grad_hilo

        lea     TEXTTAB,a0
        move.l  TH_TEXT0(a4),d0
        move.l  TH_TEXT1(a4),d1
        moveq   #22,d2
        bsr.w   grad_hilo
        move.l  TH_TEXT1(a4),d0
        move.l  TH_TEXT2(a4),d1
        moveq   #21,d2
        bsr.w   grad_hilo
        move.l  TH_TEXT2(a4),d0
        move.l  TH_TEXT0(a4),d1
        moveq   #21,d2
        bsr.w   grad_hilo

        lea     BARTAB,a0
        move.l  TH_SKY0(a4),d0
        move.l  TH_BAR(a4),d1
        moveq   #8,d2
        bsr.w   grad_hilo
        exg     d0,d1
        bsr.w   grad_hilo

        lea     OBJCOL+4,a0
        move.l  TH_OBJ0(a4),d0
        move.l  TH_OBJ1(a4),d1
        moveq   #7,d2
        bsr.w   grad24
        lea     BOBCOL+4,a0
        move.l  TH_BOB0(a4),d0
        move.l  TH_BOB1(a4),d1
        moveq   #5,d2
        bsr.w   grad24

        | The palette: the solid in front of the bobs, the bobs in front of
        | the text, the text in front of plane 7. Bob colours 6 and 7 never
        | occur, which leaves 0x70-0x7F and 0xF0-0xFF to the sprites.
        lea     PAL24,a0
        moveq   #0,d7
1:      move.w  d7,d0
        andi.w  #7,d0
        beq.s   2f
        move.l  (OBJCOL,d0.w*4),d1
        bra.s   6f
2:      move.w  d7,d0
        lsr.w   #3,d0
        andi.w  #7,d0
        beq.s   3f
        cmpi.w  #5,d0
        bhi.s   3f
        move.l  (BOBCOL,d0.w*4),d1
        bra.s   6f
3:      move.l  TH_SKY0(a4),d1
        tst.w   d7
        beq.s   6f
        move.l  TH_TEXT0(a4),d1
        btst    #6,d7
        bne.s   6f
        move.l  TH_SUN0(a4),d1
        btst    #7,d7
        bne.s   6f
        moveq   #0,d1
6:      move.l  d1,(a0)+
        addq.w  #1,d7
        cmpi.w  #256,d7
        blo.s   1b
        lea     sprite_colours(pc),a1
        lea     PAL24+0x70*4,a0
        lea     PAL24+0xF0*4,a2
        moveq   #15,d0
7:      move.l  (a1),(a0)+
        move.l  (a1)+,(a2)+
        dbra    d0,7b

        lea     PAL24,a0
        lea     PALETTE,a1
        move.w  #255,d7
8:      move.l  (a0)+,d0
        bsr.w   to_hilo
        move.l  d0,(a1)+
        dbra    d7,8b
        movem.l (sp)+,d0-d7/a0-a4
        rts

| A theme: key colours as 0xRRGGBB.
        .equ    TH_SKY0, 0                      | sky, top
        .equ    TH_SKY1, 4                      | sky, line 90
        .equ    TH_SKY2, 8                      | sky at the horizon
        .equ    TH_HORIZ, 12                    | the horizon line
        .equ    TH_FLOOR0, 16                   | floor, far
        .equ    TH_FLOOR1, 20                   | floor, near
        .equ    TH_FLINE0, 24                   | floor lines, far
        .equ    TH_FLINE1, 28                   | floor lines, near
        .equ    TH_GRID0, 32                    | grid (plane 7), far
        .equ    TH_GRID1, 36                    | grid, near
        .equ    TH_SUN0, 40                     | sun, top
        .equ    TH_SUN1, 44                     | sun at the horizon
        .equ    TH_BAR, 48                      | raster bars
        .equ    TH_TEXT0, 52                    | text colour cycle
        .equ    TH_TEXT1, 56
        .equ    TH_TEXT2, 60
        .equ    TH_OBJ0, 64                     | the solid, darkest
        .equ    TH_OBJ1, 68                     | and brightest
        .equ    TH_BOB0, 72                     | balls, darkest
        .equ    TH_BOB1, 76                     | and brightest
        .equ    TH_SIZE, 80
        .balign 4
themes:
        | Sunset: purple sky, pink sun, magenta grid, ice solid, gold balls.
        .long   0x0B0220, 0x3A0C5E, 0xFF6A8E, 0xFFD0F0
        .long   0x1A0630, 0x040008, 0x702060, 0xFF40D0
        .long   0x401048, 0xFF30C8, 0xFFF070, 0xFF2080
        .long   0x60F0FF, 0x40FFFF, 0xFFFFFF, 0xFF60F0
        .long   0x101838, 0xC0FFFF, 0x402000, 0xFFE890
        | Night: deep blue, pale moon, cyan grid, pink solid, green balls.
        .long   0x000008, 0x001838, 0x2070A0, 0xC0F0FF
        .long   0x001020, 0x000004, 0x004060, 0x00E0FF
        .long   0x002030, 0x00FFFF, 0xFFFFFF, 0x6080FF
        .long   0x4060FF, 0x80FFC0, 0x00C0FF, 0xFFFFFF
        .long   0x300020, 0xFF90D0, 0x003010, 0xB0FFB0
        | Ember: black and red sky, white-hot sun, orange grid, chrome solid.
        .long   0x080000, 0x400400, 0xFF7010, 0xFFF0C0
        .long   0x200400, 0x040000, 0x803000, 0xFFA020
        .long   0x401000, 0xFF8000, 0xFFFFE0, 0xFF4000
        .long   0xFFC000, 0xFFFF80, 0xFF8000, 0xFFFFFF
        .long   0x202028, 0xFFFFFF, 0x300000, 0xFF8060
        | Toxic: green dusk, yellow sun, lime grid, violet solid, cyan balls.
        .long   0x000800, 0x103010, 0xA0E040, 0xF0FFC0
        .long   0x081800, 0x000400, 0x306000, 0xC0FF00
        .long   0x204000, 0xA0FF20, 0xFFFFA0, 0xE0C000
        .long   0xC0FF60, 0xFFFF00, 0x80FF80, 0xFFFFFF
        .long   0x180030, 0xE0A0FF, 0x002838, 0xA0FFFF

| Sprite colours 1-3 of each pair: cyan, gold, magenta, green orbs.
sprite_colours:
        .long   0, 0x006070, 0x00C8E8, 0xE8FFFF
        .long   0, 0x705000, 0xF0B000, 0xFFFFC8
        .long   0, 0x700050, 0xF048D0, 0xFFE8FF
        .long   0, 0x105000, 0x48F048, 0xE8FFE8

| ---------------------------------------------------------------------------
| Eight 32-pixel sprites: orbs for the even ones, sparkles for the odd ones.
init_sprites:
        lea     SPRITES,a0
        moveq   #0,d7                   | sprite
1:      movea.l a0,a1
        clr.l   (a1)+                   | POS, CTL: set every frame
        clr.l   (a1)+
        moveq   #0,d6                   | row
2:      moveq   #0,d4                   | plane A
        moveq   #0,d5                   | plane B
        moveq   #0,d3                   | column
3:      bsr.s   sprite_pixel            | d0 = 0-3
        add.l   d4,d4
        add.l   d5,d5
        btst    #0,d0
        beq.s   4f
        addq.l  #1,d4
4:      btst    #1,d0
        beq.s   5f
        addq.l  #1,d5
5:      addq.w  #1,d3
        cmpi.w  #32,d3
        blo.s   3b
        move.l  d4,(a1)+
        move.l  d5,(a1)+
        addq.w  #1,d6
        cmpi.w  #SPRITE_ROWS,d6
        blo.s   2b
        clr.l   (a1)+                   | end of the list
        clr.l   (a1)+
        lea     SPRITE_STRIDE(a0),a0
        addq.w  #1,d7
        cmpi.w  #8,d7
        blo.s   1b
        rts

| Pixel (d3, d6) of sprite d7, in distances doubled from the centre.
sprite_pixel:
        move.l  d4,-(sp)
        move.w  d3,d1
        add.w   d1,d1
        subi.w  #31,d1                  | dx
        move.w  d6,d2
        add.w   d2,d2
        subi.w  #31,d2                  | dy
        move.w  d1,d0
        muls.w  d0,d0
        move.w  d2,d4
        muls.w  d4,d4
        add.l   d4,d0                   | dx^2 + dy^2
        move.l  d0,a2
        moveq   #0,d4
        btst    #0,d7
        bne.s   5f
        moveq   #3,d0                   | orb: core, ring, glow
        cmpa.l  #100,a2
        blo.s   9f
        moveq   #2,d0
        cmpa.l  #361,a2
        blo.s   9f
        moveq   #1,d0
        cmpa.l  #900,a2
        blo.s   9f
        moveq   #0,d0
        bra.s   9f
5:      tst.w   d1                      | sparkle: a cross, a diamond, a halo
        bpl.s   6f
        neg.w   d1
6:      tst.w   d2
        bpl.s   7f
        neg.w   d2
7:      moveq   #3,d0
        cmpi.w  #3,d1
        bhs.s   8f
        cmpi.w  #30,d2
        blo.s   9f
8:      cmpi.w  #3,d2
        bhs.s   10f
        cmpi.w  #30,d1
        blo.s   9f
10:     moveq   #2,d0
        move.w  d1,d4
        add.w   d2,d4
        cmpi.w  #14,d4
        blo.s   9f
        moveq   #1,d0
        cmpa.l  #196,a2
        blo.s   9f
        moveq   #0,d0
9:      move.l  (sp)+,d4
        rts

| Sprite positions for this frame (vertical blank, before sprite DMA reads
| them): a Lissajous chain across the sky.
move_sprites:
        move.l  STATUS+ST_FRAMES,d7
        lea     SINE,a1
        lea     SPRITES,a0
        moveq   #0,d6
1:      move.w  d7,d0
        mulu.w  #5,d0
        move.w  d6,d1
        mulu.w  #44,d1
        sub.w   d1,d0
        andi.w  #1023,d0
        move.w  (a1,d0.w*2),d0
        muls.w  #140,d0
        asl.l   #2,d0
        swap    d0
        addi.w  #144+128,d0             | x + 128: the sprite's HSTART
        move.w  d7,d1
        mulu.w  #7,d1
        move.w  d6,d2
        mulu.w  #70,d2
        sub.w   d2,d1
        andi.w  #1023,d1
        move.w  (a1,d1.w*2),d1
        muls.w  #48,d1
        asl.l   #2,d1
        swap    d1
        addi.w  #70+44,d1               | y + 44: VSTART
        move.w  d1,d2
        addi.w  #SPRITE_ROWS,d2         | VSTOP
        move.w  d1,d3                   | POS = VSTART low, HSTART >> 1
        lsl.w   #8,d3
        move.w  d0,d4
        lsr.w   #1,d4
        move.b  d4,d3
        move.w  d2,d4                   | CTL = VSTOP low, high bits, HSTART bit 0
        lsl.w   #8,d4
        btst    #8,d1
        beq.s   2f
        bset    #2,d4
2:      btst    #8,d2
        beq.s   3f
        bset    #1,d4
3:      btst    #0,d0
        beq.s   4f
        bset    #0,d4
4:      move.w  d3,(a0)                 | 32-pixel sprites: CTL one long on
        move.w  d4,4(a0)
        lea     SPRITE_STRIDE(a0),a0
        addq.w  #1,d6
        cmpi.w  #8,d6
        blo.w   1b
        rts

| ---------------------------------------------------------------------------
| A shaded ball, 32 x 32, three planes and a mask, each row three words
| (the third empty, for the shift).
        .equ    BOB_PLANE, 32*6
init_bobs:
        lea     BOBGFX,a0
        move.w  #BOB_PLANE*4/4-1,d0
1:      clr.l   (a0)+
        dbra    d0,1b
        lea     BOBGFX,a0
        moveq   #0,d6                   | row
2:      moveq   #0,d3                   | column
3:      move.w  d3,d1
        add.w   d1,d1
        subi.w  #31,d1
        muls.w  d1,d1
        move.w  d6,d2
        add.w   d2,d2
        subi.w  #31,d2
        muls.w  d2,d2
        add.l   d2,d1
        cmpi.l  #900,d1                 | inside the ball?
        bhs.s   8f
        move.w  d3,d1                   | distance from the highlight
        add.w   d1,d1
        subi.w  #20,d1
        muls.w  d1,d1
        move.w  d6,d2
        add.w   d2,d2
        subi.w  #18,d2
        muls.w  d2,d2
        add.l   d2,d1
        moveq   #5,d0
        cmpi.l  #64,d1
        blo.s   4f
        moveq   #4,d0
        cmpi.l  #256,d1
        blo.s   4f
        moveq   #3,d0
        cmpi.l  #625,d1
        blo.s   4f
        moveq   #2,d0
        cmpi.l  #1225,d1
        blo.s   4f
        moveq   #1,d0
4:      move.w  d3,d1                   | byte of the pixel in the row
        lsr.w   #3,d1
        move.w  d6,d2
        mulu.w  #6,d2
        add.w   d2,d1
        move.w  d3,d2
        not.w   d2                      | its bit
        bset    d2,BOB_PLANE*3(a0,d1.w) | mask
        btst    #0,d0
        beq.s   5f
        bset    d2,(a0,d1.w)
5:      btst    #1,d0
        beq.s   6f
        bset    d2,BOB_PLANE(a0,d1.w)
6:      btst    #2,d0
        beq.s   8f
        bset    d2,BOB_PLANE*2(a0,d1.w)
8:      addq.w  #1,d3
        cmpi.w  #32,d3
        blo.w   3b
        addq.w  #1,d6
        cmpi.w  #32,d6
        blo.w   2b
        rts

| ---------------------------------------------------------------------------
| One frame into the hidden buffer.
render: move.l  STATUS+ST_FRAMES,d0
        move.w  d0,rt
        moveq   #1,d0
        sub.b   shown,d0
        move.b  d0,target
        movea.l #SCREEN0,a2
        beq.s   1f
        movea.l #SCREEN1,a2
1:      move.l  a2,screen
        tst.b   theme_request
        beq.s   2f
        clr.b   theme_request
        bsr.w   set_theme
        st      theme_ready             | its palette goes with this frame

2:      | Planes 0-2 for the solid, 3-5 for the bobs: 60 words of each line.
        WAITBLIT
        move.l  #0x01000000,BLTCON0(a6)
        move.w  #LINEBYTES-3*ROWBYTES,BLTDMOD(a6)
        lea     OBJ_Y0*LINEBYTES(a2),a0
        move.l  a0,BLTDPT(a6)
        move.w  #(OBJ_Y1-OBJ_Y0+1)*64+60,BLTSIZE(a6)
        WAITBLIT
        lea     BOB_Y0*LINEBYTES+3*ROWBYTES(a2),a0
        move.l  a0,BLTDPT(a6)
        move.w  #(BOB_Y1-BOB_Y0+1)*64+60,BLTSIZE(a6)

        bsr.w   draw_solid
        bsr.w   draw_bobs
        bsr.w   draw_scroller
        bra.w   fill_copper

| ---------------------------------------------------------------------------
| The solid: a cuboctahedron, 12 vertices and 14 faces, turned on three
| axes, seen in perspective and lit from the upper left. Each visible face
| draws its outline into the planes of its shade; the outlines are filled in
| one blit.
        .equ    CAM_D, 400                      | eye distance
        .equ    FOCAL_SHIFT, 8                  | focal length 256
        .equ    LIGHT_X, -6456                  | towards the light, 2.14
        .equ    LIGHT_Y, -7747
        .equ    LIGHT_Z, -12912
draw_solid:
        | The three angles' sines and cosines.
        lea     SINE,a1
        lea     rot_s,a0
        move.w  rt,d0
        mulu.w  #5,d0
        bsr.w   sincos
        move.w  rt,d0
        mulu.w  #3,d0
        bsr.w   sincos
        move.w  rt,d0
        add.w   d0,d0
        bsr.w   sincos
        | Where the solid is: it drifts across the sun.
        move.w  rt,d0
        add.w   d0,d0
        andi.w  #1023,d0
        move.w  (a1,d0.w*2),d0
        muls.w  #92,d0
        asl.l   #2,d0
        swap    d0
        addi.w  #160,d0
        move.w  d0,obj_cx
        move.w  rt,d0
        mulu.w  #3,d0
        addi.w  #256,d0
        andi.w  #1023,d0
        move.w  (a1,d0.w*2),d0
        muls.w  #14,d0
        asl.l   #2,d0
        swap    d0
        addi.w  #100,d0
        move.w  d0,obj_cy

        | Vertices: rotate and project.
        lea     solid_vertices(pc),a3
        lea     PROJ,a4
        moveq   #11,d7
1:      movem.w (a3)+,d0-d2
        bsr.w   rotate
        ext.l   d0
        asl.l   #FOCAL_SHIFT,d0
        ext.l   d1
        asl.l   #FOCAL_SHIFT,d1
        addi.w  #CAM_D,d2
        divs.w  d2,d0
        divs.w  d2,d1
        add.w   obj_cx,d0
        add.w   obj_cy,d1
        move.w  d0,(a4)+
        move.w  d1,(a4)+
        dbra    d7,1b
        lea     PROJ+2,a4               | the rows the outlines use
        move.w  #OBJ_Y1,d0
        move.w  #OBJ_Y0,d1
        moveq   #11,d7
9:      move.w  (a4),d2
        addq.l  #4,a4
        cmp.w   d0,d2
        bge.s   10f
        move.w  d2,d0
10:     cmp.w   d1,d2
        ble.s   11f
        move.w  d2,d1
11:     dbra    d7,9b
        move.w  d0,obj_y0
        move.w  d1,obj_y1

        | Faces: visible when the normal points at the eye enough; shade
        | 1-7 from the light.
        lea     solid_faces(pc),a3
        lea     solid_normals(pc),a5
        moveq   #13,d7
2:      movem.w (a5)+,d0-d2
        bsr.w   rotate
        cmp.w   6(a3),d2
        bge.w   7f
        muls.w  #LIGHT_X,d0
        muls.w  #LIGHT_Y,d1
        muls.w  #LIGHT_Z,d2
        add.l   d1,d0
        add.l   d2,d0
        asl.l   #2,d0
        swap    d0                      | cos of the light angle, 2.14
        addi.w  #16384,d0
        mulu.w  #6,d0
        moveq   #15,d1
        lsr.l   d1,d0
        addq.w  #1,d0
        move.w  d0,d5                   | shade 1-7
        | Each edge into the planes of the shade.
        moveq   #0,d6
        move.b  (a3),d6
        subq.w  #1,d6                   | edges - 1
        lea     1(a3),a4                | vertex numbers
3:      moveq   #0,d0
        move.b  (a4)+,d0
        moveq   #0,d2
        tst.w   d6
        bne.s   4f
        move.b  1(a3),d2                | the last edge closes the outline
        bra.s   5f
4:      move.b  (a4),d2
5:      movem.l d5-d7/a3-a5,-(sp)
        lea     PROJ,a5
        move.l  (a5,d0.w*4),d3          | x0:y0
        move.l  (a5,d2.w*4),d4          | x1:y1
        movea.l screen,a0
        moveq   #2,d7                   | planes 0-2
6:      lsr.w   #1,d5
        bcc.s   8f
        move.l  d3,d0
        swap    d0
        move.w  d3,d1
        move.l  d4,d2
        swap    d2
        movem.l d3-d7,-(sp)
        move.w  d4,d3
        move.w  #LINE_XOR,d4
        moveq   #LINE_FILL,d5
        bsr.w   blit_line
        movem.l (sp)+,d3-d7
8:      lea     ROWBYTES(a0),a0
        dbra    d7,6b
        movem.l (sp)+,d5-d7/a3-a5
        dbra    d6,3b
7:      addq.l  #8,a3
        dbra    d7,2b

        | Fill: descending from the last word of plane 2 on the last row; each
        | row's outlines are balanced, so the fill carry ends every plane row
        | at 0.
        move.w  obj_y1,d0
        move.w  d0,d1
        sub.w   obj_y0,d1
        addq.w  #1,d1
        lsl.w   #6,d1
        addi.w  #60,d1                  | rows x 60 words
        mulu.w  #LINEBYTES,d0
        movea.l screen,a0
        lea     3*ROWBYTES-2(a0,d0.l),a0
        WAITBLIT
        move.l  #0x09F0000A,BLTCON0(a6) | A to D; inclusive fill, descending
        move.l  #0xFFFFFFFF,BLTAFWM(a6)
        move.l  a0,BLTAPT(a6)
        move.l  a0,BLTDPT(a6)
        move.w  #LINEBYTES-3*ROWBYTES,BLTAMOD(a6)
        move.w  #LINEBYTES-3*ROWBYTES,BLTDMOD(a6)
        move.w  d1,BLTSIZE(a6)
        rts

| d0 = angle: stores its sine and cosine at (a0)+.
sincos: andi.w  #1023,d0
        move.w  (a1,d0.w*2),(a0)+
        addi.w  #256,d0
        andi.w  #1023,d0
        move.w  (a1,d0.w*2),(a0)+
        rts

| Rotates (d0, d1, d2) about x, y and z by the angles in rot_s; trashes
| d3-d4.
rotate: move.w  d1,d3                   | about x
        muls.w  rot_s+2,d3
        move.w  d2,d4
        muls.w  rot_s,d4
        sub.l   d4,d3
        asl.l   #2,d3
        swap    d3                      | y'
        muls.w  rot_s,d1
        muls.w  rot_s+2,d2
        add.l   d1,d2
        asl.l   #2,d2
        swap    d2                      | z'
        move.w  d3,d1
        move.w  d0,d3                   | about y
        muls.w  rot_s+6,d3
        move.w  d2,d4
        muls.w  rot_s+4,d4
        add.l   d4,d3
        asl.l   #2,d3
        swap    d3                      | x'
        muls.w  rot_s+4,d0
        muls.w  rot_s+6,d2
        sub.l   d0,d2
        asl.l   #2,d2
        swap    d2                      | z''
        move.w  d3,d0
        move.w  d0,d3                   | about z
        muls.w  rot_s+10,d3
        move.w  d1,d4
        muls.w  rot_s+8,d4
        sub.l   d4,d3
        asl.l   #2,d3
        swap    d3                      | x''
        muls.w  rot_s+8,d0
        muls.w  rot_s+10,d1
        add.l   d0,d1
        asl.l   #2,d1
        swap    d1                      | y''
        move.w  d3,d0
        rts

        .equ    S, 52
solid_vertices:
        .word    S, S, 0,   S,-S, 0,  -S, S, 0,  -S,-S, 0
        .word    S, 0, S,   S, 0,-S,  -S, 0, S,  -S, 0,-S
        .word    0, S, S,   0, S,-S,   0,-S, S,   0,-S,-S
        .equ    N1, 16384                       | unit normals, 2.14
        .equ    N3, 9459                        | 1 / sqrt 3
solid_normals:
        .word    N1,0,0,  -N1,0,0,  0,N1,0,  0,-N1,0,  0,0,N1,  0,0,-N1
        .word    N3,N3,N3,   N3,N3,-N3,   N3,-N3,N3,   N3,-N3,-N3
        .word   -N3,N3,N3,  -N3,N3,-N3,  -N3,-N3,N3,  -N3,-N3,-N3
| Faces: vertex count, the vertices around the face, and the largest normal
| z (2.14) at which it is seen: the face's distance from the centre over the
| eye distance.
        .equ    VIS_SQ, -52*16384/CAM_D
        .equ    VIS_TRI, -2459
solid_faces:
        .byte   4, 0,4,1,5, 0
        .word   VIS_SQ
        .byte   4, 2,6,3,7, 0
        .word   VIS_SQ
        .byte   4, 0,8,2,9, 0
        .word   VIS_SQ
        .byte   4, 1,10,3,11, 0
        .word   VIS_SQ
        .byte   4, 4,8,6,10, 0
        .word   VIS_SQ
        .byte   4, 5,9,7,11, 0
        .word   VIS_SQ
        .byte   3, 0,4,8,0, 0
        .word   VIS_TRI
        .byte   3, 0,5,9,0, 0
        .word   VIS_TRI
        .byte   3, 1,4,10,0, 0
        .word   VIS_TRI
        .byte   3, 1,5,11,0, 0
        .word   VIS_TRI
        .byte   3, 2,6,8,0, 0
        .word   VIS_TRI
        .byte   3, 2,7,9,0, 0
        .word   VIS_TRI
        .byte   3, 3,6,10,0, 0
        .word   VIS_TRI
        .byte   3, 3,7,11,0, 0
        .word   VIS_TRI

| ---------------------------------------------------------------------------
| Bobs: balls rolling to and fro and bouncing on the floor, cut into planes
| 3-5 through their mask (D = A B + not A C), shifted to the pixel.
draw_bobs:
        lea     bob_paths(pc),a3
        lea     SINE,a1
        moveq   #BOBS-1,d7
1:      move.w  rt,d0                   | x: a triangle wave over 0..272
        mulu.w  (a3)+,d0
        add.w   (a3)+,d0
        andi.l  #0xFFFF,d0
        divu.w  #544,d0
        swap    d0
        cmpi.w  #272,d0
        bls.s   2f
        neg.w   d0
        addi.w  #544,d0
2:      move.w  rt,d1                   | y: |sin| bounces
        mulu.w  (a3)+,d1
        add.w   (a3)+,d1
        andi.w  #511,d1
        move.w  (a1,d1.w*2),d1
        mulu.w  (a3)+,d1
        moveq   #14,d2
        lsr.l   d2,d1
        neg.w   d1
        addi.w  #BOB_BASE-32,d1
        movea.l screen,a0
        mulu.w  #LINEBYTES,d1
        adda.l  d1,a0
        move.w  d0,d1
        lsr.w   #4,d1
        add.w   d1,d1
        adda.w  d1,a0
        lea     3*ROWBYTES(a0),a0       | plane 3
        andi.w  #15,d0
        ror.w   #4,d0
        move.w  d0,d1
        ori.w   #0x0FCA,d0              | BLTCON0: A B C D, cookie cut
        lea     BOBGFX,a4
        moveq   #2,d6
3:      WAITBLIT
        move.w  d0,BLTCON0(a6)
        move.w  d1,BLTCON1(a6)
        move.l  #0xFFFF0000,BLTAFWM(a6) | the third word only brings in the shift
        move.l  #BOBGFX+BOB_PLANE*3,BLTAPT(a6)
        move.l  a4,BLTBPT(a6)
        move.l  a0,BLTCPT(a6)
        move.l  a0,BLTDPT(a6)
        move.w  #0,BLTAMOD(a6)
        move.w  #0,BLTBMOD(a6)
        move.w  #LINEBYTES-6,BLTCMOD(a6)
        move.w  #LINEBYTES-6,BLTDMOD(a6)
        move.w  #32*64+3,BLTSIZE(a6)
        lea     BOB_PLANE(a4),a4
        lea     ROWBYTES(a0),a0
        dbra    d6,3b
        dbra    d7,1b
        rts

| Per ball: x speed, x phase, bounce speed, bounce phase, bounce height.
bob_paths:
        .word   2, 0,    9, 0,    100
        .word   3, 90,   11, 170, 80
        .word   1, 200,  8, 340, 110
        .word   2, 300,  12, 60,  70
        .word   3, 420,  10, 250, 95
        .word   1, 500,  7, 420,  60

| ---------------------------------------------------------------------------
| The scroll text: a one-plane strip moved 2 pixels left per frame by a
| descending shifted blit, a new 16x16 glyph every 8 frames, copied into
| plane 6 of the hidden screen.
draw_scroller:
        lea     SCROLLBUF+SB_BYTES*16-2,a0
        WAITBLIT
        move.l  #0x29F00002,BLTCON0(a6) | A to D shifted 2 left, descending
        move.l  #0xFFFF3FFF,BLTAFWM(a6) | no bits from the row below
        move.l  a0,BLTAPT(a6)
        move.l  a0,BLTDPT(a6)
        move.w  #0,BLTAMOD(a6)
        move.w  #0,BLTDMOD(a6)
        move.w  #16*64+SB_BYTES/2,BLTSIZE(a6)

        addq.b  #1,scroll_step
        move.b  scroll_step,d0
        andi.b  #7,d0
        bne.s   3f
        movea.l scroll_pos,a0
        tst.b   (a0)
        bne.s   1f
        movea.l scroll_text,a0
1:      moveq   #0,d0
        move.b  (a0)+,d0
        move.l  a0,scroll_pos
        bsr.w   glyph_of
        WAITBLIT
        lea     SCROLLBUF+40,a0
        lea     DOUBLE,a1
        moveq   #7,d1
2:      moveq   #0,d0
        move.b  (a4)+,d0
        move.w  (a1,d0.w*2),d0
        move.w  d0,(a0)
        move.w  d0,SB_BYTES(a0)
        lea     2*SB_BYTES(a0),a0
        dbra    d1,2b

3:      movea.l screen,a0
        lea     SCROLL_Y*LINEBYTES+6*ROWBYTES(a0),a0
        WAITBLIT
        move.l  #0x09F00000,BLTCON0(a6)
        move.l  #0xFFFFFFFF,BLTAFWM(a6)
        move.l  #SCROLLBUF,BLTAPT(a6)
        move.l  a0,BLTDPT(a6)
        move.w  #SB_BYTES-ROWBYTES,BLTAMOD(a6)
        move.w  #LINEBYTES-ROWBYTES,BLTDMOD(a6)
        move.w  #16*64+ROWBYTES/2,BLTSIZE(a6)
        rts

| ---------------------------------------------------------------------------
| The colours of every line into the hidden copper list: the theme's sky,
| sun and floor, then what moves: two raster bars behind the sun, the sun's
| stripes, the floor's lines running towards the eye and a colour cycle on
| the lines that hold text.
fill_copper:
        moveq   #0,d0
        move.b  target,d0
        movea.l #COPPER0,a0
        beq.s   1f
        movea.l #COPPER1,a0
1:      adda.w  copper_lines,a0
        movea.l a0,a3                   | line 0's block

        lea     SKYTAB,a1               | the theme's colours
        lea     C128TAB,a2
        move.w  #255,d7
2:      move.l  (a1)+,d0
        move.w  d0,CL_C0LO(a0)
        swap    d0
        move.w  d0,CL_C0HI(a0)
        move.l  (a2)+,d1
        move.w  d1,CL_C128LO(a0)
        swap    d1
        move.w  d1,CL_C128HI(a0)
        lea     CL_BLOCK(a0),a0
        dbra    d7,2b

        lea     SINE,a1                 | the bars
        lea     BARTAB,a4
        move.w  rt,d0
        lsl.w   #2,d0
        bsr.w   bar_line
        move.w  rt,d0
        mulu.w  #3,d0
        addi.w  #300,d0
        bsr.w   bar_line

        | Stripes: gaps 1-7 lines high every 16 lines, moving down; in a gap
        | colour 128 takes the line's colour 0, so the sky or a bar shows.
        lea     STRIPE_Y*CL_BLOCK(a3),a0
        move.w  #STRIPE_Y,d7
3:      move.w  rt,d2
        lsr.w   #1,d2
        neg.w   d2
        add.w   d7,d2
        andi.w  #15,d2
        move.w  d7,d3
        subi.w  #STRIPE_Y,d3
        lsr.w   #3,d3
        addq.w  #1,d3
        cmp.w   d3,d2
        bhs.s   4f
        move.w  CL_C0HI(a0),CL_C128HI(a0)
        move.w  CL_C0LO(a0),CL_C128LO(a0)
4:      lea     CL_BLOCK(a0),a0
        addq.w  #1,d7
        cmpi.w  #HORIZON,d7
        blo.s   3b

        | Floor lines: a line wherever the depth crosses a multiple of 16.
        lea     (HORIZON+1)*CL_BLOCK(a3),a0
        lea     ZTAB+2,a1
        lea     FLTAB+4,a2
        moveq   #-1,d6
        move.w  rt,d1
        moveq   #255-HORIZON-1,d7
5:      move.w  (a1)+,d3
        add.w   d1,d3
        lsr.w   #4,d3
        cmp.w   d6,d3
        beq.s   6f
        move.w  d3,d6
        move.w  (a2),CL_C0HI(a0)
        move.w  2(a2),CL_C0LO(a0)
6:      addq.l  #4,a2
        lea     CL_BLOCK(a0),a0
        dbra    d7,5b

        | Text colours cycle on the logo's and the scroller's lines.
        lea     text_lines(pc),a4
        lea     TEXTTAB,a1
7:      move.w  (a4)+,d7                | first line
        bmi.s   9f
        move.w  (a4)+,d5                | lines
        move.w  d7,d0
        mulu.w  #CL_BLOCK,d0
        lea     (a3,d0.l),a0
8:      move.w  d7,d2
        add.w   d2,d2
        add.w   rt,d2
        andi.w  #63,d2
        move.w  (a1,d2.w*4),d2
        move.w  d2,CL_T64(a0)
        move.w  d2,CL_T192(a0)
        lea     CL_BLOCK(a0),a0
        addq.w  #1,d7
        subq.w  #1,d5
        bne.s   8b
        bra.s   7b
9:      rts

| A raster bar: 16 lines of colour 0 from BARTAB, its top at 16-116 by the
| sine of angle d0. a1 = SINE, a3 = line 0's block, a4 = BARTAB.
bar_line:
        andi.w  #1023,d0
        move.w  (a1,d0.w*2),d0
        muls.w  #50,d0
        asl.l   #2,d0
        swap    d0
        addi.w  #66,d0
        mulu.w  #CL_BLOCK,d0
        lea     (a3,d0.l),a0
        movea.l a4,a2
        moveq   #15,d2
1:      move.w  (a2)+,CL_C0HI(a0)
        move.w  (a2)+,CL_C0LO(a0)
        lea     CL_BLOCK(a0),a0
        dbra    d2,1b
        rts

text_lines:                             | first line and count, -1 ends
        .word   LOGO_Y, SUBTITLE_Y+8-LOGO_Y
        .word   SCROLL_Y, 16
        .word   -1

| ---------------------------------------------------------------------------
        .data
        .balign 2
copper_lines:   .word   0
grad_mode:      .word   0
        .balign 4
grad_end:       .long   0
screen:         .long   0
scroll_pos:     .long   0
rot_s:          .space  12              | sin, cos of the three angles
rt:             .word   0               | frame the picture is drawn for
obj_cx:         .word   0
obj_cy:         .word   0
obj_y0:         .word   0
obj_y1:         .word   0
target:         .byte   0
scroll_step:    .byte   0
        .balign 2

        .include "font.i"
        .text
