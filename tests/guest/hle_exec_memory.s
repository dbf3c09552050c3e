| AllocMem from the chip MemHeader with and without MEMF_CLEAR, MEMF_FAST refused, frees merging with the chunk after, before, both or neither, AllocVec/FreeVec, AllocAbs, and AvailMem with and without MEMF_LARGEST after each step.
        .include "hle_exec_lvo.i"

start:  movea.l 4.w,a6
        lea     RESULTS,a4
        bsr     avail                   | r0, r1: all of it
| A block filled with ones, freed, taken again without and with MEMF_CLEAR.
        moveq   #100,d0                 | r2: A = AllocMem(100, MEMF_CHIP)
        moveq   #MEMF_CHIP,d1
        jsr     AllocMem(a6)
        move.l  d0,(a4)+
        movea.l d0,a0
        moveq   #25,d2                  | its 104 bytes
1:      move.l  #-1,(a0)+
        dbf     d2,1b
        bsr     avail                   | r3, r4
        movea.l (RESULTS+8),a1
        moveq   #100,d0
        jsr     FreeMem(a6)
        moveq   #100,d0                 | r5: B = AllocMem(100, MEMF_CHIP)
        moveq   #MEMF_CHIP,d1
        jsr     AllocMem(a6)
        move.l  d0,(a4)+
        movea.l d0,a0
        move.l  96(a0),(a4)+            | r6: B's last long, still ones
        movea.l d0,a1
        moveq   #100,d0
        jsr     FreeMem(a6)
        moveq   #100,d0                 | r7: C = AllocMem(100, MEMF_CHIP | MEMF_CLEAR)
        move.l  #MEMF_CHIP+MEMF_CLEAR,d1
        jsr     AllocMem(a6)
        move.l  d0,(a4)+
        movea.l d0,a0
        moveq   #0,d3
        moveq   #25,d2
1:      or.l    (a0)+,d3
        dbf     d2,1b
        move.l  d3,(a4)+                | r8: every long of C ORed together
        movea.l (RESULTS+28),a1
        moveq   #100,d0
        jsr     FreeMem(a6)
| X, Y, Z freed as X (no neighbour), Z (merges with the chunk after), Y (both).
        moveq   #16,d0
        bsr     alloc                   | r9: X
        movea.l d0,a2
        moveq   #24,d0
        bsr     alloc                   | r10: Y
        movea.l d0,a3
        moveq   #32,d0
        bsr     alloc                   | r11: Z
        movea.l d0,a5
        movea.l a2,a1
        moveq   #16,d0
        jsr     FreeMem(a6)
        bsr     avail                   | r12, r13
        movea.l a5,a1
        moveq   #32,d0
        jsr     FreeMem(a6)
        bsr     avail                   | r14, r15
        movea.l a3,a1
        moveq   #24,d0
        jsr     FreeMem(a6)
        bsr     avail                   | r16, r17
| P, Q, R freed as P (no neighbour), Q (merges with the chunk before), R (both).
        moveq   #8,d0
        bsr     alloc                   | r18: P
        movea.l d0,a2
        moveq   #8,d0
        bsr     alloc                   | r19: Q
        movea.l d0,a3
        moveq   #8,d0
        bsr     alloc                   | r20: R
        movea.l d0,a5
        movea.l a2,a1
        moveq   #8,d0
        jsr     FreeMem(a6)
        bsr     avail                   | r21, r22
        movea.l a3,a1
        moveq   #8,d0
        jsr     FreeMem(a6)
        bsr     avail                   | r23, r24
        movea.l a5,a1
        moveq   #8,d0
        jsr     FreeMem(a6)
        bsr     avail                   | r25, r26
| Requests that give nothing.
        moveq   #100,d0                 | r27: AllocMem(100, MEMF_FAST)
        moveq   #MEMF_FAST,d1
        jsr     AllocMem(a6)
        move.l  d0,(a4)+
        moveq   #0,d0                   | r28: AllocMem(0)
        moveq   #0,d1
        jsr     AllocMem(a6)
        move.l  d0,(a4)+
| AllocVec keeps the size in front of the block.
        moveq   #20,d0                  | r29: AllocVec(20, MEMF_CLEAR)
        move.l  #MEMF_CLEAR,d1
        jsr     AllocVec(a6)
        move.l  d0,(a4)+
        movea.l d0,a1
        move.l  -4(a1),(a4)+            | r30: the size it keeps
        jsr     FreeVec(a6)
        bsr     avail                   | r31, r32
| AllocAbs rounds the range out to 8 bytes; FreeMem of the same range gives it back.
        moveq   #16,d0                  | r33: AllocAbs(16, 0x40005)
        lea     0x40005,a1
        jsr     AllocAbs(a6)
        move.l  d0,(a4)+
        bsr     avail                   | r34, r35
        moveq   #8,d0                   | r36: AllocAbs(8, 0x40010), inside what is taken
        lea     0x40010,a1
        jsr     AllocAbs(a6)
        move.l  d0,(a4)+
        moveq   #8,d0                   | r37: AllocAbs(8, 0x100), below the MemHeader
        lea     0x100,a1
        jsr     AllocAbs(a6)
        move.l  d0,(a4)+
        lea     0x40005,a1
        moveq   #16,d0
        jsr     FreeMem(a6)
        bsr     avail                   | r38, r39
        move.l  #1,DONE
idle:   bra.s   idle

alloc:  moveq   #0,d1
        jsr     AllocMem(a6)
        move.l  d0,(a4)+
        rts

avail:  moveq   #0,d1
        jsr     AvailMem(a6)
        move.l  d0,(a4)+
        move.l  #MEMF_LARGEST,d1
        jsr     AvailMem(a6)
        move.l  d0,(a4)+
        rts
