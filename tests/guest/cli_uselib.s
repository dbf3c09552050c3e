| A command that opens tally.library (found only in LIBS:), calls its function twice, asks for a newer version, and closes it.
        .include "cli_boot.i"

start:  movea.l EXECBASE,a6
        lea     name,a1
        moveq   #3,d0
        jsr     OpenLibrary(a6)
        move.l  d0,R_LIB_BASE
        beq.s   failed
        movea.l d0,a5
        moveq   #0,d0
        move.w  LIB_VERSION(a5),d0
        move.l  d0,R_LIB_VERSION
        move.w  LIB_OPENCNT(a5),d0
        move.l  d0,R_LIB_OPENCNT
        movea.l 10(a5),a0               | ln_Name
        lea     R_LIB_NAME,a1
        bsr.s   copy
        movea.l 24(a5),a0               | lib_IdString
        lea     R_LIB_ID,a1
        bsr.s   copy
        exg     a5,a6
        moveq   #30,d0
        moveq   #12,d1
        jsr     -30(a6)
        move.l  d0,R_LIB_FIRST
        moveq   #-5,d0
        moveq   #2,d1
        jsr     -30(a6)
        move.l  d0,R_LIB_SECOND
        exg     a5,a6
        lea     name,a1                 | a newer version than the one in LibList: 0
        moveq   #9,d0
        jsr     OpenLibrary(a6)
        move.l  d0,R_LIB_NEWER
        movea.l a5,a1
        jsr     CloseLibrary(a6)
        moveq   #0,d0
        move.w  LIB_OPENCNT(a5),d0
        move.l  d0,R_LIB_CLOSED
        moveq   #0,d0
        rts
failed: moveq   #10,d0
        rts

| Copies the string at A0 (at most 31 characters) to A1.
copy:   moveq   #30,d0
1:      move.b  (a0)+,(a1)+
        dbeq    d0,1b
        clr.b   (a1)
        rts

name:   .asciz  "tally.library"
