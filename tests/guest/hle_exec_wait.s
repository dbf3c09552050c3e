| Wait returns at once for a signal already received; otherwise it parks the one task until interrupt-time code signals it: a VERTB server directly (MODE 0) or a software interrupt the server causes (MODE 1).
        .include "hle_exec_lvo.i"
        .equ    MODE, 0x3800            | long, set by the test
        .equ    MASK, 0x3804            | long: the signal the task waits for
        .equ    TASK, 0x3808            | long: the task
        .equ    COUNT, 0x380c           | long: server runs
        .equ    SOFTRUNS, 0x3810        | long: software interrupt runs

        bra.w   start                   | 1000
        .long   soft                    | 1004: the software interrupt's node

start:  movea.l 4.w,a6
        lea     RESULTS,a4
        moveq   #-1,d0                  | r0: AllocSignal(-1)
        jsr     AllocSignal(a6)
        move.l  d0,(a4)+
        moveq   #0,d1
        bset    d0,d1
        move.l  d1,MASK
        moveq   #-1,d0                  | r1: AllocSignal(-1) again
        jsr     AllocSignal(a6)
        move.l  d0,(a4)+
        suba.l  a1,a1
        jsr     FindTask(a6)
        move.l  d0,TASK
| Signal 30 set beforehand: Wait returns it without parking.
        move.l  #0x40000000,d0
        move.l  d0,d1
        jsr     SetSignal(a6)
        move.l  #0x40000000,d0          | r2: Wait(bit 30)
        jsr     Wait(a6)
        move.l  d0,(a4)+
        moveq   #0,d0                   | r3: the signals left
        moveq   #0,d1
        jsr     SetSignal(a6)
        move.l  d0,(a4)+
| Now bit 31 must come from interrupt time.
        move.w  #0xc004,INTENA          | master enable and SOFTINT; AddIntServer enables VERTB
        moveq   #INTB_VERTB,d0
        lea     server,a1
        jsr     AddIntServer(a6)
        move.w  #0,sr                   | user mode, every level
        move.l  MASK,d0
        ori.l   #0x40000000,d0          | waiting on 31 and 30; only 31 comes
        jsr     Wait(a6)
        move.l  d0,(a4)+                | r4: the signals that ended the wait
        move.l  COUNT,(a4)+             | r5: server runs by then
        move.l  SOFTRUNS,(a4)+          | r6
        move.l  #1,DONE
idle:   bra.s   idle

srvcode:
        addq.l  #1,COUNT
        cmpi.l  #3,COUNT
        bne.s   2f
        tst.l   MODE
        bne.s   1f
        movea.l TASK,a1
        move.l  MASK,d0
        jsr     Signal(a6)
        bra.s   2f
1:      lea     soft,a1
        jsr     Cause(a6)
2:      moveq   #0,d0                   | Z set: the chain goes on
        rts

softcode:
        addq.l  #1,SOFTRUNS
        movea.l TASK,a1
        move.l  MASK,d0
        jmp     Signal(a6)

server: .long   0, 0
        .byte   2, 0
        .long   0, 0, srvcode           | ln_Name, is_Data, is_Code
soft:   .long   0, 0
        .byte   2, 0
        .long   0, 0, softcode
