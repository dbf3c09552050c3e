| dos.library and exec.library vector offsets, structure offsets and the memory areas the dos guests share with the test.
        .equ    Open, -30
        .equ    Close, -36
        .equ    Read, -42
        .equ    Write, -48
        .equ    Input, -54
        .equ    Output, -60
        .equ    Seek, -66
        .equ    Lock, -84
        .equ    UnLock, -90
        .equ    DupLock, -96
        .equ    Examine, -102
        .equ    CurrentDir, -126
        .equ    IoErr, -132
        .equ    DeviceProc, -174
        .equ    DateStamp, -192
        .equ    Delay, -198
        .equ    IsInteractive, -216
        .equ    FGetC, -306
        .equ    FPutC, -312
        .equ    UnGetC, -318
        .equ    FWrite, -330
        .equ    FGets, -336
        .equ    FPuts, -342
        .equ    Flush, -360
        .equ    ExamineFH, -390
        .equ    MatchFirst, -822
        .equ    MatchNext, -828
        .equ    MatchEnd, -834
        .equ    WriteChars, -942
        .equ    PutStr, -948
        .equ    VPrintf, -954

        .equ    AvailMem, -216          | exec
        .equ    FindTask, -294
        .equ    PutMsg, -366
        .equ    GetMsg, -372
        .equ    SetFunction, -420
        .equ    CreateMsgPort, -666
        .equ    EasyRequestArgs, -588   | intuition

        .equ    DOSBASE, 0xc06414
        .equ    INTUITIONBASE, 0xc05b3c

        .equ    MODE_OLDFILE, 1005
        .equ    SHARED_LOCK, -2
        .equ    EXCLUSIVE_LOCK, -1
        .equ    OFFSET_BEGINNING, -1
        .equ    OFFSET_CURRENT, 0
        .equ    OFFSET_END, 1

        .equ    LN_TYPE, 8
        .equ    LN_NAME, 10
        .equ    MN_REPLYPORT, 14
        .equ    PR_RESULT2, 148
        .equ    PR_WINDOWPTR, 184
        .equ    AP_STRLEN, 18

        .equ    RESULTS, 0x3000         | longs the test reads (512 of them)
        .equ    PATH, 0x3800            | strings the test writes: a path (up to 511 characters)
        .equ    PATH2, 0x3a00           | and a second one
        .equ    PARAMS, 0x3b00          | longs the test writes
        .equ    SAVE, 0x3c00            | what a guest copies for the test to read
        .equ    DONE, 0x3ffc            | long: 1 once the program has finished
        .equ    BUF, 0x4000             | buffers up to 0x59e8, where free memory begins
