| A game that takes the level-2 interrupt for itself (its own autovector, its own PORTS IntVector, or a PORTS server of its own) reads each keyboard byte from CIA-A directly.
        .include "hle_device_lvo.i"
| PARAMS: the way in (0 autovector, 1 SetIntVector, 2 AddIntServer), the
| server's priority. LOG_A: long count, then the serial bytes read.
        .equ    NODE, NODE_A
        .equ    BYTES_MAX, 200
        .equ    AUTOVECTOR2, 0x68

start:  movea.l 4.w,a6
        jsr     CreateMsgPort(a6)
        move.l  d0,PORT
        lea     input_name(pc),a0       | the system's input road is open too
        lea     IOREQ_IN,a1
        lea     OPENED,a2
        bsr     open
        lea     NODE,a1
        move.b  #NT_INTERRUPT,LN_TYPE(a1)
        move.b  PARAMS+7,LN_PRI(a1)
        move.l  #LOG_A,IS_DATA(a1)
        move.l  PARAMS,d0
        bne.s   1f
        move.l  #level2,AUTOVECTOR2.w
        bra.s   3f
1:      subq.l  #1,d0
        bne.s   2f
        move.l  #vector,IS_CODE(a1)
        moveq   #INTB_PORTS,d0
        jsr     SetIntVector(a6)
        bra.s   3f
2:      move.l  #server,IS_CODE(a1)
        moveq   #INTB_PORTS,d0
        jsr     AddIntServer(a6)
3:      move.w  #0xc008,INTENA          | master enable + PORTS
        move.l  #1,READY
idle:   bra.s   idle

| Reading the ICR clears CIA-A's flags; with the serial port's flag set, the
| byte is logged. D0 and A0 are used.
take:   move.b  CIAA_ICR,d0
        btst    #3,d0
        beq.s   1f
        move.l  LOG_A,d0
        cmpi.l  #BYTES_MAX,d0
        bhs.s   1f
        lea     LOG_A+4,a0
        move.b  CIAA_SDR,0(a0,d0.l)
        addq.l  #1,LOG_A
1:      rts

| The hardware's own way in: the autovector, with the keyboard handshake
| (the serial line driven low for a moment) and INTREQ cleared here.
level2: movem.l d0/a0,-(sp)
        bsr.s   take
        bset    #6,CIAA_CRA
        moveq   #20,d0
1:      dbra    d0,1b
        bclr    #6,CIAA_CRA
        move.w  #0x0008,INTREQ
        movem.l (sp)+,d0/a0
        rte

| exec's IntVector handler: clears its INTREQ bit itself.
vector: bsr.s   take
        move.w  #0x0008,INTREQ
        rts

| A server on the PORTS chain: Z set, so the servers after it run too.
server: bsr.s   take
        moveq   #0,d0
        rts

        .include "hle_device_serve.i"

input_name:
        .asciz  "input.device"
