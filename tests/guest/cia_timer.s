| A CIA-A timer A interrupt reaches a level-2 handler through INTREQ PORTS.
        .equ    INTENA, 0xdff09a
        .equ    INTREQ, 0xdff09c
        .equ    TALO, 0xbfe401
        .equ    TAHI, 0xbfe501
        .equ    ICR, 0xbfed01
        .equ    CRA, 0xbfee01
        .equ    COUNT, 0x2000           | long: interrupts taken

start:  move.l  #handler,0x68           | level-2 autovector
        move.w  #0x7fff,INTENA
        move.w  #0x7fff,INTREQ
        move.b  #0x7f,ICR               | mask every source
        tst.b   ICR                     | and clear the flags
        move.b  #0x81,ICR               | enable timer A
        move.b  #0xb5,TALO              | latch 7093 E-clock ticks (10 ms)
        move.b  #0x1b,TAHI
        move.b  #0x11,CRA               | load the latch and start, continuous
        move.w  #0xc008,INTENA          | master enable + PORTS
        move.w  #0x2000,sr
loop:   bra.s   loop

handler:
        tst.b   ICR                     | reading ICR acknowledges the CIA
        addq.l  #1,COUNT
        move.w  #0x0008,INTREQ
        rte
