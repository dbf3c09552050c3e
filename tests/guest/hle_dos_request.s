| A Lock on a volume in no drive: with pr_WindowPtr -1 it fails at once; otherwise dos asks through intuition's EasyRequestArgs, patched here with SetFunction: Cancel fails the Lock, Retry runs it again, and once the test has put the disk back the retried Lock succeeds.
        .include "hle_dos_lvo.i"
        .equ    CALLS, SAVE             | long: requester calls
        .equ    WANT, SAVE+4            | long: 1 when the requester waits for the disk
        .equ    GO, SAVE+8              | long: set by the test once the disk is back
        .equ    SEEN, SAVE+12           | what the last call got: A0, es_StructSize, es_Flags, the IDCMP long at A2, A6
        .equ    TITLE, SAVE+0x40        | and copies of its strings
        .equ    TEXT, SAVE+0x80
        .equ    GADGETS, SAVE+0xc0
        .equ    ARG0, SAVE+0x100

start:  movea.l 4.w,a6
        suba.l  a1,a1
        jsr     FindTask(a6)
        movea.l d0,a5
        lea     RESULTS,a4
        movea.l #INTUITIONBASE,a1       | r0: SetFunction(intuition, EasyRequestArgs, requester)
        movea.w #EasyRequestArgs,a0
        move.l  #requester,d0
        jsr     SetFunction(a6)
        move.l  d0,(a4)+
        movea.l #DOSBASE,a6
        move.l  #-1,PR_WINDOWPTR(a5)    | r1: Lock with no requesters, r2: IoErr, r3: calls
        bsr     lock
        jsr     IoErr(a6)
        move.l  d0,(a4)+
        move.l  CALLS,(a4)+
        clr.l   PR_WINDOWPTR(a5)
        movea.l #0x12345678,a2          | r4: Lock, Cancelled; r5: IoErr; r6, r7: A2 and A3 afterwards; r8: calls
        movea.l #0x9abcdef0,a3
        bsr     lock
        jsr     IoErr(a6)
        move.l  d0,(a4)+
        move.l  a2,(a4)+
        move.l  a3,(a4)+
        move.l  CALLS,(a4)+
        bsr     lock                    | r9: Lock, Retry twice; r10: calls
        move.l  CALLS,(a4)+
        move.l  #1,DONE
idle:   bra.s   idle

lock:   move.l  #name,d1
        moveq   #SHARED_LOCK,d2
        jsr     Lock(a6)
        move.l  d0,(a4)+
        rts

| EasyRequestArgs(A0 window, A1 EasyStruct, A2 IDCMP, A3 arguments): the first call answers Cancel (0), the second Retry (1) with the disk still out, the third waits until the test has put it back and answers Retry.
requester:
        movem.l d1-d2/a0-a2,-(sp)
        addq.l  #1,CALLS
        move.l  (a2),SEEN+12
        lea     SEEN,a2
        move.l  a0,(a2)+
        move.l  (a1),(a2)+
        move.l  4(a1),(a2)+
        addq.l  #4,a2
        move.l  a6,(a2)+
        movea.l a1,a2
        movea.l 8(a2),a0
        lea     TITLE,a1
        bsr     copy
        movea.l 12(a2),a0
        lea     TEXT,a1
        bsr     copy
        movea.l 16(a2),a0
        lea     GADGETS,a1
        bsr     copy
        movea.l (a3),a0
        lea     ARG0,a1
        bsr     copy
        moveq   #0,d0
        move.l  CALLS,d2
        subq.l  #1,d2
        beq.s   9f
        moveq   #1,d0
        subq.l  #1,d2
        beq.s   9f
        move.l  #1,WANT
1:      tst.l   GO
        beq.s   1b
9:      movem.l (sp)+,d1-d2/a0-a2
        rts

| Copies the string at A0 to A1: at most 63 characters and the NUL.
copy:   moveq   #62,d1
1:      move.b  (a0)+,(a1)+
        dbeq    d1,1b
        clr.b   (a1)
        rts

name:   .asciz  "TW2:x"
        .even
