| A blit started through the register bus clears memory, raises BLIT for a level-3 handler and leaves BZERO in DMACONR.
        .equ    DMACONR, 0xdff002
        .equ    INTREQR, 0xdff01e
        .equ    BLTCON0, 0xdff040
        .equ    BLTCON1, 0xdff042
        .equ    BLTDPT, 0xdff054
        .equ    BLTSIZE, 0xdff058
        .equ    BLTDMOD, 0xdff066
        .equ    DMACON, 0xdff096
        .equ    INTENA, 0xdff09a
        .equ    INTREQ, 0xdff09c
        .equ    COUNT, 0x2000           | long: BLIT interrupts taken
        .equ    SEEN, 0x2004            | word: INTREQR inside the handler
        .equ    RESULT, 0x2006          | word: DMACONR after the blit

start:  move.l  #handler,0x6c           | level-3 autovector
        move.w  #0x7fff,INTENA
        move.w  #0x7fff,INTREQ
        move.w  #0x8240,DMACON          | DMAEN + BLTEN
        move.w  #0xc040,INTENA          | master enable + BLIT
        move.w  #0x2000,sr
        move.w  #0x0100,BLTCON0         | D only, minterm 0: clear
        move.w  #0,BLTCON1
        move.l  #0x3000,BLTDPT
        move.w  #0,BLTDMOD
        move.w  #0x0084,BLTSIZE         | 2 rows of 4 words
        move.w  DMACONR,RESULT
loop:   bra.s   loop

handler:
        addq.l  #1,COUNT
        move.w  INTREQR,SEEN
        move.w  #0x0040,INTREQ          | acknowledge BLIT
        rte
