| Show, the operating-system demo's program. Started by the Startup-Sequence
| as  Show TUNE=<file> TEXT=<file>. It opens its libraries, loads its
| overlay node (which puts up the CON: log), opens timer.device, reads its
| tune and text from TW2 through dos (the system asks for TW2 when it is in
| no drive), adds an input handler, allocates the four audio channels, and
| opens a 320 x 256 screen of six planes in extra half-brite with a window
| for IDCMP. Then every frame: messages (keys, clicks, pointer), sprites,
| music, the status line. It never returns.
        .include "os.i"

        .equ    W, 320
        .equ    H, 256
        .equ    PEN_GROUND, 16
        .equ    PEN_GRID, 20
        .equ    PEN_TEXT, 24
        .equ    HALF, 32                | pens 32-63: the colours 0-31 at half brightness
        .equ    STATUS_Y, 250           | baseline of the status line
        .equ    TEXT_X, 32              | the panel's text
        .equ    TEXT_Y, 58
        .equ    NOISE_BYTES, 1024
        .equ    WAVE_BYTES, 32
        .equ    TUNE_MAX, 2048          | the largest tune and text read from TW2
        .equ    TEXT_MAX, 1024
        .equ    LINE_CHARS, 39          | the status line
        .equ    POINTER_ROWS, 11        | the sprites' images
        .equ    BALL_ROWS, 15
        .equ    PEN_MARK, 28

        .text
| The overlay manager's fields: the loader fills in the program's file
| handle, the overlay table and the hunk table (offsets 8 to 20 of the
| first hunk).
start:  bra.w   main
        .long   0x0000abcd
ovl_fh: .long   0
ovl_table:
        .long   0
ovl_hunks:
        .long   0
        .long   0

| The overlay table (hunk-overlay's layout): node count, then the node's
| offset in the file, its first hunk and its entry's offset in that hunk.
        .equ    OT_OFFSET, 4
        .equ    OT_HUNK, 8
        .equ    OT_ENTRY, 12

main:   move.l  sp,stack_at
        movea.l EXECBASE,a6
        move.l  a6,execbase
        move.w  #0x5457,state+ST_MAGIC         | "TW", then "OS"
        move.w  #0x4f53,state+ST_MAGIC+2
        lea     dosname,a1
        bsr     openlib
        move.l  d0,dosbase
        lea     gfxname,a1
        bsr     openlib
        move.l  d0,gfxbase
        lea     intname,a1
        bsr     openlib
        move.l  d0,intbase
        move.l  #1,state+ST_STAGE

        movea.l dosbase,a6
        move.l  #template,d1
        move.l  #args,d2
        moveq   #0,d3
        jsr     ReadArgs(a6)
        tst.l   d0
        beq     fail

        bsr     intro
        move.l  d0,console
        beq     fail
        move.l  #2,state+ST_STAGE

        | timer.device, for the pauses and the clock.
        bsr     newport
        move.l  d0,timerreq+MN_REPLYPORT
        lea     timername,a0
        lea     timerreq,a1
        moveq   #UNIT_MICROHZ,d0
        bsr     opendev
        lea     m_timer,a0
        bsr     log
        moveq   #1,d0
        bsr     pause

        | The data files on TW2.
        move.l  args+0,d1
        lea     tune,a0
        move.l  #TUNE_MAX,d0
        bsr     readfile
        move.l  d0,state+ST_TUNE_BYTES
        cmpi.l  #0x54554e45,tune+TUNE_MAGIC      | "TUNE", with at least a row and all its rows
        bne     fail
        moveq   #0,d1
        move.w  tune+TUNE_ROWS,d1
        beq     fail
        lsl.l   #2,d1
        addq.l  #TUNE_DATA,d1
        cmp.l   d0,d1
        bhi     fail
        move.l  args+4,d1
        lea     text,a0
        move.l  #TEXT_MAX-1,d0
        bsr     readfile
        move.l  d0,state+ST_TEXT_BYTES
        move.l  #3,state+ST_STAGE

        | input.device: a handler ahead of Intuition's that counts events.
        bsr     newport
        move.l  d0,inputreq+MN_REPLYPORT
        lea     inputname,a0
        lea     inputreq,a1
        moveq   #0,d0
        bsr     opendev
        lea     handler_node,a0
        move.b  #NT_INTERRUPT,LN_TYPE(a0)
        move.b  #51,LN_PRI(a0)
        move.l  #state,IS_DATA(a0)
        move.l  #handler,IS_CODE(a0)
        move.w  #IND_ADDHANDLER,inputreq+IO_COMMAND
        move.l  a0,inputreq+IO_DATA
        lea     inputreq,a1
        movea.l execbase,a6
        jsr     DoIO(a6)
        lea     m_input,a0
        bsr     log

        bsr     audio_open
        lea     m_audio,a0
        bsr     log
        lea     m_screen,a0
        bsr     log
        moveq   #1,d0
        bsr     pause

        bsr     screen_open
        move.l  #4,state+ST_STAGE
        bsr     draw_scene
        bsr     sprites_open
        bsr     clock_start

frame:  movea.l gfxbase,a6
        jsr     WaitTOF(a6)
        addq.l  #1,state+ST_FRAMES
        bsr     messages
        bsr     sprites_move
        bsr     music
        bsr     clock
        bsr     status_line
        bra.s   frame

| Something the demo needs is missing: end with 20 (the CLI logs it),
| from however deep the failure was found.
fail:   movea.l stack_at,sp
        moveq   #20,d0
        rts

| OpenLibrary(A1, 0) with the result in D0; a missing library ends the demo.
openlib:
        movea.l execbase,a6
        moveq   #0,d0
        jsr     OpenLibrary(a6)
        tst.l   d0
        beq.s   1f
        rts
1:      bra.s   fail

| OpenDevice(A0 name, D0 unit, A1 request, 0); a failure ends the demo.
opendev:
        movea.l execbase,a6
        moveq   #0,d1
        jsr     OpenDevice(a6)
        tst.l   d0
        bne.s   1f
        rts
1:      bra.s   fail

| A new message port in D0; none ends the demo.
newport:
        movea.l execbase,a6
        jsr     CreateMsgPort(a6)
        tst.l   d0
        beq.s   1f
        rts
1:      bra.s   fail

| Loads the overlay node (seek the program's file to it, LoadSeg's overlay
| form) and calls it; D0 = the console handle it opened, or 0.
intro:  movea.l dosbase,a6
        movea.l ovl_table(pc),a4
        move.l  ovl_fh(pc),d1
        move.l  OT_OFFSET(a4),d2
        moveq   #OFFSET_BEGINNING,d3
        jsr     Seek(a6)
        moveq   #0,d1
        move.l  ovl_hunks(pc),d2
        move.l  ovl_fh(pc),d3
        jsr     LoadSeg(a6)
        move.l  d0,state+ST_OVERLAY
        beq.s   1f
        move.l  ovl_hunks(pc),d0        | the node's first hunk, from the hunk table
        lsl.l   #2,d0
        movea.l d0,a0
        move.l  OT_HUNK(a4),d0
        move.l  (a0,d0.l*4),d0
        lsl.l   #2,d0
        movea.l d0,a2
        addq.l  #4,a2
        adda.l  OT_ENTRY(a4),a2
        jmp     (a2)
1:      moveq   #0,d0
        rts

| Adds the NUL-ended string at A0 to the log line (a longer line is cut).
put:    movem.l a1-a2,-(sp)
        lea     logline,a1
        lea     LOG_CHARS(a1),a2
        adda.l  loglen,a1
1:      cmpa.l  a2,a1
        bcc.s   2f
        move.b  (a0)+,(a1)+
        bne.s   1b
        subq.l  #1,a1
2:      suba.l  #logline,a1
        move.l  a1,loglen
        movem.l (sp)+,a1-a2
        rts

| Adds the string at A0 and writes the log line to the console, in one Write.
log:    bsr.s   put
        movem.l d2-d3/a6,-(sp)
        move.l  console,d1
        move.l  #logline,d2
        move.l  loglen,d3
        clr.l   loglen
        movea.l dosbase,a6
        jsr     Write(a6)
        movem.l (sp)+,d2-d3/a6
        rts

| Waits D0 seconds with timer.device.
pause:  lea     timerreq,a1
        move.w  #TR_ADDREQUEST,IO_COMMAND(a1)
        move.l  d0,TV_SECS(a1)
        clr.l   TV_MICRO(a1)
        movea.l execbase,a6
        jmp     DoIO(a6)

| Reads the file named at D1 into A0, at most D0 bytes, and logs its name
| and size;
| D0 = the bytes read. A file that cannot be opened or read ends the demo.
readfile:
        movem.l d2-d4/a2,-(sp)
        movea.l a0,a2
        move.l  d0,d4
        movea.l d1,a0
        bsr     put
        move.l  #MODE_OLDFILE,d2
        movea.l dosbase,a6
        jsr     Open(a6)
        move.l  d0,d3
        beq.s   2f
        move.l  d3,d1
        move.l  a2,d2
        move.l  d3,-(sp)
        move.l  d4,d3
        jsr     Read(a6)
        move.l  (sp)+,d1
        move.l  d0,d4
        jsr     Close(a6)
        tst.l   d4
        bmi.s   2f
        clr.b   (a2,d4.l)
        move.l  d4,d0
        lea     number,a0
        moveq   #5,d1
        bsr     decimal
        lea     number,a0
1:      cmpi.b  #'0',(a0)                       | no leading zeros
        bne.s   2f
        tst.b   1(a0)
        beq.s   2f
        addq.l  #1,a0
        bra.s   1b
2:      move.l  a0,-(sp)
        lea     m_colon,a0
        bsr     put
        movea.l (sp)+,a0
        bsr     put
        lea     m_bytes,a0
        bsr     log
        move.l  d4,d0
        movem.l (sp)+,d2-d4/a2
        rts
2:      bra     fail

| Writes D0 (unsigned) as D1 decimal digits with leading zeros at A0, NUL after.
decimal:
        adda.l  d1,a0
        clr.b   (a0)
        subq.l  #1,d1
1:      divul.l #10,d2:d0
        addi.b  #'0',d2
        move.b  d2,-(a0)
        dbra    d1,1b
        rts

| The input handler (A0 = the events, A1 = our status block): counts the
| events and passes them all on.
handler:
        move.l  a0,d0
        beq.s   2f
1:      addq.l  #1,ST_EVENTS(a1)
        movea.l IE_NEXT(a0),a0
        move.l  a0,d1
        bne.s   1b
2:      rts

| ---------------------------------------------------------------------------
| audio.device: all four channels with one allocation, one request per
| channel, the waves in chip memory.
audio_open:
        bsr     newport
        lea     audioreq,a1
        move.l  d0,MN_REPLYPORT(a1)
        move.l  #allocmap,IOA_DATA(a1)
        move.l  #1,IOA_LENGTH(a1)
        lea     audioname,a0
        moveq   #0,d0
        bsr     opendev
        movea.l execbase,a6
        move.l  #NOISE_BYTES+3*WAVE_BYTES,d0
        move.l  #MEMF_CHIP,d1
        jsr     AllocMem(a6)
        move.l  d0,samples
        beq     fail
        movea.l d0,a0
        | square, triangle, saw, then noise
        moveq   #WAVE_BYTES-1,d1
1:      move.b  #0x50,d0
        cmpi.w  #WAVE_BYTES/2,d1
        bcc.s   2f
        move.b  #-0x50,d0
2:      move.b  d0,(a0)+
        dbra    d1,1b
        moveq   #0,d1
1:      move.w  d1,d0
        cmpi.w  #WAVE_BYTES/2,d1
        bcs.s   2f
        neg.w   d0
        addi.w  #WAVE_BYTES,d0
2:      lsl.w   #3,d0
        subi.w  #64,d0
        move.b  d0,(a0)+
        addq.w  #1,d1
        cmpi.w  #WAVE_BYTES,d1
        bne.s   1b
        moveq   #0,d1
1:      move.w  d1,d0
        lsl.w   #3,d0
        subi.w  #128,d0
        move.b  d0,(a0)+
        addq.w  #1,d1
        cmpi.w  #WAVE_BYTES,d1
        bne.s   1b
        move.l  #0x1234567,d0
        move.w  #NOISE_BYTES-1,d1
1:      mulu.l  #1103515245,d0
        addi.l  #12345,d0
        move.l  d0,d2
        swap    d2
        move.b  d2,(a0)+
        dbra    d1,1b
        | The channel requests: copies of the one that allocated.
        lea     chanreq,a2
        moveq   #0,d2
3:      lea     audioreq,a0
        movea.l a2,a1
        moveq   #IOAUDIO_SIZE/4-1,d1
4:      move.l  (a0)+,(a1)+
        dbra    d1,4b
        moveq   #1,d0
        lsl.l   d2,d0
        move.l  d0,IO_UNIT(a2)
        move.b  #NT_REPLYMSG,LN_TYPE(a2)        | free: WaitIO returns at once
        lea     IOAUDIO_SIZE(a2),a2
        addq.w  #1,d2
        cmpi.w  #4,d2
        bne.s   3b
        rts

| One row of the tune every TUNE_SPEED frames.
music:  subq.w  #1,music_wait
        bgt.s   9f
        move.w  tune+TUNE_SPEED,music_wait
        moveq   #0,d1
        move.w  tune+TUNE_ROWS,d1
        move.l  state+ST_ROWS,d0
        addq.l  #1,state+ST_ROWS
        divul.l d1,d1:d0                        | D1 = the row
        lea     tune+TUNE_DATA,a3
        lea     (a3,d1.l*4),a3
        moveq   #0,d4                           | the channel
1:      moveq   #0,d3
        move.b  (a3,d4.w),d3
        beq.s   2f
        move.w  d4,d0
        move.w  d3,d1
        bsr.s   note
        moveq   #0,d3
2:      addq.w  #1,d4
        cmpi.w  #4,d4
        bne.s   1b
9:      rts

| Plays note D1 on channel D0: the channel's request is taken back
| (AbortIO, WaitIO) and sent again with the note; 255 only silences it.
note:   movem.l d2-d4/a2,-(sp)
        move.w  d0,d4
        move.w  d1,d3
        mulu.w  #IOAUDIO_SIZE,d0
        lea     chanreq,a2
        adda.l  d0,a2
        movea.l execbase,a6
        movea.l a2,a1
        jsr     AbortIO(a6)
        movea.l a2,a1
        jsr     WaitIO(a6)
        cmpi.w  #255,d3
        beq     9f
        cmpi.w  #3,d4                           | a note the tables do not have: silence
        beq.s   1f
        cmpi.w  #36,d3
        bhi     9f
        bra.s   2f
1:      cmpi.w  #3,d3
        bhi     9f
2:
        move.w  #CMD_WRITE,IO_COMMAND(a2)
        move.b  #ADIOF_PERVOL,IO_FLAGS(a2)
        movea.l samples,a0
        cmpi.w  #3,d4
        beq.s   drum
        move.w  d4,d0
        mulu.w  #WAVE_BYTES,d0
        adda.l  d0,a0
        move.l  a0,IOA_DATA(a2)
        move.l  #WAVE_BYTES,IOA_LENGTH(a2)
        lea     periods-2,a0
        move.w  (a0,d3.w*2),IOA_PERIOD(a2)
        lea     volumes,a0
        move.w  (a0,d4.w*2),IOA_VOLUME(a2)
        clr.w   IOA_CYCLES(a2)                  | until the next note
        bra.s   send
drum:   lea     3*WAVE_BYTES(a0),a0
        move.l  a0,IOA_DATA(a2)
        lea     drums-8,a0
        lsl.w   #3,d3
        adda.w  d3,a0
        move.w  (a0)+,IOA_PERIOD(a2)
        move.w  (a0)+,IOA_VOLUME(a2)
        moveq   #0,d0
        move.w  (a0)+,d0
        move.l  d0,IOA_LENGTH(a2)
        move.w  #1,IOA_CYCLES(a2)
send:   movea.l a2,a1                           | BeginIO: SendIO would clear ADIOF_PERVOL
        movea.l IO_DEVICE(a2),a6
        jsr     BEGINIO(a6)
9:      movem.l (sp)+,d2-d4/a2
        rts

| ---------------------------------------------------------------------------
| The screen, its window and its colours.
screen_open:
        movea.l intbase,a6
        lea     newscreen,a0
        jsr     OpenScreen(a6)
        move.l  d0,screen
        beq     fail
        lea     newwindow,a0
        move.l  d0,30(a0)                       | nw_Screen
        jsr     OpenWindow(a6)
        move.l  d0,window
        beq     fail
        movea.l d0,a0
        move.l  WD_USERPORT(a0),userport
        movea.l screen,a0
        lea     SC_RASTPORT(a0),a1
        move.l  a1,rastport
        lea     SC_VIEWPORT(a0),a0
        move.l  a0,viewport
        bsr     colours
        bsr     font_build
        movea.l gfxbase,a6
        movea.l rastport,a1
        lea     font,a0
        jmp     SetFont(a6)

| Loads the palette of the current theme: the sky's fifteen colours have
| their red, green and blue turned round once per theme, or in the fourth
| theme turned into their opposites.
colours:
        lea     palette,a0
        lea     shown,a1
        moveq   #31,d1
1:      move.w  (a0)+,(a1)+
        dbra    d1,1b
        move.l  state+ST_THEME,d2
        beq.s   3f
        lea     shown+2,a1
        moveq   #14,d1
1:      move.w  (a1),d0
        cmpi.w  #3,d2
        bne.s   11f
        eori.w  #0x0fff,d0                      | the fourth theme: the sky's opposite
        bra.s   12f
11:     move.w  d2,d3
2:      rol.w   #4,d0                           | 0RGB -> RGB0, then the top nibble down
        move.w  d0,d4
        andi.w  #0xf000,d4
        lsr.w   #8,d4
        lsr.w   #4,d4
        andi.w  #0x0ff0,d0
        or.w    d4,d0
        subq.w  #1,d3
        bne.s   2b
12:     move.w  d0,(a1)+
        dbra    d1,1b
3:      movea.l gfxbase,a6
        movea.l viewport,a0
        lea     shown,a1
        moveq   #32,d0
        jmp     LoadRGB4(a6)

| The font's glyph rows from the picture font: one row of all glyphs
| after another (a modulo of FONT_GLYPHS bytes), and the glyphs' places.
        .equ    FONT_CHARS, 59                  | ' ' to 'Z'
        .equ    FONT_GLYPHS, FONT_CHARS+1       | and a blank for the others
font_build:
        lea     font_art,a0
        lea     font_data,a1
        moveq   #0,d2                           | glyph
1:      moveq   #0,d3                           | row
2:      moveq   #0,d0
        moveq   #7,d1
3:      add.b   d0,d0
        cmpi.b  #'#',(a0)+
        bne.s   4f
        addq.b  #1,d0
4:      dbra    d1,3b
        move.w  d3,d1
        mulu.w  #FONT_GLYPHS,d1
        add.w   d2,d1
        move.b  d0,(a1,d1.w)
        addq.w  #1,d3
        cmpi.w  #8,d3
        bne.s   2b
        addq.w  #1,d2
        cmpi.w  #FONT_CHARS,d2
        bne.s   1b
        lea     font_loc,a1
        moveq   #0,d0
        moveq   #FONT_GLYPHS-1,d1
5:      move.l  d0,d2
        swap    d2
        move.w  #8,d2
        move.l  d2,(a1)+
        addq.l  #8,d0
        dbra    d1,5b
        rts

| ---------------------------------------------------------------------------
| The picture: a sky of fifteen bands, the ground with its grid, a panel
| that shows the sky at half brightness with the text from TW2 on it, the
| title with a half-bright shadow.
draw_scene:
        movea.l gfxbase,a6
        movea.l rastport,a1
        moveq   #0,d0
        jsr     SetRast(a6)
        moveq   #0,d5                           | band
1:      movea.l rastport,a1
        move.l  d5,d0
        addq.l  #1,d0
        jsr     SetAPen(a6)
        movea.l rastport,a1
        moveq   #0,d0
        move.l  d5,d1
        mulu.w  #11,d1
        move.l  #W-1,d2
        move.l  d1,d3
        addi.l  #10,d3
        jsr     RectFill(a6)
        addq.l  #1,d5
        cmpi.l  #15,d5
        bne.s   1b
        movea.l rastport,a1
        moveq   #PEN_GROUND,d0
        jsr     SetAPen(a6)
        movea.l rastport,a1
        moveq   #0,d0
        move.l  #165,d1
        move.l  #W-1,d2
        move.l  #H-1,d3
        jsr     RectFill(a6)
        movea.l rastport,a1
        moveq   #PEN_GRID,d0
        jsr     SetAPen(a6)
        lea     grid,a2
2:      move.w  (a2)+,d0
        bmi.s   3f
        ext.l   d0
        move.w  (a2)+,d1
        ext.l   d1
        movea.l rastport,a1
        jsr     Move(a6)
        move.w  (a2)+,d0
        ext.l   d0
        move.w  (a2)+,d1
        ext.l   d1
        movea.l rastport,a1
        jsr     Draw(a6)
        bra.s   2b
3:      | The panel: each band again over its rows, with the half-bright pen.
        moveq   #0,d5
4:      move.l  d5,d1
        mulu.w  #11,d1
        move.l  d1,d3
        addi.l  #10,d3
        cmpi.l  #44,d1
        bcs.s   5f
        cmpi.l  #142,d3
        bhi.s   5f
        move.l  d1,-(sp)
        movea.l rastport,a1
        move.l  d5,d0
        addi.l  #1+HALF,d0
        jsr     SetAPen(a6)
        move.l  (sp)+,d1
        movea.l rastport,a1
        moveq   #TEXT_X-8,d0
        move.l  #W-TEXT_X+7,d2
        jsr     RectFill(a6)
5:      addq.l  #1,d5
        cmpi.l  #15,d5
        bne.s   4b
        | The text from TW2, a line at a time.
        movea.l rastport,a1
        moveq   #JAM1,d0
        jsr     SetDrMd(a6)
        movea.l rastport,a1
        moveq   #PEN_TEXT,d0
        jsr     SetAPen(a6)
        lea     text,a2
        moveq   #TEXT_Y,d4
6:      tst.b   (a2)
        beq.s   8f
        movea.l a2,a3                           | the line's end
7:      move.b  (a3),d0
        beq.s   71f
        cmpi.b  #10,d0
        beq.s   71f
        addq.l  #1,a3
        bra.s   7b
71:     moveq   #TEXT_X,d0
        move.l  d4,d1
        movea.l rastport,a1
        jsr     Move(a6)
        movea.l a2,a0
        move.l  a3,d0
        sub.l   a2,d0
        movea.l rastport,a1
        jsr     Text(a6)
        addi.l  #10,d4
        movea.l a3,a2
        tst.b   (a2)
        beq.s   8f
        addq.l  #1,a2
        bra.s   6b
8:      | The title: its shadow a pixel down and right at half brightness.
        movea.l rastport,a1
        moveq   #PEN_TEXT+HALF,d0
        jsr     SetAPen(a6)
        moveq   #1,d2
        bsr.s   title
        movea.l rastport,a1
        moveq   #PEN_TEXT,d0
        jsr     SetAPen(a6)
        moveq   #0,d2
        bsr.s   title
        | The status line's colours: light on the ground colour.
        movea.l rastport,a1
        moveq   #PEN_GROUND,d0
        jsr     SetBPen(a6)
        rts

| The title, centred, shifted by D2 pixels to the right and down.
title:  movea.l rastport,a1
        lea     m_title,a0
        moveq   #m_title_end-m_title,d0
        jsr     TextLength(a6)
        move.l  #W,d1
        sub.l   d0,d1
        lsr.l   #1,d1
        move.l  d1,d0
        add.l   d2,d0
        moveq   #24,d1
        add.l   d2,d1
        movea.l rastport,a1
        jsr     Move(a6)
        movea.l rastport,a1
        lea     m_title,a0
        moveq   #m_title_end-m_title,d0
        jmp     Text(a6)

| FRAME nnnnn TIME sss.s KEY nnn CLICK nn, in JAM2 on the ground.
status_line:
        move.l  state+ST_FRAMES,d0
        lea     line+6,a0
        moveq   #5,d1
        bsr     decimal
        move.b  #' ',line+11
        move.l  state+ST_MILLIS,d0
        divul.l #100,d0
        lea     line+17,a0
        moveq   #4,d1
        bsr     decimal
        move.b  line+20,line+21                 | sss.s
        move.b  #'.',line+20
        move.b  #' ',line+22
        move.l  state+ST_LASTKEY,d0
        lea     line+27,a0
        moveq   #3,d1
        bsr     decimal
        move.b  #' ',line+30
        move.l  state+ST_CLICKS,d0
        lea     line+37,a0
        moveq   #2,d1
        bsr     decimal
        movea.l gfxbase,a6
        movea.l rastport,a1
        moveq   #JAM2,d0
        jsr     SetDrMd(a6)
        movea.l rastport,a1
        moveq   #PEN_TEXT,d0
        jsr     SetAPen(a6)
        movea.l rastport,a1
        moveq   #4,d0
        move.l  #STATUS_Y,d1
        jsr     Move(a6)
        movea.l rastport,a1
        lea     line,a0
        moveq   #LINE_CHARS,d0
        jmp     Text(a6)

| ---------------------------------------------------------------------------
| IDCMP: keys (Space the next colour theme), left clicks (a mark where the
| pointer is), pointer moves (the pointer sprite follows).
messages:
        movea.l execbase,a6
        movea.l userport,a0
        jsr     GetMsg(a6)
        tst.l   d0
        beq.s   9f
        movea.l d0,a1
        move.l  IM_CLASS(a1),d2
        moveq   #0,d3
        move.w  IM_CODE(a1),d3
        move.w  IM_MOUSEX(a1),state+ST_MOUSEX
        move.w  IM_MOUSEY(a1),state+ST_MOUSEY
        jsr     ReplyMsg(a6)
        cmpi.l  #IDCMP_RAWKEY,d2
        bne.s   1f
        addq.l  #1,state+ST_KEYS
        move.l  d3,state+ST_LASTKEY
        cmpi.w  #0x40,d3                        | Space pressed
        bne.s   messages
        move.l  state+ST_THEME,d0
        addq.l  #1,d0
        andi.l  #3,d0
        move.l  d0,state+ST_THEME
        bsr     colours
        bra.s   messages
1:      cmpi.l  #IDCMP_MOUSEBUTTONS,d2
        bne.s   messages
        cmpi.w  #SELECTDOWN,d3
        bne.s   messages
        addq.l  #1,state+ST_CLICKS
        bsr.s   mark
        bra.s   messages
9:      rts

| A 9 x 9 mark at the pointer.
mark:   movea.l gfxbase,a6
        moveq   #PEN_MARK,d0
        movea.l rastport,a1
        jsr     SetAPen(a6)
        move.w  state+ST_MOUSEX,d0
        ext.l   d0
        move.w  state+ST_MOUSEY,d1
        ext.l   d1
        moveq   #4,d2
        moveq   #4,d3
        cmp.l   d2,d0
        bge.s   1f
        move.l  d2,d0
1:      cmpi.l  #W-5,d0
        ble.s   2f
        move.l  #W-5,d0
2:      cmp.l   d3,d1
        bge.s   3f
        move.l  d3,d1
3:      cmpi.l  #H-5,d1
        ble.s   4f
        move.l  #H-5,d1
4:      move.l  d0,d2
        move.l  d1,d3
        subq.l  #4,d0
        subq.l  #4,d1
        addq.l  #4,d2
        addq.l  #4,d3
        movea.l rastport,a1
        jmp     RectFill(a6)

| ---------------------------------------------------------------------------
| Sprites: the pointer (sprite 2) and two balls (sprites 4 and 6) that
| circle the panel.
sprites_open:
        move.w  #0x8020,0xdff096                | DMACON: sprite DMA on (the system has no pointer, so it is off)
        move.w  #POINTER_ROWS,spr_pointer+4     | the SimpleSprites' heights
        move.w  #BALL_ROWS,spr_ball1+4
        move.w  #BALL_ROWS,spr_ball2+4
        movea.l gfxbase,a6
        lea     spr_pointer,a0
        moveq   #2,d0
        jsr     GetSprite(a6)
        lea     spr_ball1,a0
        moveq   #4,d0
        jsr     GetSprite(a6)
        lea     spr_ball2,a0
        moveq   #6,d0
        jsr     GetSprite(a6)
        movea.l viewport,a0
        lea     spr_pointer,a1
        lea     pointer_data,a2
        jsr     ChangeSprite(a6)
        movea.l viewport,a0
        lea     spr_ball1,a1
        lea     ball1_data,a2
        jsr     ChangeSprite(a6)
        movea.l viewport,a0
        lea     spr_ball2,a1
        lea     ball2_data,a2
        jmp     ChangeSprite(a6)

sprites_move:
        movea.l gfxbase,a6
        movea.l viewport,a0
        lea     spr_pointer,a1
        move.w  state+ST_MOUSEX,d0
        ext.l   d0
        move.w  state+ST_MOUSEY,d1
        ext.l   d1
        jsr     MoveSprite(a6)
        move.l  state+ST_FRAMES,d2
        lea     spr_ball1,a2
        bsr.s   orbit
        move.l  state+ST_FRAMES,d2
        addi.l  #32,d2
        lea     spr_ball2,a2
| Moves the sprite at A2 to its place on the circle at angle D2 (64 a turn).
orbit:  lea     sine,a0
        move.l  d2,d0
        andi.l  #63,d0
        move.b  (a0,d0.l),d0
        ext.w   d0
        muls.w  #140,d0
        asr.l   #7,d0
        addi.l  #W/2-8,d0
        addi.l  #16,d2
        andi.l  #63,d2
        move.b  (a0,d2.l),d1
        ext.w   d1
        muls.w  #60,d1
        asr.l   #7,d1
        addi.l  #92,d1
        movea.l viewport,a0
        movea.l a2,a1
        jmp     MoveSprite(a6)

| ---------------------------------------------------------------------------
| The clock: timer.device's system time, in milliseconds since the screen
| opened.
clock_start:
        bsr.s   systime
        move.l  TV_SECS(a1),start_secs
        move.l  TV_MICRO(a1),start_micros
        rts
clock:  bsr.s   systime
        move.l  TV_SECS(a1),d0
        sub.l   start_secs,d0
        mulu.l  #1000,d0
        move.l  TV_MICRO(a1),d1
        sub.l   start_micros,d1
        divs.l  #1000,d1
        add.l   d1,d0
        move.l  d0,state+ST_MILLIS
        rts
systime:
        lea     timerreq,a1
        move.w  #TR_GETSYSTIME,IO_COMMAND(a1)
        movea.l execbase,a6
        jsr     DoIO(a6)
        lea     timerreq,a1
        rts

| ---------------------------------------------------------------------------
        .data
dosname:
        .asciz  "dos.library"
gfxname:
        .asciz  "graphics.library"
intname:
        .asciz  "intuition.library"
timername:
        .asciz  "timer.device"
inputname:
        .asciz  "input.device"
audioname:
        .asciz  "audio.device"
template:
        .asciz  "TUNE/A,TEXT/A"
m_timer:
        .asciz  "timer.device: open\n"
m_colon:
        .asciz  ": "
m_bytes:
        .asciz  " bytes\n"
m_input:
        .asciz  "input.device: a handler counts the events\n"
m_audio:
        .asciz  "audio.device: four channels\n"
m_screen:
        .asciz  "opening a 320 x 256 screen, 6 planes, extra half-brite\n"
m_title:
        .ascii  "TILTWORKS OS DEMO"
m_title_end:
line:   .asciz  "FRAME 00000 TIME 000.0 KEY 000 CLICK 00"
allocmap:
        .byte   0x0f
        .balign 2
volumes:
        .word   44, 34, 26
| Drums by number: period, volume, bytes of noise, a spare word.
drums:  .word   700, 64, 1024, 0
        .word   320, 50, 768, 0
        .word   140, 28, 256, 0
| Periods of the notes 1 (C-1) to 36 (B-3).
periods:
        .word   856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453
        .word   428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226
        .word   214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113
| The grid on the ground: lines from x,y to x,y, then -1.
grid:   .word   0, 176, W-1, 176
        .word   0, 190, W-1, 190
        .word   0, 210, W-1, 210
        .word   0, 236, W-1, 236
        .word   150, 166, 0, 200
        .word   154, 166, 60, 243
        .word   160, 166, 160, 243
        .word   166, 166, 260, 243
        .word   170, 166, W-1, 200
        .word   -1
| Colours: black, the sky's fifteen, the ground, sprites 0-1 (unused),
| the grid, the pointer's three, the text, a ball's three, the marks, the other
| ball's three.
palette:
        .word   0x000, 0x014, 0x025, 0x036, 0x147, 0x258, 0x369, 0x47a
        .word   0x58b, 0x69c, 0x7ad, 0x9bd, 0xbcd, 0xdb9, 0xe97, 0xf75
        .word   0x352, 0x000, 0x000, 0x000, 0x6a4, 0xfff, 0x888, 0x000
        .word   0xfe8, 0xf40, 0xfa0, 0xffc, 0xf0f, 0x4cf, 0x08c, 0xeff
| Screen and window.
newscreen:
        .word   0, 0, W, H, 6           | left, top, width, height, depth
        .byte   0, 1                    | detail and block pens
        .word   0x4080                  | SPRITES | EXTRA_HALFBRITE
        .word   0x000f                  | CUSTOMSCREEN
        .long   0, 0, 0, 0              | font, title, gadgets, bitmap
newwindow:
        .word   0, 0, W, H
        .byte   0, 1
        .long   IDCMP_MOUSEBUTTONS+IDCMP_MOUSEMOVE+IDCMP_RAWKEY
        .long   0x1a00                  | REPORTMOUSE | BORDERLESS | ACTIVATE
        .long   0, 0, 0                 | gadgets, check mark, title
        .long   0                       | the screen, set when it is open
        .long   0                       | bitmap
        .word   W, H, W, H              | minimum and maximum sizes
        .word   0x000f                  | on a custom screen
| The font Text draws with (the TextFont fields it reads).
        .balign 4
font:   .space  20
        .word   8                       | tf_YSize
        .byte   0, 0                    | style, flags
        .word   8, 6                    | tf_XSize, tf_Baseline
        .word   0, 0                    | bold smear, accessors
        .byte   32, 90                  | tf_LoChar ' ', tf_HiChar 'Z'
        .long   font_data
        .word   FONT_GLYPHS             | tf_Modulo
        .long   font_loc
        .long   0, 0                    | no spacing or kerning tables
        .balign 2
sine:
        .byte   0, 12, 25, 37, 49, 60, 71, 81, 90, 98, 106, 112, 117, 122, 125, 126
        .byte   127, 126, 125, 122, 117, 112, 106, 98, 90, 81, 71, 60, 49, 37, 25, 12
        .byte   0, -12, -25, -37, -49, -60, -71, -81, -90, -98, -106, -112, -117, -122, -125, -126
        .byte   -127, -126, -125, -122, -117, -112, -106, -98, -90, -81, -71, -60, -49, -37, -25, -12
        .include "../font.i"

| Sprites: two control words, rows of two planes, two ending words.
        .section .data_chip,"aw"
        .balign 4
state:  .space  ST_SIZE
pointer_data:
        .word   0, 0
        .word   0xc000, 0x4000, 0xf000, 0xb000, 0xfc00, 0x8c00, 0xff00, 0x8300
        .word   0xffc0, 0x80c0, 0xfe00, 0x8e00, 0xce00, 0xca00, 0x0700, 0x0500
        .word   0x0700, 0x0500, 0x0380, 0x0280, 0x0300, 0x0300, 0, 0
        .word   0, 0
ball1_data:
        .word   0, 0
        .word   0x07e0, 0x0000, 0x1ff8, 0x0600, 0x3ffc, 0x0f00, 0x7ffe, 0x0f00
        .word   0x7ffe, 0x0600, 0xfff3, 0x0000, 0xfff3, 0x000c, 0xffe7, 0x0018
        .word   0xffe7, 0x0018, 0xffcf, 0x0030, 0x7f1e, 0x00e0, 0x7c7e, 0x0380
        .word   0x3ffc, 0x0000, 0x1ff8, 0x0000, 0x07e0, 0x0000, 0, 0
        .word   0, 0
ball2_data:
        .word   0, 0
        .word   0x07e0, 0x07e0, 0x1ff8, 0x1e78, 0x3ffc, 0x3c3c, 0x7ffe, 0x7c3e
        .word   0x7ffe, 0x7e7e, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff
        .word   0xffff, 0xffff, 0xffff, 0xffff, 0x7ffe, 0x7ffe, 0x7ffe, 0x7ffe
        .word   0x3ffc, 0x3ffc, 0x1ff8, 0x1ff8, 0x07e0, 0x07e0, 0, 0
        .word   0, 0

        .bss
        .balign 4
stack_at:
        .space  4
execbase:
        .space  4
dosbase:
        .space  4
gfxbase:
        .space  4
intbase:
        .space  4
args:   .space  8
console:
        .space  4
screen: .space  4
window: .space  4
userport:
        .space  4
rastport:
        .space  4
viewport:
        .space  4
samples:
        .space  4
start_secs:
        .space  4
start_micros:
        .space  4
music_wait:
        .space  4
spr_pointer:
        .space  12
spr_ball1:
        .space  12
spr_ball2:
        .space  12
timerreq:
        .space  TIMEREQ_SIZE
inputreq:
        .space  IOSTD_SIZE
handler_node:
        .space  22
        .balign 4
audioreq:
        .space  IOAUDIO_SIZE
chanreq:
        .space  4*IOAUDIO_SIZE
shown:  .space  64
font_loc:
        .space  4*FONT_GLYPHS
font_data:
        .space  8*FONT_GLYPHS
number: .space  12
        .equ    LOG_CHARS, 80
loglen: .space  4
logline:
        .space  LOG_CHARS+1
        .balign 4
tune:   .space  TUNE_MAX
text:   .space  TEXT_MAX
