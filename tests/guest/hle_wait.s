| Calls through a jump table reach internal entries: the NOP entry returns at once, the WaitTOF entry parks while VERTB servers run and returns at the awaited frame.
        .equ    INTENA, 0xdff09a
        .equ    INTREQ, 0xdff09c
        .equ    TABLE, 0x3000           | jump table of the internal entries, made by the test
        .equ    STEP, 0x2000            | long: calls that have returned
        .equ    COUNT, 0x2004           | long: server runs
        .equ    LASTPC, 0x2008          | long: the PC the last VERTB interrupted

        bra.w   start                   | 1000
        .long   server                  | 1004

start:  move.w  #0x7fff,INTENA
        move.w  #0x7fff,INTREQ
        move.w  #0xc020,INTENA          | master enable + VERTB
        move.w  #0x0000,sr
        lea     TABLE,a6
        jsr     -0x438(a6)              | HLE_ENTRY_NOP
        addq.l  #1,STEP
        jsr     -0x408(a6)              | HLE_ENTRY_WAIT_TOF
        addq.l  #1,STEP
idle:   bra.s   idle

| Called by the HLE with its return address on the stack, above it the
| interrupt's stacked SR and PC.
server: addq.l  #1,COUNT
        move.l  6(sp),LASTPC
        moveq   #0,d0
        rts
