| An exception whose vector still leads into the trap range stops the machine with the stacked SR and PC.
start:  moveq   #0,d0                   | 1000: Z set
        illegal                         | 1002
        bra.s   start
