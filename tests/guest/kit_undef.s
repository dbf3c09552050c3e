| A reference to a symbol defined nowhere, left unresolved in the object file.
        move.l  #missing_routine,d0     | 00: 203C, field at 2
        rts
