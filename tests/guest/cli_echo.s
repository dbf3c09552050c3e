| A command that writes its one argument to Output() with PutStr, and notes each run's text and whether its output is the console.
        .include "cli_boot.i"

start:  movea.l #DOSBASE,a6
        move.l  #template,d1
        move.l  #array,d2
        moveq   #0,d3
        jsr     ReadArgs(a6)
        move.l  d0,d7
        beq.s   failed
        move.l  R_ECHO_COUNT,d6         | this run's number, 0..3
        addq.l  #1,R_ECHO_COUNT
        movea.l array,a0                | the text, noted and written
        lea     R_ECHO_TEXT,a1
        move.l  d6,d0
        lsl.l   #5,d0
        adda.l  d0,a1
        moveq   #30,d0
1:      move.b  (a0)+,(a1)+
        dbeq    d0,1b
        move.l  array,d1
        jsr     PutStr(a6)
        jsr     Output(a6)
        move.l  d0,d1
        jsr     IsInteractive(a6)
        lea     R_ECHO_INTER,a0
        move.l  d0,(a0,d6.l*4)
        move.l  d7,d1
        jsr     FreeArgs(a6)
        moveq   #0,d0
        rts
failed: moveq   #10,d0
        rts

template:
        .asciz  "TEXT/A"
        .even
array:  .long   0
