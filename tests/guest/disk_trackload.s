| A trackloader on the bare hardware: DF0 selected, motor on, seek, DMA read with word sync, MFM decoded and checksums verified in 68k code.
        .equ    CIAAPRA, 0xbfe001
        .equ    CIABPRB, 0xbfd100
        .equ    CIABDDRB, 0xbfd300
        .equ    DSKPTH, 0xdff020
        .equ    DSKLEN, 0xdff024
        .equ    INTREQR, 0xdff01e
        .equ    DSKSYNC, 0xdff07e
        .equ    DMACON, 0xdff096
        .equ    INTENA, 0xdff09a
        .equ    INTREQ, 0xdff09c
        .equ    ADKCON, 0xdff09e

        .equ    DONE, 0x2000            | word: 0x600D when finished
        .equ    ERROR, 0x2002           | word: 0 or the first error
        .equ    FOUND, 0x2004           | long: bit n = sector n decoded
        .equ    OUTSTEPS, 0x2008        | long: steps taken to reach cylinder 0
        .equ    DELAY, 0x200c           | long: loop passes before the read (set by the host)
        .equ    MFMBUF, 0x10000         | raw track words
        .equ    OUT, 0x20000            | decoded track, 11 x 512 bytes

        .equ    CYL, 5
        .equ    HEAD, 1
        .equ    TRACK, CYL*2+HEAD
        .equ    WORDS, 6800             | a revolution and a sector: the sector cut by
                                        | the start comes round again whole
        .equ    SECTOR, 1080            | bytes from the header to the end of the data

        | Errors.
        .equ    E_SEEK, 1
        .equ    E_HEADER, 2
        .equ    E_DATA, 3
        .equ    E_MISSING, 4
        .equ    E_READY, 5

start:  move.w  #0x7fff,INTENA
        move.w  #0x7fff,INTREQ
        clr.l   FOUND
        clr.l   OUTSTEPS
        clr.w   ERROR
        move.b  #0xff,CIABDDRB          | port B drives all eight lines
        move.b  #0xff,CIABPRB
        | Port B: bit 7 /MTR, 6-3 /SEL3-/SEL0, 2 /SIDE, 1 DIR, 0 /STEP.
        move.b  #0x7f,d7                | /MTR low first
        move.b  d7,CIABPRB
        bclr    #3,d7                   | then /SEL0: DF0 latches its motor on
        move.b  d7,CIABPRB

        move.w  #1000,d6
ready:  btst    #5,CIAAPRA              | /RDY low: turning with a disk in
        beq.s   seek0
        dbf     d6,ready
        move.w  #E_READY,d0
        bra     fail

seek0:  move.w  #100,d6                 | DIR high: outward until /TK0
out:    btst    #4,CIAAPRA
        beq.s   at0
        bsr     step
        addq.l  #1,OUTSTEPS
        dbf     d6,out
        move.w  #E_SEEK,d0
        bra     fail

at0:    bclr    #1,d7                   | DIR low: inward
        moveq   #CYL-1,d6
in:     bsr     step
        dbf     d6,in
        bclr    #2,d7                   | /SIDE low: head 1
        move.b  d7,CIABPRB

        move.l  DELAY,d0                | let the disk turn a while
delay:  subq.l  #1,d0
        bcc.s   delay

        move.w  #0x8210,DMACON          | DMAEN + DSKEN
        move.w  #0x7f00,ADKCON
        move.w  #0x9500,ADKCON          | MFMPREC, WORDSYNC, FAST
        move.w  #0x4489,DSKSYNC
        move.l  #MFMBUF,DSKPTH          | DSKPTH and DSKPTL in one long write
        move.w  #0x4000,DSKLEN          | DMA off
        move.w  #0x8000+WORDS,DSKLEN    | and two writes to start it
        move.w  #0x8000+WORDS,DSKLEN
wait:   move.w  INTREQR,d0
        btst    #1,d0                   | DSKBLK
        beq.s   wait
        move.w  #0x0002,INTREQ
        move.w  #0x4000,DSKLEN

        | Decode: find a sync word, skip the rest of the sync, check the header,
        | checksum and decode the data into OUT + 512 x sector.
        move.l  #0x55555555,d5
        moveq   #0,d4                   | sectors found
        lea     MFMBUF,a0
        lea     MFMBUF+2*WORDS-SECTOR,a1  | a header past here is cut off
scan:   cmp.l   a1,a0
        bhi     scanned
        cmp.w   #0x4489,(a0)+
        bne.s   scan
sync:   cmp.w   #0x4489,(a0)
        bne.s   header
        addq.l  #2,a0
        bra.s   sync

header: cmp.l   a1,a0
        bhi     scanned
        move.l  (a0),d0                 | info: odd long, even long
        move.l  4(a0),d1
        and.l   d5,d0
        and.l   d5,d1
        add.l   d0,d0
        or.l    d1,d0
        | The header checksum covers the info and label longs as recorded.
        move.l  a0,a2
        moveq   #0,d2
        moveq   #9,d3
hsum:   move.l  (a2)+,d1
        eor.l   d1,d2
        dbf     d3,hsum
        and.l   d5,d2
        bsr     decode                  | recorded header checksum
        cmp.l   d1,d2
        bne     bad_header
        move.l  d0,d1                   | 0xFF, track
        swap    d1
        cmp.w   #0xff00+TRACK,d1
        bne     bad_header
        moveq   #0,d3                   | sector and sectors to the gap
        move.w  d0,d3
        lsr.w   #8,d3
        cmp.w   #11,d3
        bhs     bad_header
        moveq   #11,d1
        sub.w   d3,d1
        cmp.b   d1,d0
        bne     bad_header
        bsr     decode                  | recorded data checksum, a2 -> data
        move.l  d1,d2
        move.l  a2,a3
        moveq   #0,d1
        move.w  #255,d6
dsum:   move.l  (a3)+,d0
        eor.l   d0,d1
        dbf     d6,dsum
        and.l   d5,d1
        cmp.l   d1,d2
        bne     bad_data
        | 128 longs: odd halves at a2, even halves 512 bytes on.
        move.l  d3,d0
        mulu.w  #512,d0
        lea     OUT,a3
        add.l   d0,a3
        lea     512(a2),a4
        move.w  #127,d6
data:   move.l  (a2)+,d0
        move.l  (a4)+,d1
        and.l   d5,d0
        and.l   d5,d1
        add.l   d0,d0
        or.l    d1,d0
        move.l  d0,(a3)+
        dbf     d6,data
        bset    d3,d4
        move.l  a4,a0
        bra     scan

scanned:
        move.l  d4,FOUND
        cmp.l   #0x7ff,d4
        beq.s   finish
        move.w  #E_MISSING,d0
        bra.s   fail

bad_header:
        move.w  #E_HEADER,d0
        bra.s   fail
bad_data:
        move.w  #E_DATA,d0
fail:   move.w  d0,ERROR
        move.l  d4,FOUND
finish: move.w  #0x600d,DONE
halt:   bra.s   halt

| One step pulse: /STEP low, then high (the drive steps on the rising edge).
step:   bclr    #0,d7
        move.b  d7,CIABPRB
        bset    #0,d7
        move.b  d7,CIABPRB
        rts

| d1 = the odd/even long pair at a2; a2 moves past it.
decode: move.l  (a2)+,d1
        and.l   d5,d1
        add.l   d1,d1
        move.l  d0,-(sp)
        move.l  (a2)+,d0
        and.l   d5,d0
        or.l    d0,d1
        move.l  (sp)+,d0
        rts
