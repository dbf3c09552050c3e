| Code, data and bss hunks with absolute references between them in both directions.
        .text
        .globl  start, sub
start:  lea     table+8,a0              | 00: 41F9 00000008  data+8
        move.l  #buffer+4,d0            | 06: 203C 00000004  bss+4
        lea     sub,a1                  | 0C: 43F9 0000001E  code+0x1E
        move.l  table+16,d2             | 12: 2439 00000010  data+16
        bsr.w   sub                     | 18: 6100 0004      PC-relative, same hunk
        rts                             | 1C: 4E75
sub:    moveq   #1,d0                   | 1E: 7001
        rts                             | 20: 4E75

        .data
table:  .long   0x11111111              | 00
        .long   start+6                 | 04: code+6
        .long   buffer+12               | 08: bss+12
        .long   table+4                 | 0C: data+4
        .word   0xABCD                  | 10: 18 bytes in all

        .bss
buffer: .skip   18
