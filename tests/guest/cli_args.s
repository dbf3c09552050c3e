| A command's start: the CLI's registers and stack, and ReadArgs on its quoted, keyword, switch and multiple arguments; FreeArgs; a return code of 5.
        .include "cli_boot.i"

start:  move.l  d0,d4                   | the argument length
        move.l  d2,d5
        move.l  4(sp),d6
        move.l  (sp),d7
        movea.l EXECBASE,a6             | claim the result area first
        move.l  #RES_SIZE,d0
        lea     RES,a1
        jsr     AllocAbs(a6)
        move.l  d0,R_ALLOCABS
        move.l  d4,R_ARGS_D0
        move.l  d5,R_ARGS_D2
        move.l  d6,R_ARGS_STACK
        move.l  d7,R_ARGS_RETURN

        movea.l #DOSBASE,a6
        lea     array,a0                | untouched longs show
        moveq   #4,d0
1:      move.l  #0xeeeeeeee,(a0)+
        dbra    d0,1b
        move.l  #template,d1
        move.l  #array,d2
        moveq   #0,d3
        jsr     ReadArgs(a6)
        move.l  d0,R_ARGS_RDARGS
        bne.s   parsed
        jsr     IoErr(a6)
        move.l  d0,R_ARGS_IOERR
        moveq   #20,d0
        rts

parsed: move.l  d0,d7
        lea     array,a2
        movea.l (a2)+,a0                | FIRST
        lea     R_ARGS_FIRST,a1
        bsr.s   copy
        movea.l (a2)+,a0                | SECOND
        lea     R_ARGS_SECOND,a1
        bsr.s   copy
        movea.l (a2)+,a0                | N=COUNT
        move.l  (a0),R_ARGS_COUNT
        move.l  (a2)+,R_ARGS_QUIET      | QUIET
        movea.l (a2)+,a3                | MORE: a NULL-terminated array
        moveq   #0,d0
2:      tst.l   (a3,d0.l*4)
        beq.s   3f
        addq.l  #1,d0
        bra.s   2b
3:      move.l  d0,R_ARGS_MORE
        movea.l (a3),a0
        lea     R_ARGS_MORE0,a1
        bsr.s   copy
        movea.l 4(a3),a0
        lea     R_ARGS_MORE1,a1
        bsr.s   copy
        move.l  d7,d1
        jsr     FreeArgs(a6)
        movea.l d7,a0
        move.l  RDA_DALIST(a0),R_ARGS_FREED
        moveq   #5,d0
        rts

| Copies the string at A0 (at most 31 characters) to A1; A0 = 0 copies nothing.
copy:   move.l  a0,d0
        beq.s   2f
        moveq   #30,d0
1:      move.b  (a0)+,(a1)+
        dbeq    d0,1b
        clr.b   (a1)
2:      rts

template:
        .asciz  "FIRST/A,SECOND,N=COUNT/K/N,QUIET/S,MORE/M"
        .even
array:  .skip   20
