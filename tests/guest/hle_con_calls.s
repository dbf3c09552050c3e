| Opens dos.library and intuition.library and makes the library calls the test posts, as the Initial CLI's Process: CON: windows through Open, Write, Read and Close, and EasyRequestArgs, with the results the caller gets in D0 and D1.
        .equ    OpenLibrary, -552       | exec
        .equ    READY, 0x2084
        .equ    CALL, 0x2500            | long: 0 idle, 1 call
        .equ    CALL_LIB, 0x2504        | long: 0 dos, 1 intuition
        .equ    CALL_LVO, 0x2508        | long: the vector offset, negative
        .equ    CALL_REGS, 0x250c       | longs: D0-D4, A0-A3 for the call
        .equ    CALL_OUT, 0x2530        | longs: D0 and D1 after it
        .equ    BASES, 0x2540           | longs: DOSBase, IntuitionBase

start:  movea.l 4.w,a6
        lea     dos_name(pc),a1
        moveq   #0,d0
        jsr     OpenLibrary(a6)
        move.l  d0,BASES
        lea     intuition_name(pc),a1
        moveq   #39,d0
        jsr     OpenLibrary(a6)
        move.l  d0,BASES+4
        move.l  #1,READY
loop:   tst.l   CALL
        beq.s   loop
        move.l  CALL_LIB,d0
        lsl.l   #2,d0
        lea     BASES,a0
        movea.l 0(a0,d0.l),a6
        move.l  CALL_LVO,d7
        movem.l CALL_REGS,d0-d4/a0-a3
        jsr     0(a6,d7.l)
        movem.l d0-d1,CALL_OUT
        clr.l   CALL
        bra.s   loop

dos_name:
        .asciz  "dos.library"
intuition_name:
        .asciz  "intuition.library"
