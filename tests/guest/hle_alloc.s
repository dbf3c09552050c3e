| A call through exec's jump table to a vector that is not implemented stops the machine, naming exec, the vector and the caller.
        .equ    CALLER, 0x2000          | long: the return address of the call

start:  lea     back(pc),a0
        move.l  a0,CALLER
        movea.l 4.w,a6                  | ExecBase
        jsr     -708(a6)                | AllocPooled
back:   bra.s   back
