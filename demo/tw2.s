| The data on demo disk TW2, linked where the demo loads it (TW2_BUF): the
| scroll text and the second tune, "Drift".
        .include "layout.i"

        .long   MAGIC_TW2
        .long   scroll_text
        .long   tune_b

| Tune B: D minor, faster, Dm Bb F C Dm Bb C A.
        .balign 2
tune_b: .word   5, 8
        .long   tune_b_chords
        .word   0xBBBB, 0x1111          | bass rows, octave-up rows
        .word   0xA0A0                  | arpeggio restarts
        .long   tune_b_melody
        .long   tune_b_drums
        .long   tune_b_fill
tune_b_chords:
        .byte   D1,MINOR, As1,MAJOR, F1,MAJOR, C1,MAJOR
        .byte   D1,MINOR, As1,MAJOR, C1,SUS4, A1,MAJOR
tune_b_melody:
        .byte   D3,2, F3,2, A3,4, G3,2, F3,2, E3,4
        .byte   D3,4, F3,4, As2,4, D3,4
        .byte   C3,2, F3,2, A3,4, G3,4, F3,4
        .byte   E3,6, D3,2, C3,4, REST,4
        .byte   A3,2, A3,2, G3,2, F3,2, E3,4, D3,4
        .byte   F3,4, D3,4, As2,2, C3,2, D3,4
        .byte   E3,4, G3,4, C3,4, E3,4
        .byte   Cs3,4, E3,4, A3,6, REST,2
        .byte   SONG_END
tune_b_drums:
        .ascii  "K.H.S.HKK.H.S.H."
tune_b_fill:
        .ascii  "K.H.S.H.KKSSKSSS"

scroll_text:
        .ascii  "WELCOME TO EMBERCOVE ...   THIS IS OUR OWN DEMO DISK SET: "
        .ascii  "DISK ONE BOOTS, DISK TWO CARRIES THIS TEXT AND A SECOND TUNE, "
        .ascii  "READ THROUGH TRACKDISK UNIT 1 BEFORE THE DEMO TOOK THE MACHINE "
        .ascii  "OVER ...   KEYS:  SPACE - NEXT COLOUR THEME   1 TO 4 - MUTE A "
        .ascii  "SOUND CHANNEL   M - THE OTHER TUNE ...   ON SCREEN: 256 COLOURS "
        .ascii  "FROM EIGHT BITPLANES, A SKY CHANGED LINE BY LINE BY THE COPPER "
        .ascii  "IN 24-BIT COLOUR, A SOLID TURNED BY THE CPU AND DRAWN WITH "
        .ascii  "BLITTER LINES AND AREA FILL, BALLS CUT IN WITH MASKS AND SHIFTS, "
        .ascii  "EIGHT SPRITES, AND THIS SCROLLER ...   THE SOUND IS COMPUTED AT "
        .ascii  "START-UP AND PLAYED BY PAULA ON ALL FOUR CHANNELS ...   "
        .asciz  "THE TEXT STARTS AGAIN NOW ...          "
