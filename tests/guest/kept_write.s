| Boot block: writes one sector of a pattern to the disk in DF1 through trackdisk.device, then idles.
        .equ    OpenDevice, -444
        .equ    DoIO, -456
        .equ    IO_COMMAND, 28
        .equ    IO_LENGTH, 36
        .equ    IO_DATA, 40
        .equ    IO_OFFSET, 44
        .equ    CMD_WRITE, 3
        .equ    REQUEST, 0x60000        | a copy of the boot request, for unit 1
        .equ    SECTOR, 0x61000         | the 512 bytes written
        movea.l a1,a5
        lea     REQUEST,a1
        moveq   #56/2-1,d0
copy:   move.w  (a5)+,(a1)+
        dbra    d0,copy
        lea     SECTOR,a0               | bytes 0, 1, 2 ... 255, 0, 1 ...
        moveq   #0,d0
fill:   move.b  d0,(a0)+
        addq.w  #1,d0
        cmp.w   #512,d0
        bne.s   fill
        lea     REQUEST,a1
        lea     td_name(pc),a0
        moveq   #1,d0                   | unit 1: DF1
        moveq   #0,d1
        jsr     OpenDevice(a6)
        lea     REQUEST,a1
        move.w  #CMD_WRITE,IO_COMMAND(a1)
        move.l  #512,IO_LENGTH(a1)
        move.l  #SECTOR,IO_DATA(a1)
        move.l  #0x400,IO_OFFSET(a1)    | block 2
        jsr     DoIO(a6)
idle:   bra.s   idle
td_name:
        .asciz  "trackdisk.device"
