| Boot block: a still two-plane lores picture with a different pattern on every row, then the CPU idles.
        .equ    PLANE1, 0x20000
        .equ    PLANE2, 0x28000
        .equ    COPPER, 0x70000
        lea     0xdff000,a5
        lea     PLANE1,a0
        lea     PLANE2,a1
        moveq   #0,d1                   | row
row:    moveq   #0,d2                   | byte in the row
byte:   move.w  d1,d0
        mulu.w  #3,d0
        add.w   d2,d0
        mulu.w  #0x35,d0
        eor.b   d1,d0
        move.b  d0,(a0)+
        not.b   d0
        rol.b   #3,d0
        move.b  d0,(a1)+
        addq.w  #1,d2
        cmp.w   #40,d2
        bne.s   byte
        addq.w  #1,d1
        cmp.w   #256,d1
        bne.s   row
        lea     COPPER,a0
        move.l  #0x00e00002,(a0)+       | BPL1PTH
        move.l  #0x00e20000,(a0)+       | BPL1PTL
        move.l  #0x00e40002,(a0)+       | BPL2PTH
        move.l  #0x00e68000,(a0)+       | BPL2PTL
        move.l  #0xfffffffe,(a0)        | end of list
        move.w  #0x2c81,0x8e(a5)        | DIWSTRT
        move.w  #0x2cc1,0x90(a5)        | DIWSTOP
        move.w  #0x0038,0x92(a5)        | DDFSTRT
        move.w  #0x00d0,0x94(a5)        | DDFSTOP
        move.w  #0,0x108(a5)            | BPL1MOD
        move.w  #0,0x10a(a5)            | BPL2MOD
        move.w  #0,0x102(a5)            | BPLCON1
        move.w  #0,0x104(a5)            | BPLCON2
        move.w  #0x2200,0x100(a5)       | BPLCON0: two planes
        move.w  #0x0123,0x180(a5)       | COLOR00
        move.w  #0x0f80,0x182(a5)
        move.w  #0x08f0,0x184(a5)
        move.w  #0x0fff,0x186(a5)
        move.l  #COPPER,0x80(a5)        | COP1LC
        move.w  d0,0x88(a5)             | COPJMP1
        move.w  #0x8380,0x96(a5)        | DMA on: bitplanes and copper
idle:   bra.s   idle
