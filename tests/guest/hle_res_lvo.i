| Vector offsets, structure offsets and the memory areas that the guests of the resources, timer.device and utility.library share with their tests.
        .equ    AddIntServer, -168      | exec
        .equ    GetMsg, -372
        .equ    OpenDevice, -444
        .equ    DoIO, -456
        .equ    SendIO, -462
        .equ    CheckIO, -468
        .equ    WaitIO, -474
        .equ    AbortIO, -480
        .equ    OpenResource, -498
        .equ    CreateMsgPort, -666

        .equ    AddTime, -42            | timer.device
        .equ    SubTime, -48
        .equ    ReadEClock, -60
        .equ    GetSysTime, -66

        .equ    AddICRVector, -6        | ciaa.resource, ciab.resource
        .equ    RemICRVector, -12
        .equ    AbleICR, -18
        .equ    SetICR, -24

        .equ    DateStamp, -192         | dos.library
        .equ    DOSBASE, 0xc06414

        .equ    LN_TYPE, 8
        .equ    IS_DATA, 14
        .equ    IS_CODE, 18
        .equ    MN_REPLYPORT, 14
        .equ    MN_LENGTH, 18
        .equ    IO_DEVICE, 20
        .equ    IO_COMMAND, 28
        .equ    IO_ERROR, 31
        .equ    TR_SECS, 32             | the timerequest's timeval
        .equ    TR_MICRO, 36
        .equ    TIMEREQUEST, 40         | its size
        .equ    TR_ADDREQUEST, 9
        .equ    TR_GETSYSTIME, 10
        .equ    NT_REPLYMSG, 7
        .equ    INTB_VERTB, 5
        .equ    VPOSR, 0xdff004         | read as a long: VPOSR, then VHPOSR

        .equ    RESULTS, 0x3000         | longs the test reads, up to DONE
        .equ    DONE, 0x3ffc            | long: 1 once the program has finished
        .equ    PARAMS, 0x4000          | longs the test writes, up to 0x5000
