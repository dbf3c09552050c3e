| C:Say: writes its words to the CLI's output, one space between them, and
| a newline, in one Write (the Startup-Sequence's messages).
        .include "os.i"

        .text
start:  movea.l EXECBASE,a6
        lea     dosname(pc),a1
        moveq   #0,d0
        jsr     OpenLibrary(a6)
        tst.l   d0
        beq.s   nodos
        movea.l d0,a6
        move.l  #template,d1
        move.l  #words,d2
        moveq   #0,d3
        jsr     ReadArgs(a6)
        move.l  d0,d7
        beq.s   badargs
        lea     buffer,a1               | the words, a space between them
        lea     BUFFER_SIZE-2(a1),a4    | room for a space and the newline
        movea.l words,a2                | the /M array, ended by 0
next:   move.l  (a2)+,d0
        beq.s   ended
        movea.l d0,a0
        cmpa.l  #buffer,a1
        beq.s   1f
        move.b  #' ',(a1)+
1:      cmpa.l  a4,a1
        bcc.s   ended
        move.b  (a0)+,(a1)+
        bne.s   1b
        subq.l  #1,a1
        bra.s   next
ended:  move.b  #10,(a1)+
        jsr     Output(a6)
        move.l  d0,d1
        move.l  #buffer,d2
        move.l  a1,d3
        sub.l   d2,d3
        jsr     Write(a6)
        move.l  d7,d1
        jsr     FreeArgs(a6)
        bsr.s   closedos
        moveq   #0,d0
        rts
badargs:
        bsr.s   closedos
nodos:  moveq   #20,d0
        rts

closedos:
        movea.l a6,a1
        movea.l EXECBASE,a6
        jmp     CloseLibrary(a6)

dosname:
        .asciz  "dos.library"

        .data
template:
        .asciz  "WORDS/M"

        .bss
        .balign 4
words:  .space  4
        .equ    BUFFER_SIZE, 200        | longer lines are cut
buffer: .space  BUFFER_SIZE
