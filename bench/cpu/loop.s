| CPU benchmark workload: a fixed integer loop (loads, stores, adds,
| subtracts, shifts, logic, compares, taken and untaken branches, an indexed
| store and a 16-bit multiply) over a 1 KB buffer. The same bytes run under
| m68k-run and under qemu-m68k; only the exit at "finish" differs.
| 60000 x 256 inner iterations, about 336 million instructions.
 .text
 .globl begin
begin:
 move.l #60000,d7
 moveq #1,d1
 moveq #0,d2
 moveq #0,d3
 moveq #0,d4
 moveq #0,d5
 lea buf,a1
outer:
 lea buf,a0
 move.w #255,d6
inner:
 move.l (a0),d0
 add.l d1,d0
 move.l d0,(a0)+
 eor.l d0,d1
 lsr.l #1,d1
 addq.l #1,d2
 cmpi.l #1000,d2
 bne.s 1f
 moveq #0,d2
1:
 move.w d0,d3
 mulu.w #31,d3
 add.l d3,d4
 lsr.l #2,d4
 move.b d4,d5
 andi.w #0x3e,d5
 move.w d4,(0,a1,d5.w)
 sub.l d5,d4
 tst.l d4
 bpl.s 2f
 neg.l d4
2:
 cmp.l d1,d0
 bcs.s 3f
 add.l d2,d1
3:
 dbra d6,inner
 subq.l #1,d7
 bne.s outer
 jmp (finish).l

 .data
buf:
 .fill 1024,1,0
