| TW1's boot block: the standard one. It finds dos.library's ROMTag and
| returns its init routine in A0 with D0 = 0, so that the system boots on
| through dos and the Startup-Sequence; D0 = -1 when there is no dos.
        .include "os.i"
        .equ    RT_INIT, 22

        .ascii  "DOS"
        .byte   0
        .long   0                       | checksum, set when the disk is built
        .long   880                     | root block

| Entry: A6 = ExecBase.
        lea     dosname(pc),a1
        jsr     FindResident(a6)
        tst.l   d0
        beq.s   none
        movea.l d0,a0
        movea.l RT_INIT(a0),a0
        moveq   #0,d0
        rts
none:   moveq   #-1,d0
        rts

dosname:
        .asciz  "dos.library"
