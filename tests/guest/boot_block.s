| Boot block of a track loader: reads track 2 of DF0 twice through trackdisk into AllocMem'd chip memory, checks it, copies the loader's code to 0x1000 and jumps there.
        .equ    AllocMem, -198
        .equ    DoIO, -456
        .equ    IO_COMMAND, 28
        .equ    IO_LENGTH, 36
        .equ    IO_DATA, 40
        .equ    IO_OFFSET, 44
        .equ    TRACK, 0x2c00           | cylinder 1, head 0 (blocks 22-32)
        .equ    TRACK_BYTES, 0x1600
        .equ    RESULTS, 0x3000         | r0 buffer, r1 failure mark

        movea.l a1,a5                   | the boot IORequest
        move.l  #TRACK_BYTES,d0
        moveq   #2,d1                   | MEMF_CHIP
        jsr     AllocMem(a6)
        move.l  d0,RESULTS
        beq.s   fail
        movea.l d0,a4
        moveq   #1,d7                   | two reads of the same track
read:   move.w  #2,IO_COMMAND(a5)       | CMD_READ
        move.l  #TRACK_BYTES,IO_LENGTH(a5)
        move.l  a4,IO_DATA(a5)
        move.l  #TRACK,IO_OFFSET(a5)
        movea.l a5,a1
        jsr     DoIO(a6)
        tst.l   d0
        bne.s   fail
        dbra    d7,read
        cmpi.l  #0x54574c44,(a4)        | "TWLD"
        bne.s   fail
        cmpi.l  #0x454e4421,TRACK_BYTES-4(a4)  | "END!"
        bne.s   fail
        move.l  4(a4),d0                | the code's length in bytes
        lea     8(a4),a0
        lea     0x1000,a1
copy:   move.b  (a0)+,(a1)+
        subq.l  #1,d0
        bne.s   copy
        jmp     0x1000
fail:   move.l  #0xbad,RESULTS+4
hang:   bra.s   hang
