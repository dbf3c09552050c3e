| Timer requests on every unit, sent together right after a vertical blank and waited for with WaitIO: each is replied at the vertical blank its deadline has reached, which a VERTB server of the guest's own notes; the beam positions bound when the requests went out and when the servers ran.
        .include "hle_res_lvo.i"
        .equ    MAX, 17                 | request slots
        .equ    COUNT, RESULTS          | vertical blanks the server has seen
        .equ    START, RESULTS+4        | COUNT when the requests were sent
        .equ    SENT, RESULTS+8         | VPOSR:VHPOSR (V8 and below) once all were sent
        .equ    SENT_COUNT, RESULTS+12  | COUNT then
        .equ    LATE, RESULTS+16        | the latest VPOSR:VHPOSR the server saw
        .equ    OPENED, RESULTS+20      | OpenDevice's results ORed
        .equ    REPLIES, RESULTS+32     | per request: COUNT when it was seen replied, WaitIO's D0, io_Error, ln_Type
| PARAMS: the number of requests, then per request its unit, tv_secs, tv_micro and a flag; for UNIT_WAITUNTIL and UNIT_WAITECLOCK the time is GetSysTime's or ReadEClock's plus (flag 0) or minus (1) it.

start:  movea.l 4.w,a6
        jsr     CreateMsgPort(a6)
        move.l  d0,port
        lea     requests,a2
        lea     PARAMS+4,a3
        move.l  PARAMS,d7
        moveq   #0,d6
        bra.s   2f
1:      move.l  port,MN_REPLYPORT(a2)
        move.w  #TIMEREQUEST,MN_LENGTH(a2)
        lea     timer,a0
        move.l  (a3),d0
        movea.l a2,a1
        moveq   #0,d1
        jsr     OpenDevice(a6)
        or.l    d0,d6
        move.w  #TR_ADDREQUEST,IO_COMMAND(a2)
        lea     TIMEREQUEST(a2),a2
        lea     16(a3),a3
2:      dbf     d7,1b
        move.l  d6,OPENED
        moveq   #INTB_VERTB,d0
        lea     server,a1
        jsr     AddIntServer(a6)

        move.l  COUNT,d0                | to the start of a frame
1:      cmp.l   COUNT,d0
        beq.s   1b
        move.l  COUNT,START
        lea     requests,a2
        lea     PARAMS+4,a3
        move.l  PARAMS,d7
        bra.w   send_next
send_one:
        move.l  4(a3),TR_SECS(a2)
        move.l  8(a3),TR_MICRO(a2)
        cmpi.l  #3,(a3)
        beq.w   until
        cmpi.l  #4,(a3)
        beq.w   eclock
send:   movea.l 4.w,a6
        movea.l a2,a1
        jsr     SendIO(a6)
        lea     TIMEREQUEST(a2),a2
        lea     16(a3),a3
send_next:
        dbf     d7,send_one
        move.l  VPOSR,d0
        andi.l  #0x1ffff,d0
        move.l  d0,SENT
        move.l  COUNT,SENT_COUNT

        lea     requests,a2
        lea     REPLIES,a3
        move.l  PARAMS,d7
        bra.s   2f
1:      movea.l a2,a1
        jsr     WaitIO(a6)
        move.l  d0,4(a3)
        moveq   #0,d0
        move.b  IO_ERROR(a2),d0
        move.l  d0,8(a3)
        move.b  LN_TYPE(a2),d0
        move.l  d0,12(a3)
        lea     TIMEREQUEST(a2),a2
        lea     16(a3),a3
2:      dbf     d7,1b
        move.l  #1,DONE
idle:   bra.s   idle

| UNIT_WAITUNTIL: the system time plus or minus the delay.
until:  movea.l IO_DEVICE(a2),a6
        lea     TR_SECS(a2),a0
        jsr     GetSysTime(a6)
        lea     TR_SECS(a2),a0
        lea     4(a3),a1
        tst.l   12(a3)
        bne.s   1f
        jsr     AddTime(a6)
        bra.w   send
1:      jsr     SubTime(a6)
        bra.w   send

| UNIT_WAITECLOCK: the E clock plus or minus the delay, a 64-bit count.
eclock: movea.l IO_DEVICE(a2),a6
        lea     TR_SECS(a2),a0
        jsr     ReadEClock(a6)
        move.l  TR_SECS(a2),d0
        move.l  TR_MICRO(a2),d1
        move.l  4(a3),d2
        move.l  8(a3),d3
        tst.l   12(a3)
        bne.s   1f
        add.l   d3,d1
        addx.l  d2,d0
        bra.s   2f
1:      sub.l   d3,d1
        subx.l  d2,d0
2:      move.l  d0,TR_SECS(a2)
        move.l  d1,TR_MICRO(a2)
        bra.w   send

| Counts the vertical blank, keeps the latest beam position and notes each request seen replied for the first time.
srvcode:
        addq.l  #1,COUNT
        move.l  VPOSR,d0
        andi.l  #0x1ffff,d0
        cmp.l   LATE,d0
        bls.s   1f
        move.l  d0,LATE
1:      lea     requests,a0
        lea     REPLIES,a1
        move.l  PARAMS,d1
        bra.s   3f
2:      tst.l   (a1)
        bne.s   4f
        cmpi.b  #NT_REPLYMSG,LN_TYPE(a0)
        bne.s   4f
        move.l  COUNT,(a1)
4:      lea     TIMEREQUEST(a0),a0
        lea     16(a1),a1
3:      dbf     d1,2b
        moveq   #0,d0                   | Z set: the chain goes on
        rts

timer:  .asciz  "timer.device"
        .even
port:   .long   0
server: .long   0, 0
        .byte   2, 0
        .long   0, 0, srvcode
requests:
        .fill   MAX*TIMEREQUEST, 1, 0
