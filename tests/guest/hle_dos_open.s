| Opens the path the test wrote (after CurrentDir to a second path, when given), seeks to an offset, reads into a buffer and then one byte more, and closes: one row of the test's path and read tables.
        .include "hle_dos_lvo.i"
| PARAMS: offset to seek to (negative: none), length to read, buffer, pr_WindowPtr to set
| PATH2: directory to make current first (empty: none)
| r0 its lock, r1 CurrentDir's old lock, r2 Open's D0, r3 IoErr after Open, r4 Seek, r5 Read, r6 a 1-byte Read after it, r7 Open's D1, r8 Close

start:  movea.l 4.w,a6
        suba.l  a1,a1
        jsr     FindTask(a6)
        movea.l d0,a5
        move.l  PARAMS+12,PR_WINDOWPTR(a5)
        movea.l #DOSBASE,a6
        lea     RESULTS,a4
        tst.b   PATH2
        beq.s   1f
        move.l  #PATH2,d1
        moveq   #SHARED_LOCK,d2
        jsr     Lock(a6)
        move.l  d0,(a4)
        move.l  d0,d1
        jsr     CurrentDir(a6)
        move.l  d0,4(a4)
1:      clr.l   PR_RESULT2(a5)
        move.l  #PATH,d1
        move.l  #MODE_OLDFILE,d2
        jsr     Open(a6)
        move.l  d0,8(a4)
        move.l  d1,28(a4)
        jsr     IoErr(a6)
        move.l  d0,12(a4)
        move.l  8(a4),d7
        beq.s   done
        move.l  PARAMS,d2
        bmi.s   2f
        move.l  d7,d1
        moveq   #OFFSET_BEGINNING,d3
        jsr     Seek(a6)
        move.l  d0,16(a4)
2:      move.l  d7,d1
        move.l  PARAMS+8,d2
        move.l  PARAMS+4,d3
        jsr     Read(a6)
        move.l  d0,20(a4)
        move.l  d7,d1
        move.l  #SAVE,d2
        moveq   #1,d3
        jsr     Read(a6)
        move.l  d0,24(a4)
        move.l  d7,d1
        jsr     Close(a6)
        move.l  d0,32(a4)
done:   move.l  #1,DONE
idle:   bra.s   idle
