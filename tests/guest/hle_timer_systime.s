| The system time: TR_GETSYSTIME, GetSysTime and dos's DateStamp in one frame agree, and GetSysTime sampled right after each of the following vertical blanks moves one tick of 1/50 s a frame.
        .include "hle_res_lvo.i"
        .equ    SAMPLES, 60
        .equ    COUNT, 0x3800           | vertical blanks, counted by the guest's server
| r0: OpenDevice's D0; r1: DoIO's D0; r2: io_Error; r3, r4: the request's tv_secs and tv_micro; r5-r7: DateStamp;
| from r8, per sample: COUNT, tv_secs, tv_micro (the first in the frame of r1-r7)

start:  movea.l 4.w,a6
        lea     RESULTS,a4
        jsr     CreateMsgPort(a6)
        move.l  d0,req+MN_REPLYPORT
        move.w  #TIMEREQUEST,req+MN_LENGTH
        lea     timer,a0
        moveq   #1,d0                   | UNIT_VBLANK
        lea     req,a1
        moveq   #0,d1
        jsr     OpenDevice(a6)
        move.l  d0,(a4)+                | r0
        moveq   #INTB_VERTB,d0
        lea     server,a1
        jsr     AddIntServer(a6)
        move.l  COUNT,d0                | to the start of a frame
1:      cmp.l   COUNT,d0
        beq.s   1b

        move.w  #TR_GETSYSTIME,req+IO_COMMAND
        lea     req,a1
        jsr     DoIO(a6)
        move.l  d0,(a4)+                | r1
        moveq   #0,d0
        move.b  req+IO_ERROR,d0
        move.l  d0,(a4)+                | r2
        move.l  req+TR_SECS,(a4)+       | r3
        move.l  req+TR_MICRO,(a4)+      | r4
        movea.l #DOSBASE,a6
        move.l  a4,d1
        jsr     DateStamp(a6)           | r5-r7
        lea     12(a4),a4
        movea.l req+IO_DEVICE,a6
        moveq   #SAMPLES,d7
        bra.s   3f
2:      move.l  COUNT,d0                | to the start of the next frame
1:      cmp.l   COUNT,d0
        beq.s   1b
3:      move.l  COUNT,(a4)+
        movea.l a4,a0
        jsr     GetSysTime(a6)
        addq.l  #8,a4
        dbf     d7,2b
        move.l  #1,DONE
idle:   bra.s   idle

srvcode:
        addq.l  #1,COUNT
        moveq   #0,d0
        rts

timer:  .asciz  "timer.device"
        .even
server: .long   0, 0
        .byte   2, 0
        .long   0, 0, srvcode
req:    .fill   TIMEREQUEST, 1, 0
