| A PC-relative reference from code to data, which breaks once they are separate hunks.
        .text
        lea     table(pc),a0            | 00: 41FB 0170, 32-bit displacement at 4
        rts
        .data
table:  .long   0
