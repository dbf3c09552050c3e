| Opens keyboard.device, and nothing else, and serves the test's mailbox: reads of the key matrix, the reset-handler commands and calls of the device's vectors.
        .include "hle_device_lvo.i"

start:  movea.l 4.w,a6
        jsr     CreateMsgPort(a6)
        move.l  d0,PORT
        lea     keyboard_name(pc),a0
        lea     IOREQ_KB,a1
        lea     OPENED+4,a2
        bsr     open
        move.l  #1,READY
loop:   tst.l   MAILBOX
        beq.s   loop
        bsr     serve
        clr.l   MAILBOX
        bra.s   loop

        .include "hle_device_serve.i"

keyboard_name:
        .asciz  "keyboard.device"
