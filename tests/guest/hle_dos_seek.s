| Runs the test's table of Seek calls on one open file; after each it asks for the position with Seek(0, OFFSET_CURRENT) and reads two bytes, so a failed Seek that moved the position shows.
        .include "hle_dos_lvo.i"
| PATH: the file. PARAMS: the number of rows, then rows of {position, mode}.
| Per row, 5 longs from r0: Seek's D0, IoErr, the position after it, Read's count, the bytes read (a word, 0xAAAA before)

start:  movea.l 4.w,a6
        suba.l  a1,a1
        jsr     FindTask(a6)
        movea.l d0,a5
        movea.l #DOSBASE,a6
        move.l  #PATH,d1
        move.l  #MODE_OLDFILE,d2
        jsr     Open(a6)
        move.l  d0,d7
        lea     RESULTS,a4
        lea     PARAMS,a3
        move.l  (a3)+,d6
        bra.s   2f
1:      clr.l   PR_RESULT2(a5)
        move.l  d7,d1
        move.l  (a3)+,d2
        move.l  (a3)+,d3
        jsr     Seek(a6)
        move.l  d0,(a4)+
        jsr     IoErr(a6)
        move.l  d0,(a4)+
        move.l  d7,d1
        moveq   #0,d2
        moveq   #OFFSET_CURRENT,d3
        jsr     Seek(a6)
        move.l  d0,(a4)+
        move.w  #0xaaaa,SAVE
        move.l  d7,d1
        move.l  #SAVE,d2
        moveq   #2,d3
        jsr     Read(a6)
        move.l  d0,(a4)+
        moveq   #0,d0
        move.w  SAVE,d0
        move.l  d0,(a4)+
2:      dbf     d6,1b
        move.l  d7,d1
        jsr     Close(a6)
        move.l  #1,DONE
idle:   bra.s   idle
