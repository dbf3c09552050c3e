| exec lists: AddHead, AddTail, Insert after a node and at the head, Remove, RemHead and RemTail (on an empty list too), Enqueue's priority order with FIFO among equals, and FindName going on from a found node past unnamed ones, exactly and case-sensitively.
        .include "hle_exec_lvo.i"
        .equ    LIST_A, 0x3800
        .equ    LIST_B, 0x3810
        .equ    LIST_C, 0x3820

        bra.w   start                   | 1000
        .long   n0, n1, n2, n3, n4      | 1004: nodes of list A
        .long   e0, e1, e2, e3, e4, e5, e6  | 1018: nodes of list B

start:  movea.l 4.w,a6
        lea     RESULTS,a4
        lea     LIST_A,a0
        bsr     newlist
        lea     LIST_B,a0
        bsr     newlist
        lea     LIST_C,a0
        bsr     newlist
| List A ends as n1, n3 after n4 n0 n1 n3 n2 was built.
        lea     LIST_A,a0
        lea     n1,a1
        jsr     AddTail(a6)
        lea     LIST_A,a0
        lea     n2,a1
        jsr     AddTail(a6)
        lea     LIST_A,a0
        lea     n0,a1
        jsr     AddHead(a6)
        lea     LIST_A,a0
        lea     n3,a1
        lea     n1,a2
        jsr     Insert(a6)              | after n1
        lea     LIST_A,a0
        lea     n4,a1
        suba.l  a2,a2
        jsr     Insert(a6)              | at the head
        lea     n0,a1
        jsr     Remove(a6)
        lea     LIST_A,a0               | r0: RemHead
        jsr     RemHead(a6)
        move.l  d0,(a4)+
        lea     LIST_A,a0               | r1: RemTail
        jsr     RemTail(a6)
        move.l  d0,(a4)+
        lea     LIST_C,a0               | r2, r3: both on an empty list
        jsr     RemHead(a6)
        move.l  d0,(a4)+
        lea     LIST_C,a0
        jsr     RemTail(a6)
        move.l  d0,(a4)+
| List B by priority.
        lea     e0,a1
        bsr     enqueue
        lea     e1,a1
        bsr     enqueue
        lea     e2,a1
        bsr     enqueue
        lea     e3,a1
        bsr     enqueue
        lea     e4,a1
        bsr     enqueue
        lea     e5,a1
        bsr     enqueue
        lea     e6,a1
        bsr     enqueue
| FindName.
        lea     LIST_B,a0               | r4-r7: "dup" three times, then nothing
        moveq   #3,d2
1:      lea     dup,a1
        jsr     FindName(a6)
        move.l  d0,(a4)+
        movea.l d0,a0
        dbf     d2,1b
        lea     LIST_B,a0               | r8: "e3"
        lea     name_e3,a1
        jsr     FindName(a6)
        move.l  d0,(a4)+
        lea     LIST_B,a0               | r9: "E3"
        lea     name_E3,a1
        jsr     FindName(a6)
        move.l  d0,(a4)+
        lea     LIST_B,a0               | r10: "e", a prefix
        lea     name_e,a1
        jsr     FindName(a6)
        move.l  d0,(a4)+
        move.l  #1,DONE
idle:   bra.s   idle

enqueue:
        lea     LIST_B,a0
        jmp     Enqueue(a6)

newlist:
        move.l  a0,(a0)
        addq.l  #4,(a0)
        clr.l   4(a0)
        move.l  a0,8(a0)
        rts

        .macro  NODE pri, name
        .long   0, 0
        .byte   0, \pri
        .long   \name
        .endm

n0:     NODE    0, 0
n1:     NODE    0, 0
n2:     NODE    0, 0
n3:     NODE    0, 0
n4:     NODE    0, 0
e0:     NODE    0, dup
e1:     NODE    5, name_e1
e2:     NODE    0, 0
e3:     NODE    -3, name_e3
e4:     NODE    5, dup
e5:     NODE    127, name_e5
e6:     NODE    -128, dup

dup:    .asciz  "dup"
name_e1:
        .asciz  "e1"
name_e3:
        .asciz  "e3"
name_E3:
        .asciz  "E3"
name_e5:
        .asciz  "e5"
name_e:
        .asciz  "e"
        .even
