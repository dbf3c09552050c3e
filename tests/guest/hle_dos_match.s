| MatchFirst of a plain file name fills the AnchorPath and its AChain (copied out before MatchEnd frees them), MatchNext reports no more entries, MatchEnd gives all the memory back; a missing name fails with its error; at the root the AChain's lock is on the root itself.
        .include "hle_dos_lvo.i"
        .equ    AP, BUF                 | AnchorPath with a 64-byte buffer
        .equ    AP2, BUF+0x200          | a second one, ap_Strlen 0
        .equ    CHAIN, SAVE             | copy of the AChain (276 bytes)
        .equ    CHAINLOCK, SAVE+0x120   | copy of its lock (20 bytes)

start:  lea     RESULTS,a4
        movea.l 4.w,a6                  | r0: AvailMem before
        moveq   #0,d1
        jsr     AvailMem(a6)
        move.l  d0,(a4)+
        movea.l #DOSBASE,a6
        move.w  #64,AP+AP_STRLEN
        move.l  #file,d1                | r1: MatchFirst
        move.l  #AP,d2
        jsr     MatchFirst(a6)
        move.l  d0,(a4)+
        move.l  #AP,d1                  | r2: MatchNext, r3: IoErr
        jsr     MatchNext(a6)
        move.l  d0,(a4)+
        jsr     IoErr(a6)
        move.l  d0,(a4)+
        movea.l AP,a0                   | r4: ap_Base, r5: ap_Last; the AChain and its lock copied
        move.l  a0,(a4)+
        move.l  AP+4,(a4)+
        lea     CHAIN,a1
        move.w  #275,d0
1:      move.b  (a0)+,(a1)+
        dbf     d0,1b
        movea.l AP,a0
        move.l  8(a0),d0
        lsl.l   #2,d0
        movea.l d0,a0
        lea     CHAINLOCK,a1
        moveq   #19,d0
2:      move.b  (a0)+,(a1)+
        dbf     d0,2b
        move.l  #AP,d1                  | r6, r7: ap_Base and ap_Last after MatchEnd
        jsr     MatchEnd(a6)
        move.l  AP,(a4)+
        move.l  AP+4,(a4)+
        movea.l 4.w,a6                  | r8: AvailMem after
        moveq   #0,d1
        jsr     AvailMem(a6)
        move.l  d0,(a4)+
        movea.l #DOSBASE,a6
        move.l  #missing,d1             | r9: MatchFirst of a missing name, r10: IoErr
        move.l  #AP2,d2
        jsr     MatchFirst(a6)
        move.l  d0,(a4)+
        jsr     IoErr(a6)
        move.l  d0,(a4)+
        move.l  #root,d1                | r11: MatchFirst at the root, r12: its AChain lock's fl_Key
        move.l  #AP2,d2
        jsr     MatchFirst(a6)
        move.l  d0,(a4)+
        movea.l AP2,a0
        move.l  8(a0),d0
        lsl.l   #2,d0
        movea.l d0,a0
        move.l  4(a0),(a4)+
        move.l  #AP2,d1
        jsr     MatchEnd(a6)
        move.l  #1,DONE
idle:   bra.s   idle

file:   .asciz  "DF0:data/file1000"
missing:
        .asciz  "DF0:data/nothing"
root:   .asciz  "TW1:"
        .even
