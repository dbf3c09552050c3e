| The demo program: loaded from TW1 by the boot block at PROG_BASE, it reads
| TW2's data through trackdisk unit 1, takes the machine over (its own
| level-2 keyboard and level-3 vertical-blank interrupts, DMA and copper) and
| shows an AGA scene for ever: a copper sky with raster bars and a striped
| sun, a scrolling floor grid, a rotating filled solid drawn with blitter
| lines and area fill, bouncing blitter bobs, eight sprites and a scroll
| text, with a four-channel tune played by a sequencer in the vertical blank.
        .include "layout.i"

        .macro  WAITBLIT                | a6 = CUSTOM
        tst.b   DMACONR(a6)
1001:   btst    #6,DMACONR(a6)          | BBUSY
        bne.s   1001b
        .endm

        .text
prog:   bra.w   start
        .long   MAGIC_PROG              | checked by the boot block

| ---------------------------------------------------------------------------
| Entry in user mode with the system still running: A5 = the boot IORequest
| for DF0, A6 = ExecBase.
start:  bsr.w   load_tw2
        jsr     SuperState(a6)
        move.w  #0x2700,sr
        lea     STACK_TOP,sp
        lea     CUSTOM,a6

        | Nothing of the system runs from here on.
        move.w  #0x7FFF,INTENA(a6)
        move.w  #0x7FFF,INTREQ(a6)
        move.w  #0x7FFF,INTREQ(a6)
        move.w  #0x7FFF,DMACON(a6)
        move.b  #0x7F,CIAA_ICR
        move.b  #0x7F,CIAB_ICR
        tst.b   CIAA_ICR
        tst.b   CIAB_ICR
        move.w  #0x8240,DMACON(a6)      | DMAEN, BLTEN: start-up draws with the blitter
        movec   vbr,a0
        move.l  #level2,0x68(a0)
        move.l  #level3,0x6C(a0)

        lea     STATUS,a0
        moveq   #15,d0
1:      clr.l   (a0)+
        dbra    d0,1b
        move.l  tw2_magic,STATUS+ST_TW2
        move.l  #MAGIC_PROG,STATUS+ST_MAGIC

        bsr.w   init_tables
        bsr.w   init_screens
        bsr.w   init_sprites
        bsr.w   init_bobs
        bsr.w   init_samples
        bsr.w   init_music
        bsr.w   set_theme
        bsr.w   load_palette
        lea     COPPER0,a0
        move.l  #SCREEN0,d0
        bsr.w   init_copper
        lea     COPPER1,a0
        move.l  #SCREEN1,d0
        bsr.w   init_copper

        | The first frame goes into buffer 0 and is shown at once.
        move.b  #1,shown
        bsr.w   render
        clr.b   shown
        move.l  #COPPER0,COP1LC(a6)
        move.w  d0,COPJMP1(a6)
        move.w  #0x83A0,DMACON(a6)      | DMAEN, BPLEN, COPEN, SPREN
        move.b  #0x88,CIAA_ICR          | serial port: the keyboard
        st      go
        move.w  #0xC028,INTENA(a6)      | INTEN, VERTB, PORTS

| The main loop draws the next frame into the hidden buffer as soon as the
| vertical blank has shown the last one, and sleeps in between.
main_loop:
        move.w  #0x2700,sr
        tst.b   go
        bne.s   1f
        stop    #0x2000
        bra.s   main_loop
1:      clr.b   go
        move.w  #0x2000,sr
        bsr.w   render
        move.w  #0x2700,sr              | frame and palette shown together
        move.b  theme_ready,palette_dirty
        clr.b   theme_ready
        st      ready
        move.w  #0x2000,sr
        addq.l  #1,STATUS+ST_RENDERS
        bra.s   main_loop

| ---------------------------------------------------------------------------
| TW2's data through trackdisk unit 1, while the system still runs. Its
| scroll text and second tune are used when the block carries TW2's magic.
load_tw2:
        movem.l d0-d1/a0-a2,-(sp)
        lea     tw2_request,a1
        movea.l a5,a0
        moveq   #IOTD_SIZE/2-1,d0
1:      move.w  (a0)+,(a1)+
        dbra    d0,1b
        lea     tw2_request,a1
        lea     td_name(pc),a0
        moveq   #1,d0                   | unit 1: DF1
        moveq   #0,d1
        jsr     OpenDevice(a6)
        tst.l   d0
        bne.s   9f
        lea     tw2_request,a1
        move.w  #CMD_READ,IO_COMMAND(a1)
        move.l  #TW2_BYTES,IO_LENGTH(a1)
        move.l  #TW2_BUF,IO_DATA(a1)
        move.l  #TW2_OFFSET,IO_OFFSET(a1)
        jsr     DoIO(a6)
        tst.l   d0
        bne.s   9f
        cmpi.l  #MAGIC_TW2,TW2_BUF
        bne.s   9f
        move.l  #MAGIC_TW2,tw2_magic
        move.l  TW2_BUF+4,scroll_text
        move.l  TW2_BUF+8,tune_b
9:      movem.l (sp)+,d0-d1/a0-a2
        rts

td_name:
        .asciz  "trackdisk.device"
        .balign 2

| ---------------------------------------------------------------------------
| Level 3: the vertical blank. Shows a finished frame, moves the sprites,
| acts on keys and plays the music.
level3: movem.l d0-d7/a0-a6,-(sp)
        lea     CUSTOM,a6
        move.w  INTREQR(a6),d0
        btst    #5,d0
        beq.w   9f
        move.w  #0x0020,INTREQ(a6)
        move.w  #0x0020,INTREQ(a6)
        addq.l  #1,STATUS+ST_FRAMES
        tst.b   ready
        beq.s   1f
        clr.b   ready
        eori.b  #1,shown
        move.l  #COPPER0,d0
        tst.b   shown
        beq.s   2f
        move.l  #COPPER1,d0
2:      move.l  d0,COP1LC(a6)
        move.w  d0,COPJMP1(a6)
        st      go
1:      tst.b   palette_dirty
        beq.s   3f
        clr.b   palette_dirty
        bsr.w   load_palette
3:      bsr.w   move_sprites
        bsr.w   handle_keys
        bsr.w   music_tick
9:      movem.l (sp)+,d0-d7/a0-a6
        rte

| Level 2: CIA-A. A keyboard byte is read from the serial register,
| acknowledged by pulling KDAT low for three lines, decoded and queued.
level2: movem.l d0-d2/a0,-(sp)
        move.b  CIAA_ICR,d0             | reading clears the flags
        btst    #3,d0
        beq.s   9f
        move.b  CIAA_SDR,d1
        bset    #6,CIAA_CRA             | serial port to output: handshake
        move.b  CUSTOM+VHPOSR,d0
        moveq   #2,d2
1:      cmp.b   CUSTOM+VHPOSR,d0
        beq.s   1b
        move.b  CUSTOM+VHPOSR,d0
        dbra    d2,1b
        bclr    #6,CIAA_CRA
        not.b   d1
        ror.b   #1,d1                   | raw key code, bit 7 = released
        move.b  d1,STATUS+ST_LASTKEY
        addq.l  #1,STATUS+ST_KEYS
        moveq   #0,d0
        move.b  key_head,d0
        lea     key_ring,a0
        move.b  d1,(a0,d0.w)
        addq.b  #1,d0
        andi.b  #15,d0
        cmp.b   key_tail,d0
        beq.s   9f                      | ring full: the key is dropped
        move.b  d0,key_head
9:      move.w  #0x0008,CUSTOM+INTREQ
        move.w  #0x0008,CUSTOM+INTREQ
        movem.l (sp)+,d0-d2/a0
        rte

| Keys, taken from the ring in the vertical blank: Space the next colour
| theme, 1-4 mute a channel, M the other tune.
handle_keys:
        moveq   #0,d0
        move.b  key_tail,d0
        cmp.b   key_head,d0
        beq.s   9f
        lea     key_ring,a0
        move.b  (a0,d0.w),d1
        addq.b  #1,d0
        andi.b  #15,d0
        move.b  d0,key_tail
        tst.b   d1
        bmi.s   handle_keys             | releases do nothing
        cmpi.b  #0x40,d1                | Space
        bne.s   1f
        move.b  theme,d0
        addq.b  #1,d0
        andi.b  #3,d0
        move.b  d0,theme
        move.b  d0,STATUS+ST_THEME
        st      theme_request
        bra.s   handle_keys
1:      cmpi.b  #0x37,d1                | M
        bne.s   2f
        bsr.w   switch_tune
        bra.s   handle_keys
2:      subq.b  #1,d1                   | 1-4 are raw keys 0x01-0x04
        cmpi.b  #3,d1
        bhi.s   handle_keys
        move.b  STATUS+ST_MUTE,d0
        bchg    d1,d0
        move.b  d0,STATUS+ST_MUTE
        bra.s   handle_keys
9:      rts

        .include "gfx.s"
        .include "music.s"

| ---------------------------------------------------------------------------
| Variables.
        .data
        .balign 4
scroll_text:    .long   default_text
tune_b:         .long   0               | the second tune, from TW2
tw2_magic:      .long   0
shown:          .byte   0               | buffer on screen
ready:          .byte   0               | the hidden buffer holds a finished frame
go:             .byte   0               | the main loop may draw the next one
palette_dirty:  .byte   0
theme:          .byte   0
theme_request:  .byte   0
theme_ready:    .byte   0               | the frame drawn uses a new theme
key_head:       .byte   0
key_tail:       .byte   0
key_ring:       .space  16
        .balign 4
tw2_request:    .space  IOTD_SIZE

default_text:
        .ascii  "EMBERCOVE DEMO   ...   DISK TWO COULD NOT BE READ, SO THIS IS ALL "
        .ascii  "THE TEXT THERE IS   ...   SPACE CHANGES THE COLOURS, 1 TO 4 MUTE "
        .asciz  "THE CHANNELS           "
        .balign 2
