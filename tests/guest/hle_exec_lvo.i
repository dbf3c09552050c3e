| exec.library vector offsets, structure offsets and the result area the exec guests share.
        .equ    Supervisor, -30
        .equ    Disable, -120
        .equ    Enable, -126
        .equ    SuperState, -150
        .equ    UserState, -156
        .equ    AddIntServer, -168
        .equ    RemIntServer, -174
        .equ    Cause, -180
        .equ    AllocMem, -198
        .equ    AllocAbs, -204
        .equ    FreeMem, -210
        .equ    AvailMem, -216
        .equ    Insert, -234
        .equ    AddHead, -240
        .equ    AddTail, -246
        .equ    Remove, -252
        .equ    RemHead, -258
        .equ    RemTail, -264
        .equ    Enqueue, -270
        .equ    FindName, -276
        .equ    FindTask, -294
        .equ    SetSignal, -306
        .equ    Wait, -318
        .equ    Signal, -324
        .equ    AllocSignal, -330
        .equ    AddPort, -354
        .equ    RemPort, -360
        .equ    PutMsg, -366
        .equ    GetMsg, -372
        .equ    ReplyMsg, -378
        .equ    WaitPort, -384
        .equ    FindPort, -390
        .equ    SetFunction, -420
        .equ    CheckIO, -468
        .equ    WaitIO, -474
        .equ    RawDoFmt, -522
        .equ    InitSemaphore, -558
        .equ    ObtainSemaphore, -564
        .equ    ReleaseSemaphore, -570
        .equ    AttemptSemaphore, -576
        .equ    FindSemaphore, -594
        .equ    AddSemaphore, -600
        .equ    RemSemaphore, -606
        .equ    CreateMsgPort, -666
        .equ    ObtainSemaphoreShared, -678
        .equ    AllocVec, -684
        .equ    FreeVec, -690
        .equ    AttemptSemaphoreShared, -720

        .equ    MEMF_CHIP, 2
        .equ    MEMF_FAST, 4
        .equ    MEMF_CLEAR, 0x10000
        .equ    MEMF_LARGEST, 0x20000

        .equ    LN_TYPE, 8
        .equ    LN_PRI, 9
        .equ    LN_NAME, 10
        .equ    IS_DATA, 14
        .equ    IS_CODE, 18
        .equ    MP_SIGBIT, 15
        .equ    MP_MSGLIST, 20
        .equ    MN_REPLYPORT, 14
        .equ    IO_ERROR, 31
        .equ    SS_NESTCOUNT, 14
        .equ    SS_OWNER, 40
        .equ    SS_QUEUECOUNT, 44

        .equ    INTENA, 0xdff09a
        .equ    INTB_VERTB, 5

        .equ    RESULTS, 0x3000         | longs the test reads
        .equ    DONE, 0x3ffc            | long: 1 once the program has finished
