| dos and exec vector offsets, structure offsets and the result area that the CLI boot test's commands fill.
        .equ    EXECBASE, 4             | the long holding ExecBase
        .equ    FindResident, -96       | exec
        .equ    AllocAbs, -204
        .equ    CloseLibrary, -414
        .equ    OpenLibrary, -552

        .equ    DOSBASE, 0xc06414
        .equ    Output, -60             | dos
        .equ    Seek, -66
        .equ    IoErr, -132
        .equ    LoadSeg, -150
        .equ    UnLoadSeg, -156
        .equ    Delay, -198
        .equ    IsInteractive, -216
        .equ    RunCommand, -504
        .equ    GetArgStr, -534
        .equ    ReadArgs, -798
        .equ    FreeArgs, -858
        .equ    PutStr, -948

        .equ    OFFSET_BEGINNING, -1
        .equ    RT_INIT, 22
        .equ    RDA_DALIST, 12
        .equ    LIB_VERSION, 20
        .equ    LIB_OPENCNT, 32
        .equ    LIB_SIZE, 34

| The result area: chip RAM the first command claims with AllocAbs. The
| test reads it from the chip-RAM dump; offsets here and in the test agree.
        .equ    RES, 0x70000
        .equ    RES_SIZE, 0x1000
        .equ    R_ALLOCABS, RES+0x000   | AllocAbs's result
        .equ    R_ARGS_D0, RES+0x010    | Args: D0, D2, 4(SP) and (SP) at entry
        .equ    R_ARGS_D2, RES+0x014
        .equ    R_ARGS_STACK, RES+0x018
        .equ    R_ARGS_RETURN, RES+0x01c
        .equ    R_ARGS_RDARGS, RES+0x020 | the RDArgs, or 0
        .equ    R_ARGS_COUNT, RES+0x024  | the /N value
        .equ    R_ARGS_QUIET, RES+0x028  | the /S value
        .equ    R_ARGS_MORE, RES+0x02c   | how many words /M took
        .equ    R_ARGS_FREED, RES+0x030  | RDA_DAList after FreeArgs
        .equ    R_ARGS_IOERR, RES+0x034  | IoErr when ReadArgs failed
        .equ    R_ECHO_COUNT, RES+0x040  | Echo: runs so far
        .equ    R_ECHO_INTER, RES+0x044  | IsInteractive(Output()) per run (4 longs)
        .equ    R_CALLER_SEG, RES+0x060  | Caller: LoadSeg's result
        .equ    R_CALLER_RC, RES+0x064   | RunCommand's result
        .equ    R_CALLER_D7, RES+0x068   | D7 after RunCommand
        .equ    R_CALLER_SP, RES+0x06c   | SP after RunCommand minus SP before
        .equ    R_CALLEE_D0, RES+0x080   | Callee: D0, D2, 4(SP) at entry
        .equ    R_CALLEE_D2, RES+0x084
        .equ    R_CALLEE_STACK, RES+0x088
        .equ    R_CALLEE_ARGSTR, RES+0x08c | GetArgStr() minus A0 at entry
        .equ    R_CALLEE_A0D1, RES+0x090 | A0 minus D1 at entry
        .equ    R_OVL_FH, RES+0x0a0      | Overlaid: the loader's four fields
        .equ    R_OVL_TABLE, RES+0x0a4
        .equ    R_OVL_HTAB, RES+0x0a8
        .equ    R_OVL_ZERO, RES+0x0ac
        .equ    R_OVL_NODES, RES+0x0b0   | the overlay table's first long
        .equ    R_OVL_SEG, RES+0x0b4     | the node's segment list
        .equ    R_OVL_HUNK, RES+0x0b8    | the hunk table's entry for the node's first hunk
        .equ    R_OVL_VALUE, RES+0x0bc   | what the node returned
        .equ    R_LIB_BASE, RES+0x0c0    | UseLib: OpenLibrary's result
        .equ    R_LIB_VERSION, RES+0x0c4 | lib_Version
        .equ    R_LIB_OPENCNT, RES+0x0c8 | lib_OpenCnt after opening
        .equ    R_LIB_FIRST, RES+0x0cc   | Tally(30, 12)
        .equ    R_LIB_SECOND, RES+0x0d0  | Tally(-5, 2)
        .equ    R_LIB_NEWER, RES+0x0d4   | OpenLibrary with a newer version
        .equ    R_LIB_CLOSED, RES+0x0d8  | lib_OpenCnt after CloseLibrary
        .equ    R_BEAT, RES+0x0e0        | Forever: its heartbeat
        .equ    R_ARGS_FIRST, RES+0x100  | strings, 32 bytes each
        .equ    R_ARGS_SECOND, RES+0x120
        .equ    R_ARGS_MORE0, RES+0x140
        .equ    R_ARGS_MORE1, RES+0x160
        .equ    R_ECHO_TEXT, RES+0x180   | the text of each Echo run (4 strings)
        .equ    R_LIB_NAME, RES+0x200    | the library's ln_Name
        .equ    R_LIB_ID, RES+0x220      | its lib_IdString
