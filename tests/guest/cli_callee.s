| A command run through RunCommand: notes its registers and stack, reads its number with ReadArgs and returns twice that number, with D7 and A2-A6 changed.
        .include "cli_boot.i"

start:  move.l  d0,R_CALLEE_D0
        move.l  d2,R_CALLEE_D2
        move.l  4(sp),R_CALLEE_STACK
        move.l  a0,d0
        sub.l   d1,d0
        move.l  d0,R_CALLEE_A0D1
        movea.l a0,a2
        movea.l #DOSBASE,a6
        jsr     GetArgStr(a6)
        sub.l   a2,d0
        move.l  d0,R_CALLEE_ARGSTR
        move.l  #template,d1
        move.l  #array,d2
        moveq   #0,d3
        jsr     ReadArgs(a6)
        tst.l   d0
        beq.s   failed
        move.l  d0,d1
        movea.l array,a0
        move.l  (a0),d6
        add.l   d6,d6
        jsr     FreeArgs(a6)
        move.l  d6,d0
        bra.s   out
failed: jsr     IoErr(a6)               | 1000 + the error code
        addi.l  #1000,d0
out:    moveq   #-1,d7
        movea.l d7,a2
        movea.l d7,a3
        movea.l d7,a4
        movea.l d7,a5
        movea.l d7,a6
        rts

template:
        .asciz  "VALUE/A/N"
        .even
array:  .long   0
