| exec and graphics vector offsets and the display structures' offsets that the graphics guests share.
        .equ    AllocAbs, -204          | exec
        .equ    AddIntServer, -168
        .equ    OpenLibrary, -552

        .equ    LoadRGB4, -192          | graphics
        .equ    InitVPort, -204
        .equ    MrgCop, -210
        .equ    MakeVPort, -216
        .equ    LoadView, -222
        .equ    WaitTOF, -270
        .equ    InitView, -360
        .equ    InitBitMap, -390
        .equ    AllocRaster, -492
        .equ    GetColorMap, -570

        .equ    V_VIEWPORT, 0           | View
        .equ    VIEW_SIZE, 18
        .equ    VP_NEXT, 0              | ViewPort
        .equ    VP_COLORMAP, 4
        .equ    VP_UCOPINS, 20
        .equ    VP_DWIDTH, 24
        .equ    VP_DHEIGHT, 26
        .equ    VP_DXOFFSET, 28
        .equ    VP_DYOFFSET, 30
        .equ    VP_MODES, 32
        .equ    VP_RASINFO, 36
        .equ    VIEWPORT_SIZE, 40
        .equ    RI_BITMAP, 4            | RasInfo
        .equ    RI_RXOFFSET, 8
        .equ    RI_RYOFFSET, 10
        .equ    RASINFO_SIZE, 12
        .equ    BM_BYTESPERROW, 0       | BitMap
        .equ    BM_PLANES, 8
        .equ    BITMAP_SIZE, 40
        .equ    LN_PRI, 9               | Interrupt
        .equ    IS_CODE, 18
        .equ    INTB_VERTB, 5

        .equ    VPOSR, 0xdff004
        .equ    VHPOSR, 0xdff006
