| SetFunction points exec's AllocMem vector at 68000 code: the next call runs it, and it passes on to the old target; putting the old target back makes calls go straight to exec again.
        .include "hle_exec_lvo.i"
        .equ    CALLS, 0x3800           | long: calls that reached the patch
        .equ    SIZE, 0x3804            | long: D0 as the patch saw it
        .equ    OLD, 0x3808             | long: the old target

        bra.w   start                   | 1000
        .long   patch                   | 1004

start:  movea.l 4.w,a6
        lea     RESULTS,a4
        movea.l a6,a1                   | r0: SetFunction(exec, AllocMem, patch)
        movea.w #AllocMem,a0
        move.l  #patch,d0
        jsr     SetFunction(a6)
        move.l  d0,OLD
        move.l  d0,(a4)+
        moveq   #0,d0                   | r1: lib_Flags
        move.b  14(a6),d0
        move.l  d0,(a4)+
        moveq   #64,d0                  | r2: AllocMem(64), through the patch
        moveq   #0,d1
        jsr     AllocMem(a6)
        move.l  d0,(a4)+
        move.l  CALLS,(a4)+             | r3
        move.l  SIZE,(a4)+              | r4
        movea.l a6,a1                   | r5: SetFunction(exec, AllocMem, old)
        movea.w #AllocMem,a0
        move.l  OLD,d0
        jsr     SetFunction(a6)
        move.l  d0,(a4)+
        moveq   #8,d0                   | r6: AllocMem(8), straight to exec
        moveq   #0,d1
        jsr     AllocMem(a6)
        move.l  d0,(a4)+
        move.l  CALLS,(a4)+             | r7
        move.l  #1,DONE
idle:   bra.s   idle

patch:  addq.l  #1,CALLS
        move.l  d0,SIZE
        move.l  OLD,-(sp)
        rts
