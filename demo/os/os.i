| Shared by the operating-system demo's programs: library vector offsets,
| structure offsets and flags of the calls they make, and the status block.

| exec.library
        .equ    EXECBASE, 4
        .equ    FindResident, -96
        .equ    AllocMem, -198
        .equ    FindTask, -294
        .equ    GetMsg, -372
        .equ    ReplyMsg, -378
        .equ    WaitPort, -384
        .equ    CloseLibrary, -414
        .equ    OpenDevice, -444
        .equ    DoIO, -456
        .equ    SendIO, -462
        .equ    WaitIO, -474
        .equ    AbortIO, -480
        .equ    OpenLibrary, -552
        .equ    CreateMsgPort, -666
        .equ    MEMF_CHIP, 2
        .equ    MEMF_CLEAR, 0x10000

| dos.library
        .equ    Open, -30
        .equ    Close, -36
        .equ    Read, -42
        .equ    Write, -48
        .equ    Output, -60
        .equ    Seek, -66
        .equ    IoErr, -132
        .equ    LoadSeg, -150
        .equ    UnLoadSeg, -156
        .equ    ReadArgs, -798
        .equ    FreeArgs, -858
        .equ    MODE_OLDFILE, 1005
        .equ    MODE_NEWFILE, 1006
        .equ    OFFSET_BEGINNING, -1

| graphics.library
        .equ    TextLength, -54
        .equ    Text, -60
        .equ    SetFont, -66
        .equ    LoadRGB4, -192
        .equ    SetRast, -234
        .equ    Move, -240
        .equ    Draw, -246
        .equ    WaitTOF, -270
        .equ    RectFill, -306
        .equ    WritePixel, -324
        .equ    SetAPen, -342
        .equ    SetBPen, -348
        .equ    SetDrMd, -354
        .equ    GetSprite, -408
        .equ    ChangeSprite, -420
        .equ    MoveSprite, -426
        .equ    JAM1, 0
        .equ    JAM2, 1

| intuition.library
        .equ    CloseScreen, -66
        .equ    OpenScreen, -198
        .equ    OpenWindow, -204

| Structures
        .equ    LN_TYPE, 8
        .equ    LN_PRI, 9
        .equ    LN_NAME, 10
        .equ    NT_INTERRUPT, 2
        .equ    NT_REPLYMSG, 7
        .equ    IS_DATA, 14
        .equ    IS_CODE, 18
        .equ    MN_REPLYPORT, 14
        .equ    MN_LENGTH, 18
        .equ    IO_DEVICE, 20
        .equ    IO_UNIT, 24
        .equ    IO_COMMAND, 28
        .equ    IO_FLAGS, 30
        .equ    IO_ERROR, 31
        .equ    IO_LENGTH, 36
        .equ    IO_DATA, 40
        .equ    IOSTD_SIZE, 48
        .equ    TV_SECS, 32             | timerequest
        .equ    TV_MICRO, 36
        .equ    TIMEREQ_SIZE, 40
        .equ    TR_ADDREQUEST, 9
        .equ    TR_GETSYSTIME, 10
        .equ    UNIT_MICROHZ, 0
        .equ    IND_ADDHANDLER, 9
        .equ    IE_NEXT, 0              | InputEvent
        .equ    IOA_ALLOCKEY, 32        | IOAudio
        .equ    IOA_DATA, 34
        .equ    IOA_LENGTH, 38
        .equ    IOA_PERIOD, 42
        .equ    IOA_VOLUME, 44
        .equ    IOA_CYCLES, 46
        .equ    IOAUDIO_SIZE, 68
        .equ    BEGINIO, -30            | a device's own vector
        .equ    CMD_WRITE, 3
        .equ    ADIOF_PERVOL, 0x10
        .equ    SC_VIEWPORT, 44         | Screen
        .equ    SC_RASTPORT, 84
        .equ    WD_USERPORT, 86         | Window
        .equ    IM_CLASS, 20            | IntuiMessage
        .equ    IM_CODE, 24
        .equ    IM_MOUSEX, 32
        .equ    IM_MOUSEY, 34
        .equ    IDCMP_MOUSEBUTTONS, 0x8
        .equ    IDCMP_MOUSEMOVE, 0x10
        .equ    IDCMP_RAWKEY, 0x400
        .equ    SELECTDOWN, 0x68
        .equ    PR_WINDOWPTR, 184

| The status block a test reads from a chip-RAM dump: in the program's chip
| data, found by its magic, which the program writes when it starts (the
| file holds zeros there, so no copy of the file matches).
        .equ    ST_MAGIC, 0             | "TWOS"
        .equ    ST_STAGE, 4             | 1 libraries open, 2 console shown, 3 TW2 read, 4 screen open
        .equ    ST_FRAMES, 8            | frames drawn on the screen
        .equ    ST_KEYS, 12             | RAWKEY messages
        .equ    ST_CLICKS, 16           | left-button presses
        .equ    ST_LASTKEY, 20          | long: last raw key code
        .equ    ST_MOUSEX, 24           | word: pointer on the screen
        .equ    ST_MOUSEY, 26
        .equ    ST_THEME, 28            | long: colour theme 0-3
        .equ    ST_ROWS, 32             | music rows played
        .equ    ST_EVENTS, 36           | input events seen by our input handler
        .equ    ST_MILLIS, 40           | milliseconds since the screen opened (timer.device)
        .equ    ST_OVERLAY, 44          | the overlay node's segment list (BPTR)
        .equ    ST_TUNE_BYTES, 48       | bytes read from TW2:tune
        .equ    ST_TEXT_BYTES, 52       | bytes read from TW2:text
        .equ    ST_SIZE, 64

| The tune file's header (TW2:tune).
        .equ    TUNE_MAGIC, 0           | "TUNE"
        .equ    TUNE_ROWS, 4            | word: rows
        .equ    TUNE_SPEED, 6           | word: frames per row
        .equ    TUNE_DATA, 8            | rows x 4 bytes: a note per channel (0 rest)
