| Changes chip RAM, the display, a sprite, a blit, a CIA timer and a key log every frame; runs as boot code (PC-relative).
        .equ    BLTCON0, 0xdff040
        .equ    BLTCON1, 0xdff042
        .equ    BLTAFWM, 0xdff044
        .equ    BLTAPT, 0xdff050
        .equ    BLTDPT, 0xdff054
        .equ    BLTSIZE, 0xdff058
        .equ    BLTAMOD, 0xdff064
        .equ    BLTDMOD, 0xdff066
        .equ    DIWSTRT, 0xdff08e
        .equ    DIWSTOP, 0xdff090
        .equ    DDFSTRT, 0xdff092
        .equ    DDFSTOP, 0xdff094
        .equ    DMACON, 0xdff096
        .equ    INTENA, 0xdff09a
        .equ    INTREQ, 0xdff09c
        .equ    BPLCON0, 0xdff100
        .equ    BPL1MOD, 0xdff108
        .equ    COLOR00, 0xdff180
        .equ    COLOR01, 0xdff182
        .equ    COLOR17, 0xdff1a2
        .equ    TALO, 0xbfe401
        .equ    TAHI, 0xbfe501
        .equ    SDR, 0xbfec01
        .equ    ICR, 0xbfed01
        .equ    CRA, 0xbfee01
        .equ    SPRITE0, 0x0c80         | where the system copper list points sprite 0
        .equ    MARK, 0x2000            | long: "BOOT" once the program runs
        .equ    FRAMES, 0x2004          | long: vertical blanks
        .equ    PASSES, 0x2008          | long: main-loop passes
        .equ    TICKS, 0x200c           | long: timer-A interrupts
        .equ    KEYS, 0x2010            | long: serial-port (key) interrupts
        .equ    KEYLOG, 0x2020          | 64 bytes: the serial bytes, in order
        .equ    PATTERN, 0x2100         | 256 bytes the main loop writes (shown by plane 1)
        .equ    COPY, 0x2400            | the blitter's copy of PATTERN, every frame

start:  move.w  #0x7fff,INTENA
        move.w  #0x7fff,INTREQ
        move.l  #0x424f4f54,MARK
        lea     vertb(pc),a0
        move.l  a0,0x6c                 | level 3
        lea     ports(pc),a0
        move.l  a0,0x68                 | level 2
        move.b  #0x7f,ICR               | CIA-A: timer A and the serial port only
        tst.b   ICR
        move.b  #0x89,ICR
        move.b  #0xb5,TALO              | 7093 E-clock ticks: twice a frame
        move.b  #0x1b,TAHI
        move.b  #0x11,CRA               | load and start, continuous
        lea     SPRITE0,a0              | a 16-line sprite
        move.l  #0x60607000,(a0)+
        moveq   #15,d0
sprite: move.l  #0xf00f0ff0,(a0)+
        dbra    d0,sprite
        clr.l   (a0)
        move.w  #0x2c81,DIWSTRT         | one lores plane showing chip RAM from 0
        move.w  #0x2cc1,DIWSTOP         | (the system copper list points it there)
        move.w  #0x0038,DDFSTRT
        move.w  #0x00d0,DDFSTOP
        move.w  #0,BPL1MOD
        move.w  #0x1200,BPLCON0
        move.w  #0x0fff,COLOR01
        move.w  #0x0f00,COLOR17
        move.w  #0x8320,DMACON          | DMAEN, BPLEN, SPREN
        move.w  #0xc028,INTENA          | INTEN, VERTB, PORTS
loop:   addq.l  #1,PASSES
        move.l  PASSES,d0
        move.w  d0,d1
        andi.w  #0xff,d1
        lea     PATTERN,a0
        move.b  d0,0(a0,d1.w)
        bra.s   loop

vertb:  movem.l d0/a0,-(sp)
        addq.l  #1,FRAMES
        move.l  FRAMES,d0
        move.w  d0,COLOR00
        lea     SPRITE0,a0              | the sprite moves one pixel a frame
        andi.w  #0x7f,d0
        addi.w  #0x40,d0
        move.b  d0,1(a0)
        move.w  #0x09f0,BLTCON0         | D = A
        move.w  #0,BLTCON1
        move.l  #0xffffffff,BLTAFWM
        move.l  #PATTERN,BLTAPT
        move.l  #COPY,BLTDPT
        move.w  #0,BLTAMOD
        move.w  #0,BLTDMOD
        move.w  #8*64+16,BLTSIZE       | 8 rows of 16 words
        move.w  #0x0020,INTREQ
        movem.l (sp)+,d0/a0
        rte

ports:  movem.l d0-d2/a0,-(sp)
        move.b  ICR,d0                  | reading acknowledges the CIA
        btst    #0,d0
        beq.s   serial
        addq.l  #1,TICKS
serial: btst    #3,d0
        beq.s   ack
        move.b  SDR,d1
        move.l  KEYS,d2
        andi.w  #63,d2
        lea     KEYLOG,a0
        move.b  d1,0(a0,d2.w)
        addq.l  #1,KEYS
ack:    move.w  #0x0008,INTREQ
        movem.l (sp)+,d0-d2/a0
        rte
