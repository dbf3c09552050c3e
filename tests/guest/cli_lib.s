| A library for LIBS:: a ROMTag with RTF_AUTOINIT, an auto-init table with 32-bit vectors and no data table, and an init routine; its one function Tally adds its arguments to a value the init routine set and counts its calls.
        .include "cli_boot.i"

        .equ    LIB_SEGLIST, LIB_SIZE   | the library's own fields
        .equ    LIB_BONUS, LIB_SIZE+4
        .equ    LIB_CALLS, LIB_SIZE+8
        .equ    LIB_DATA, LIB_SIZE+12

| Run as a program it does nothing.
start:  moveq   #-1,d0
        rts

romtag: .word   0x4afc                  | rt_MatchWord
        .long   romtag                  | rt_MatchTag
        .long   endskip                 | rt_EndSkip
        .byte   0x80                    | rt_Flags: RTF_AUTOINIT
        .byte   3                       | rt_Version
        .byte   9                       | rt_Type: NT_LIBRARY
        .byte   0                       | rt_Pri
        .long   name                    | rt_Name
        .long   idstring                | rt_IdString
        .long   inittable               | rt_Init
endskip:

inittable:
        .long   LIB_DATA                | the base's size
        .long   vectors
        .long   0                       | no data table
        .long   init

vectors:
        .long   open, close, expunge, null, tally
        .long   -1

| Init (D0 = base, A0 = segment list, A6 = ExecBase) -> D0 = base.
init:   movea.l d0,a1
        move.l  a0,LIB_SEGLIST(a1)
        move.l  #1000,LIB_BONUS(a1)
        rts

open:   addq.w  #1,LIB_OPENCNT(a6)
        move.l  a6,d0
        rts

close:  subq.w  #1,LIB_OPENCNT(a6)
expunge:
null:   moveq   #0,d0
        rts

| Tally (D0, D1) -> D0 + D1 + the init routine's 1000.
tally:  add.l   d1,d0
        add.l   LIB_BONUS(a6),d0
        addq.l  #1,LIB_CALLS(a6)
        rts

name:   .asciz  "tally.library"
idstring:
        .asciz  "tally 3.1 (test kit)"
