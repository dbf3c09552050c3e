| WaitTOF returns once per frame, at the top of the frame, while a VERTB server of the program's own runs every frame.
        .include "hle_gfx_lvo.i"
        .equ    TOFS, 0x3000            | long: WaitTOF returns
        .equ    SERVED, 0x3004          | long: server runs
        .equ    LATEST, 0x3008          | long: the highest line a WaitTOF returned on

        bra.w   start                   | 1000

start:  movea.l 4.w,a6
        moveq   #INTB_VERTB,d0
        lea     server,a1
        jsr     AddIntServer(a6)
        lea     gfxname,a1
        moveq   #0,d0
        jsr     OpenLibrary(a6)
        movea.l d0,a6
loop:   jsr     WaitTOF(a6)
        moveq   #0,d0
        move.w  VHPOSR,d0
        lsr.w   #8,d0
        move.w  VPOSR,d1
        andi.w  #1,d1
        lsl.w   #8,d1
        or.w    d1,d0
        cmp.l   LATEST,d0
        bls.s   1f
        move.l  d0,LATEST
1:      addq.l  #1,TOFS
        bra.s   loop

| The Interrupt: Node (type 2, priority 0), is_Data 0, is_Code.
server: .long   0, 0
        .byte   2, 0
        .long   0, 0, count
count:  addq.l  #1,SERVED
        moveq   #0,d0
        rts

gfxname: .asciz "graphics.library"
