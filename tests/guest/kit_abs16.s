| A 16-bit absolute reference to a label, which a hunk file cannot express.
start:  move.w  #start,d0               | 00: 303C, field at 2
        rts
