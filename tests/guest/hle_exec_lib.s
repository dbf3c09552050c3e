| 68000 routines that exec's OpenLibrary calls: a library's Open vector, init routines that succeed or fail, and an output routine for RawDoFmt that formats again from inside its own call.
        .include "hle_exec_lvo.i"
        .equ    SEEN, 0x3800            | Open: D0, A6; init: D0, A0, A6; nested: D0 of the inner RawDoFmt

        bra.w   idle                    | 1000
        .long   open, init_ok, init_fail, nested  | 1004

idle:   bra.s   idle

| Open: counts the opening and returns the base.
open:   move.l  d0,SEEN
        move.l  a6,SEEN+4
        addq.w  #1,32(a6)
        move.l  a6,d0
        moveq   #-1,d1                  | scratch registers may change
        rts

init_ok:
        move.l  d0,SEEN+8
        move.l  a0,SEEN+12
        move.l  a6,SEEN+16
        moveq   #-1,d1
        rts

init_fail:
        moveq   #0,d0
        rts

| Puts each character; a '*' also formats the text at 0x3900 with the data at
| 0x3980 into 0x3a00, from inside this call.
nested: move.b  d0,(a3)+
        cmpi.b  #'*',d0
        bne.s   1f
        movem.l a0-a3,-(sp)
        lea     0x3900,a0
        lea     0x3980,a1
        lea     nested,a2
        lea     0x3a00,a3
        jsr     RawDoFmt(a6)
        move.l  d0,SEEN+20
        movem.l (sp)+,a0-a3
1:      rts
