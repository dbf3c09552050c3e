| One library call set up by the test: the base, the vector and D1-D4, A0, A1 come from PARAMS; D1 becomes the handle of PATH2 opened first when PATH2 is given. Records D0, D1 and pr_Result2.
        .include "hle_dos_lvo.i"
| PARAMS: base, LVO (negative), D1, D2, D3, D4, A0, A1, pr_WindowPtr

start:  movea.l 4.w,a6
        suba.l  a1,a1
        jsr     FindTask(a6)
        movea.l d0,a5
        lea     PARAMS,a4
        move.l  32(a4),PR_WINDOWPTR(a5)
        move.l  8(a4),d5
        tst.b   PATH2
        beq.s   1f
        movea.l #DOSBASE,a6
        move.l  #PATH2,d1
        move.l  #MODE_OLDFILE,d2
        jsr     Open(a6)
        move.l  d0,d5
1:      move.l  d5,d1
        move.l  12(a4),d2
        move.l  16(a4),d3
        move.l  20(a4),d4
        movea.l 24(a4),a0
        movea.l 28(a4),a1
        movea.l (a4),a6
        move.l  4(a4),d0
        clr.l   PR_RESULT2(a5)
        jsr     0(a6,d0.l)
        lea     RESULTS,a4
        move.l  d0,(a4)+
        move.l  d1,(a4)+
        move.l  PR_RESULT2(a5),(a4)+
        move.l  #1,DONE
idle:   bra.s   idle
