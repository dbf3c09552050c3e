| Carries out the exec and audio.device calls the test posts on IOAudio requests it lays out, and logs every message that reaches its reply port in the order they come.
        .equ    GetMsg, -372            | exec
        .equ    OpenDevice, -444
        .equ    DoIO, -456
        .equ    SendIO, -462
        .equ    WaitIO, -474
        .equ    AbortIO, -480
        .equ    CreateMsgPort, -666
        .equ    BeginIO, -30            | audio.device
        .equ    DevAbortIO, -36

        .equ    IO_DEVICE, 20
        .equ    IO_ERROR, 31

| The mailbox: the test writes up to eight (call, request) pairs from
| MB_CALLS, a call of 0 ending them, then 1 to MAILBOX; the guest makes the
| calls in order, writes each one's D0 from RESULT on and clears MAILBOX.
        .equ    MAILBOX, 0x2000
        .equ    MB_CALLS, 0x2004        | calls: 1 OpenDevice, 2 DoIO, 3 SendIO, 4 BeginIO, 5 AbortIO, 6 the device's AbortIO, 7 WaitIO
        .equ    RESULT, 0x2048
        .equ    PORT, 0x2080            | long: the reply port
        .equ    READY, 0x2084           | long: 1 once the guest serves the mailbox
        .equ    LOG, 0x2100             | long count, then from LOG+8 per message its address and its io_Error byte
        .equ    LOG_MAX, 60

start:  movea.l 4.w,a6
        jsr     CreateMsgPort(a6)
        move.l  d0,PORT
        move.l  #1,READY
loop:   bsr.s   drain
        tst.l   MAILBOX
        beq.s   loop
        bsr.s   serve
        clr.l   MAILBOX
        bra.s   loop

drain:  movea.l PORT,a0
        jsr     GetMsg(a6)
        tst.l   d0
        beq.s   2f
        move.l  LOG,d1
        cmpi.l  #LOG_MAX,d1
        bhs.s   drain
        lsl.l   #3,d1
        lea     LOG+8,a0
        adda.l  d1,a0
        movea.l d0,a1
        move.l  a1,(a0)+
        moveq   #0,d0
        move.b  IO_ERROR(a1),d0
        move.l  d0,(a0)
        addq.l  #1,LOG
        bra.s   drain
2:      rts

serve:  movem.l d2/a2-a3,-(sp)
        lea     MB_CALLS,a2
        lea     RESULT,a3
1:      move.l  (a2)+,d2
        beq.s   2f
        movea.l (a2)+,a1
        lsl.l   #2,d2
        lea     calls-4(pc),a0
        movea.l 0(a0,d2.l),a0
        moveq   #-1,d0                  | so that a call which sets D0 shows
        jsr     (a0)
        move.l  d0,(a3)+
        bra.s   1b
2:      movem.l (sp)+,d2/a2-a3
        rts

calls:  .long   c_open, c_doio, c_sendio, c_beginio, c_abortio, c_devabort, c_waitio

c_open: lea     audio_name(pc),a0
        moveq   #0,d0
        moveq   #0,d1
        jmp     OpenDevice(a6)
c_doio: jmp     DoIO(a6)
c_sendio:
        jmp     SendIO(a6)
c_beginio:
        move.l  a6,-(sp)
        movea.l IO_DEVICE(a1),a6
        jsr     BeginIO(a6)
        movea.l (sp)+,a6
        rts
c_abortio:
        jmp     AbortIO(a6)
c_devabort:
        move.l  a6,-(sp)
        movea.l IO_DEVICE(a1),a6
        jsr     DevAbortIO(a6)
        movea.l (sp)+,a6
        rts
c_waitio:
        jmp     WaitIO(a6)

audio_name:
        .asciz  "audio.device"
