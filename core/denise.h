// The display (Denise/Lisa): bitplane and sprite DMA, the AGA palette and the
// line-by-line drawing of the frame picture.
#pragma once

#include <cstdint>

inline constexpr int DENISE_PLANES = 8;
inline constexpr int DENISE_SPRITES = 8;
inline constexpr int DENISE_FETCH_WORDS = 64;    // words per plane and line, at most
inline constexpr int DENISE_LINE_PIXELS = 1024;  // hires pixels in `line_buf`
inline constexpr int DENISE_PALETTE = 256;

// The frame picture: lores positions 120-454 (670 hires columns) of lines
// 25-312, each line two rows (or one per field when interlaced).
inline constexpr int FRAME_WIDTH = 670;
inline constexpr int FRAME_HEIGHT = 576;

// Values of a sprite's `state`.
enum SpritePhase : uint32_t {
    SPRITE_IDLE = 0,     // end of its list
    SPRITE_FETCH = 1,    // fetch the control words at the next line
    SPRITE_WAIT = 2,     // waiting for `vstart`
    SPRITE_DISPLAY = 3,  // showing rows until `vstop`
};

struct DeniseSprite {
    uint32_t ptr;     // SPRxPT: high half in bits 20-16, low half even
    uint16_t pos;     // SPRxPOS
    uint16_t ctl;     // SPRxCTL
    uint64_t data;    // current row, right-aligned: the leftmost pixel is bit width-1
    uint64_t datb;
    uint32_t vstart;  // first line, from POS and CTL
    uint32_t vstop;   // line after the last
    uint32_t armed;   // the sprite shows only while armed
    uint32_t state;   // a SpritePhase
};
static_assert(sizeof(DeniseSprite) == 40, "sprite record layout is part of the save state");

struct DeniseState {
    uint16_t bplcon0;
    uint16_t bplcon1;
    uint16_t bplcon2;
    uint16_t bplcon3;
    uint16_t bplcon4;
    int16_t bpl1mod;
    int16_t bpl2mod;
    uint32_t bplpt[DENISE_PLANES];  // high half in bits 20-16, low half even
    uint16_t diwstrt;
    uint16_t diwstop;
    uint16_t ddfstrt;
    uint16_t ddfstop;
    uint16_t diwhigh;
    uint16_t fmode;
    uint8_t diwhigh_valid;          // 1 after a DIWHIGH write, 0 after DIWSTRT/DIWSTOP
    uint32_t palette[DENISE_PALETTE];  // 0x00RRGGBB
    DeniseSprite sprites[DENISE_SPRITES];
    uint32_t pointer_sprite_addr;   // the game's pointer sprite, latched at line 25
    uint32_t line;                  // the current line
    int32_t fetch_state;            // 0 not yet, 1 fetched, -1 decided against
    int32_t fetch_end;              // colour clock at which the modulos are added; -1 once added
    uint32_t fetch_words;           // words fetched per plane this line
    uint32_t fetch_x;               // lores position of the first fetched pixel
    uint32_t scroll_base;           // scroll offset from DDFSTRT's place in the fetch unit
    uint16_t plane_words[DENISE_PLANES][DENISE_FETCH_WORDS];
    uint32_t render_x;              // next lores position to draw
    uint32_t line_buf[DENISE_LINE_PIXELS];  // entries 2i, 2i+1: the hires pixels of lores i
    uint8_t field;                  // interlace field
    uint8_t lace;                   // BPLCON0.LACE at the last frame start
    uint8_t capture_field;          // field of the frame last completed
    // Lores position the line has been brought up to. Pixels from render_x up
    // to here are drawn at the next register change, the bitplane fetch or the
    // line end, so a catch-up before every CPU instruction costs no drawing.
    // It sits in the tail padding of the block, whose size is unchanged.
    uint16_t due_x;
};
static_assert(sizeof(DeniseState) == 6568, "display block layout is part of the save state");

// BPLCON0-4 bits.
inline constexpr uint16_t BPLCON0_HIRES = 1 << 15;
inline constexpr uint16_t BPLCON0_HAM = 1 << 11;
inline constexpr uint16_t BPLCON0_DPF = 1 << 10;
inline constexpr uint16_t BPLCON0_COLOR = 1 << 9;
inline constexpr uint16_t BPLCON0_SHRES = 1 << 6;
inline constexpr uint16_t BPLCON0_BPU3 = 1 << 4;
inline constexpr uint16_t BPLCON0_LACE = 1 << 2;
inline constexpr uint16_t BPLCON0_ECSENA = 1 << 0;
inline constexpr uint16_t BPLCON2_KILLEHB = 1 << 9;
inline constexpr uint16_t BPLCON2_RDRAM = 1 << 8;
inline constexpr uint16_t BPLCON3_LOCT = 1 << 9;
inline constexpr uint16_t BPLCON3_BRDRBLNK = 1 << 5;
inline constexpr uint16_t BPLCON3_BRDSPRT = 1 << 1;

// The picture starts at lores position 120 of line 25.
inline constexpr int DENISE_FIRST_X = 120;
inline constexpr int DENISE_FIRST_LINE = 25;

struct Machine;

// Display register writes, routed by the custom-register bus.
void denise_write(Machine *m, uint32_t reg, uint16_t value);
// Brings the current line up to colour clock hpos (0-227): the bitplane fetch
// and the modulos happen there; the pixels up to there are drawn before
// anything changes them.
void denise_render_to(Machine *m, int hpos);
// The colour clock of this line's bitplane fetch, or INT32_MAX when it is
// done or there is none.
int denise_due(const Machine *m);
void denise_begin_frame(Machine *m);
void denise_begin_line(Machine *m, int line);
void denise_end_line(Machine *m);
// Whether bitplane DMA takes the copper's slot at that colour clock.
bool denise_copper_blocked(const Machine *m, int hpos);
// Whether writing `value` to display register `reg` changes only what is
// drawn: not the bitplane fetch or the copper's slots, and no log line.
bool denise_quiet_write(const Machine *m, uint32_t reg, uint16_t value);
// Colour (0x00RRGGBB) of lores position 120 + x on line 42 + y of the last
// completed field; 0 outside the picture.
uint32_t denise_capture(Machine *m, int x, int y);
// Where the game's mouse pointer is, in picture coordinates (lores x - 120,
// line - 25); false when there is none.
bool denise_pointer(Machine *m, int *x, int *y);
// The pointer drawn by the sprites of `mask` (the game's pointer-sprite mask):
// the centre of the set pixels of the sprite latched at line 25.
bool denise_pointer_sprite(Machine *m, uint8_t mask, int *x, int *y);
