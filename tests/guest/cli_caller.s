| A command that loads C:Callee with LoadSeg, runs it with RunCommand on a stack of 4002 bytes and an argument line of its own, and notes its return code and the registers RunCommand kept.
        .include "cli_boot.i"

start:  movea.l #DOSBASE,a6
        move.l  #callee,d1
        jsr     LoadSeg(a6)
        move.l  d0,R_CALLER_SEG
        beq.s   failed
        move.l  d0,d5
        move.l  #0x600d5eed,d7          | must survive the callee
        movea.l sp,a5
        move.l  d5,d1
        move.l  #4002,d2
        move.l  #line,d3
        moveq   #line_end-line,d4
        jsr     RunCommand(a6)
        move.l  d0,R_CALLER_RC
        move.l  d7,R_CALLER_D7
        move.l  sp,d0
        sub.l   a5,d0
        move.l  d0,R_CALLER_SP
        movea.l #DOSBASE,a6
        move.l  d5,d1
        jsr     UnLoadSeg(a6)
        moveq   #0,d0
        rts
failed: moveq   #10,d0
        rts

callee: .asciz  "C:Callee"
line:   .ascii  "21\n"
line_end:
