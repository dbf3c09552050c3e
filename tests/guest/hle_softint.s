| Software interrupts run oldest first inside one level-1 exception, one queued while they run included, before the interrupted code goes on.
        .equ    PASSES, 0x2000          | long: main-loop passes
        .equ    SEQ, 0x2004             | long: software interrupts run so far

        bra.w   start                   | 1000
        .long   soft                    | 1004

start:  move.w  #0x0000,sr
loop:   addq.l  #1,PASSES
        bra.s   loop

| A1 = is_Data, this interrupt's record: its sequence number, then PASSES.
soft:   addq.l  #1,SEQ
        move.l  SEQ,(a1)
        move.l  PASSES,4(a1)
        rts
