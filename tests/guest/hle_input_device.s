| Opens input.device and keyboard.device, puts a logging handler on input.device's chain and serves the test's mailbox, recording every change of keyboard.device's matrix as it goes.
        .include "hle_device_lvo.i"

start:  movea.l 4.w,a6
        jsr     CreateMsgPort(a6)
        move.l  d0,PORT
        lea     input_name(pc),a0
        lea     IOREQ_IN,a1
        lea     OPENED,a2
        bsr     open
        lea     keyboard_name(pc),a0
        lea     IOREQ_KB,a1
        lea     OPENED+4,a2
        bsr     open
| Two handlers logging into LOG_A (priority 0) and LOG_B (priority 20); only
| the first goes on the chain here, the test adds the second when it wants.
        lea     NODE_A,a0
        move.b  #NT_INTERRUPT,LN_TYPE(a0)
        move.b  #0,LN_PRI(a0)
        move.l  #LOG_A,IS_DATA(a0)
        move.l  #handler,IS_CODE(a0)
        lea     NODE_B,a0
        move.b  #NT_INTERRUPT,LN_TYPE(a0)
        move.b  #20,LN_PRI(a0)
        move.l  #LOG_B,IS_DATA(a0)
        move.l  #handler,IS_CODE(a0)
        lea     IOREQ_IN,a1
        move.w  #IND_ADDHANDLER,IO_COMMAND(a1)
        move.l  #NODE_A,IO_DATA(a1)
        jsr     DoIO(a6)
        move.l  #1,READY
loop:   bsr.s   matrix
        tst.l   MAILBOX
        beq.s   loop
        bsr     serve
        clr.l   MAILBOX
        bra.s   loop

| Reads the matrix through keyboard.device and logs it when it changed.
matrix: lea     IOREQ_KB,a1
        move.w  #KBD_READMATRIX,IO_COMMAND(a1)
        move.l  #16,IO_LENGTH(a1)
        move.l  #MATRIX_NOW,IO_DATA(a1)
        jsr     DoIO(a6)
        lea     MATRIX_NOW,a0
        lea     MATRIX_LAST,a1
        moveq   #3,d1
1:      cmpm.l  (a0)+,(a1)+
        dbne    d1,1b
        beq.s   3f
        move.l  MATRIX_LOG,d0
        cmpi.l  #MATRIX_LOG_MAX,d0
        bhs.s   2f
        lsl.l   #4,d0
        lea     MATRIX_LOG+16,a0
        adda.l  d0,a0
        lea     MATRIX_NOW,a1
        move.l  (a1)+,(a0)+
        move.l  (a1)+,(a0)+
        move.l  (a1)+,(a0)+
        move.l  (a1)+,(a0)+
        addq.l  #1,MATRIX_LOG
2:      lea     MATRIX_NOW,a0
        lea     MATRIX_LAST,a1
        move.l  (a0)+,(a1)+
        move.l  (a0)+,(a1)+
        move.l  (a0)+,(a1)+
        move.l  (a0)+,(a1)+
3:      rts

| An input handler: A0 = the event list, A1 = its log. Each event gets the
| next number of SEQ, its class and code, its qualifier and its X and Y; the
| list is passed on unchanged.
handler:
        movem.l d1-d3/a0/a2,-(sp)
        move.l  a0,d2
        addq.l  #1,4(a1)
        moveq   #31,d3                  | a list never holds more than 16
1:      move.l  a0,d0
        beq.s   3f
        move.l  (a1),d0
        cmpi.l  #LOG_MAX,d0
        bhs.s   2f
        lsl.l   #4,d0
        lea     16(a1,d0.l),a2
        addq.l  #1,SEQ
        move.l  SEQ,(a2)+
        moveq   #0,d1
        move.b  IE_CLASS(a0),d1
        swap    d1
        move.w  IE_CODE(a0),d1
        move.l  d1,(a2)+
        moveq   #0,d1
        move.w  IE_QUALIFIER(a0),d1
        move.l  d1,(a2)+
        move.w  IE_X(a0),(a2)+
        move.w  IE_Y(a0),(a2)+
        addq.l  #1,(a1)
2:      movea.l (a0),a0
        dbra    d3,1b
3:      move.l  d2,d0
        movem.l (sp)+,d1-d3/a0/a2
        rts

        .include "hle_device_serve.i"

input_name:
        .asciz  "input.device"
keyboard_name:
        .asciz  "keyboard.device"
