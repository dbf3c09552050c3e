| Boot block of the busy workload's TW1: reads the program from the reserved
| blocks into chip RAM through trackdisk.device and jumps to it. Runs
| wherever the boot code put it, so everything here is PC-relative or absolute.
        .include "layout.i"

        .ascii  "DOS"
        .byte   0
        .long   0                       | checksum, stored by the bootblock tool
        .long   880                     | root block

| Entry: A6 = ExecBase, A1 = the trackdisk IORequest for DF0.
        move.w  #CMD_READ,IO_COMMAND(a1)
        move.l  #PROG_BYTES,IO_LENGTH(a1)
        move.l  #PROG_BASE,IO_DATA(a1)
        move.l  #PROG_OFFSET,IO_OFFSET(a1)
        jsr     DoIO(a6)
        tst.l   d0
        bne.s   failed
        cmpi.l  #MAGIC_PROG,PROG_BASE+4
        bne.s   failed
        jmp     PROG_BASE               | A6 = ExecBase

| The program could not be read: a red screen, for ever.
failed: lea     CUSTOM,a0
        move.w  #0x7FFF,INTENA(a0)
1:      move.w  #0x0F00,COLOR00(a0)
        bra.s   1b
