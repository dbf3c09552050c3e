| A message round trip between two ports: PutMsg to port B, a VERTB server takes it with GetMsg and answers with ReplyMsg, and the task's WaitPort on reply port A parks until the reply is there; WaitPort on a port with a message returns at once; AddPort, FindPort and RemPort find a public port by name.
        .include "hle_exec_lvo.i"
        .equ    PORT_A, 0x3800          | long
        .equ    PORT_B, 0x3804          | long
        .equ    SEEN, 0x3808            | long: messages the server answered

        bra.w   start                   | 1000
        .long   msg, msg2, public       | 1004

start:  movea.l 4.w,a6
        lea     RESULTS,a4
        jsr     CreateMsgPort(a6)       | r0: port A
        move.l  d0,PORT_A
        move.l  d0,(a4)+
        jsr     CreateMsgPort(a6)       | r1: port B
        move.l  d0,PORT_B
        move.l  d0,(a4)+
        move.l  PORT_A,msg+MN_REPLYPORT
        move.w  #0xc000,INTENA
        moveq   #INTB_VERTB,d0
        lea     server,a1
        jsr     AddIntServer(a6)
        move.w  #0,sr
        movea.l PORT_B,a0
        lea     msg,a1
        jsr     PutMsg(a6)
        moveq   #0,d0                   | r2: its type once sent
        move.b  msg+LN_TYPE,d0
        move.l  d0,(a4)+
        movea.l PORT_A,a0               | r3: WaitPort(A)
        jsr     WaitPort(a6)
        move.l  d0,(a4)+
        moveq   #0,d0                   | r4: its type once replied
        move.b  msg+LN_TYPE,d0
        move.l  d0,(a4)+
        move.l  msg+20,(a4)+            | r5: the answer
        movea.l PORT_A,a0               | r6, r7: GetMsg(A) twice
        jsr     GetMsg(a6)
        move.l  d0,(a4)+
        movea.l PORT_A,a0
        jsr     GetMsg(a6)
        move.l  d0,(a4)+
        moveq   #0,d0                   | r8: the signals left
        moveq   #0,d1
        jsr     SetSignal(a6)
        move.l  d0,(a4)+
| A message already there.
        movea.l PORT_A,a0
        lea     msg2,a1
        jsr     PutMsg(a6)
        movea.l PORT_A,a0               | r9: WaitPort(A)
        jsr     WaitPort(a6)
        move.l  d0,(a4)+
        movea.l PORT_A,a0               | r10: GetMsg(A)
        jsr     GetMsg(a6)
        move.l  d0,(a4)+
| A public port.
        lea     public,a1
        jsr     AddPort(a6)
        lea     pubname,a1              | r11: FindPort
        jsr     FindPort(a6)
        move.l  d0,(a4)+
        lea     public,a1
        jsr     RemPort(a6)
        lea     pubname,a1              | r12: FindPort once removed
        jsr     FindPort(a6)
        move.l  d0,(a4)+
        move.l  #1,DONE
idle:   bra.s   idle

| Answers each message on port B by doubling the long after its header.
srvcode:
        movea.l PORT_B,a0
        jsr     GetMsg(a6)
        tst.l   d0
        beq.s   1f
        movea.l d0,a1
        move.l  20(a1),d1
        add.l   d1,d1
        move.l  d1,20(a1)
        addq.l  #1,SEEN
        jsr     ReplyMsg(a6)
1:      moveq   #0,d0
        rts

server: .long   0, 0
        .byte   2, 0
        .long   0, 0, srvcode
msg:    .long   0, 0
        .byte   0, 0
        .long   0, 0                    | ln_Name, mn_ReplyPort
        .word   24
        .long   21
msg2:   .long   0, 0
        .byte   0, 0
        .long   0, 0
        .word   20
public: .long   0, 0
        .byte   0, 0
        .long   pubname
        .byte   0, 0
        .long   0
        .fill   14, 1, 0xaa             | a message list in no state at all
pubname:
        .asciz  "embercove.port"
        .even
