| Examine of the root through lock 0, of a file, a directory, a commented file and the root of the second volume; ExamineFH of an open file; Lock and UnLock giving the memory back, DupLock, and CurrentDir handing back the old lock.
        .include "hle_dos_lvo.i"
        .equ    FIB, BUF                | six FileInfoBlocks of 260 bytes from here

start:  movea.l 4.w,a6
        lea     RESULTS,a4
        movea.l #DOSBASE,a6
        moveq   #0,d1                   | r0: Examine(0, fib 0)
        move.l  #FIB,d2
        jsr     Examine(a6)
        move.l  d0,(a4)+
        move.l  #file,d1                | r1: Lock(file, SHARED), r2: Examine(it, fib 1)
        moveq   #SHARED_LOCK,d2
        jsr     Lock(a6)
        move.l  d0,(a4)+
        move.l  d0,d1
        move.l  #FIB+260,d2
        jsr     Examine(a6)
        move.l  d0,(a4)+
        move.l  #dir,d1                 | r3: Lock(dir, EXCLUSIVE), r4: Examine(it, fib 2)
        moveq   #EXCLUSIVE_LOCK,d2
        jsr     Lock(a6)
        move.l  d0,(a4)+
        move.l  d0,d6
        move.l  d0,d1
        move.l  #FIB+520,d2
        jsr     Examine(a6)
        move.l  d0,(a4)+
        move.l  #readme,d1              | r5: Lock(readme), r6: Examine(it, fib 3)
        moveq   #SHARED_LOCK,d2
        jsr     Lock(a6)
        move.l  d0,(a4)+
        move.l  d0,d1
        move.l  #FIB+780,d2
        jsr     Examine(a6)
        move.l  d0,(a4)+
        move.l  d6,d1                   | r7: DupLock(dir's lock), r8: DupLock(0)
        jsr     DupLock(a6)
        move.l  d0,(a4)+
        moveq   #0,d1
        jsr     DupLock(a6)
        move.l  d0,(a4)+
        move.l  #tw2,d1                 | r9: Lock("TW2:"), r10: Examine(it, fib 5)
        moveq   #SHARED_LOCK,d2
        jsr     Lock(a6)
        move.l  d0,(a4)+
        move.l  d0,d1
        move.l  #FIB+1300,d2
        jsr     Examine(a6)
        move.l  d0,(a4)+
| Lock and UnLock leave the free memory as it was; UnLock(0) does nothing.
        movea.l 4.w,a6                  | r11: AvailMem before
        moveq   #0,d1
        jsr     AvailMem(a6)
        move.l  d0,(a4)+
        movea.l #DOSBASE,a6             | r12: Lock(c)
        move.l  #cdir,d1
        moveq   #SHARED_LOCK,d2
        jsr     Lock(a6)
        move.l  d0,(a4)+
        move.l  d0,d1
        jsr     UnLock(a6)
        moveq   #0,d1
        jsr     UnLock(a6)
        movea.l 4.w,a6                  | r13: AvailMem after
        moveq   #0,d1
        jsr     AvailMem(a6)
        move.l  d0,(a4)+
        movea.l #DOSBASE,a6
        move.l  d6,d1                   | r14: CurrentDir(dir's lock), r15: CurrentDir(what it returned)
        jsr     CurrentDir(a6)
        move.l  d0,(a4)+
        move.l  d0,d1
        jsr     CurrentDir(a6)
        move.l  d0,(a4)+
        move.l  #file,d1                | r16: Open(file), r17: ExamineFH(it, fib 4)
        move.l  #MODE_OLDFILE,d2
        jsr     Open(a6)
        move.l  d0,(a4)+
        move.l  d0,d7
        move.l  d0,d1
        move.l  #FIB+1040,d2
        jsr     ExamineFH(a6)
        move.l  d0,(a4)+
        move.l  d7,d1
        jsr     Close(a6)
        move.l  #1,DONE
idle:   bra.s   idle

file:   .asciz  "DF0:data/file1000"
dir:    .asciz  "df0:Data"
readme: .asciz  "SYS:readme"
tw2:    .asciz  "TW2:"
cdir:   .asciz  "C:"
        .even
