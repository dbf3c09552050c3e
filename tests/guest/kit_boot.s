| Boot block: DOS header and root-block pointer, then code returning 0 in d0.
        .ascii  "DOS"
        .byte   0
        .long   0                       | checksum, stored by the bootblock tool
        .long   880                     | root block
        moveq   #0,d0                   | 7000
        rts                             | 4E75
