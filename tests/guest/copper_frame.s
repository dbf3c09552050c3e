| A copper list set through COP1LC and DMACON runs every frame: MOVE, WAIT, SKIP, COPJMP2 and the PAL line wrap.
        .equ    VPOSR, 0xdff004
        .equ    INTREQR, 0xdff01e
        .equ    COP1LC, 0xdff080
        .equ    COP2LC, 0xdff084
        .equ    COPJMP1, 0xdff088
        .equ    DMACON, 0xdff096
        .equ    INTENA, 0xdff09a
        .equ    INTREQ, 0xdff09c
        .equ    COUNT, 0x2000           | long: COPER requests seen
        .equ    LIST2, 0x2008           | long: address of list2, for the test
        .equ    LIST1, 0x200c           | long: address of list1
        .equ    HITS, 0x2100            | longs: VPOSR:VHPOSR at each COPER request

start:  move.w  #0x7fff,INTENA
        move.w  #0x7fff,INTREQ
        move.w  #0x7fff,DMACON
        move.l  #list1,LIST1
        move.l  #list2,LIST2
        move.l  #list2,COP2LC
        move.l  #list1,COP1LC
        move.w  #0,COPJMP1              | start now; every frame start restarts it too
        move.w  #0x8280,DMACON          | DMAEN + COPEN
        lea     HITS,a0
poll:   move.w  INTREQR,d0
        btst    #4,d0                   | COPER, raised by the list
        beq.s   poll
        move.l  VPOSR,(a0)+             | where the beam stands now
        move.w  #0x0010,INTREQ
        addq.l  #1,COUNT
        bra.s   poll

        .balign 4
list1:  .word   0x0180,0x0f00           | COLOR00 red
        .word   0x6001,0xfffe           | WAIT line 0x60
        .word   0x009c,0x8010           | INTREQ: set COPER
        .word   0x0182,0x00f0           | COLOR01 green
        .word   0x8001,0xfffe           | WAIT line 0x80
        .word   0x008a,0x0000           | COPJMP2
list2:  .word   0x0184,0x000f           | COLOR02 blue
        .word   0x8001,0xffff           | SKIP if at line 0x80 (it is)
        .word   0x0186,0x0fff           | COLOR03: skipped
        .word   0xffdf,0xfffe           | WAIT for the end of line 255
        .word   0x2c01,0xfffe           | WAIT line 0x2c, i.e. 300
        .word   0x009c,0x8010           | INTREQ: set COPER
        .word   0xffff,0xfffe           | the end: a position never reached
