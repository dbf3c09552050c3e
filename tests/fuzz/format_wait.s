| Boot block that formats a text with RawDoFmt again and again, through an
| output routine that idles a while on every character: a machine saved at
| almost any frame is inside the library call, its continuation pending.
        .ascii  "DOS"
        .byte   0
        .long   0                       | checksum, stored by the bootblock tool
        .long   880                     | root block

        .equ    RawDoFmt, -522
        .equ    OUT, 0x20000

| Entry: A6 = ExecBase.
start:  lea     format(pc),a0
        lea     data(pc),a1
        lea     putch(pc),a2
        lea     OUT,a3
        jsr     RawDoFmt(a6)
        bra.s   start

putch:  move.b  d0,(a3)+
        move.l  #20000,d1
1:      subq.l  #1,d1
        bne.s   1b
        rts

data:   .word   42
format: .asciz  "%d characters, each slowly"
