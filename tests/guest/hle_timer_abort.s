| AbortIO of a pending timer request replies it at once with io_Error -2 (IOERR_ABORTED), so WaitIO returns without waiting; the requests still queued complete as before; AbortIO of a request already replied leaves it alone; DoIO waits for the reply.
        .include "hle_res_lvo.i"
        .equ    COUNT, 0x3800           | vertical blanks, counted by the guest's server
| Requests: A on UNIT_MICROHZ (10 s), B on UNIT_VBLANK (30 ms), C on UNIT_ECLOCK (7,093,790 ticks), sent in that order.
| r0: AbortIO(A)'s D0; r1: WaitIO(A); r2: A's io_Error; r3: A's ln_Type; r4: vertical blanks during the abort and WaitIO;
| r5: CheckIO(C) while pending; r6: WaitIO(B); r7: vertical blanks from the sending until B's reply; r8: CheckIO(C) then;
| r9: WaitIO(C) after its AbortIO; r10: B's io_Error after an AbortIO once replied; r11: B's ln_Type then; r12: GetMsg of the reply port then;
| r13: DoIO of B for 1 us; r14: vertical blanks it took; r15: B's ln_Type; r16: GetMsg of the reply port then

start:  movea.l 4.w,a6
        lea     RESULTS,a4
        jsr     CreateMsgPort(a6)
        move.l  d0,port
        lea     reqa,a2
        moveq   #0,d2                   | UNIT_MICROHZ
        bsr     open
        lea     reqb,a2
        moveq   #1,d2                   | UNIT_VBLANK
        bsr     open
        lea     reqc,a2
        moveq   #2,d2                   | UNIT_ECLOCK
        bsr     open
        move.l  #10,reqa+TR_SECS
        move.l  #30000,reqb+TR_MICRO
        move.l  #7093790,reqc+TR_MICRO
        moveq   #INTB_VERTB,d0
        lea     server,a1
        jsr     AddIntServer(a6)

        move.l  COUNT,d0                | to the start of a frame
1:      cmp.l   COUNT,d0
        beq.s   1b
        move.l  COUNT,d5
        lea     reqa,a1
        jsr     SendIO(a6)
        lea     reqb,a1
        jsr     SendIO(a6)
        lea     reqc,a1
        jsr     SendIO(a6)

        move.l  COUNT,d4
        lea     reqa,a1
        jsr     AbortIO(a6)
        move.l  d0,(a4)+                | r0
        lea     reqa,a1
        jsr     WaitIO(a6)
        move.l  d0,(a4)+                | r1
        moveq   #0,d0
        move.b  reqa+IO_ERROR,d0
        move.l  d0,(a4)+                | r2
        move.b  reqa+LN_TYPE,d0
        move.l  d0,(a4)+                | r3
        move.l  COUNT,d0
        sub.l   d4,d0
        move.l  d0,(a4)+                | r4
        lea     reqc,a1
        jsr     CheckIO(a6)
        move.l  d0,(a4)+                | r5

        lea     reqb,a1
        jsr     WaitIO(a6)
        move.l  d0,(a4)+                | r6
        move.l  COUNT,d0
        sub.l   d5,d0
        move.l  d0,(a4)+                | r7
        lea     reqc,a1
        jsr     CheckIO(a6)
        move.l  d0,(a4)+                | r8
        lea     reqc,a1
        jsr     AbortIO(a6)
        lea     reqc,a1
        jsr     WaitIO(a6)
        move.l  d0,(a4)+                | r9

        lea     reqb,a1
        jsr     AbortIO(a6)
        moveq   #0,d0
        move.b  reqb+IO_ERROR,d0
        move.l  d0,(a4)+                | r10
        move.b  reqb+LN_TYPE,d0
        move.l  d0,(a4)+                | r11
        movea.l port,a0
        jsr     GetMsg(a6)
        move.l  d0,(a4)+                | r12

        move.l  #1,reqb+TR_MICRO        | DoIO waits for the reply
        move.l  COUNT,d4
        lea     reqb,a1
        jsr     DoIO(a6)
        move.l  d0,(a4)+                | r13
        move.l  COUNT,d0
        sub.l   d4,d0
        move.l  d0,(a4)+                | r14
        moveq   #0,d0
        move.b  reqb+LN_TYPE,d0
        move.l  d0,(a4)+                | r15
        movea.l port,a0
        jsr     GetMsg(a6)
        move.l  d0,(a4)+                | r16
        move.l  #1,DONE
idle:   bra.s   idle

| Opens timer.device unit D2 on the request at A2, replying to the port.
open:   move.l  port,MN_REPLYPORT(a2)
        move.w  #TIMEREQUEST,MN_LENGTH(a2)
        move.w  #TR_ADDREQUEST,IO_COMMAND(a2)
        lea     timer,a0
        move.l  d2,d0
        movea.l a2,a1
        moveq   #0,d1
        jmp     OpenDevice(a6)

srvcode:
        addq.l  #1,COUNT
        moveq   #0,d0
        rts

timer:  .asciz  "timer.device"
        .even
port:   .long   0
server: .long   0, 0
        .byte   2, 0
        .long   0, 0, srvcode
reqa:   .fill   TIMEREQUEST, 1, 0
reqb:   .fill   TIMEREQUEST, 1, 0
reqc:   .fill   TIMEREQUEST, 1, 0
