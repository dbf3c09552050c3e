| WaitIO parks until interrupt-time code replies the request, then returns its io_Error and takes it off the reply port; CheckIO tells a pending request from a replied one; WaitIO on a replied request returns at once.
        .include "hle_exec_lvo.i"
        .equ    PORT, 0x3800            | long: the reply port
        .equ    COUNT, 0x3804           | long: server runs

        bra.w   start                   | 1000
        .long   ioreq                   | 1004

start:  movea.l 4.w,a6
        lea     RESULTS,a4
        jsr     CreateMsgPort(a6)
        move.l  d0,PORT
        move.l  d0,ioreq+MN_REPLYPORT
        move.b  #5,ioreq+LN_TYPE        | sent, not yet replied
        lea     ioreq,a1                | r0: CheckIO
        jsr     CheckIO(a6)
        move.l  d0,(a4)+
        move.w  #0xc000,INTENA
        moveq   #INTB_VERTB,d0
        lea     server,a1
        jsr     AddIntServer(a6)
        move.w  #0,sr
        lea     ioreq,a1                | r1: WaitIO
        jsr     WaitIO(a6)
        move.l  d0,(a4)+
        move.l  COUNT,(a4)+             | r2
        lea     ioreq,a1                | r3: CheckIO
        jsr     CheckIO(a6)
        move.l  d0,(a4)+
        movea.l PORT,a0                 | r4: GetMsg on the reply port
        jsr     GetMsg(a6)
        move.l  d0,(a4)+
        move.b  #-5,ioreq+IO_ERROR
        lea     ioreq,a1                | r5: WaitIO again
        jsr     WaitIO(a6)
        move.l  d0,(a4)+
        move.l  #1,DONE
idle:   bra.s   idle

| The second run replies the request with io_Error -3.
srvcode:
        addq.l  #1,COUNT
        cmpi.l  #2,COUNT
        bne.s   1f
        lea     ioreq,a1
        move.b  #-3,IO_ERROR(a1)
        jsr     ReplyMsg(a6)
1:      moveq   #0,d0
        rts

server: .long   0, 0
        .byte   2, 0
        .long   0, 0, srvcode
ioreq:  .long   0, 0
        .byte   0, 0
        .long   0, 0                    | ln_Name, mn_ReplyPort
        .word   48
        .fill   28, 1, 0
