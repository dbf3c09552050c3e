| The last command of the script: it never returns, counting one heartbeat per Delay(1).
        .include "cli_boot.i"

start:  movea.l #DOSBASE,a6
loop:   addq.l  #1,R_BEAT
        moveq   #1,d1
        jsr     Delay(a6)
        bra.s   loop
