| The root of an overlaid command: its overlay manager reads the fields the loader filled, seeks the program's file to the node the overlay table names, loads it with LoadSeg's overlay form and calls it.
        .include "cli_boot.i"

| The overlay table (this program's own layout): the node count, then per
| node its byte offset in the file, its first hunk and the entry's offset
| in that hunk.
        .equ    OT_COUNT, 0
        .equ    OT_OFFSET, 4
        .equ    OT_HUNK, 8
        .equ    OT_ENTRY, 12

start:  bra.w   manager
        .long   0x0000abcd
ovl_fh: .long   -1                      | the loader writes the program's file handle,
ovl_table:
        .long   -1                      | the overlay table,
ovl_hunks:
        .long   -1                      | the hunk table's BPTR
ovl_zero:
        .long   -1                      | and 0

manager:
        move.l  ovl_fh(pc),R_OVL_FH
        move.l  ovl_table(pc),R_OVL_TABLE
        move.l  ovl_hunks(pc),R_OVL_HTAB
        move.l  ovl_zero(pc),R_OVL_ZERO
        movea.l #DOSBASE,a6
        movea.l ovl_table(pc),a4
        move.l  OT_COUNT(a4),R_OVL_NODES
        move.l  ovl_fh(pc),d1
        move.l  OT_OFFSET(a4),d2
        moveq   #OFFSET_BEGINNING,d3
        jsr     Seek(a6)
        moveq   #0,d1
        move.l  ovl_hunks(pc),d2
        move.l  ovl_fh(pc),d3
        jsr     LoadSeg(a6)
        move.l  d0,R_OVL_SEG
        beq.s   failed
        move.l  d0,d7
        move.l  ovl_hunks(pc),d0        | the node's first hunk, from the hunk table
        lsl.l   #2,d0
        movea.l d0,a0
        move.l  OT_HUNK(a4),d0
        move.l  (a0,d0.l*4),d0
        move.l  d0,R_OVL_HUNK
        lsl.l   #2,d0
        movea.l d0,a0
        addq.l  #4,a0
        adda.l  OT_ENTRY(a4),a0
        jsr     (a0)
        move.l  d0,R_OVL_VALUE
        move.l  d7,d1
        jsr     UnLoadSeg(a6)
        moveq   #0,d0
        rts
failed: moveq   #10,d0
        rts
