| The overlay node of Show: opens the CON: window and writes the first
| lines of the demo's log there. Called by Show's overlay manager with
| A6 = DOSBase; returns the console's file handle in D0 (0 when it could
| not be opened).
        .include "os.i"

        .text
entry:  movem.l d2-d7/a2-a5,-(sp)
        move.l  #conname,d1
        move.l  #MODE_NEWFILE,d2
        jsr     Open(a6)
        move.l  d0,d7
        beq.s   out
        lea     banner,a0
        bsr.s   say
out:    move.l  d7,d0
        movem.l (sp)+,d2-d7/a2-a5
        rts

| Writes the NUL-ended string at A0 to the console.
say:    move.l  a0,d2
        moveq   #-1,d3
1:      addq.l  #1,d3
        tst.b   (a0)+
        bne.s   1b
        move.l  d7,d1
        jmp     Write(a6)

        .data
conname:
        .asciz  "CON:40/30/560/130/Tiltworks OS demo"
banner: .byte   0x0c, 0x9b                 | a clear window, then CSI 0 space p:
        .ascii  "0 p"                   | no cursor
        .ascii  "Embercove's second demo, through the operating system\n"
        .ascii  "This log is written by an overlay node.\n"
        .asciz  "\n"
