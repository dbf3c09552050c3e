| Opens intuition.library and graphics.library, then makes the library calls the test posts and takes the IntuiMessages of the window the test names, logging each and replying to it.
        .include "hle_intuition_lvo.i"

start:  movea.l 4.w,a6
        move.l  a6,BASES+4
        lea     intuition_name(pc),a1
        moveq   #39,d0
        jsr     OpenLibrary(a6)
        move.l  d0,BASES
        lea     graphics_name(pc),a1
        moveq   #39,d0
        jsr     OpenLibrary(a6)
        move.l  d0,BASES+8
        move.l  #1,READY
loop:   tst.l   CALL
        beq.s   1f
        bsr.s   call
        clr.l   CALL
1:      move.l  WINDOW,d0
        beq.s   loop
        tst.l   LEAVE
        bne.s   loop
        movea.l d0,a0
        movea.l wd_UserPort(a0),a0
        move.l  a0,d0
        beq.s   loop
        tst.l   WAIT
        beq.s   2f
        jsr     WaitPort(a6)
2:      bsr.s   drain
        bra.s   loop

| The call: A6 = the library's base, the registers from CALL_REGS.
call:   move.l  CALL_LIB,d0
        lsl.l   #2,d0
        lea     BASES,a0
        movea.l 0(a0,d0.l),a6
        move.l  CALL_LVO,d7
        movem.l CALL_REGS,d0-d3/a0-a1
        jsr     0(a6,d7.l)
        move.l  d0,CALL_OUT
        movea.l 4.w,a6
        rts

| Takes every message off the window's UserPort into LOG_A.
drain:  movea.l WINDOW,a0
        movea.l wd_UserPort(a0),a0
        jsr     GetMsg(a6)
        tst.l   d0
        beq.s   3f
        movea.l d0,a1
        move.l  LOG_A,d0
        cmpi.l  #LOG_MAX,d0
        bhs.s   1f
        lsl.l   #4,d0
        lea     LOG_A+16,a0
        adda.l  d0,a0
        move.l  im_Class(a1),(a0)+
        move.w  im_Code(a1),(a0)+
        move.w  im_Qualifier(a1),(a0)+
        move.w  im_MouseX(a1),(a0)+
        move.w  im_MouseY(a1),(a0)+
        move.l  im_IDCMPWindow(a1),(a0)+
        addq.l  #1,LOG_A
1:      tst.l   NOREPLY
        bne.s   drain
        jsr     ReplyMsg(a6)
        bra.s   drain
3:      rts

intuition_name:
        .asciz  "intuition.library"
graphics_name:
        .asciz  "graphics.library"
