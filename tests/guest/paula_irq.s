| AUD0 interrupts (LEN 1, PER 200) reach a level-4 handler every 400 colour clocks.
        .equ    DMACON, 0xdff096
        .equ    INTENA, 0xdff09a
        .equ    INTREQ, 0xdff09c
        .equ    AUD0LCH, 0xdff0a0
        .equ    AUD0LEN, 0xdff0a4
        .equ    AUD0PER, 0xdff0a6
        .equ    AUD0VOL, 0xdff0a8
        .equ    COUNT, 0x2000           | long: interrupts taken
        .equ    SAMPLE, 0x3000          | one word, put there by the test

start:  move.l  #handler,0x70           | level-4 autovector
        move.w  #0x7fff,INTENA
        move.w  #0x7fff,INTREQ
        move.l  #SAMPLE,AUD0LCH         | long write: AUD0LCH, then AUD0LCL
        move.w  #1,AUD0LEN
        move.w  #200,AUD0PER
        move.w  #64,AUD0VOL
        move.w  #0xc080,INTENA          | master enable + AUD0
        move.w  #0x8201,DMACON          | DMAEN + AUD0: the channel starts
        move.w  #0x2000,sr
loop:   bra.s   loop

handler:
        addq.l  #1,COUNT
        move.w  #0x0080,INTREQ
        rte
