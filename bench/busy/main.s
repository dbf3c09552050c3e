| The busy workload: loaded from TW1 by the boot block at PROG_BASE, it takes
| the machine over and keeps the CPU busy the whole frame the way a game's
| main loop does. Each frame, right after the vertical blank, it moves the
| sprites and rewrites the copper list's colours, then runs slices of
| integer work and memory copies until the beam nears the bottom, then polls
| VPOSR, VHPOSR and INTREQR for the next blank. No interrupts are enabled.
| Meanwhile the copper, an 8-plane AGA screen (64-bit fetch), eight sprites
| and all four audio channels run by DMA.
        .include "layout.i"

        .equ    WORK_END, 290           | beam line where the slices stop
        .equ    BPLCON3_BASE, 0x0C20    | BRDRBLNK: black border
        .equ    SPRITE_ROWS, 16

        .text
prog:   bra.w   start
        .long   MAGIC_PROG              | checked by the boot block

| Entry in user mode with the system still running: A6 = ExecBase.
start:  jsr     SuperState(a6)
        move.w  #0x2700,sr
        lea     STACK_TOP,sp
        lea     CUSTOM,a6

        move.w  #0x7FFF,INTENA(a6)
        move.w  #0x7FFF,INTREQ(a6)
        move.w  #0x7FFF,INTREQ(a6)
        move.w  #0x7FFF,DMACON(a6)
        move.b  #0x7F,CIAA_ICR
        move.b  #0x7F,CIAB_ICR
        tst.b   CIAA_ICR
        tst.b   CIAB_ICR

        lea     STATUS,a0
        moveq   #7,d0
1:      clr.l   (a0)+
        dbra    d0,1b
        move.l  #MAGIC_PROG,STATUS+ST_MAGIC

        bsr.w   init_screen
        bsr.w   init_source
        bsr.w   init_palette
        bsr.w   init_sprites
        bsr.w   init_samples
        bsr.w   init_copper
        bsr.w   move_sprites
        move.l  #COPPER,COP1LC(a6)
        move.w  d0,COPJMP1(a6)
        move.w  #0x83AF,DMACON(a6)      | DMAEN, BPLEN, COPEN, SPREN, AUD0-3

| The frame loop. The blank has just begun (or the work ran into it).
frame:  move.w  #0x0020,INTREQ(a6)
        move.w  #0x0020,INTREQ(a6)
        addq.l  #1,STATUS+ST_FRAMES
        bsr.w   move_sprites
        bsr.w   update_copper
work:   bsr.w   work_slice
        addq.l  #1,STATUS+ST_SLICES
        btst    #5,INTREQR+1(a6)        | VERTB already: this frame's work was late
        bne.s   late
        move.l  VPOSR(a6),d0            | VPOSR and VHPOSR together: the beam line
        lsr.l   #8,d0
        andi.w  #0x1FF,d0
        cmpi.w  #WORK_END,d0
        blo.s   work
wait:   move.w  VPOSR(a6),d0
        move.w  VHPOSR(a6),d1
        move.w  INTREQR(a6),d2
        btst    #5,d2
        beq.s   wait
        bra.s   frame
late:   addq.l  #1,STATUS+ST_LATE
        bra.s   frame

| ---------------------------------------------------------------------------
| One slice of the frame's work, some 800 instructions: integer arithmetic
| on a running state (an xorshift generator, table look-ups, compares and
| branches, one multiply, divide and bit field), mostly register operations
| as in a game's logic, then copies: 128 bytes by movem into the lower half
| of the screen, 64 by longs and 32 by bytes into scratch memory.
        .macro  STEP
        move.l  d0,d1                   | xorshift: x ^= x << 13, >> 17, << 5
        lsl.l   #8,d1
        lsl.l   #5,d1
        eor.l   d1,d0
        move.l  d0,d1
        swap    d1
        lsr.w   #1,d1
        eor.w   d1,d0
        move.l  d0,d1
        lsl.l   #5,d1
        eor.l   d1,d0
        move.w  d0,d1
        andi.w  #0xFF,d1
        add.w   (a0,d1.w*2),d3
        eor.w   d3,d4
        add.l   d4,d6
        cmp.w   d5,d3
        bhi.s   1001f
        addq.w  #3,d5
1001:   subq.w  #1,d5
        move.w  d4,d2
        and.w   d5,d2
        or.w    d2,d6
        .endm

work_slice:
        move.l  seed,d0
        move.l  sum,d6
        lea     gradient,a0
        moveq   #0,d3
        moveq   #0,d4
        moveq   #0,d5
        moveq   #6,d7
1:      STEP
        STEP
        STEP
        STEP
        dbra    d7,1b
        move.l  d0,d1
        mulu.l  #1103515245,d1
        bfextu  d1{d0:7},d2
        divu.w  #13,d2
        add.w   d2,d6
        add.l   d4,d6
        move.l  d0,seed
        move.l  d6,sum
        move.l  d6,STATUS+ST_SUM

        move.l  src_off,d0
        lea     SOURCE,a0
        adda.l  d0,a0
        addi.w  #224,d0
        andi.w  #SOURCE_MASK,d0
        move.l  d0,src_off
        move.l  band_off,d0
        lea     SCREEN+128*LINEBYTES,a1
        adda.l  d0,a1
        addi.l  #128,d0
        cmpi.l  #128*LINEBYTES,d0
        blo.s   3f
        moveq   #0,d0
3:      move.l  d0,band_off
        moveq   #3,d7
4:      movem.l (a0)+,d0-d6/a2
        movem.l d0-d6/a2,(a1)
        lea     32(a1),a1
        dbra    d7,4b

        move.l  scratch_off,d0
        lea     SCRATCH,a1
        adda.l  d0,a1
        addi.w  #96,d0
        andi.w  #0x1FFF,d0
        move.l  d0,scratch_off
        moveq   #15,d7
5:      move.l  (a0)+,(a1)+
        dbra    d7,5b
        moveq   #31,d7
6:      move.b  (a0)+,(a1)+
        dbra    d7,6b
        rts

| ---------------------------------------------------------------------------
| Per frame: the copper's line colours run through the gradient, one step a
| frame, and the picture scrolls sideways by BPLCON1.
update_copper:
        move.l  STATUS+ST_FRAMES,d0
        move.w  d0,d1
        andi.w  #15,d1
        move.w  d1,d2
        lsl.w   #4,d2
        or.w    d2,d1
        movea.l bplcon1_at,a1
        move.w  d1,(a1)
        lea     gradient,a0
        movea.l lines_at,a1
        move.w  #LINES-1,d7
1:      andi.w  #0xFF,d0
        move.w  (a0,d0.w*2),(a1)
        lea     12(a1),a1
        addq.w  #1,d0
        dbra    d7,1b
        rts

| Sprite n moves along its own row across the screen, bobbing.
move_sprites:
        move.l  STATUS+ST_FRAMES,d4
        lea     SPRITES,a0
        moveq   #0,d7
1:      move.w  d7,d0                   | hstart = 128 + (frame + 36 n) & 255
        mulu.w  #36,d0
        add.w   d4,d0
        andi.w  #0xFF,d0
        addi.w  #0x80,d0
        move.w  d7,d1                   | vstart = 64 + 24 n + (frame / 4) & 15
        mulu.w  #24,d1
        move.w  d4,d2
        lsr.w   #2,d2
        andi.w  #15,d2
        add.w   d2,d1
        addi.w  #64,d1
        move.w  d1,d2
        addi.w  #SPRITE_ROWS,d2         | vstop
        move.w  d1,d3                   | POS: VSTART 7-0, HSTART 8-1
        lsl.w   #8,d3
        move.w  d0,d5
        lsr.w   #1,d5
        move.b  d5,d3
        move.w  d3,(a0)
        move.w  d2,d3                   | CTL: VSTOP 7-0, VSTART 8, VSTOP 8, HSTART 0
        lsl.w   #8,d3
        btst    #8,d1
        beq.s   2f
        bset    #2,d3
2:      btst    #8,d2
        beq.s   3f
        bset    #1,d3
3:      btst    #0,d0
        beq.s   4f
        bset    #0,d3
4:      move.w  d3,2(a0)
        lea     SPRITE_STRIDE(a0),a0
        addq.w  #1,d7
        cmpi.w  #8,d7
        blo.s   1b
        rts

| ---------------------------------------------------------------------------
| Start-up. The screen: each plane a stripe pattern, inverted on the lines
| where the plane's bit of the line number is set.
init_screen:
        lea     SCREEN,a0
        moveq   #0,d6                   | line
1:      lea     stripes(pc),a1
        moveq   #0,d5                   | plane
2:      move.l  (a1)+,d0
        btst    d5,d6
        beq.s   3f
        not.l   d0
3:      moveq   #ROWBYTES/4-1,d7
4:      move.l  d0,(a0)+
        dbra    d7,4b
        addq.w  #1,d5
        cmpi.w  #8,d5
        blo.s   2b
        addq.w  #1,d6
        cmpi.w  #LINES,d6
        blo.s   1b
        rts

stripes:
        .long   0xAAAAAAAA, 0xCCCCCCCC, 0xF0F0F0F0, 0xFF00FF00
        .long   0xFFFF0000, 0x0FF00FF0, 0x3C3C3C3C, 0x00FFFF00

| The copies' source, from the same generator as the work.
init_source:
        lea     SOURCE,a0
        move.l  #0x2545F491,d0
        move.w  #(SOURCE_MASK+1)/4-1,d7
1:      mulu.l  #1103515245,d0
        addi.l  #12345,d0
        move.l  d0,(a0)+
        dbra    d7,1b
        move.l  d0,seed
        rts

| All 256 colours, bank by bank through BPLCON3 (12-bit writes), and the
| 256-step gradient the copper lines cycle through.
init_palette:
        move.w  #BPLCON3_BASE,d1
        moveq   #0,d6                   | bank
1:      move.w  d1,BPLCON3(a6)
        lea     COLOR00(a6),a1
        moveq   #0,d5                   | colour in the bank
2:      move.w  d6,d0                   | R = 2 bank, G = n / 2, B = 15 - n / 2
        add.w   d0,d0
        lsl.w   #4,d0
        move.w  d5,d2
        lsr.w   #1,d2
        or.w    d2,d0
        lsl.w   #4,d0
        moveq   #15,d3
        sub.w   d2,d3
        or.w    d3,d0
        move.w  d0,(a1)+
        addq.w  #1,d5
        cmpi.w  #32,d5
        blo.s   2b
        addi.w  #0x2000,d1
        addq.w  #1,d6
        cmpi.w  #8,d6
        blo.s   1b
        move.w  #BPLCON3_BASE,BPLCON3(a6)

        lea     gradient,a0             | up and down a blue-to-orange ramp
        moveq   #0,d7
3:      move.w  d7,d0
        btst    #7,d0
        beq.s   4f
        not.w   d0
4:      andi.w  #0x7F,d0
        lsr.w   #3,d0                   | 0..15
        move.w  d0,d1
        lsl.w   #8,d1                   | red rises
        move.w  d0,d2
        lsr.w   #1,d2
        lsl.w   #4,d2                   | green half as fast
        or.w    d2,d1
        moveq   #15,d2
        sub.w   d0,d2                   | blue falls
        or.w    d2,d1
        move.w  d1,(a0)+
        addq.w  #1,d7
        cmpi.w  #256,d7
        blo.s   3b
        rts

| Eight 16-pixel sprites, a ring in colours 1-3 of each pair's bank.
init_sprites:
        lea     SPRITES,a0
        moveq   #7,d7
1:      movea.l a0,a1
        clr.l   (a1)+                   | POS, CTL: set every frame
        lea     sprite_rows(pc),a2
        moveq   #SPRITE_ROWS-1,d6
2:      move.w  (a2)+,d0
        move.w  d0,(a1)+                | plane A: the ring
        move.w  d0,d1
        lsr.w   #2,d1
        and.w   d0,d1
        move.w  d1,(a1)+                | plane B: its inner part
        dbra    d6,2b
        clr.l   (a1)+                   | end of the list
        lea     SPRITE_STRIDE(a0),a0
        dbra    d7,1b
        rts

sprite_rows:
        .word   0x07E0, 0x1FF8, 0x3FFC, 0x7C3E, 0x781E, 0xF00F, 0xF00F, 0xF00F
        .word   0xF00F, 0xF00F, 0xF00F, 0x781E, 0x7C3E, 0x3FFC, 0x1FF8, 0x07E0

| Four looping waveforms: square, saw, triangle and noise, one per channel.
init_samples:
        lea     SAMPLES,a0
        moveq   #0,d7
1:      move.w  d7,d0                   | square
        andi.w  #32,d0
        sne     d0
        eori.b  #0x80,d0
        move.b  d0,(a0)+
        addq.w  #1,d7
        cmpi.w  #64,d7
        blo.s   1b
        moveq   #0,d7
2:      move.w  d7,d0                   | saw
        lsl.w   #2,d0
        subi.w  #128,d0
        move.b  d0,(a0)+
        addq.w  #1,d7
        cmpi.w  #64,d7
        blo.s   2b
        moveq   #0,d7
3:      move.w  d7,d0                   | triangle
        cmpi.w  #32,d0
        blo.s   4f
        moveq   #63,d1
        sub.w   d0,d1
        move.w  d1,d0
4:      lsl.w   #3,d0
        subi.w  #128,d0
        move.b  d0,(a0)+
        addq.w  #1,d7
        cmpi.w  #64,d7
        blo.s   3b
        move.l  #0x13579BDF,d0
        moveq   #63,d7
5:      mulu.l  #69069,d0               | noise
        addq.l  #1,d0
        move.l  d0,d1
        swap    d1
        move.b  d1,(a0)+
        dbra    d7,5b

        lea     AUD0LC(a6),a0
        lea     periods(pc),a1
        move.l  #SAMPLES,d0
        moveq   #3,d7
6:      move.l  d0,(a0)
        move.w  #32,AUDLEN(a0)          | 64 bytes
        move.w  (a1)+,AUDPER(a0)
        move.w  #32,AUDVOL(a0)
        addi.l  #64,d0
        lea     16(a0),a0
        dbra    d7,6b
        rts

periods:
        .word   508, 381, 320, 160

| The copper list: display set-up, plane and sprite pointers, then a colour
| for every screen line. Each line is three longs (a wait for the PAL wrap
| or a repeat of the line's wait, the wait, COLOR00) so that update_copper
| can step through them at a fixed stride.
init_copper:
        lea     COPPER,a0
        lea     copper_head(pc),a1
1:      move.l  (a1)+,d1
        beq.s   2f
        move.l  d1,(a0)+
        bra.s   1b
2:      move.l  a0,d0                   | BPLCON1 is the head's last move
        subq.l  #2,d0
        move.l  d0,bplcon1_at
        move.w  #BPL1PT,d1
        move.l  #SCREEN,d0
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
        move.w  #SPR0PT,d1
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
        lea     10(a0),a1               | the first line's colour value
        move.l  a1,lines_at
        moveq   #FIRST_LINE,d3
5:      move.w  d3,d0
        lsl.w   #8,d0
        ori.w   #0x0001,d0
        swap    d0
        move.w  #0xFFFE,d0              | WAIT (line, 0)
        move.l  d0,d1
        cmpi.w  #256,d3
        bne.s   6f
        move.l  #0xFFDFFFFE,d1          | the end of line 255 first
6:      move.l  d1,(a0)+
        move.l  d0,(a0)+
        move.w  #COLOR00,(a0)+
        clr.w   (a0)+
        addq.w  #1,d3
        cmpi.w  #FIRST_LINE+LINES,d3
        blo.s   5b
        move.l  #0xFFFFFFFE,(a0)+
        rts

copper_head:
        .word   DIWSTRT,0x2C81, DIWSTOP,0x2CC1
        .word   DDFSTRT,0x0038, DDFSTOP,0x00A0  | 64-bit fetch
        .word   BPLCON0,0x0211                  | 8 planes, COLOR, ECSENA
        .word   BPLCON2,0x0024                  | sprites in front
        .word   BPLCON3,BPLCON3_BASE
        .word   BPLCON4,0x0011                  | sprite colours from 16 on
        .word   FMODE,0x0003                    | 64-bit planes, 16-pixel sprites
        .word   BPL1MOD,LINEBYTES-ROWBYTES, BPL2MOD,LINEBYTES-ROWBYTES
        .word   BPLCON1,0x0000                  | scroll, set every frame
        .long   0

| ---------------------------------------------------------------------------
        .data
        .balign 4
seed:           .long   0
sum:            .long   0
src_off:        .long   0
band_off:       .long   0
scratch_off:    .long   0
bplcon1_at:     .long   0
lines_at:       .long   0
gradient:       .space  512
