| The CPU rewrites a copper list while the copper runs it: each line of the
| list waits for its line and sets COLOR00 (the copper reads the colour word
| at clock 0x24), and for each line the CPU waits on VHPOSR for a position
| between 0x10 and 0x4f of that line, moving from line to line, and writes a
| new colour word, so its writes land before, at and after the fetch.
        .equ    VHPOSR, 0xdff006
        .equ    COP1LC, 0xdff080
        .equ    COPJMP1, 0xdff088
        .equ    DMACON, 0xdff096
        .equ    INTENA, 0xdff09a
        .equ    INTREQ, 0xdff09c
        .equ    FIRST, 0x30             | the first line of the list
        .equ    LINES, 200

start:  move.w  #0x7fff,INTENA
        move.w  #0x7fff,INTREQ
        move.w  #0x7fff,DMACON
        lea     list,a0                 | per line: WAIT (line, 0x20), MOVE COLOR00
        move.w  #FIRST,d1
        move.w  #LINES-1,d2
1:      move.w  d1,d0
        lsl.w   #8,d0
        ori.w   #0x21,d0
        move.w  d0,(a0)+
        move.w  #0xfffe,(a0)+
        move.w  #0x0180,(a0)+
        clr.w   (a0)+
        addq.w  #1,d1
        dbra    d2,1b
        move.l  #0xfffffffe,(a0)+
        move.l  #list,COP1LC
        move.w  #0,COPJMP1
        move.w  #0x8280,DMACON          | DMAEN + COPEN
        moveq   #0,d0                   | the colour written next
        moveq   #0,d7
sweep:  lea     list+6,a0               | the first MOVE's colour word
        move.w  #FIRST,d1               | its line
        move.w  #LINES-1,d2
2:      move.w  d1,d5                   | wait for (line, 0x10 + 3 * line & 0x3f)
        mulu.w  #3,d5
        andi.w  #0x3f,d5
        addi.w  #0x10,d5
        move.w  d1,d4
        lsl.w   #8,d4
        or.w    d4,d5
3:      move.w  VHPOSR,d4
        cmp.w   d5,d4
        blo.s   3b
        move.w  d0,(0,a0,d7.l*4)        | d7 = 0: a write that takes a while
        addi.w  #0x0123,d0
        andi.w  #0x0fff,d0
        addq.l  #8,a0
        addq.w  #1,d1
        dbra    d2,2b
4:      move.w  VHPOSR,d4               | wait for the next frame
        cmpi.w  #0x1000,d4
        bhs.s   4b
        bra.s   sweep

        .balign 4
list:   .space  8*LINES+4
