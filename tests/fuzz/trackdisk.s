| Seed for the machine target: trackdisk commands sent with DoIO on the boot
| IORequest (A1), each row of the table in the program: command word, then
| length, data, offset and the change count for the extended commands.
| Mutated, the rows reach reads and writes at any offset and length.
        .equ    DoIO, -456
        .equ    IO_COMMAND, 28
        .equ    IO_LENGTH, 36
        .equ    IO_DATA, 40
        .equ    IO_OFFSET, 44
        .equ    IOTD_COUNT, 48
        .equ    BUFFER, 0x20000

start:  movea.l a1,a5
        lea     table(pc),a4
1:      move.w  (a4)+,d0
        cmpi.w  #-1,d0
        beq.s   idle
        move.w  d0,IO_COMMAND(a5)
        move.l  (a4)+,IO_LENGTH(a5)
        move.l  (a4)+,IO_DATA(a5)
        move.l  (a4)+,IO_OFFSET(a5)
        move.l  (a4)+,IOTD_COUNT(a5)
        movea.l a5,a1
        jsr     DoIO(a6)
        bra.s   1b
idle:   bra.s   idle

table:  .word   2                       | CMD_READ: the boot block
        .long   1024, BUFFER, 0, 0
        .word   3                       | CMD_WRITE: back one sector further
        .long   512, BUFFER, 512, 0
        .word   11                      | TD_FORMAT: a whole track
        .long   5632, BUFFER, 5632*3, 0
        .word   0x8002                  | ETD_READ with the change count
        .long   512, BUFFER, 901120-512, 0
        .word   0x8003                  | ETD_WRITE past the end
        .long   1024, BUFFER, 901120-512, 0
        .word   9                       | TD_MOTOR
        .long   0, 0, 0, 0
        .word   13                      | TD_CHANGENUM
        .long   0, 0, 0, 0
        .word   15                      | TD_PROTSTATUS
        .long   0, 0, 0, 0
        .word   4                       | CMD_UPDATE
        .long   0, 0, 0, 0
        .word   -1
