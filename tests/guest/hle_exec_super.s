| Supervisor runs a function in supervisor mode on a trap-style frame that its RTE leaves, from user or supervisor mode; SuperState goes on with the user stack as the supervisor stack and UserState gives the old supervisor stack back.
        .include "hle_exec_lvo.i"
        .equ    USTACK, 0x3f00

        bra.w   start                   | 1000
        .long   back1                   | 1004: the return address the first Supervisor stacks

start:  movea.l 4.w,a6
        lea     RESULTS,a4
        lea     USTACK,a0
        move.l  a0,usp
        move.w  #0,sr                   | user mode on USTACK
        move.l  sp,(a4)+                | r0
        lea     super1,a5
        jsr     Supervisor(a6)          | r1-r6 inside
back1:  move.l  sp,(a4)+                | r7: user stack again
        jsr     SuperState(a6)
        move.l  d0,d7
        move.l  d0,(a4)+                | r8: the old supervisor stack
        move.w  sr,d0
        andi.l  #0xff00,d0
        move.l  d0,(a4)+                | r9: SR
        move.l  sp,(a4)+                | r10: the stack in use
        move.l  usp,a0
        move.l  a0,(a4)+                | r11: the user stack
        jsr     SuperState(a6)          | r12: already in supervisor mode
        move.l  d0,(a4)+
        lea     super2,a5
        jsr     Supervisor(a6)          | r13: from supervisor mode
        move.w  sr,d0                   | r14: still supervisor
        andi.l  #0xff00,d0
        move.l  d0,(a4)+
        move.l  d7,d0
        jsr     UserState(a6)
        move.l  sp,(a4)+                | r15: the user stack
        lea     super2,a5
        jsr     Supervisor(a6)          | r16: the supervisor stack is the old one again
        move.l  #1,DONE
idle:   bra.s   idle

super1: move.w  sr,d0
        andi.l  #0xff00,d0
        move.l  d0,(a4)+                | r1: SR inside
        move.l  sp,(a4)+                | r2: the supervisor stack
        moveq   #0,d0
        move.w  (sp),d0
        andi.w  #0xff00,d0
        move.l  d0,(a4)+                | r3: stacked SR, system byte
        move.l  2(sp),(a4)+             | r4: stacked PC
        moveq   #0,d0
        move.w  6(sp),d0
        move.l  d0,(a4)+                | r5: format word
        move.l  usp,a0
        move.l  a0,(a4)+                | r6: the user stack
        rte

super2: move.l  sp,(a4)+
        rte
