// intuition.library, as far as a game that takes over the display needs it:
// custom screens, one borderless window per screen without gadgets or a
// title, the window's IDCMP port fed from the input stream, and the Remember
// allocator. Screens are shown through graphics: each screen's ViewPort goes
// into the ViewLord, the View in IntuitionBase, and the View is made, merged
// and loaded as a game would do it. Everything that needs the ROM font
// (titles, borders, system gadgets, the Workbench screen) is refused with a
// message that says so.
//
// Intuition's input handler sits at 0xC03A60 and goes on input.device's
// chain with the first screen; it passes every event on and turns those the
// active window asked for into IntuiMessages. Replied messages come back to
// the window's own WindowPort, where Intuition frees them before it sends
// anything new.
#include "hle_intuition.h"

#include "amiga.h"
#include "hle_con.h"
#include "hle_dos.h"
#include "hle_exec.h"
#include "hle_gfx.h"
#include "hle_input.h"

namespace {

// intuition's vectors served here, by the magnitude of their offsets.
enum : uint32_t {
    LVO_CLEAR_POINTER = 60,
    LVO_CLOSE_SCREEN = 66,
    LVO_CLOSE_WINDOW = 72,
    LVO_CLOSE_WORKBENCH = 78,
    LVO_CURRENT_TIME = 84,
    LVO_MODIFY_IDCMP = 150,
    LVO_OPEN_SCREEN = 198,
    LVO_OPEN_WINDOW = 204,
    LVO_OPEN_WORKBENCH = 210,
    LVO_SET_POINTER = 270,
    LVO_SHOW_TITLE = 282,
    LVO_VIEW_ADDRESS = 294,
    LVO_MAKE_SCREEN = 378,
    LVO_REMAKE_DISPLAY = 384,
    LVO_RETHINK_DISPLAY = 390,
    LVO_ALLOC_REMEMBER = 396,
    LVO_FREE_REMEMBER = 408,
    LVO_LOCK_IBASE = 414,
    LVO_UNLOCK_IBASE = 420,
    LVO_EASY_REQUEST_ARGS = 588,
};

// RastPort (100 bytes): its Layer and BitMap.
constexpr uint32_t RP_LAYER = 0;
constexpr uint32_t RP_BITMAP = 4;
constexpr uint32_t RASTPORT_SIZE = 100;

// Layer (160 bytes), the fields a window's layer gets.
constexpr uint32_t LR_RP = 12;
constexpr uint32_t LR_MINX = 16;  // bounds, inclusive, in screen coordinates
constexpr uint32_t LR_MINY = 18;
constexpr uint32_t LR_MAXX = 20;
constexpr uint32_t LR_MAXY = 22;
constexpr uint32_t LR_WINDOW = 40;
constexpr uint32_t LR_LAYERINFO = 68;
constexpr uint32_t LAYER_SIZE = 160;

constexpr uint32_t RASINFO_SIZE = 12;
constexpr uint32_t SCREEN_COLOURS = 32;      // the ColorMap of every screen
constexpr int SCREEN_DEPTH_MAX = 6;          // the planes a low-resolution display fetches
constexpr uint16_t WINDOW_TYPE_CUSTOM = 15;  // NewWindow Type: on a custom screen
constexpr int16_t NO_SCREEN_ABOVE = 0x7FFF;  // the rebuild's top line before the front screen
constexpr int SCREEN_GAP = 3;                // lines between a screen and the one in front of it
constexpr uint32_t TICK_FRAMES = 5;          // INTUITICKS at most every fifth frame
constexpr int8_t INTUITION_HANDLER_PRI = 50; // before the game's handlers of priority 0

constexpr char NO_ROM_FONT[] = "needs Kickstart's ROM font (topaz), which this runtime does not have";

uint32_t ib_field(uint32_t offset)
{
    return HLE_INTUITION_BASE + offset;
}

uint32_t view_lord()
{
    return ib_field(IB_VIEWLORD);
}

int16_t r16s(Machine *m, uint32_t address)
{
    return (int16_t)hle_r16(m, address);
}

void copy_bytes(Machine *m, uint32_t from, uint32_t to, uint32_t bytes)
{
    for (uint32_t i = 0; i < bytes; i++) hle_w8(m, to + i, hle_r8(m, from + i));
}

// A title the ROM font would have to draw: any string that is not empty.
bool has_text(Machine *m, uint32_t text)
{
    return text != 0 && hle_r8(m, text) != 0;
}

// An allocation Intuition cannot go on without: 0 and the machine stopped
// when memory ran out.
uint32_t alloc_or_stop(Machine *m, uint32_t size, const char *what)
{
    uint32_t block = hle_alloc(m, size, MEMF_PUBLIC | MEMF_CLEAR, 0);
    if (!block) amiga_fatal(m, "intuition: no memory for %s", what);
    return block;
}

uint32_t port_head(Machine *m, uint32_t port)
{
    return hle_r32(m, port + MP_MSGLIST + LH_HEAD);
}

bool port_empty(Machine *m, uint32_t port)
{
    return hle_r32(m, port_head(m, port) + LN_SUCC) == 0;
}

// An IntuiMessage leaves Intuition's hands: the pending tick is no longer.
void free_message(Machine *m, uint32_t message)
{
    if (m->hle.input.ticks_msg == message) m->hle.input.ticks_msg = 0;
    hle_free(m, message, INTUIMESSAGE_SIZE);
}

// Frees every message waiting on a port; bounded like every list walk.
void free_messages(Machine *m, uint32_t port)
{
    uint32_t message;
    while (hle_step(m) && (message = hle_rem_head(m, port + MP_MSGLIST)) != 0) free_message(m, message);
}

// The messages the game has replied to come back to the window's
// WindowPort; Intuition frees them before it sends anything new.
void reclaim_replies(Machine *m, uint32_t window)
{
    uint32_t port = hle_r32(m, window + WD_WINDOWPORT);
    if (port) free_messages(m, port);
}

// Unlinks `node` from a chain that starts at `head` and continues through
// the longword at `link` of each node.
void unlink(Machine *m, uint32_t head, uint32_t link, uint32_t node)
{
    uint32_t at = head;
    while (hle_step(m)) {
        uint32_t next = hle_r32(m, at);
        if (next == 0) return;
        if (next == node) {
            hle_w32(m, at, hle_r32(m, node + link));
            return;
        }
        at = next + link;
    }
}

// ---------------------------------------------------------------------------
// Screens.

bool screen_refused(Machine *m, uint32_t ns)
{
    uint16_t type = hle_r16(m, ns + NS_TYPE);
    int width = r16s(m, ns + NS_WIDTH), height = r16s(m, ns + NS_HEIGHT), depth = r16s(m, ns + NS_DEPTH);
    if ((type & SCREENTYPE) != CUSTOMSCREEN)
        amiga_fatal(m, "OpenScreen: screen type 0x%04X is not implemented (only CUSTOMSCREEN)", (unsigned)type);
    else if (has_text(m, hle_r32(m, ns + NS_DEFAULTTITLE)))
        amiga_fatal(m, "OpenScreen: a screen title %s", NO_ROM_FONT);
    else if (hle_r32(m, ns + NS_GADGETS) != 0)
        amiga_fatal(m, "OpenScreen: screen gadgets are not implemented");
    else if (width < 0 || height < 0 || depth < 1 || depth > SCREEN_DEPTH_MAX)
        amiga_fatal(m, "OpenScreen: a %d x %d screen of depth %d is not implemented", width, height, depth);
    return m->fatal != 0;
}

// The screen's own bitmap: the game's with CUSTOMBITMAP, else one plane of
// chip memory per bitplane. False when the machine has stopped.
bool screen_bitmap(Machine *m, uint32_t ns, uint32_t screen)
{
    const uint32_t bitmap = screen + SC_BITMAP;
    if (hle_r16(m, ns + NS_TYPE) & CUSTOMBITMAP) {
        copy_bytes(m, hle_r32(m, ns + NS_CUSTOMBITMAP), bitmap, BM_PLANES + 4 * BM_PLANES_MAX);
        return true;
    }
    uint32_t width = hle_r16(m, ns + NS_WIDTH), height = hle_r16(m, ns + NS_HEIGHT);
    uint32_t depth = hle_r16(m, ns + NS_DEPTH);
    hle_w16(m, bitmap + BM_BYTESPERROW, (uint16_t)(((width + 15) >> 3) & 0xFFFE));
    hle_w16(m, bitmap + BM_ROWS, (uint16_t)height);
    hle_w8(m, bitmap + BM_DEPTH, (uint8_t)depth);
    for (uint32_t i = 0; i < depth; i++) {
        uint32_t plane = hle_gfx_alloc_raster(m, width, height);
        if (!plane) {
            amiga_fatal(m, "OpenScreen: no chip memory for the bitplanes");
            return false;
        }
        hle_w32(m, bitmap + BM_PLANES + 4 * i, plane);
    }
    return true;
}

// The first screen puts Intuition's handler on input.device's chain and
// opens the device, the mouse as it is now being where movement counts from.
void install_input_handler(Machine *m)
{
    const uint32_t node = HLE_INTUITION_HANDLER;
    if (hle_r32(m, node + LN_SUCC) != 0 || hle_r32(m, node + LN_PRED) != 0) return;
    hle_enqueue(m, HLE_INPUT_HANDLERS, node);
    InputState *in = &m->hle.input;
    const PaulaState *p = &m->paula;
    in->input_open = 1;
    in->last_x = (uint8_t)p->mouse_x;
    in->last_y = (uint8_t)p->mouse_y;
    in->last_left = p->mouse_left != 0;
    in->last_right = p->mouse_right != 0;
}

uint32_t open_screen(Machine *m, uint32_t ns)
{
    if (screen_refused(m, ns)) return 0;
    const int left = r16s(m, ns + NS_LEFTEDGE), top = r16s(m, ns + NS_TOPEDGE);
    const int width = r16s(m, ns + NS_WIDTH), height = r16s(m, ns + NS_HEIGHT), depth = r16s(m, ns + NS_DEPTH);
    const uint16_t type = hle_r16(m, ns + NS_TYPE), modes = hle_r16(m, ns + NS_VIEWMODES);
    amiga_logf(m, "intuition: OpenScreen %d x %d x %d at %d,%d, type 0x%04X, modes 0x%04X", width, height, depth, left,
               top, (unsigned)type, (unsigned)modes);

    const uint32_t screen = alloc_or_stop(m, SCREEN_SIZE, "a Screen");
    if (!screen) return 0;
    const uint32_t rasinfo = alloc_or_stop(m, RASINFO_SIZE, "a RasInfo");
    if (!rasinfo) return 0;
    const uint32_t colormap = hle_gfx_color_map(m, SCREEN_COLOURS);
    if (!colormap) {
        hle_free(m, rasinfo, RASINFO_SIZE);
        hle_free(m, screen, SCREEN_SIZE);
        return 0;
    }

    hle_w16(m, screen + SC_LEFTEDGE, (uint16_t)left);
    hle_w16(m, screen + SC_TOPEDGE, (uint16_t)top);
    hle_w16(m, screen + SC_WIDTH, (uint16_t)width);
    hle_w16(m, screen + SC_HEIGHT, (uint16_t)height);
    hle_w16(m, screen + SC_FLAGS, (uint16_t)(type | SHOWTITLE));
    const uint32_t title = hle_r32(m, ns + NS_DEFAULTTITLE);
    hle_w32(m, screen + SC_TITLE, title);
    hle_w32(m, screen + SC_DEFAULTTITLE, title);
    hle_w32(m, screen + SC_FONT, hle_r32(m, ns + NS_FONT));
    hle_w8(m, screen + SC_DETAILPEN, hle_r8(m, ns + NS_DETAILPEN));
    hle_w8(m, screen + SC_BLOCKPEN, hle_r8(m, ns + NS_BLOCKPEN));
    if (!screen_bitmap(m, ns, screen)) return 0;

    const uint32_t vp = screen + SC_VIEWPORT;
    hle_gfx_init_vport(m, vp);
    hle_w16(m, vp + VP_DWIDTH, (uint16_t)width);
    hle_w16(m, vp + VP_DHEIGHT, (uint16_t)height);
    hle_w16(m, vp + VP_MODES, modes);
    hle_w32(m, rasinfo + RI_BITMAP, screen + SC_BITMAP);
    hle_w32(m, vp + VP_RASINFO, rasinfo);
    hle_w32(m, vp + VP_COLORMAP, colormap);
    hle_gfx_init_rastport(m, screen + SC_RASTPORT);
    hle_w32(m, screen + SC_RASTPORT + RP_BITMAP, screen + SC_BITMAP);

    hle_w32(m, screen + SC_NEXTSCREEN, hle_r32(m, ib_field(IB_FIRSTSCREEN)));
    hle_w32(m, ib_field(IB_FIRSTSCREEN), screen);
    hle_w32(m, ib_field(IB_ACTIVESCREEN), screen);
    install_input_handler(m);
    int_rethink(m);
    return screen;
}

void close_screen(Machine *m, uint32_t screen)
{
    if (hle_r32(m, screen + SC_FIRSTWINDOW) != 0) {
        amiga_fatal(m, "CloseScreen with windows still open");
        return;
    }
    unlink(m, ib_field(IB_FIRSTSCREEN), SC_NEXTSCREEN, screen);
    if (hle_r32(m, ib_field(IB_ACTIVESCREEN)) == screen)
        hle_w32(m, ib_field(IB_ACTIVESCREEN), hle_r32(m, ib_field(IB_FIRSTSCREEN)));
    int_rethink(m);
    if (m->fatal) return;

    const uint32_t vp = screen + SC_VIEWPORT;
    hle_gfx_free_vport_coplists(m, vp);
    hle_gfx_free_color_map(m, hle_r32(m, vp + VP_COLORMAP));
    const uint32_t rasinfo = hle_r32(m, vp + VP_RASINFO);
    if (rasinfo) hle_free(m, rasinfo, RASINFO_SIZE);
    if (!(hle_r16(m, screen + SC_FLAGS) & CUSTOMBITMAP)) {
        const uint32_t width = hle_r16(m, screen + SC_WIDTH), height = hle_r16(m, screen + SC_HEIGHT);
        const uint32_t depth = hle_r8(m, screen + SC_BITMAP + BM_DEPTH);
        for (uint32_t i = 0; i < depth && i < BM_PLANES_MAX; i++)
            hle_gfx_free_raster(m, hle_r32(m, screen + SC_BITMAP + BM_PLANES + 4 * i), width, height);
    }
    hle_free(m, screen, SCREEN_SIZE);
}

// ---------------------------------------------------------------------------
// Windows.

bool window_refused(Machine *m, uint32_t nw, uint32_t screen)
{
    const uint32_t flags = hle_r32(m, nw + NW_FLAGS);
    const int left = r16s(m, nw + NW_LEFTEDGE), top = r16s(m, nw + NW_TOPEDGE);
    const int width = r16s(m, nw + NW_WIDTH), height = r16s(m, nw + NW_HEIGHT);
    // A borderless window with any refresh mode but SUPER_BITMAP is taken:
    // every window draws straight into its screen's bitmap, so the refresh
    // mode makes no difference here.
    if (hle_r16(m, nw + NW_TYPE) != WINDOW_TYPE_CUSTOM || screen == 0)
        amiga_fatal(m, "OpenWindow: only windows on a custom screen are implemented");
    else if ((flags & WFLG_REFRESHBITS) == WFLG_SUPER_BITMAP)
        amiga_fatal(m, "OpenWindow: a SUPER_BITMAP window is not implemented");
    else if ((flags & (WFLG_BORDERLESS | WFLG_SYSGADGETS)) != WFLG_BORDERLESS ||
             hle_r32(m, nw + NW_FIRSTGADGET) != 0 || has_text(m, hle_r32(m, nw + NW_TITLE)))
        amiga_fatal(m,
                    "OpenWindow: borders, a title or gadgets (flags 0x%08X) are not implemented; they need "
                    "Kickstart's ROM font (topaz)",
                    flags);
    else if (left < 0 || top < 0 || r16s(m, screen + SC_WIDTH) < left + width ||
             r16s(m, screen + SC_HEIGHT) < top + height)
        amiga_fatal(m, "OpenWindow: a %d x %d window at %d,%d does not fit its screen", width, height, left, top);
    else if (hle_r32(m, screen + SC_FIRSTWINDOW) != 0)
        amiga_fatal(m, "OpenWindow: a second window on one screen is not implemented");
    return m->fatal != 0;
}

uint32_t open_window(Machine *m, uint32_t nw)
{
    const uint32_t screen = hle_r32(m, nw + NW_SCREEN);
    if (window_refused(m, nw, screen)) return 0;
    const uint32_t window = alloc_or_stop(m, WINDOW_SIZE, "a Window");
    const uint32_t rp = window ? alloc_or_stop(m, RASTPORT_SIZE, "a RastPort") : 0;
    const uint32_t layer = rp ? alloc_or_stop(m, LAYER_SIZE, "a Layer") : 0;
    const uint32_t port = layer ? alloc_or_stop(m, MP_SIZE, "a WindowPort") : 0;
    if (!port) return 0;

    const uint16_t left = hle_r16(m, nw + NW_LEFTEDGE), top = hle_r16(m, nw + NW_TOPEDGE);
    const uint16_t width = hle_r16(m, nw + NW_WIDTH), height = hle_r16(m, nw + NW_HEIGHT);
    const uint32_t flags = hle_r32(m, nw + NW_FLAGS);
    hle_w16(m, window + WD_LEFTEDGE, left);
    hle_w16(m, window + WD_TOPEDGE, top);
    hle_w16(m, window + WD_WIDTH, width);
    hle_w16(m, window + WD_HEIGHT, height);
    hle_w16(m, window + WD_GZZWIDTH, width);
    hle_w16(m, window + WD_GZZHEIGHT, height);
    copy_bytes(m, nw + NW_MINWIDTH, window + WD_MINWIDTH, WD_SIZES);
    hle_w32(m, window + WD_FLAGS, flags);
    hle_w32(m, window + WD_TITLE, hle_r32(m, nw + NW_TITLE));
    hle_w8(m, window + WD_DETAILPEN, hle_r8(m, nw + NW_DETAILPEN));
    hle_w8(m, window + WD_BLOCKPEN, hle_r8(m, nw + NW_BLOCKPEN));
    hle_w32(m, window + WD_WSCREEN, screen);
    hle_w32(m, window + WD_RPORT, rp);
    hle_w32(m, window + WD_WLAYER, layer);
    hle_w32(m, window + WD_WINDOWPORT, port);

    // Replies come back here; nobody waits on it.
    hle_init_port(m, port, PA_IGNORE, 0, 0);

    // Drawing through the window's RastPort lands in the window's rectangle
    // of the screen's bitmap.
    hle_gfx_init_rastport(m, rp);
    hle_w32(m, rp + RP_BITMAP, screen + SC_BITMAP);
    hle_w32(m, rp + RP_LAYER, layer);
    hle_w32(m, layer + LR_RP, rp);
    hle_w16(m, layer + LR_MINX, left);
    hle_w16(m, layer + LR_MINY, top);
    hle_w16(m, layer + LR_MAXX, (uint16_t)(left + width - 1));
    hle_w16(m, layer + LR_MAXY, (uint16_t)(top + height - 1));
    hle_w32(m, layer + LR_LAYERINFO, screen + SC_LAYERINFO);
    hle_w32(m, layer + LR_WINDOW, window);

    hle_w32(m, screen + SC_FIRSTWINDOW, window);
    if (int_set_idcmp(m, window, hle_r32(m, nw + NW_IDCMPFLAGS)) < 0) return 0;
    if (flags & WFLG_ACTIVATE) {
        hle_w32(m, window + WD_FLAGS, flags | WFLG_WINDOWACTIVE);
        hle_w32(m, ib_field(IB_ACTIVEWINDOW), window);
    }
    return window;
}

void close_window(Machine *m, uint32_t window)
{
    // The replies waiting on the WindowPort go with it; a tick the game
    // still holds can no longer come back.
    reclaim_replies(m, window);
    InputState *in = &m->hle.input;
    if (in->ticks_msg && hle_r32(m, in->ticks_msg + IM_IDCMPWINDOW) == window) in->ticks_msg = 0;
    const uint32_t user_port = hle_r32(m, window + WD_USERPORT);
    if (user_port) free_messages(m, user_port);
    if (int_set_idcmp(m, window, 0) < 0) return;

    const uint32_t screen = hle_r32(m, window + WD_WSCREEN);
    if (screen) unlink(m, screen + SC_FIRSTWINDOW, WD_NEXTWINDOW, window);
    if (hle_r32(m, ib_field(IB_ACTIVEWINDOW)) == window) hle_w32(m, ib_field(IB_ACTIVEWINDOW), 0);
    hle_free(m, hle_r32(m, window + WD_RPORT), RASTPORT_SIZE);
    hle_free(m, hle_r32(m, window + WD_WLAYER), LAYER_SIZE);
    hle_free(m, hle_r32(m, window + WD_WINDOWPORT), MP_SIZE);
    hle_free(m, window, WINDOW_SIZE);
}

// ---------------------------------------------------------------------------
// The input stream.

int clamp(int v, int low, int high)
{
    if (v < low) return low;
    return v > high ? high : v;
}

// The pointer moves on the window's screen and stays on it.
void mouse_event(Machine *m, uint32_t window, uint16_t code, uint16_t qualifier, int16_t dx, int16_t dy)
{
    const uint32_t screen = hle_r32(m, window + WD_WSCREEN);
    const int x = clamp(r16s(m, screen + SC_MOUSEX) + dx, 0, r16s(m, screen + SC_WIDTH) - 1);
    const int y = clamp(r16s(m, screen + SC_MOUSEY) + dy, 0, r16s(m, screen + SC_HEIGHT) - 1);
    hle_w16(m, screen + SC_MOUSEX, (uint16_t)x);
    hle_w16(m, screen + SC_MOUSEY, (uint16_t)y);
    hle_w16(m, window + WD_MOUSEX, (uint16_t)(x - r16s(m, window + WD_LEFTEDGE)));
    hle_w16(m, window + WD_MOUSEY, (uint16_t)(y - r16s(m, window + WD_TOPEDGE)));
    const uint32_t idcmp = hle_r32(m, window + WD_IDCMPFLAGS);
    if (code == IECODE_NOBUTTON) {
        if ((idcmp & IDCMP_MOUSEMOVE) && (hle_r32(m, window + WD_FLAGS) & WFLG_REPORTMOUSE))
            int_message(m, window, IDCMP_MOUSEMOVE, code, qualifier);
    } else if (idcmp & IDCMP_MOUSEBUTTONS) {
        int_message(m, window, IDCMP_MOUSEBUTTONS, code, qualifier);
    }
}

// ---------------------------------------------------------------------------
// Remember.

uint32_t alloc_remember(Machine *m, uint32_t key, uint32_t size, uint32_t flags)
{
    const uint32_t node = hle_alloc(m, REMEMBER_SIZE, MEMF_PUBLIC, 0);
    if (!node) return 0;
    const uint32_t memory = hle_alloc(m, size, flags, 0);
    if (!memory) {
        hle_free(m, node, REMEMBER_SIZE);
        return 0;
    }
    hle_w32(m, node + RM_NEXTREMEMBER, hle_r32(m, key));
    hle_w32(m, node + RM_REMEMBERSIZE, size);
    hle_w32(m, node + RM_MEMORY, memory);
    hle_w32(m, key, node);
    return memory;
}

void free_remember(Machine *m, uint32_t key, bool forget_all)
{
    uint32_t node = hle_r32(m, key);
    while (node != 0 && hle_step(m)) {
        const uint32_t next = hle_r32(m, node + RM_NEXTREMEMBER);
        if (forget_all) {
            const uint32_t memory = hle_r32(m, node + RM_MEMORY), size = hle_r32(m, node + RM_REMEMBERSIZE);
            if (memory && size) hle_free(m, memory, size);
        }
        hle_free(m, node, REMEMBER_SIZE);
        node = next;
    }
    hle_w32(m, key, 0);
}

// ---------------------------------------------------------------------------
// The smaller calls.

uint32_t close_workbench(Machine *m)
{
    DosState *s = &m->hle.dos;
    if (!s->cli_workbench || !s->cli_endcli) return 0;
    s->cli_workbench = 0;
    return 1;
}

void current_time(Machine *m, uint32_t seconds_at, uint32_t micros_at)
{
    uint32_t seconds, micros;
    hle_dos_time(m, &seconds, &micros);
    hle_w32(m, seconds_at, seconds);
    hle_w32(m, micros_at, micros);
}

// The pointer's image is recorded, never displayed: Intuition draws no
// pointer here.
void set_pointer(Machine *m, const CpuState *c)
{
    const uint32_t window = c->a[0];
    hle_w32(m, window + WD_POINTER, c->a[1]);
    hle_w8(m, window + WD_PTRHEIGHT, (uint8_t)c->d[0]);
    hle_w8(m, window + WD_PTRWIDTH, (uint8_t)c->d[1]);
    hle_w8(m, window + WD_XOFFSET, (uint8_t)c->d[2]);
    hle_w8(m, window + WD_YOFFSET, (uint8_t)c->d[3]);
}

void show_title(Machine *m, uint32_t screen, bool show)
{
    const uint16_t flags = hle_r16(m, screen + SC_FLAGS);
    hle_w16(m, screen + SC_FLAGS, (uint16_t)(show ? flags | SHOWTITLE : flags & ~SHOWTITLE));
}

}  // namespace

// ---------------------------------------------------------------------------
// Host routines.

uint32_t int_message(Machine *m, uint32_t window, uint32_t im_class, uint16_t code, uint16_t qualifier)
{
    const uint32_t port = hle_r32(m, window + WD_USERPORT);
    if (!port) return 0;
    const uint32_t message = hle_alloc(m, INTUIMESSAGE_SIZE, MEMF_PUBLIC | MEMF_CLEAR, 0);
    if (!message) {
        amiga_fatal(m, "intuition: no memory for an IntuiMessage");
        return 0;
    }
    hle_w8(m, message + LN_TYPE, NT_MESSAGE);
    hle_w32(m, message + MN_REPLYPORT, hle_r32(m, window + WD_WINDOWPORT));
    hle_w16(m, message + MN_LENGTH, INTUIMESSAGE_SIZE);
    hle_w32(m, message + IM_CLASS, im_class);
    hle_w16(m, message + IM_CODE, code);
    hle_w16(m, message + IM_QUALIFIER, qualifier);
    hle_w16(m, message + IM_MOUSEX, hle_r16(m, window + WD_MOUSEX));
    hle_w16(m, message + IM_MOUSEY, hle_r16(m, window + WD_MOUSEY));
    hle_w32(m, message + IM_IDCMPWINDOW, window);
    hle_put_msg(m, port, message);
    return message;
}

// The UserPort signals the running task, as a port made by CreateMsgPort
// would.
int int_set_idcmp(Machine *m, uint32_t window, uint32_t flags)
{
    hle_w32(m, window + WD_IDCMPFLAGS, flags);
    uint32_t port = hle_r32(m, window + WD_USERPORT);
    if (flags != 0 && port == 0) {
        port = alloc_or_stop(m, MP_SIZE, "an IDCMP port");
        if (!port) return -1;
        const int32_t signal = hle_exec_alloc_signal(m, -1);
        if (signal < 0) {
            hle_free(m, port, MP_SIZE);
            amiga_fatal(m, "intuition: no free signal for an IDCMP port");
            return -1;
        }
        hle_init_port(m, port, PA_SIGNAL, (uint8_t)signal, hle_r32(m, HLE_EXEC_BASE + EB_THISTASK));
        hle_w32(m, window + WD_USERPORT, port);
    } else if (flags == 0 && port != 0) {
        if (!port_empty(m, port)) {
            amiga_fatal(m, "ModifyIDCMP(0) with messages still queued");
            return -1;
        }
        hle_exec_free_signal(m, hle_r8(m, port + MP_SIGBIT));
        hle_free(m, port, MP_SIZE);
        hle_w32(m, window + WD_USERPORT, 0);
    }
    return 0;
}

// Front to back, each screen is cut three lines above the top of the shown
// screen in front of it and put at the head of the View's chain, so the
// chain runs from the top of the display down as MakeVPort needs it.
void int_rethink(Machine *m)
{
    const uint32_t view = view_lord();
    hle_w32(m, view + V_VIEWPORT, 0);
    int prev_top = NO_SCREEN_ABOVE;
    for (uint32_t s = hle_r32(m, ib_field(IB_FIRSTSCREEN)); s != 0 && hle_step(m); s = hle_r32(m, s + SC_NEXTSCREEN)) {
        const int top = r16s(m, s + SC_TOPEDGE), height = r16s(m, s + SC_HEIGHT);
        const int h = top + height < prev_top - 2 ? height : prev_top - top - SCREEN_GAP;
        if (h <= 0) continue;
        const uint32_t vp = s + SC_VIEWPORT;
        hle_w16(m, vp + VP_DHEIGHT, (uint16_t)h);
        hle_w16(m, vp + VP_DYOFFSET, (uint16_t)top);
        hle_w16(m, vp + VP_DXOFFSET, hle_r16(m, s + SC_LEFTEDGE));
        hle_w32(m, vp + VP_NEXT, hle_r32(m, view + V_VIEWPORT));
        hle_w32(m, view + V_VIEWPORT, vp);
        prev_top = top;
    }
    for (uint32_t vp = hle_r32(m, view + V_VIEWPORT); vp != 0 && hle_step(m); vp = hle_r32(m, vp + VP_NEXT))
        hle_gfx_make_vport(m, view, vp);
    if (m->fatal) return;
    hle_gfx_mrgcop(m, view);
    if (m->fatal) return;
    hle_gfx_load_view(m, view);
}

int hle_int_call(Machine *m, uint32_t offset)
{
    CpuState *c = &m->cpu;
    uint32_t *d = c->d, *a = c->a;
    switch (offset) {
    case LVO_CLEAR_POINTER: hle_w32(m, a[0] + WD_POINTER, 0); return 0;
    case LVO_CLOSE_SCREEN:
        close_screen(m, a[0]);
        d[0] = 1;
        return 0;
    case LVO_CLOSE_WINDOW: close_window(m, a[0]); return 0;
    case LVO_CLOSE_WORKBENCH: d[0] = close_workbench(m); return 0;
    case LVO_CURRENT_TIME: current_time(m, a[0], a[1]); return 0;
    case LVO_MODIFY_IDCMP: int_set_idcmp(m, a[0], d[0]); return 0;
    case LVO_OPEN_SCREEN: d[0] = open_screen(m, a[0]); return 0;
    case LVO_OPEN_WINDOW: d[0] = open_window(m, a[0]); return 0;
    case LVO_OPEN_WORKBENCH: amiga_fatal(m, "OpenWorkBench: the Workbench screen %s", NO_ROM_FONT); return 0;
    case LVO_SET_POINTER: set_pointer(m, c); return 0;
    case LVO_SHOW_TITLE: show_title(m, a[0], d[0] != 0); return 0;
    case LVO_VIEW_ADDRESS: d[0] = view_lord(); return 0;
    case LVO_MAKE_SCREEN: hle_gfx_make_vport(m, view_lord(), a[0] + SC_VIEWPORT); return 0;
    case LVO_REMAKE_DISPLAY:
    case LVO_RETHINK_DISPLAY: int_rethink(m); return 0;
    case LVO_ALLOC_REMEMBER: d[0] = alloc_remember(m, a[0], d[0], d[1]); return 0;
    case LVO_FREE_REMEMBER: free_remember(m, a[0], d[0] != 0); return 0;
    case LVO_LOCK_IBASE: d[0] = 0; return 0;
    case LVO_UNLOCK_IBASE: return 0;
    // The system requester is drawn by the console on its Workbench screen;
    // the caller waits there for the answer.
    case LVO_EASY_REQUEST_ARGS:
        d[0] = 0;
        if (!hle_con_request(m, a[0], a[1], a[2], a[3])) return 0;
        c->pc = HLE_INTERNAL_BASE + HLE_ENTRY_CON_REQUEST_PARK;
        return 1;
    default: return -1;
    }
}

void hle_int_build(Machine *m)
{
    hle_gfx_init_view(m, view_lord());
    const uint32_t node = HLE_INTUITION_HANDLER;
    hle_w8(m, node + LN_TYPE, NT_INTERRUPT);
    hle_w8(m, node + LN_PRI, (uint8_t)INTUITION_HANDLER_PRI);
    hle_w32(m, node + IS_CODE, HLE_INTERNAL_BASE + HLE_ENTRY_INTUITION_INPUT);
}

// Every event is passed on unchanged; those of the active window's screen
// that its IDCMP flags ask for become messages.
void hle_int_input(Machine *m)
{
    CpuState *c = &m->cpu;
    c->d[0] = c->a[0];
    const uint32_t window = hle_r32(m, ib_field(IB_ACTIVEWINDOW));
    if (!window) return;
    reclaim_replies(m, window);
    for (uint32_t ev = c->a[0]; ev != 0 && hle_step(m); ev = hle_r32(m, ev + IE_NEXTEVENT)) {
        const uint8_t ie_class = hle_r8(m, ev + IE_CLASS);
        const uint16_t code = hle_r16(m, ev + IE_CODE), qualifier = hle_r16(m, ev + IE_QUALIFIER);
        if (ie_class == IECLASS_RAWMOUSE) {
            mouse_event(m, window, code, qualifier, r16s(m, ev + IE_X), r16s(m, ev + IE_Y));
        } else if (ie_class == IECLASS_RAWKEY && (hle_r32(m, window + WD_IDCMPFLAGS) & IDCMP_RAWKEY)) {
            int_message(m, window, IDCMP_RAWKEY, code, qualifier);
        }
    }
}

// At most one tick is outstanding: the next comes only once the game has
// replied to the last.
void hle_int_vblank(Machine *m)
{
    if (m->frame_count % TICK_FRAMES != 0) return;
    const uint32_t window = hle_r32(m, ib_field(IB_ACTIVEWINDOW));
    if (!window || !(hle_r32(m, window + WD_IDCMPFLAGS) & IDCMP_INTUITICKS)) return;
    reclaim_replies(m, window);
    InputState *in = &m->hle.input;
    if (in->ticks_msg) return;
    in->ticks_msg = int_message(m, window, IDCMP_INTUITICKS, 0, in->qualifier);
}
