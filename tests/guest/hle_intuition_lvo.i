| Vector offsets, structure offsets and the memory areas that the intuition guests share with their tests (on top of the device guests' areas).
        .include "hle_device_lvo.i"

        .equ    ReplyMsg, -378          | exec
        .equ    WaitPort, -384
        .equ    OpenLibrary, -552

        .equ    wd_UserPort, 86         | Window
        .equ    im_Class, 20            | IntuiMessage
        .equ    im_Code, 24
        .equ    im_Qualifier, 26
        .equ    im_MouseX, 32
        .equ    im_MouseY, 34
        .equ    im_IDCMPWindow, 44

| The call mailbox: the test writes the fields, then CALL; the guest makes
| the call, writes CALL_OUT and clears CALL.
        .equ    CALL, 0x2500            | long: 0 idle, 1 call
        .equ    CALL_LIB, 0x2504        | long: 0 intuition, 1 exec, 2 graphics
        .equ    CALL_LVO, 0x2508        | long: the vector offset, negative
        .equ    CALL_REGS, 0x250c       | longs: D0, D1, D2, D3, A0, A1 for the call
        .equ    CALL_OUT, 0x2524        | long: D0 after it
        .equ    BASES, 0x2528           | longs: IntuitionBase, ExecBase, GfxBase
| The window whose IDCMP port the guest drains, and how.
        .equ    WINDOW, 0x2540          | long: 0 = none
        .equ    WAIT, 0x2544            | long: nonzero = WaitPort before draining
        .equ    LEAVE, 0x2548           | long: nonzero = leave the messages on the port
        .equ    NOREPLY, 0x254c         | long: nonzero = take the messages but do not reply
| LOG_A: long count, then at +16 16 bytes per message: Class, Code,
| Qualifier, MouseX, MouseY, IDCMPWindow.
