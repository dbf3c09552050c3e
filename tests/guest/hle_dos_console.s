| NIL: reads nothing and takes every write; FGetC, UnGetC and FGets walk a text file; the console output calls each make one log line, and Close leaves the console open; IsInteractive tells the console from files.
        .include "hle_dos_lvo.i"
        .equ    LONG, BUF+0x200         | 300 bytes the test fills

start:  lea     RESULTS,a4
        movea.l #DOSBASE,a6
        move.b  #0xaa,BUF
| NIL:
        move.l  #nil,d1                 | r0: Open("NIL:")
        move.l  #MODE_OLDFILE,d2
        jsr     Open(a6)
        move.l  d0,(a4)+
        move.l  d0,d7
        move.l  d7,d1                   | r1: Read(nil, 10)
        move.l  #BUF,d2
        moveq   #10,d3
        jsr     Read(a6)
        move.l  d0,(a4)+
        move.l  d7,d1                   | r2: Write(nil, 7)
        move.l  #BUF,d2
        moveq   #7,d3
        jsr     Write(a6)
        move.l  d0,(a4)+
        move.l  d7,d1                   | r3: FGetC(nil)
        jsr     FGetC(a6)
        move.l  d0,(a4)+
        move.l  d7,d1                   | r4: FGets(nil, 10), r5: the byte it left at BUF
        move.l  #BUF,d2
        moveq   #10,d3
        jsr     FGets(a6)
        move.l  d0,(a4)+
        moveq   #0,d0
        move.b  BUF,d0
        move.l  d0,(a4)+
        move.l  d7,d1                   | r6: IsInteractive(nil)
        jsr     IsInteractive(a6)
        move.l  d0,(a4)+
        move.l  d7,d1
        jsr     Close(a6)
        move.l  #nil2,d1                | r7: Open("nil:")
        move.l  #MODE_OLDFILE,d2
        jsr     Open(a6)
        move.l  d0,(a4)+
        move.l  d0,d1
        jsr     Close(a6)
| A file holding "ab\ncd\nlast".
        move.l  #lines,d1               | r8: Open
        move.l  #MODE_OLDFILE,d2
        jsr     Open(a6)
        move.l  d0,(a4)+
        move.l  d0,d7
        move.l  d7,d1                   | r9: FGetC
        jsr     FGetC(a6)
        move.l  d0,(a4)+
        move.l  d7,d1                   | r10: UnGetC('z'): the position goes back, nothing is stored
        moveq   #'z',d2
        jsr     UnGetC(a6)
        move.l  d0,(a4)+
        move.l  d7,d1                   | r11: FGetC again
        jsr     FGetC(a6)
        move.l  d0,(a4)+
        move.l  #BUF,d2                 | r12: FGets(64) at BUF
        moveq   #64,d3
        bsr     fgets
        move.l  #BUF+0x40,d2            | r13: FGets(3) at BUF+0x40
        moveq   #3,d3
        bsr     fgets
        move.l  #BUF+0x80,d2            | r14: FGets(64) at BUF+0x80
        moveq   #64,d3
        bsr     fgets
        move.l  #BUF+0xc0,d2            | r15: FGets(1) at BUF+0xC0
        moveq   #1,d3
        bsr     fgets
        move.l  #BUF+0x100,d2           | r16: FGets(64) at BUF+0x100
        moveq   #64,d3
        bsr     fgets
        move.l  #BUF+0x140,d2           | r17: FGets(64) at the end
        moveq   #64,d3
        bsr     fgets
        move.l  d7,d1                   | r18: FGetC at the end
        jsr     FGetC(a6)
        move.l  d0,(a4)+
        move.l  d7,d1                   | r19: FGetC after UnGetC at the end
        moveq   #0,d2
        jsr     UnGetC(a6)
        move.l  d7,d1
        jsr     FGetC(a6)
        move.l  d0,(a4)+
        move.l  d7,d1                   | r20: FGetC after UnGetC at position 0
        moveq   #0,d2
        moveq   #OFFSET_BEGINNING,d3
        jsr     Seek(a6)
        move.l  d7,d1
        moveq   #0,d2
        jsr     UnGetC(a6)
        move.l  d7,d1
        jsr     FGetC(a6)
        move.l  d0,(a4)+
        move.l  d7,d1                   | r21: IsInteractive(file)
        jsr     IsInteractive(a6)
        move.l  d0,(a4)+
        move.l  d7,d1
        jsr     Close(a6)
| The console.
        jsr     Output(a6)              | r22: Output(), r23: Input()
        move.l  d0,(a4)+
        move.l  d0,d7
        jsr     Input(a6)
        move.l  d0,(a4)+
        move.l  d7,d1                   | r24: IsInteractive(Output())
        jsr     IsInteractive(a6)
        move.l  d0,(a4)+
        move.l  d7,d1                   | r25: FPuts
        move.l  #s_fputs,d2
        jsr     FPuts(a6)
        move.l  d0,(a4)+
        move.l  #s_putstr,d1            | r26: PutStr
        jsr     PutStr(a6)
        move.l  d0,(a4)+
        move.l  #s_chars,d1             | r27: WriteChars(10)
        moveq   #10,d2
        jsr     WriteChars(a6)
        move.l  d0,(a4)+
        move.l  #s_format,d1            | r28: VPrintf
        move.l  #args,d2
        jsr     VPrintf(a6)
        move.l  d0,(a4)+
        move.l  d7,d1                   | r29: Write(300)
        move.l  #LONG,d2
        move.l  #300,d3
        jsr     Write(a6)
        move.l  d0,(a4)+
        move.l  d7,d1                   | r30: FPutC('#')
        moveq   #'#',d2
        jsr     FPutC(a6)
        move.l  d0,(a4)+
        move.l  d7,d1                   | r31: FWrite(2 x 3)
        move.l  #s_blocks,d2
        moveq   #2,d3
        moveq   #3,d4
        jsr     FWrite(a6)
        move.l  d0,(a4)+
        move.l  d7,d1                   | r32: Flush
        jsr     Flush(a6)
        move.l  d0,(a4)+
        move.l  d7,d1                   | r33: Close of the console, which stays open
        jsr     Close(a6)
        move.l  d0,(a4)+
        move.l  #s_after,d1
        jsr     PutStr(a6)
        move.l  #1,DONE
idle:   bra.s   idle

| FGets(file in D7, D2, D3): stores D0 at (A4)+ with 0xAA in the buffer's first byte beforehand.
fgets:  movea.l d2,a0
        move.b  #0xaa,(a0)
        move.l  d7,d1
        jsr     FGets(a6)
        move.l  d0,(a4)+
        rts

nil:    .asciz  "NIL:"
nil2:   .asciz  "nil:"
lines:  .asciz  "DF0:lines"
s_fputs:
        .asciz  "fputs to the console"
s_putstr:
        .asciz  "putstr to the console"
s_chars:
        .asciz  "writechars and more"
s_format:
        .asciz  "vprintf %ld and %s"
s_text: .asciz  "text"
s_blocks:
        .ascii  "abcdef"
s_after:
        .asciz  "still open"
        .even
args:   .long   42, s_text
