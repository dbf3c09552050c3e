| Boot block that waits for a signal nobody sends: a booted machine whose frames cost only the chips.
        .ascii  "DOS"
        .byte   0
        .long   0                       | checksum, stored by the bootblock tool
        .long   880                     | root block

| Entry: A6 = ExecBase. Wait(SIGBREAKF_CTRL_C) parks the task for good.
wait:   move.l  #0x1000,d0
        jsr     -318(a6)                | Wait
        bra.s   wait
