| Moves the vector table to TABLE with its own level-3 handler and sets CACR, then loops; runs as boot code (PC-relative).
        .equ    INTENA, 0xdff09a
        .equ    INTREQ, 0xdff09c
        .equ    TABLE, 0x3000           | the moved vector table, 256 longs
        .equ    FRAMES, 0x2004          | long: vertical blanks taken through TABLE
        .equ    PASSES, 0x2008          | long: main-loop passes

start:  move.w  #0x7fff,INTENA
        move.w  #0x7fff,INTREQ
        suba.l  a0,a0                   | copy the table as it stands
        lea     TABLE,a1
        move.w  #255,d0
copy:   move.l  (a0)+,(a1)+
        dbra    d0,copy
        lea     vertb(pc),a0
        move.l  a0,TABLE+0x6c           | level 3, in the moved table only
        lea     setvbr(pc),a0
        move.l  a0,0x80                 | trap 0, in the table at 0
        move.l  #TABLE,d0
        moveq   #1,d1                   | cache enable
        trap    #0
        move.w  #0xc020,INTENA          | INTEN, VERTB
loop:   addq.l  #1,PASSES
        bra.s   loop

setvbr: movec   d0,vbr
        movec   d1,cacr
        rte

vertb:  addq.l  #1,FRAMES
        move.w  #0x0020,INTREQ
        rte
