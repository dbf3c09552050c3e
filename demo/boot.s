| Boot block of the demo disk TW1: reads the demo program from TW1's reserved
| blocks into chip RAM through trackdisk.device and starts it. It never
| returns to the system (there is no DOS to return to). Runs wherever the
| boot code put it, so everything here is PC-relative or absolute.
        .include "layout.i"

        .ascii  "DOS"
        .byte   0
        .long   0                       | checksum, stored by the bootblock tool
        .long   880                     | root block

| Entry: A6 = ExecBase, A1 = the trackdisk IORequest for DF0.
        movea.l a1,a5
        move.w  #CMD_READ,IO_COMMAND(a5)
        move.l  #PROG_BYTES,IO_LENGTH(a5)
        move.l  #PROG_BASE,IO_DATA(a5)
        move.l  #PROG_OFFSET,IO_OFFSET(a5)
        movea.l a5,a1
        jsr     DoIO(a6)
        tst.l   d0
        bne.s   failed
        cmpi.l  #MAGIC_PROG,PROG_BASE+4
        bne.s   failed
        jmp     PROG_BASE                | A5 = the IORequest, A6 = ExecBase

| The program could not be read: a red screen, for ever.
failed: lea     CUSTOM,a0
        move.w  #0x7FFF,INTENA(a0)
1:      move.w  #0x0F00,COLOR00(a0)
        bra.s   1b
