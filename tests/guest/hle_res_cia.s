| A program's own Interrupt on CIA-B timer A, installed with AddICRVector, is called through the CIA-B server at every underflow until its owner's RemICRVector gives the bit up; AbleICR and SetICR on CIA-A's free FLG bit report and change the mask and the flags, and a flag set under an enabled mask bit reaches the bit's owner.
        .include "hle_res_lvo.i"
        .equ    CALLS, 0x3800           | long: calls of the timer-A handler
        .equ    DATA, 0x3804            | long: A1 as the handler found it
        .equ    BASE, 0x3808            | long: A6 as the handler found it
        .equ    FLGCALLS, 0x380c        | long: calls of the FLG handler
        .equ    STARTED, 0x3810         | long: 1 once CIA-B timer A runs
        .equ    STOP, PARAMS            | long: the test sets it to end the program
        .equ    CIAB_TALO, 0xbfd400
        .equ    CIAB_TAHI, 0xbfd500
        .equ    CIAB_CRA, 0xbfde00
| r0: OpenResource("ciab.resource"); r1: AddICRVector(0, ta); r2: AbleICR(0); r3: AddICRVector(0, other); r4: AddICRVector(2, other);
| r5: OpenResource("ciaa.resource"); r6: AddICRVector(3, flg); r7: AddICRVector(4, flg); r8: AbleICR(0);
| r9: SetICR(0); r10: SetICR(0x90); r11: FLGCALLS; r12: SetICR(0); r13: AbleICR(0x10); r14: SetICR(0x90); r15: SetICR(0);
| r16: FLGCALLS; r17: SetICR(0x10); r18: SetICR(0); r19: AbleICR(0x90); r20: AbleICR(0x80); r21: AbleICR(0) after RemICRVector(4, flg);
| once STOP is set, on CIA-B: r22: AbleICR(0) after RemICRVector(0, other); r23: AbleICR(0) after RemICRVector(0, ta); r24: CALLS

        bra.w   start                   | 1000
        .long   ta, other, flg          | 1004, 1008, 100c: the three Interrupts

start:  movea.l 4.w,a6
        lea     RESULTS,a4
        lea     ciabname,a1
        jsr     OpenResource(a6)
        move.l  d0,(a4)+                | r0
        movea.l d0,a6
        moveq   #0,d0
        lea     ta,a1
        jsr     AddICRVector(a6)
        move.l  d0,(a4)+                | r1
        moveq   #0,d0
        jsr     AbleICR(a6)
        move.l  d0,(a4)+                | r2
        moveq   #0,d0
        lea     other,a1
        jsr     AddICRVector(a6)
        move.l  d0,(a4)+                | r3
        moveq   #2,d0
        lea     other,a1
        jsr     AddICRVector(a6)
        move.l  d0,(a4)+                | r4

        movea.l 4.w,a6
        lea     ciaaname,a1
        jsr     OpenResource(a6)
        move.l  d0,(a4)+                | r5
        movea.l d0,a6
        moveq   #3,d0
        lea     flg,a1
        jsr     AddICRVector(a6)
        move.l  d0,(a4)+                | r6
        moveq   #4,d0
        lea     flg,a1
        jsr     AddICRVector(a6)
        move.l  d0,(a4)+                | r7
        moveq   #0,d0
        jsr     AbleICR(a6)
        move.l  d0,(a4)+                | r8
        moveq   #0,d0
        jsr     SetICR(a6)
        move.l  d0,(a4)+                | r9
        move.l  #0x90,d0
        jsr     SetICR(a6)
        move.l  d0,(a4)+                | r10
        nop
        move.l  FLGCALLS,(a4)+          | r11
        moveq   #0,d0
        jsr     SetICR(a6)
        move.l  d0,(a4)+                | r12
        moveq   #0x10,d0
        jsr     AbleICR(a6)
        move.l  d0,(a4)+                | r13
        move.l  #0x90,d0
        jsr     SetICR(a6)
        move.l  d0,(a4)+                | r14
        moveq   #0,d0
        jsr     SetICR(a6)
        move.l  d0,(a4)+                | r15
        nop
        move.l  FLGCALLS,(a4)+          | r16
        moveq   #0x10,d0
        jsr     SetICR(a6)
        move.l  d0,(a4)+                | r17
        moveq   #0,d0
        jsr     SetICR(a6)
        move.l  d0,(a4)+                | r18
        move.l  #0x90,d0
        jsr     AbleICR(a6)
        move.l  d0,(a4)+                | r19
        move.l  #0x80,d0
        jsr     AbleICR(a6)
        move.l  d0,(a4)+                | r20
        moveq   #4,d0
        lea     flg,a1
        jsr     RemICRVector(a6)
        moveq   #0,d0
        jsr     AbleICR(a6)
        move.l  d0,(a4)+                | r21

        move.b  #0xb5,CIAB_TALO         | latch 7093 E-clock ticks (10 ms)
        move.b  #0x1b,CIAB_TAHI
        move.b  #0x11,CIAB_CRA          | load the latch and start, continuous
        move.l  #1,STARTED
1:      tst.l   STOP
        beq.s   1b

        movea.l RESULTS,a6              | ciab.resource
        moveq   #0,d0
        lea     other,a1
        jsr     RemICRVector(a6)
        moveq   #0,d0
        jsr     AbleICR(a6)
        move.l  d0,(a4)+                | r22
        moveq   #0,d0
        lea     ta,a1
        jsr     RemICRVector(a6)
        moveq   #0,d0
        jsr     AbleICR(a6)
        move.l  d0,(a4)+                | r23
        move.l  CALLS,(a4)+             | r24
        move.l  #1,DONE
idle:   bra.s   idle

tacode: addq.l  #1,CALLS
        move.l  a1,DATA
        move.l  a6,BASE
        rts
flgcode:
        addq.l  #1,FLGCALLS
        rts
nocode: rts

ciaaname:
        .asciz  "ciaa.resource"
ciabname:
        .asciz  "ciab.resource"
        .even
ta:     .long   0, 0
        .byte   2, 0
        .long   0, 0x7a7a0001, tacode
other:  .long   0, 0
        .byte   2, 0
        .long   0, 0, nocode
flg:    .long   0, 0
        .byte   2, 0
        .long   0, 0, flgcode
