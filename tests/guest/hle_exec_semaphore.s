| A semaphore obtained twice by the one task, then through AttemptSemaphore and the shared forms, counts its nesting and owner and is free again after as many releases; AddSemaphore keeps the name and priority FindSemaphore goes by, and RemSemaphore takes it away.
        .include "hle_exec_lvo.i"

        bra.w   start                   | 1000
        .long   sem, named              | 1004

start:  movea.l 4.w,a6
        lea     RESULTS,a4
        lea     sem,a0
        jsr     InitSemaphore(a6)
        bsr     state                   | r0-r2
        lea     sem,a0
        jsr     ObtainSemaphore(a6)
        bsr     state                   | r3-r5
        lea     sem,a0
        jsr     ObtainSemaphore(a6)
        bsr     state                   | r6-r8
        lea     sem,a0                  | r9: AttemptSemaphore
        jsr     AttemptSemaphore(a6)
        move.l  d0,(a4)+
        lea     sem,a0
        jsr     ObtainSemaphoreShared(a6)
        lea     sem,a0                  | r10: AttemptSemaphoreShared
        jsr     AttemptSemaphoreShared(a6)
        move.l  d0,(a4)+
        bsr     state                   | r11-r13: nested five times
        moveq   #3,d2
1:      lea     sem,a0
        jsr     ReleaseSemaphore(a6)
        dbf     d2,1b
        bsr     state                   | r14-r16: once still
        lea     sem,a0
        jsr     ReleaseSemaphore(a6)
        bsr     state                   | r17-r19: free
| A public semaphore.
        lea     named,a1
        jsr     AddSemaphore(a6)
        lea     semname,a1              | r20: FindSemaphore
        jsr     FindSemaphore(a6)
        move.l  d0,(a4)+
        lea     named,a1
        jsr     RemSemaphore(a6)
        lea     semname,a1              | r21: FindSemaphore once removed
        jsr     FindSemaphore(a6)
        move.l  d0,(a4)+
        move.l  #1,DONE
idle:   bra.s   idle

| ss_NestCount, ss_Owner, ss_QueueCount of sem.
state:  lea     sem,a0
        move.w  SS_NESTCOUNT(a0),d0
        ext.l   d0
        move.l  d0,(a4)+
        move.l  SS_OWNER(a0),(a4)+
        move.w  SS_QUEUECOUNT(a0),d0
        ext.l   d0
        move.l  d0,(a4)+
        rts

sem:    .fill   46, 1, 0xaa             | nothing in it is initialised
        .even
named:  .long   0, 0
        .byte   0, 5
        .long   semname
        .fill   32, 1, 0xaa
semname:
        .asciz  "embercove.sem"
        .even
