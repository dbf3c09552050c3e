| Vector offsets, structure offsets and the memory areas that the input.device and keyboard.device guests share with their tests.
        .equ    SetIntVector, -162      | exec
        .equ    AddIntServer, -168
        .equ    GetMsg, -372
        .equ    OpenDevice, -444
        .equ    DoIO, -456
        .equ    CreateMsgPort, -666

        .equ    LN_TYPE, 8
        .equ    LN_PRI, 9
        .equ    IS_DATA, 14
        .equ    IS_CODE, 18
        .equ    MN_REPLYPORT, 14
        .equ    MN_LENGTH, 18
        .equ    IO_DEVICE, 20
        .equ    IO_COMMAND, 28
        .equ    IO_FLAGS, 30
        .equ    IO_ERROR, 31
        .equ    IO_ACTUAL, 32
        .equ    IO_LENGTH, 36
        .equ    IO_DATA, 40
        .equ    IOSTD_SIZE, 48
        .equ    IE_CLASS, 4
        .equ    IE_CODE, 6
        .equ    IE_QUALIFIER, 8
        .equ    IE_X, 10
        .equ    IE_Y, 12
        .equ    NT_MESSAGE, 5
        .equ    NT_INTERRUPT, 2
        .equ    IND_ADDHANDLER, 9
        .equ    KBD_READMATRIX, 10
        .equ    INTB_PORTS, 3

        .equ    INTENA, 0xdff09a
        .equ    INTREQ, 0xdff09c
        .equ    CIAA_SDR, 0xbfec01
        .equ    CIAA_ICR, 0xbfed01
        .equ    CIAA_CRA, 0xbfee01

| The mailbox: the test writes the fields, then MAILBOX; the guest carries
| the request out, writes RESULT and clears MAILBOX.
        .equ    MAILBOX, 0x2000         | long: 0 idle, 1 DoIO, 2 a call of the device vector MB_VECTOR
        .equ    MB_WHICH, 0x2004        | long: 0 the input.device request, 1 the keyboard.device one
        .equ    MB_COMMAND, 0x2008      | long: io_Command
        .equ    MB_FLAGS, 0x200c        | long: io_Flags for a vector call (DoIO sets its own)
        .equ    MB_LENGTH, 0x2010       | long: io_Length
        .equ    MB_DATA, 0x2014         | long: io_Data
        .equ    MB_VECTOR, 0x2018       | long: the vector offset, negative
        .equ    PARAMS, 0x2020          | longs a guest reads at its start
        .equ    RESULT, 0x2040          | D0, io_Error, io_Actual, ln_Type, io_Flags, GetMsg of the reply port
        .equ    PORT, 0x2080            | long: the reply port of both requests
        .equ    READY, 0x2084           | long: 1 once the guest serves the mailbox
        .equ    SEQ, 0x2088             | long: events logged by all handlers
        .equ    OPENED, 0x208c          | longs: OpenDevice's D0 for input.device, keyboard.device
        .equ    NODE_A, 0x2100          | Interrupt: the first handler
        .equ    NODE_B, 0x2120          | Interrupt: the second handler
        .equ    IOREQ_IN, 0x2200        | IOStdReq on input.device
        .equ    IOREQ_KB, 0x2240        | IOStdReq on keyboard.device
        .equ    MATRIX_NOW, 0x2300      | 16 bytes
        .equ    MATRIX_LAST, 0x2310     | 16 bytes
        .equ    MATRIX_LOG, 0x2400      | long count, then at +16 one 16-byte matrix per change
        .equ    MATRIX_LOG_MAX, 60
        .equ    LOG_A, 0x3000           | a handler's log: long count, long calls, then at +16 16 bytes per event
        .equ    LOG_B, 0x4000
        .equ    LOG_MAX, 200
        .equ    BUF, 0x5000             | buffers up to 0x59e8, where free memory begins
