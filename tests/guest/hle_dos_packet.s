| DeviceProc gives the drives' handler ports; an ACTION_INHIBIT packet sent to DF0's with exec PutMsg comes back on the packet's reply port, answered, once to inhibit and once to end it.
        .include "hle_dos_lvo.i"
        .equ    DP_PORT, 4
        .equ    DP_TYPE, 8
        .equ    DP_RES1, 12
        .equ    DP_RES2, 16
        .equ    DP_ARG1, 20

        bra.w   start                   | 1000
        .long   msg                     | 1004

start:  lea     RESULTS,a4
        movea.l 4.w,a6                  | r0: the reply port
        jsr     CreateMsgPort(a6)
        move.l  d0,(a4)+
        move.l  d0,d7
        movea.l #DOSBASE,a6
        move.l  #df0,d1                 | r1-r4: DeviceProc of DF0:, df1:, TW2:big, DF3:
        bsr     devproc
        move.l  d0,d6
        move.l  #df1,d1
        bsr     devproc
        move.l  #tw2,d1
        bsr     devproc
        move.l  #df3,d1
        bsr     devproc
        moveq   #-1,d0                  | r5-r10: inhibit
        bsr     packet
        moveq   #0,d0                   | r11-r16: and no longer
        bsr     packet
        move.l  #1,DONE
idle:   bra.s   idle

devproc:
        jsr     DeviceProc(a6)
        move.l  d0,(a4)+
        rts

| Sends ACTION_INHIBIT with dp_Arg1 = D0 to the port in D6 and takes the reply from the port in D7. Records the message's type, GetMsg's result, dp_Res1, dp_Res2, dp_Port and a second GetMsg.
packet: move.l  d7,pkt+DP_PORT
        move.l  #31,pkt+DP_TYPE
        move.l  d0,pkt+DP_ARG1
        move.l  #0x5555,pkt+DP_RES1
        move.l  #0x5555,pkt+DP_RES2
        move.l  a6,-(sp)
        movea.l 4.w,a6
        movea.l d6,a0
        lea     msg,a1
        jsr     PutMsg(a6)
        moveq   #0,d0
        move.b  msg+LN_TYPE,d0
        move.l  d0,(a4)+
        movea.l d7,a0
        jsr     GetMsg(a6)
        move.l  d0,(a4)+
        move.l  pkt+DP_RES1,(a4)+
        move.l  pkt+DP_RES2,(a4)+
        move.l  pkt+DP_PORT,(a4)+
        movea.l d7,a0
        jsr     GetMsg(a6)
        move.l  d0,(a4)+
        movea.l (sp)+,a6
        rts

df0:    .asciz  "DF0:"
df1:    .asciz  "df1:"
tw2:    .asciz  "TW2:big"
df3:    .asciz  "DF3:"
        .balign 4
msg:    .long   0, 0                    | a Message whose ln_Name is the packet
        .byte   0, 0
        .long   pkt, 0
        .word   20
pkt:    .long   msg, 0, 0, 0, 0, 0, 0, 0, 0, 0
