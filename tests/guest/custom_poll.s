| Polls INTREQR and the beam registers in tight loops, interrupts off, while
| audio channel 0 plays a short sample by DMA: each time the channel starts a
| pass it raises its request, and the program notes where the beam stood
| (VPOSR:VHPOSR) and how many polls it took, then clears the request.
        .equ    VPOSR, 0xdff004
        .equ    INTREQR, 0xdff01e
        .equ    DMACON, 0xdff096
        .equ    INTENA, 0xdff09a
        .equ    INTREQ, 0xdff09c
        .equ    AUD0LCH, 0xdff0a0
        .equ    AUD0LEN, 0xdff0a4
        .equ    AUD0PER, 0xdff0a6
        .equ    AUD0VOL, 0xdff0a8
        .equ    COUNT, 0x2000           | long: requests seen
        .equ    SEEN, 0x2100            | per request: VPOSR:VHPOSR, then the polls it took
        .equ    SAMPLE, 0x3000
        .equ    REQUESTS, 48

start:  move.w  #0x7fff,INTENA
        move.w  #0x7fff,INTREQ
        move.w  #0x7fff,DMACON
        move.l  #SAMPLE,AUD0LCH
        move.w  #3,AUD0LEN              | three words a pass
        move.w  #131,AUD0PER
        move.w  #64,AUD0VOL
        move.w  #0x8201,DMACON          | DMAEN + AUD0
        lea     SEEN,a0
        moveq   #REQUESTS-1,d7
next:   moveq   #0,d1                   | polls
1:      addq.l  #1,d1
        move.l  VPOSR,d2                | the beam, read along the way
        btst    #7,INTREQR+1            | AUD0 as a byte
        bne.s   2f
        move.w  INTREQR,d0              | and as a word
        btst    #7,d0
        beq.s   1b
2:      move.l  VPOSR,(a0)+
        move.l  d1,(a0)+
        move.w  #0x0080,INTREQ
        addq.l  #1,COUNT
        dbra    d7,next
3:      bra.s   3b
