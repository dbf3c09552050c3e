// graphics.library: the display side. A game describes its display as a View
// holding a chain of ViewPorts (each with a ColorMap, a RasInfo with its
// BitMap, and optional user copper lists); MakeVPort turns one ViewPort into
// copper instructions, MrgCop joins the ViewPorts' instructions into one
// hardware list in chip memory, and LoadView has the vertical-blank hook
// point COP2LC at it. The system copper list at 0x420 jumps there after line
// 12 of every frame. Only non-interlaced low-resolution displays exist here:
// every other mode stops the machine with a message that names it.
#include "hle_gfx.h"

#include "amiga.h"
#include "custom_regs.h"
#include "hle_draw.h"
#include "hle_exec.h"
#include "sched.h"

namespace {

// graphics.library's vectors served here, by the magnitude of their offsets.
enum : uint32_t {
    LVO_BLT_BITMAP = 30,
    LVO_LOAD_RGB4 = 192,
    LVO_INIT_RAST_PORT = 198,
    LVO_INIT_VPORT = 204,
    LVO_MRG_COP = 210,
    LVO_MAKE_VPORT = 216,
    LVO_LOAD_VIEW = 222,
    LVO_WAIT_BLIT = 228,
    LVO_WAIT_TOF = 270,
    LVO_SET_RGB4 = 288,
    LVO_INIT_VIEW = 360,
    LVO_VBEAM_POS = 384,
    LVO_INIT_BITMAP = 390,
    LVO_GET_SPRITE = 408,
    LVO_FREE_SPRITE = 414,
    LVO_CHANGE_SPRITE = 420,
    LVO_MOVE_SPRITE = 426,
    LVO_OWN_BLITTER = 456,
    LVO_DISOWN_BLITTER = 462,
    LVO_ALLOC_RASTER = 492,
    LVO_FREE_RASTER = 498,
    LVO_FREE_VPORT_COPLISTS = 540,
    LVO_GET_COLOR_MAP = 570,
    LVO_FREE_COLOR_MAP = 576,
    LVO_GET_RGB4 = 582,
    LVO_SET_CHIP_REV = 888,
};

// Copper instructions as longwords, the first word in the upper half.
constexpr uint32_t COP_WAIT_LINE255_END = 0xFFDFFFFE;  // past the 8-bit vertical position
constexpr uint32_t COP_END = 0xFFFFFFFE;
constexpr uint32_t COP_WAIT_MASKS = 0x0001FFFE;        // horizontal 0, full comparison
constexpr int COP_LINE_WRAP = 255;                     // the last line an 8-bit WAIT reaches directly
constexpr uint64_t CPR_MAXCOUNT_MAX = 0xFFFF;          // a View's list in longwords: MaxCount is a word

// What MakeVPort writes into the display registers.
constexpr int BPLCON0_BPU_SHIFT = 12;
constexpr uint16_t DIWSTRT_TOP = 0x0500;    // the window opens at line 5 ...
constexpr uint16_t DIWSTOP_BOTTOM = 0x4000; // ... and closes at line 0x140
constexpr int PLANE_POINTERS_MAX = 6;       // the planes a low-resolution ViewPort loads
constexpr uint8_t EHB_DEPTH = 6;
constexpr uint16_t MODES_ALLOWED = MODE_SPRITES | MODE_EXTRA_HALFBRITE;
constexpr int RXOFFSET_STEP = 16;           // the only horizontal scroll a plane pointer can make

// The system copper list's data words for sprite n's pointer.
constexpr uint32_t COPINIT_SPRITE_HIGH = HLE_COPINIT + 10;
constexpr uint32_t COPINIT_SPRITE_LOW = HLE_COPINIT + 14;
constexpr uint32_t COPINIT_SPRITE_STRIDE = 8;

constexpr uint32_t SETCHIPREV_BEST = 0xFFFFFFFF;
constexpr uint8_t CHIPREV_AGA = 0x1F;       // ChipRevBits0: every chip up to AGA's Alice and Lisa
constexpr uint8_t MEMTYPE_AGA = 3;          // a 32-bit bus with double CAS: four times the bandwidth

constexpr uint32_t RASTPORT_CLEARED = 78;   // up to and including the two reserved longwords
constexpr uint32_t LOG_KEY_LOADVIEW_NULL = LOG_KEY_GRAPHICS + 0xDE;
constexpr uint32_t LOG_KEY_NO_ROM_FONT = LOG_KEY_GRAPHICS + 0x01000000;

uint32_t gfx_field(uint32_t offset)
{
    return HLE_GFX_BASE + offset;
}

int16_t r16s(Machine *m, uint32_t address)
{
    return (int16_t)hle_r16(m, address);
}

void clear_bytes(Machine *m, uint32_t address, uint32_t bytes)
{
    for (uint32_t i = 0; i < bytes; i++) hle_w8(m, address + i, 0);
}

uint32_t cop_move(uint32_t reg, uint32_t value)
{
    return reg << 16 | (value & 0xFFFF);
}

uint32_t cop_wait(int line)
{
    return (uint32_t)(line & 0xFF) << 24 | COP_WAIT_MASKS;
}

uint32_t colour_move(uint32_t index, uint32_t colour)
{
    return cop_move(COLOR00 + 2 * index, colour);
}

// Bytes per row of a plane `width` pixels wide: whole words.
uint32_t plane_row_bytes(uint32_t width)
{
    return ((width + 15) >> 3) & 0xFFFE;
}

void set_cop2lc(Machine *m, uint32_t address)
{
    hle_w16(m, HLE_CUSTOM + COP2LCH, (uint16_t)(address >> 16));
    hle_w16(m, HLE_CUSTOM + COP2LCL, (uint16_t)address);
}

// ---------------------------------------------------------------------------
// MakeVPort.

// A ViewPort's instructions as they are made. Instructions beyond the buffer
// are counted, so the limit's message can say that there were too many.
struct VportList {
    uint32_t ins[GFX_VPORT_INS_MAX];
    uint32_t count;
    bool line255_passed;  // the wait for the end of line 255 is in the list
};

void emit(VportList *l, uint32_t instruction)
{
    if (l->count < GFX_VPORT_INS_MAX) l->ins[l->count] = instruction;
    l->count += 1;
}

// A WAIT for a line below 255 needs the wait for the end of line 255 first:
// the copper compares only 8 bits of the line.
void emit_wait(VportList *l, int line)
{
    if (line > COP_LINE_WRAP && !l->line255_passed) {
        emit(l, COP_WAIT_LINE255_END);
        l->line255_passed = true;
    }
    emit(l, cop_wait(line));
}

// The user copper lists of the ViewPort, line positions relative to its top
// line y0. A WAIT at or below the ViewPort's last line ends them all.
void emit_user_lists(Machine *m, VportList *l, uint32_t viewport, int y0)
{
    int height = r16s(m, viewport + VP_DHEIGHT);
    for (uint32_t ucl = hle_r32(m, viewport + VP_UCOPINS); ucl; ucl = hle_r32(m, ucl + UCL_NEXT)) {
        if (!hle_step(m)) return;
        for (uint32_t cl = hle_r32(m, ucl + UCL_FIRSTCOPLIST); cl; cl = hle_r32(m, cl + CL_NEXT)) {
            if (!hle_step(m)) return;
            uint32_t count = hle_r16(m, cl + CL_COUNT);
            uint32_t ins = hle_r32(m, cl + CL_COPINS);
            for (uint32_t i = 0; i < count; i++, ins += COPINS_SIZE) {
                if (!hle_step(m)) return;
                uint16_t op = hle_r16(m, ins + CI_OPCODE);
                if (op == COPPER_MOVE) {
                    emit(l, cop_move(hle_r16(m, ins + CI_DESTADDR) & CUSTOM_REG_MASK, hle_r16(m, ins + CI_DESTDATA)));
                    continue;
                }
                if (op != COPPER_WAIT) {
                    amiga_fatal(m, "MakeVPort: user copper instruction %u is not implemented", (unsigned)op);
                    return;
                }
                int vpos = r16s(m, ins + CI_VWAITPOS);
                if (vpos >= height) return;
                uint16_t hpos = hle_r16(m, ins + CI_HWAITPOS);
                if (hpos != 0) {
                    amiga_fatal(m, "MakeVPort: a user copper WAIT at horizontal position %u is not implemented",
                                (unsigned)hpos);
                    return;
                }
                emit_wait(l, y0 + vpos);
            }
        }
    }
}

// The ViewPort's own buffer: a CopList in DspIns whose CopLStart holds the
// instructions. Made on first use, reused after.
void store_vport_list(Machine *m, uint32_t viewport, const VportList *l)
{
    uint32_t cl = hle_r32(m, viewport + VP_DSPINS);
    if (!cl) {
        cl = hle_alloc(m, COPLIST_SIZE, MEMF_PUBLIC | MEMF_CLEAR, 0);
        uint32_t buffer = cl ? hle_alloc(m, GFX_VPORT_BUFFER, MEMF_PUBLIC, 0) : 0;
        if (!buffer) {
            if (cl) hle_free(m, cl, COPLIST_SIZE);
            amiga_fatal(m, "MakeVPort: out of memory");
            return;
        }
        hle_w32(m, cl + CL_COPLSTART, buffer);
        hle_w32(m, viewport + VP_DSPINS, cl);
    }
    uint32_t buffer = hle_r32(m, cl + CL_COPLSTART);
    for (uint32_t i = 0; i < l->count; i++) hle_w32(m, buffer + 4 * i, l->ins[i]);
    hle_w16(m, cl + CL_COUNT, (uint16_t)l->count);
}

}  // namespace

// The list: a WAIT two lines above the ViewPort, its colours, the display
// window, fetch and modulos, the plane pointers; at its top line the planes
// go on, then come the user instructions, and at its bottom line the planes
// go off again. The ViewPorts of a View are never sorted: each list starts
// with its own WAIT, so they must be chained top to bottom.
void hle_gfx_make_vport(Machine *m, uint32_t view, uint32_t viewport)
{
    uint16_t modes = hle_r16(m, viewport + VP_MODES);
    uint32_t rasinfo = hle_r32(m, viewport + VP_RASINFO);
    uint32_t bitmap = hle_r32(m, rasinfo + RI_BITMAP);
    uint8_t depth = hle_r8(m, bitmap + BM_DEPTH);
    int rx = r16s(m, rasinfo + RI_RXOFFSET);
    if (modes & ~MODES_ALLOWED) {
        amiga_fatal(m, "MakeVPort: ViewPort modes 0x%04X are not implemented", (unsigned)modes);
        return;
    }
    if ((modes & MODE_EXTRA_HALFBRITE) && depth != EHB_DEPTH) {
        amiga_fatal(m, "MakeVPort: EXTRA_HALFBRITE with %d bitplanes", (int)depth);
        return;
    }
    if (rx % RXOFFSET_STEP != 0) {
        amiga_fatal(m, "MakeVPort: a horizontal RxOffset of %d is not implemented", rx);
        return;
    }

    int x0 = r16s(m, view + V_DXOFFSET) + r16s(m, viewport + VP_DXOFFSET);
    int y0 = r16s(m, view + V_DYOFFSET) + r16s(m, viewport + VP_DYOFFSET);
    int width = r16s(m, viewport + VP_DWIDTH);
    int y1 = y0 + r16s(m, viewport + VP_DHEIGHT);
    uint32_t row_bytes = hle_r16(m, bitmap + BM_BYTESPERROW);

    VportList l;
    l.count = 0;
    l.line255_passed = false;
    emit(&l, cop_wait(y0 - 2));

    // The colour MOVEs come right after the first WAIT, one per entry in
    // index order: SetRGB4 patches them in place.
    uint32_t colormap = hle_r32(m, viewport + VP_COLORMAP);
    if (colormap) {
        uint32_t count = hle_r16(m, colormap + CM_COUNT);
        uint32_t table = hle_r32(m, colormap + CM_COLORTABLE);
        if (count > GFX_COLOURS_LOADED) count = GFX_COLOURS_LOADED;
        for (uint32_t i = 0; i < count; i++) emit(&l, colour_move(i, hle_r16(m, table + 2 * i)));
    }

    int ddfstrt = ((x0 - 17) / 2) & 0xF8;
    uint32_t modulo = row_bytes - (uint32_t)(width / 8);
    emit(&l, cop_move(DIWSTRT, DIWSTRT_TOP | (x0 & 0xFF)));
    emit(&l, cop_move(BPLCON0, BPLCON0_COLOR));
    emit(&l, cop_move(BPLCON2, hle_r8(m, viewport + VP_SPRITEPRIORITIES)));
    emit(&l, cop_move(DIWSTOP, DIWSTOP_BOTTOM | ((x0 + width) & 0xFF)));
    emit(&l, cop_move(DDFSTRT, (uint32_t)ddfstrt));
    emit(&l, cop_move(DDFSTOP, (uint32_t)(ddfstrt + (width / 16) * 8 - 8)));
    emit(&l, cop_move(BPLCON1, 0));
    emit(&l, cop_move(BPL1MOD, modulo));
    emit(&l, cop_move(BPL2MOD, modulo));

    uint32_t skip = row_bytes * (uint32_t)r16s(m, rasinfo + RI_RYOFFSET) + (uint32_t)(rx / 8);
    int planes = depth < PLANE_POINTERS_MAX ? depth : PLANE_POINTERS_MAX;
    for (int i = 0; i < planes; i++) {
        uint32_t a = hle_r32(m, bitmap + BM_PLANES + 4 * (uint32_t)i) + skip;
        emit(&l, cop_move(bplpth(i), a >> 16));
        emit(&l, cop_move(bplpth(i) + 2, a));
    }
    emit(&l, cop_wait(y0));
    emit(&l, cop_move(BPLCON0, (uint32_t)(depth & 0xF) << BPLCON0_BPU_SHIFT | BPLCON0_COLOR));

    emit_user_lists(m, &l, viewport, y0);
    if (m->fatal) return;

    emit_wait(&l, y1);
    emit(&l, cop_move(BPLCON0, BPLCON0_COLOR));
    if (l.count > GFX_VPORT_INS_MAX) {
        amiga_fatal(m, "MakeVPort: more than %d copper instructions", (int)GFX_VPORT_INS_MAX);
        return;
    }
    store_vport_list(m, viewport, &l);
}

// ---------------------------------------------------------------------------
// MrgCop, LoadView and the vertical blank.

void hle_gfx_mrgcop(Machine *m, uint32_t view)
{
    uint64_t n = 1;  // the end instruction
    for (uint32_t vp = hle_r32(m, view + V_VIEWPORT); vp; vp = hle_r32(m, vp + VP_NEXT)) {
        if (!hle_step(m)) return;
        uint32_t cl = hle_r32(m, vp + VP_DSPINS);
        if (cl) n += hle_r16(m, cl + CL_COUNT);
    }

    uint32_t cpr = hle_r32(m, view + V_LOFCPRLIST);
    if (!cpr) {
        cpr = hle_alloc(m, CPRLIST_SIZE, MEMF_PUBLIC | MEMF_CLEAR, 0);
        if (!cpr) {
            amiga_fatal(m, "MrgCop: out of memory");
            return;
        }
        hle_w32(m, view + V_LOFCPRLIST, cpr);
    }
    // Three longwords to spare, so a list that grows a little keeps its
    // place. A list longer than MaxCount can say could not be given back.
    uint32_t list = hle_r32(m, cpr + CPR_START);
    uint32_t capacity = hle_r16(m, cpr + CPR_MAXCOUNT);
    if (!list || capacity < n + 3) {
        if (list && capacity) hle_free(m, list, capacity * 4);
        list = n + 3 <= CPR_MAXCOUNT_MAX ? hle_alloc(m, (uint32_t)(n + 3) * 4, MEMF_CHIP, 0) : 0;
        hle_w32(m, cpr + CPR_START, list);
        hle_w16(m, cpr + CPR_MAXCOUNT, (uint16_t)(list ? n + 3 : 0));
        if (!list) {
            amiga_fatal(m, "MrgCop: out of chip memory");
            return;
        }
    }

    // The copy stays inside what was counted, even should a ViewPort's
    // Count change under it (a list merged over its own CopList).
    uint32_t at = list;
    uint32_t end = list + 4 * (uint32_t)(n - 1);
    for (uint32_t vp = hle_r32(m, view + V_VIEWPORT); vp; vp = hle_r32(m, vp + VP_NEXT)) {
        if (!hle_step(m)) return;
        uint32_t cl = hle_r32(m, vp + VP_DSPINS);
        if (!cl) continue;
        uint32_t count = hle_r16(m, cl + CL_COUNT);
        uint32_t from = hle_r32(m, cl + CL_COPLSTART);
        hle_w32(m, cl + CL_COPPTR, at);
        for (uint32_t i = 0; i < count && at < end; i++, at += 4) {
            if (!hle_step(m)) return;
            hle_w32(m, at, hle_r32(m, from + 4 * i));
        }
    }
    hle_w32(m, at, COP_END);
}

void hle_gfx_load_view(Machine *m, uint32_t view)
{
    hle_w32(m, gfx_field(GB_ACTIVIEW), view);
    if (!view) {
        hle_w32(m, gfx_field(GB_LOFLIST), 0);
        set_cop2lc(m, HLE_COPPER_BLANK);
        amiga_log_once(m, LOG_KEY_LOADVIEW_NULL, "LoadView(NULL): ActiView cleared, COP2LC blank");
        return;
    }
    uint32_t cpr = hle_r32(m, view + V_LOFCPRLIST);
    if (cpr) hle_w32(m, gfx_field(GB_LOFLIST), hle_r32(m, cpr + CPR_START));
}

// The copper restarts at the system list at every frame start and jumps to
// COP2LC after line 12, so a loaded View shows from the next frame on.
void hle_gfx_vblank(Machine *m)
{
    uint32_t list = hle_r32(m, gfx_field(GB_LOFLIST));
    if (list) set_cop2lc(m, list);
}

// ---------------------------------------------------------------------------
// Initialisation, colour maps and rasters.

void hle_gfx_init_view(Machine *m, uint32_t view)
{
    clear_bytes(m, view, VIEW_SIZE);
    hle_w16(m, view + V_DYOFFSET, (uint16_t)VIEW_DYOFFSET_DEFAULT);
    hle_w16(m, view + V_DXOFFSET, (uint16_t)VIEW_DXOFFSET_DEFAULT);
}

void hle_gfx_init_vport(Machine *m, uint32_t viewport)
{
    clear_bytes(m, viewport, VIEWPORT_SIZE);
    hle_w8(m, viewport + VP_SPRITEPRIORITIES, VP_SPRITEPRIORITIES_DEFAULT);
}

// The Font stays 0: there is no ROM font, and Text refuses such a RastPort.
void hle_gfx_init_rastport(Machine *m, uint32_t rastport)
{
    clear_bytes(m, rastport, RASTPORT_CLEARED);
    hle_w8(m, rastport + RP_MASK, 0xFF);
    hle_w8(m, rastport + RP_FGPEN, 0xFF);
    hle_w8(m, rastport + RP_AOLPEN, 0xFF);
    hle_w8(m, rastport + RP_DRAWMODE, JAM2);
    hle_w16(m, rastport + RP_LINEPTRN, 0xFFFF);
    amiga_log_once(m, LOG_KEY_NO_ROM_FONT, "InitRastPort: rp_Font left 0, there is no ROM font");
}

uint32_t hle_gfx_color_map(Machine *m, uint32_t entries)
{
    entries &= 0xFFFF;
    uint32_t cm = hle_alloc(m, COLORMAP_SIZE, MEMF_PUBLIC | MEMF_CLEAR, 0);
    if (!cm) return 0;
    uint32_t table = hle_alloc(m, entries * 2, MEMF_PUBLIC | MEMF_CLEAR, 0);
    if (!table) {
        hle_free(m, cm, COLORMAP_SIZE);
        return 0;
    }
    hle_w16(m, cm + CM_COUNT, (uint16_t)entries);
    hle_w32(m, cm + CM_COLORTABLE, table);
    return cm;
}

void hle_gfx_free_color_map(Machine *m, uint32_t colormap)
{
    if (!colormap) return;
    uint32_t table = hle_r32(m, colormap + CM_COLORTABLE);
    uint32_t count = hle_r16(m, colormap + CM_COUNT);
    if (table && count) hle_free(m, table, count * 2);
    hle_free(m, colormap, COLORMAP_SIZE);
}

uint32_t hle_gfx_alloc_raster(Machine *m, uint32_t width, uint32_t height)
{
    return hle_alloc(m, plane_row_bytes(width & 0xFFFF) * (height & 0xFFFF), MEMF_CHIP, 0);
}

void hle_gfx_free_raster(Machine *m, uint32_t planes, uint32_t width, uint32_t height)
{
    uint32_t size = plane_row_bytes(width & 0xFFFF) * (height & 0xFFFF);
    if (planes && size) hle_free(m, planes, size);
}

void hle_gfx_free_vport_coplists(Machine *m, uint32_t viewport)
{
    uint32_t cl = hle_r32(m, viewport + VP_DSPINS);
    if (!cl) return;
    uint32_t buffer = hle_r32(m, cl + CL_COPLSTART);
    if (buffer) hle_free(m, buffer, GFX_VPORT_BUFFER);
    hle_free(m, cl, COPLIST_SIZE);
    hle_w32(m, viewport + VP_DSPINS, 0);
}

namespace {

void init_bitmap(Machine *m, uint32_t bitmap, uint32_t depth, uint32_t width, uint32_t height)
{
    hle_w16(m, bitmap + BM_BYTESPERROW, (uint16_t)plane_row_bytes(width & 0xFFFF));
    hle_w16(m, bitmap + BM_ROWS, (uint16_t)height);
    hle_w8(m, bitmap + BM_FLAGS, 0);
    hle_w8(m, bitmap + BM_DEPTH, (uint8_t)depth);
    hle_w16(m, bitmap + BM_PAD, 0);
}

// A colour of the ViewPort's ColorMap, and the MOVE that loads it in the
// ViewPort's own list and, once merged, in the live hardware list.
void set_colour(Machine *m, uint32_t viewport, uint32_t index, uint16_t colour)
{
    uint32_t cm = hle_r32(m, viewport + VP_COLORMAP);
    if (!cm || index >= hle_r16(m, cm + CM_COUNT)) return;
    hle_w16(m, hle_r32(m, cm + CM_COLORTABLE) + 2 * index, colour);
    uint32_t cl = hle_r32(m, viewport + VP_DSPINS);
    if (!cl) return;
    uint32_t move = colour_move(index, colour);
    hle_w32(m, hle_r32(m, cl + CL_COPLSTART) + 4 + 4 * index, move);
    uint32_t live = hle_r32(m, cl + CL_COPPTR);
    if (live) hle_w32(m, live + 4 + 4 * index, move);
}

// Count 0 loads nothing; a negative count, taken unsigned, loads all 32.
void load_rgb4(Machine *m, uint32_t viewport, uint32_t colours, uint32_t count)
{
    uint32_t n = (uint32_t)(int32_t)(int16_t)count;
    if (n > GFX_COLOURS_LOADED) n = GFX_COLOURS_LOADED;
    for (uint32_t i = 0; i < n; i++) set_colour(m, viewport, i, hle_r16(m, colours + 2 * i));
}

uint32_t get_rgb4(Machine *m, uint32_t colormap, uint32_t entry)
{
    if (!colormap || entry >= hle_r16(m, colormap + CM_COUNT)) return 0xFFFFFFFF;
    return hle_r16(m, hle_r32(m, colormap + CM_COLORTABLE) + 2 * entry);
}

// ---------------------------------------------------------------------------
// Sprites.

uint32_t get_sprite(Machine *m, uint32_t sprite, int16_t number)
{
    uint8_t reserved = hle_r8(m, gfx_field(GB_SPRITERESERVED));
    if (number < 0) {
        number = 0;
        while (number < GFX_SPRITES && (reserved & (1u << number))) number++;
    }
    if (number >= GFX_SPRITES || (reserved & (1u << number))) return 0xFFFFFFFF;
    hle_w8(m, gfx_field(GB_SPRITERESERVED), (uint8_t)(reserved | 1u << number));
    hle_w16(m, sprite + SSP_NUM, (uint16_t)number);
    return (uint32_t)number;
}

void free_sprite(Machine *m, int16_t number)
{
    if (number < 0 || number >= GFX_SPRITES) return;
    uint32_t field = gfx_field(GB_SPRITERESERVED);
    hle_w8(m, field, (uint8_t)(hle_r8(m, field) & ~(1u << number)));
}

// The sprite's control words from its position relative to the ViewPort and
// the active View, in SPRxPOS/SPRxCTL form (low-resolution pixels).
void sprite_position(Machine *m, uint32_t viewport, uint32_t sprite)
{
    uint32_t data = hle_r32(m, sprite + SSP_POSCTLDATA);
    if (!data) return;
    int h = r16s(m, sprite + SSP_X);
    int v0 = r16s(m, sprite + SSP_Y);
    if (viewport) {
        h += r16s(m, viewport + VP_DXOFFSET);
        v0 += r16s(m, viewport + VP_DYOFFSET);
    }
    uint32_t view = hle_r32(m, gfx_field(GB_ACTIVIEW));
    if (view) {
        h += r16s(m, view + V_DXOFFSET) - 1;
        v0 += r16s(m, view + V_DYOFFSET);
    }
    int e = v0 + hle_r16(m, sprite + SSP_HEIGHT);
    uint32_t pos = (uint32_t)(v0 & 0xFF) << 8 | ((uint32_t)(h >> 1) & 0xFF);
    uint32_t ctl = (uint32_t)(e & 0xFF) << 8 | (uint32_t)((v0 >> 8) & 1) << 2 | (uint32_t)((e >> 8) & 1) << 1 |
                   (uint32_t)(h & 1);
    hle_w16(m, data, (uint16_t)pos);
    hle_w16(m, data + 2, (uint16_t)ctl);
}

// The new data is fetched by sprite DMA from the next frame: the system list
// loads the sprite pointers at its start.
void change_sprite(Machine *m, uint32_t viewport, uint32_t sprite, uint32_t data)
{
    hle_w32(m, sprite + SSP_POSCTLDATA, data);
    uint32_t num = hle_r16(m, sprite + SSP_NUM);
    if (num < (uint32_t)GFX_SPRITES) {
        hle_w16(m, COPINIT_SPRITE_HIGH + COPINIT_SPRITE_STRIDE * num, (uint16_t)(data >> 16));
        hle_w16(m, COPINIT_SPRITE_LOW + COPINIT_SPRITE_STRIDE * num, (uint16_t)data);
    }
    sprite_position(m, viewport, sprite);
}

uint32_t set_chip_rev(Machine *m, uint32_t wanted)
{
    if (wanted != SETCHIPREV_BEST) {
        amiga_fatal(m, "graphics SetChipRev(0x%08X) is not implemented; only SETCHIPREV_BEST is", wanted);
        return 0;
    }
    hle_w8(m, gfx_field(GB_CHIPREVBITS0), CHIPREV_AGA);
    hle_w8(m, gfx_field(GB_MEMTYPE), MEMTYPE_AGA);
    return CHIPREV_AGA;
}

// WaitTOF parks the caller until the frame counter has moved on: it goes on
// at the start of the next frame, interrupts being served meanwhile.
int wait_tof(Machine *m)
{
    m->hle.tof_target = m->frame_count + 1;
    m->cpu.pc = HLE_INTERNAL_BASE + HLE_ENTRY_WAIT_TOF;
    return 1;
}

}  // namespace

// Every offset without a case here goes to the drawing vectors.
int hle_gfx_call(Machine *m, uint32_t offset)
{
    CpuState *c = &m->cpu;
    uint32_t *d = c->d;
    uint32_t *a = c->a;
    switch (offset) {
    // Views.
    case LVO_INIT_VIEW: hle_gfx_init_view(m, a[1]); return 0;
    case LVO_INIT_VPORT: hle_gfx_init_vport(m, a[0]); return 0;
    case LVO_MAKE_VPORT: hle_gfx_make_vport(m, a[0], a[1]); return 0;
    case LVO_MRG_COP: hle_gfx_mrgcop(m, a[1]); return 0;
    case LVO_LOAD_VIEW: hle_gfx_load_view(m, a[1]); return 0;
    case LVO_FREE_VPORT_COPLISTS: hle_gfx_free_vport_coplists(m, a[0]); return 0;
    case LVO_INIT_BITMAP: init_bitmap(m, a[0], d[0], d[1], d[2]); return 0;
    case LVO_INIT_RAST_PORT: hle_gfx_init_rastport(m, a[1]); return 0;

    // Colours.
    case LVO_GET_COLOR_MAP: d[0] = hle_gfx_color_map(m, d[0]); return 0;
    case LVO_FREE_COLOR_MAP: hle_gfx_free_color_map(m, a[0]); return 0;
    case LVO_GET_RGB4: d[0] = get_rgb4(m, a[0], d[0]); return 0;
    case LVO_SET_RGB4:
        set_colour(m, a[0], d[0] & 0x1F, (uint16_t)((d[1] & 0xF) << 8 | (d[2] & 0xF) << 4 | (d[3] & 0xF)));
        return 0;
    case LVO_LOAD_RGB4: load_rgb4(m, a[0], a[1], d[0]); return 0;

    // Sprites.
    case LVO_GET_SPRITE: d[0] = get_sprite(m, a[0], (int16_t)d[0]); return 0;
    case LVO_FREE_SPRITE: free_sprite(m, (int16_t)d[0]); return 0;
    case LVO_CHANGE_SPRITE: change_sprite(m, a[0], a[1], a[2]); return 0;
    case LVO_MOVE_SPRITE:
        hle_w16(m, a[1] + SSP_X, (uint16_t)d[0]);
        hle_w16(m, a[1] + SSP_Y, (uint16_t)d[1]);
        sprite_position(m, a[0], a[1]);
        return 0;

    // Memory.
    case LVO_ALLOC_RASTER: d[0] = hle_gfx_alloc_raster(m, d[0], d[1]); return 0;
    case LVO_FREE_RASTER: hle_gfx_free_raster(m, a[0], d[0], d[1]); return 0;

    // Timing, the blitter and the chips.
    case LVO_WAIT_TOF: return wait_tof(m);
    case LVO_VBEAM_POS: d[0] = (uint32_t)sched_line(m, m->cycles); return 0;
    case LVO_WAIT_BLIT:
    case LVO_OWN_BLITTER:
    case LVO_DISOWN_BLITTER: return 0;
    case LVO_SET_CHIP_REV: {
        uint32_t rev = set_chip_rev(m, d[0]);
        if (!m->fatal) d[0] = rev;
        return 0;
    }
    // Drawing.
    case LVO_BLT_BITMAP:
        d[0] = hle_draw_blt_bitmap(m, a[0], (int16_t)d[0], (int16_t)d[1], a[1], (int16_t)d[2], (int16_t)d[3],
                                   (int16_t)d[4], (int16_t)d[5], (uint8_t)d[6], (uint8_t)d[7]);
        return 0;
    default: return hle_draw_call(m, offset);
    }
}
