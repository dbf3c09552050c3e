| DateStamp, then Delay(0) and Delay(-1), which return at once, then Delay(50), then DateStamp again; PHASE tells the test where the program is, so it can count the frames each Delay took.
        .include "hle_dos_lvo.i"
        .equ    PHASE, RESULTS          | 1 before the first Delay, 2 once Delay(0) and Delay(-1) returned, 3 after Delay(50)
| r1: DateStamp's D0; r2-r4: the first DateStamp; r5-r7: the second

start:  movea.l #DOSBASE,a6
        move.l  #1,PHASE
        move.l  #RESULTS+8,d1
        jsr     DateStamp(a6)
        move.l  d0,RESULTS+4
        moveq   #0,d1
        jsr     Delay(a6)
        moveq   #-1,d1
        jsr     Delay(a6)
        move.l  #2,PHASE
        moveq   #50,d1
        jsr     Delay(a6)
        move.l  #3,PHASE
        move.l  #RESULTS+20,d1
        jsr     DateStamp(a6)
        move.l  #1,DONE
idle:   bra.s   idle
