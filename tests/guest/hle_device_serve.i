| The mailbox server the device guests share: `serve` carries out the request in MAILBOX (A6 = ExecBase) and writes RESULT.
serve:  movem.l d2/a2/a5,-(sp)
        lea     IOREQ_IN,a2
        tst.l   MB_WHICH
        beq.s   1f
        lea     IOREQ_KB,a2
1:      move.w  MB_COMMAND+2,IO_COMMAND(a2)
        move.b  MB_FLAGS+3,IO_FLAGS(a2)
        move.l  MB_LENGTH,IO_LENGTH(a2)
        move.l  MB_DATA,IO_DATA(a2)
        move.b  #0x55,IO_ERROR(a2)      | so that clearing it shows
        move.l  #0x55555555,IO_ACTUAL(a2)
        move.b  #NT_MESSAGE,LN_TYPE(a2)
        movea.l a2,a1
        moveq   #-1,d0                  | so that a call which sets D0 shows
        cmpi.l  #1,MAILBOX
        bne.s   2f
        jsr     DoIO(a6)
        bra.s   3f
2:      movea.l a6,a5
        movea.l IO_DEVICE(a2),a6
        move.l  MB_VECTOR,d2
        jsr     0(a6,d2.l)
        movea.l a5,a6
3:      lea     RESULT,a5
        move.l  d0,(a5)+
        moveq   #0,d2
        move.b  IO_ERROR(a2),d2
        move.l  d2,(a5)+
        move.l  IO_ACTUAL(a2),(a5)+
        move.b  LN_TYPE(a2),d2
        move.l  d2,(a5)+
        move.b  IO_FLAGS(a2),d2
        move.l  d2,(a5)+
        movea.l PORT,a0
        jsr     GetMsg(a6)
        move.l  d0,(a5)+
        movem.l (sp)+,d2/a2/a5
        rts

| Opens the device named at A0 on the request at A1 with PORT as its reply
| port; OpenDevice's D0 goes to (A2).
open:   move.l  PORT,MN_REPLYPORT(a1)
        move.w  #IOSTD_SIZE,MN_LENGTH(a1)
        moveq   #0,d0
        moveq   #0,d1
        jsr     OpenDevice(a6)
        move.l  d0,(a2)
        rts
