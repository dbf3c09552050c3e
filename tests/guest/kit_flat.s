| A flat image linked at 0x1000: fixed encodings and absolute references to its own labels.
        .include "kit_flat.i"
start:  moveq   #1,d0                   | 1000: 7001
        move.w  #KIT_VALUE,d1           | 1002: 323C 1234
        move.l  #data,d2                | 1006: 243C 00001010
        rts                             | 100C: 4E75
        nop                             | 100E: 4E71
data:   .long   start                   | 1010: 00001000
        .long   data+4                  | 1014: 00001014
