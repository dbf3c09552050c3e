| Seed for the machine target: RawDoFmt over each format of a list in the
| program, with the data and the strings it points at in the program too.
        .equ    RawDoFmt, -522
        .equ    OUT, 0x20000

start:  lea     bstr(pc),a0             | %b takes a BPTR: the address / 4
        move.l  a0,d0
        lsr.l   #2,d0
        lea     bptr(pc),a0
        move.l  d0,(a0)
        lea     formats(pc),a4
1:      tst.b   (a4)
        beq.s   idle
        movea.l a4,a0
        lea     data(pc),a1
        lea     putch(pc),a2
        lea     OUT,a3
        jsr     RawDoFmt(a6)
2:      tst.b   (a4)+                   | on to the next format
        bne.s   2b
        bra.s   1b
idle:   bra.s   idle

putch:  move.b  d0,(a3)+
        rts

        .balign 4
data:   .word   -7, 0xfffe
        .long   -123456, 0x89abcdef
        .long   text
        .word   'Z'
bptr:   .long   0
        .long   text
        .balign 4
bstr:   .byte   5
        .ascii  "hello"
text:   .asciz  "abcdef"

formats:
        .asciz  "%d %u|%ld %lx|%s|%c|%b|%-8.3s|"
        .asciz  "%05d%-5u%08lX%10lu%%"
        .asciz  "%ld%ld%ld%1000s%-1000c%.0b%.2s"
        .asciz  "%3%l"
        .byte   0
