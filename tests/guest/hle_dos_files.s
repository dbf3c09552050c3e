| Twenty opens each followed by its Close leave no handle behind; then files are opened and kept open until the machine stops at the sixteenth.
        .include "hle_dos_lvo.i"
| r0: opens that succeeded in the open-and-close loop; r1: files open at once so far

start:  lea     RESULTS,a4
        movea.l #DOSBASE,a6
        moveq   #19,d6
1:      move.l  #empty,d1
        move.l  #MODE_OLDFILE,d2
        jsr     Open(a6)
        tst.l   d0
        beq.s   2f
        addq.l  #1,(a4)
        move.l  d0,d1
        jsr     Close(a6)
2:      dbf     d6,1b
3:      move.l  #empty,d1
        move.l  #MODE_OLDFILE,d2
        jsr     Open(a6)
        tst.l   d0
        beq.s   4f
        addq.l  #1,4(a4)
        bra.s   3b
4:      move.l  #1,DONE
idle:   bra.s   idle

empty:  .asciz  "DF0:empty"
        .even
