| A tight loop for counting instructions and cycles frame by frame.
start:  addq.l  #1,d0
        bra.s   start
