| A CIA-A timer-A interrupt reaches the ICR handler that owns the bit through the PORTS server chain and the CIA-A server; the interrupted loop keeps its registers.
        .equ    INTENA, 0xdff09a
        .equ    INTREQ, 0xdff09c
        .equ    TALO, 0xbfe401
        .equ    TAHI, 0xbfe501
        .equ    ICR, 0xbfed01
        .equ    CRA, 0xbfee01
        .equ    COUNT, 0x2000           | long: handler runs
        .equ    DATA, 0x2004            | long: A1 as the handler found it
        .equ    PASSES, 0x2008          | long: main-loop passes
        .equ    BAD, 0x200c             | long: 1 when the loop found a register changed

        bra.w   start                   | 1000
        .long   handler                 | 1004

start:  move.w  #0x7fff,INTENA
        move.w  #0x7fff,INTREQ
        move.b  #0x7f,ICR               | mask every source
        tst.b   ICR                     | and clear the flags
        move.b  #0x81,ICR               | enable timer A
        move.b  #0xb5,TALO              | latch 7093 E-clock ticks (10 ms)
        move.b  #0x1b,TAHI
        move.b  #0x11,CRA               | load the latch and start, continuous
        move.w  #0xc008,INTENA          | master enable + PORTS
        .include "hle_watched_loop.i"

handler:
        addq.l  #1,COUNT
        move.l  a1,DATA
        rts
