| RawDoFmt over a table of formats set by the test: each text reaches the output routine one character at a time, its NUL included, through the continuation; D0 comes back as the data after the last argument and A3 as the caller had it.
        .include "hle_exec_lvo.i"
        .equ    TABLE, 0x4000           | 20-byte rows: format, data, output (0 ends the table), then D0 and A3 after the call
        .equ    CALLS, 0x3800           | long: output routine calls

start:  movea.l 4.w,a6
        lea     TABLE,a4
1:      move.l  (a4),d0
        beq.s   2f
        movea.l d0,a0
        movea.l 4(a4),a1
        lea     putch,a2
        movea.l 8(a4),a3
        jsr     RawDoFmt(a6)
        move.l  d0,12(a4)
        move.l  a3,16(a4)
        lea     20(a4),a4
        bra.s   1b
2:      move.l  #1,DONE
idle:   bra.s   idle

putch:  move.b  d0,(a3)+
        addq.l  #1,CALLS
        rts
