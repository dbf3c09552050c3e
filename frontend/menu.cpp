// The in-game menu drawn with Dear ImGui over the game picture: the banner,
// the welcome panel, the notes, the disk light and the panel with its pages.
// SDL3's events reach ImGui through the small bridge below; ImGui's OpenGL 3
// renderer shares the window's context. Sizes are in density-independent
// pixels (dp), scaled by menu_dp_ratio.
#include "menu.h"

#include <SDL3/SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_freetype.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_opengl3.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "amiga.h"
#include "bindings.h"
#include "menu_model.h"
#include "menu_shared.h"

// Zero until the first sdl_menu_init registers it with SDL; a later init keeps the number it
// already has.
uint32_t sdl_menu_action_event;

namespace {

// The style's colours, 0xRRGGBBAA.
constexpr uint32_t TEXT = 0xE0E0E0FF, HINT = 0xA0A0A0FF, DARK_TEXT = 0x181818FF;
// An alpha of F0 is 240/255, about 94 percent, so a little of the game picture shows through the
// surface.
constexpr uint32_t SURFACE = 0x202020F0, WELCOME_BORDER = 0x606060FF;
constexpr uint32_t BUTTON = 0x303030FF, BUTTON_HOVER = 0x484848FF, BUTTON_ACTIVE = 0x585858FF, BUTTON_BORDER = 0x808080FF;
constexpr uint32_t LIGHT = 0xE0E0E0FF, LIGHT_HOVER = 0xF4F4F4FF, LIGHT_ACTIVE = 0xC8C8C8FF;
constexpr uint32_t ERROR_BORDER = 0xC06050FF, ERROR_TEXT = 0xF0C0B0FF;
constexpr uint32_t SCROLL_GRAB = 0x707070FF;

// Sizes in dp.
constexpr float WELCOME_W = 320, WELCOME_MARGIN = 12, NOTE_W = 360, NOTE_MARGIN = 12;
// A row takes LABEL_W + COLUMN_GAP + STATE_W = 100 + 12 + 436 = 548 dp. Widening one of these
// means checking that the row still fits the panel less its padding and scroll bar.
constexpr float PANEL_MARGIN = 24, PANEL_PADDING = 20, PAGE_TOP = 104, LABEL_W = 100, STATE_W = 436, COLUMN_GAP = 12;
constexpr float LIGHT_SIZE = 24, LIGHT_MARGIN = 12, LIGHT_OPACITY = 0.75f;

// The shifts bind tighter than the masks, so no inner brackets are needed. 0x202020F0 gives 32/255
// = 0.125 for red, green and blue and 240/255 = 0.94 for alpha; the `alpha` argument then fades
// only the last.
ImVec4 colour(uint32_t c, float alpha = 1)
{
    return ImVec4(static_cast<float>(c >> 24) / 255, static_cast<float>(c >> 16 & 0xFF) / 255,
                  static_cast<float>(c >> 8 & 0xFF) / 255, static_cast<float>(c & 0xFF) / 255 * alpha);
}

// The packed form that draw lists take. GetColorU32 also multiplies in the style's current Alpha,
// which colour alone does not.
ImU32 colour32(uint32_t c, float alpha = 1)
{
    return ImGui::GetColorU32(colour(c, alpha));
}

// These values index both FACES and ui.fonts, so the order here and the order of FACES must change
// together. FONT_COUNT has to stay last, as it sizes both arrays.
enum FontId { BODY, BOLD, SMALL, SMALL_BOLD, HINT_FONT, H1, H2, FONT_COUNT };

// A font as it is asked for: the embedded file's name for menu_file, and a size in dp that
// face_pixels turns into pixels.
struct FontFace {
    const char *file;
    float size;
};
// Listed in FontId order: H1 is 5, and entry 5 is the bold face at 24 dp.
constexpr FontFace FACES[FONT_COUNT] = {
    {"LatoLatin-Regular.ttf", 16}, {"LatoLatin-Bold.ttf", 16}, {"LatoLatin-Regular.ttf", 15},
    {"LatoLatin-Bold.ttf", 15},    {"LatoLatin-Regular.ttf", 13}, {"LatoLatin-Bold.ttf", 24},
    {"LatoLatin-Bold.ttf", 18},
};
// Latin-1 and the punctuation the texts use (dashes, quotes, the ellipsis).
constexpr ImWchar GLYPHS[] = {0x0020, 0x00FF, 0x2013, 0x2014, 0x2018, 0x201D, 0x2026, 0x2026, 0};

// PRIMARY, CHOSEN and PILL_CURRENT are drawn light with dark text; the two PILL kinds get round
// ends. CHOSEN marks the current value in toggle, PILL_CURRENT the current page in the nav bar.
enum ButtonKind { PLAIN, PRIMARY, CHOSEN, PILL, PILL_CURRENT };

// What the drawing keeps between frames.
struct Drawing {
    // Zero at first, so the first scale_to finds a difference and builds the fonts and the style.
    float dp = 0;  // the ratio the fonts and the style were built for
    ImFont *fonts[FONT_COUNT] = {};
    // The texture's GL name, or 0 when the picture could not be loaded; draw_light then draws
    // nothing.
    GLuint floppy = 0;
    // Button changes wait here until a frame has seen them, one change a frame, each with
    // the pointer where it happened: a quick click, or two clicks while a slow frame is
    // drawn, still reach the menu as separate presses and releases.
    static constexpr int STEP_LIMIT = 16;  // more pending changes than this are dropped
    // `button` is an index from mouse_index, 0 to 2, and is used directly as an index into `down`.
    struct MouseStep {
        ImVec2 at;
        int button;
        bool down;
    };
    // A queue with the oldest change at index 0: sdl_menu_event appends at step_count, and
    // sdl_menu_render takes from the front.
    MouseStep steps[STEP_LIMIT] = {};
    int step_count = 0;
    bool down[3] = {};                  // the buttons as the frames have seen them
    // -FLT_MAX is ImGui's mark for no pointer, so nothing is hovered before the first motion
    // event.
    ImVec2 mouse{-FLT_MAX, -FLT_MAX};  // the latest pointer position, pixels
    ImVec2 welcome_min{}, welcome_max{};  // where the welcome panel was drawn, pixels
    // Guards the two corners above: sdl_menu_welcome_hover uses them only while this is true, as
    // they keep old values once the panel is gone.
    bool welcome_drawn = false;
    uint64_t last_ticks = 0;
    // Tests only: EMBERCOVE_TEST_MENU=FILE; see write_layout.
    const char *layout_path = nullptr;
    // layout is gathered anew in each frame, layout_written is what the file last received, and
    // scope is the prefix put before button labels, such as "nav/" or a row's label.
    std::string layout, layout_written, scope;
};

// Shared by the functions below and reset as a whole by sdl_menu_init.
Drawing ui;

// Turns dp into pixels with the ratio of the last successful scale_to; before that one it gives 0.
float px(float dp)
{
    return dp * ui.dp;
}

// ---------------------------------------------------------------------------
// The floppy picture: one of the embedded files, decoded to RGBA in byte
// order with its alpha premultiplied, as the light is drawn with
// premultiplied blending.

GLuint load_texture(const char *name)
{
    // Needs the window's GL context to be current, as it creates a texture. A failure is reported
    // and returns 0, which callers can treat as no picture.
    const MenuFile *file = menu_file(name);
    if (!file) {
        std::fprintf(stderr, "menu: no image %s\n", name);
        return 0;
    }
    int w = 0, h = 0, channels = 0;
    // The final 4 asks for RGBA whatever the file holds, so the loop below can step 4 bytes a
    // pixel; `channels` receives the file's own count and is not used.
    stbi_uc *pixels = stbi_load_from_memory(file->bytes, static_cast<int>(file->size), &w, &h, &channels, 4);
    if (!pixels) {
        std::fprintf(stderr, "menu: cannot load %s: %s\n", name, stbi_failure_reason());
        return 0;
    }
    for (int i = 0; i < w * h; i++) {
        stbi_uc *p = pixels + 4 * i;
        // Adding 127 before the division rounds to the nearest value: colour 200 at alpha 128 is
        // (25600 + 127) / 255 = 100. The product is computed as int, so it does not overflow a
        // byte, and p[3] itself stays as it is.
        for (int c = 0; c < 3; c++) p[c] = static_cast<stbi_uc>((p[c] * p[3] + 127) / 255);
    }
    GLuint texture = 0;
    GLint bound = 0;
    // The binding found here is put back after the upload, so GL code that relies on its bound
    // texture is not disturbed.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Unpack settings are context state that other drawing may have changed; a row length left
    // over from elsewhere would make glTexImage2D read the rows from wrong places.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    // glTexImage2D has copied the pixels by the time it returns, so the decoded picture can go.
    stbi_image_free(pixels);
    return texture;
}

// A draw-list callback: the renderer runs it when it reaches that command, not when the list is
// filled. The source factor is GL_ONE because the colours already carry their alpha; multiplying
// by it again would darken the soft edges.
void premultiplied_blend(const ImDrawList *, const ImDrawCmd *)
{
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// ---------------------------------------------------------------------------
// Fonts and style, built for one dp ratio.

// A face's size in whole pixels; never below one, however narrow the window.
float face_pixels(float size_dp, float dp)
{
    // 15 dp at a ratio of 1.5 is 22.5, which rounds to 23 pixels. Without the lower limit a tiny
    // ratio would round to a size of 0.
    return std::fmax(1.0f, std::round(size_dp * dp));
}

// 0, or -1 with the message naming the face that failed.
int build_fonts(float dp)
{
    ImGuiIO &io = ImGui::GetIO();
    // Clear frees the fonts of the previous ratio, so the pointers in ui.fonts are stale from here
    // until the loop has replaced them.
    io.Fonts->Clear();
    io.Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    io.Fonts->FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
    for (int i = 0; i < FONT_COUNT; i++) {
        const MenuFile *file = menu_file(FACES[i].file);
        ImFontConfig config;
        config.FontDataOwnedByAtlas = false;  // the embedded bytes stay where they are
        ui.fonts[i] = file ? io.Fonts->AddFontFromMemoryTTF(const_cast<uint8_t *>(file->bytes), static_cast<int>(file->size),
                                                          face_pixels(FACES[i].size, dp), &config, GLYPHS)
                          : nullptr;
        // Covers both an embedded file that menu_file does not find and one that ImGui cannot add.
        if (!ui.fonts[i]) {
            std::fprintf(stderr, "menu: cannot load %s\n", FACES[i].file);
            return -1;
        }
    }
    // The glyphs are drawn into the atlas here. A failure concerns the atlas as a whole, so the
    // body face's name stands in the message.
    if (!io.Fonts->Build()) {
        std::fprintf(stderr, "menu: cannot load %s\n", FACES[BODY].file);
        return -1;
    }
    // Text drawn without a PushFont uses this font. That includes the page buttons, so Flow::next
    // measures their labels in it too.
    io.FontDefault = ui.fonts[BODY];
    return 0;
}

void build_style(float dp)
{
    ImGuiStyle &s = ImGui::GetStyle();
    // Starting from fresh defaults keeps a second call from building on sizes left by an earlier
    // ratio.
    s = ImGuiStyle();
    s.WindowPadding = ImVec2(PANEL_PADDING * dp, PANEL_PADDING * dp);
    s.WindowRounding = 6 * dp;
    s.WindowBorderSize = 0;
    s.ChildBorderSize = 0;
    s.FramePadding = ImVec2(10 * dp, 4 * dp);
    s.FrameRounding = 4 * dp;
    // Rounded to whole pixels but at least one: a ratio of 0.4 would round to 0 and the button
    // borders would vanish.
    s.FrameBorderSize = std::fmax(1.0f, std::round(dp));
    s.ItemSpacing = ImVec2(8 * dp, 8 * dp);
    s.ItemInnerSpacing = ImVec2(6 * dp, 4 * dp);
    s.ScrollbarSize = 8 * dp;
    s.ScrollbarRounding = 4 * dp;
    s.GrabMinSize = 16 * dp;
    s.Colors[ImGuiCol_Text] = colour(TEXT);
    s.Colors[ImGuiCol_TextDisabled] = colour(HINT);
    s.Colors[ImGuiCol_WindowBg] = colour(SURFACE);
    // Transparent, so that the page area shows the panel's own colour behind it.
    s.Colors[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
    s.Colors[ImGuiCol_Border] = colour(BUTTON_BORDER);
    s.Colors[ImGuiCol_Button] = colour(BUTTON);
    s.Colors[ImGuiCol_ButtonHovered] = colour(BUTTON_HOVER);
    s.Colors[ImGuiCol_ButtonActive] = colour(BUTTON_ACTIVE);
    s.Colors[ImGuiCol_FrameBg] = colour(BUTTON);
    s.Colors[ImGuiCol_FrameBgHovered] = colour(BUTTON_HOVER);
    s.Colors[ImGuiCol_FrameBgActive] = colour(BUTTON_ACTIVE);
    s.Colors[ImGuiCol_CheckMark] = colour(TEXT);
    s.Colors[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0);
    s.Colors[ImGuiCol_ScrollbarGrab] = colour(SCROLL_GRAB);
    s.Colors[ImGuiCol_ScrollbarGrabHovered] = colour(BUTTON_BORDER);
    s.Colors[ImGuiCol_ScrollbarGrabActive] = colour(LIGHT);
}

// A new ratio rebuilds the fonts at their new pixel sizes, and the style.
int scale_to(float dp)
{
    // sdl_menu_render calls this in each frame it can draw, and normally it ends here; the
    // tolerance keeps float noise from rebuilding the fonts.
    if (std::fabs(dp - ui.dp) < 0.001f) return 0;
    // ui.dp is set only after the fonts are built, so a failed build is tried again by the next
    // call that still asks for a different ratio. It has to run between ImGui frames, as ImGui
    // locks the font atlas during one.
    if (build_fonts(dp) != 0) return -1;
    build_style(dp);
    ui.dp = dp;
    // The texture on the graphics card still holds the old glyphs and must be replaced along with
    // the atlas, or text would be drawn from wrong places.
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    return ImGui_ImplOpenGL3_CreateFontsTexture() ? 0 : -1;
}

// ---------------------------------------------------------------------------
// Tests only: EMBERCOVE_TEST_MENU=FILE keeps in FILE what the menu shows, one
// line per element with its place in window pixels: "panel", "welcome",
// "page NAME", "button SCOPE/LABEL", "text TEXT", "note TEXT", "light". The
// file is replaced whenever that changes, so a test can find a button to
// click and see that a text is drawn where the pixels say.

void record_rect(const char *what, const std::string &name, ImVec2 a, ImVec2 b)
{
    // Appends one tab-separated line ending in "x y width height". Corners (10.4, 20) and (50.6,
    // 40) give "10 20 40 20", as the width 40.2 is rounded by itself.
    if (!ui.layout_path) return;
    char line[64];
    std::snprintf(line, sizeof line, "\t%ld %ld %ld %ld\n", std::lround(a.x), std::lround(a.y), std::lround(b.x - a.x),
                  std::lround(b.y - a.y));
    ui.layout += std::string(what) + "\t" + name + line;
}

// Describes the item ImGui handled last, so it must be called right after that item and while its
// window is still the current one.
void record(const char *what, const std::string &name)
{
    // Items scrolled out of the page are left out, as they cannot be clicked.
    if (!ui.layout_path || !ImGui::IsItemVisible()) return;
    ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    // Only the part inside the window's clip rectangle can be seen or clicked.
    ImVec2 clip_a = ImGui::GetWindowDrawList()->GetClipRectMin(), clip_b = ImGui::GetWindowDrawList()->GetClipRectMax();
    a = ImVec2(std::fmax(a.x, clip_a.x), std::fmax(a.y, clip_a.y));
    b = ImVec2(std::fmin(b.x, clip_b.x), std::fmin(b.y, clip_b.y));
    // The item and the clip rectangle do not overlap, so nothing of it can be seen.
    if (b.x <= a.x || b.y <= a.y) return;
    record_rect(what, name, a, b);
}

// The text goes to a .tmp file first and is renamed into place, so a reader does not meet a
// half-written file. layout_written changes only when both steps succeed, which makes the next
// frame try again after a failure.
void write_layout()
{
    if (!ui.layout_path || ui.layout == ui.layout_written) return;
    std::string tmp = std::string(ui.layout_path) + ".tmp";
    if (SDL_SaveFile(tmp.c_str(), ui.layout.data(), ui.layout.size()) && std::rename(tmp.c_str(), ui.layout_path) == 0)
        ui.layout_written = ui.layout;
}

// ---------------------------------------------------------------------------
// Widgets.

void text(const std::string &s, FontId font = BODY, uint32_t c = TEXT, float wrap_dp = 0)
{
    ImGui::PushFont(ui.fonts[font]);
    ImGui::PushStyleColor(ImGuiCol_Text, colour(c));
    // ImGui takes the wrap position in window coordinates, so the cursor's x is added to the
    // width. With no width given, 0 makes the text wrap at the right edge of the content area.
    float wrap = wrap_dp > 0 ? ImGui::GetCursorPosX() + px(wrap_dp) : 0.0f;
    ImGui::PushTextWrapPos(wrap);
    // Takes the string as it is, so a percent sign in a message or a file name is not read as a
    // format.
    ImGui::TextUnformatted(s.c_str());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ImGui::PopFont();
    record("text", s);
}

void hint(const std::string &s, float wrap_dp = 0)
{
    text(s, HINT_FONT, HINT, wrap_dp);
}

void heading(const std::string &s)
{
    // An empty item that sets the heading off from what stands above it.
    ImGui::Dummy(ImVec2(0, px(6)));
    text(s, H2);
}

// A button of the page; true when clicked. `id` tells apart buttons with the
// same label.
bool button(const std::string &label, ButtonKind kind = PLAIN, const char *id = nullptr)
{
    bool light = kind == PRIMARY || kind == CHOSEN || kind == PILL_CURRENT;
    // Counts the pushed colours so that the pop below matches; for a dark button it pops none.
    int colours = 0;
    if (light) {
        ImGui::PushStyleColor(ImGuiCol_Button, colour(LIGHT));
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, colour(LIGHT_HOVER));
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, colour(LIGHT_ACTIVE));
        ImGui::PushStyleColor(ImGuiCol_Text, colour(DARK_TEXT));
        colours = 4;
    }
    bool pill = kind == PILL || kind == PILL_CURRENT;
    // A button is about 16 + 2 x 4 = 24 dp high, so a radius of 14 dp is more than half its height
    // and the ends come out round.
    if (pill) ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, px(14));
    // ImGui does not show what follows "##" but does count it in the button's identity. Two
    // buttons with the same label in one window need a different id here or a PushID around them,
    // or they would share their clicks.
    std::string imgui_label = label + "##" + (id ? id : "");
    bool clicked = ImGui::Button(imgui_label.c_str());
    if (pill) ImGui::PopStyleVar();
    ImGui::PopStyleColor(colours);
    record("button", ui.scope + label);
    return clicked;
}

// A row: the label in its bold column, then a column for the rest; call
// row_end after the rest. A label beside buttons sits on their text's line.
void row_begin(const std::string &label, bool beside_buttons = false, FontId font = BOLD, float label_dp = LABEL_W)
{
    // Kept because the wrap position and the second column are both measured from the label's left
    // edge, which the cursor has left by then.
    float x = ImGui::GetCursorPosX();
    ImGui::PushFont(ui.fonts[font]);
    if (beside_buttons) ImGui::AlignTextToFramePadding();
    ImGui::PushTextWrapPos(x + px(label_dp));
    ImGui::TextUnformatted(label.c_str());
    ImGui::PopTextWrapPos();
    ImGui::PopFont();
    record("text", label);
    // The second column starts 100 + 12 = 112 dp from the label's left edge at the default width,
    // however short the label is.
    ImGui::SameLine(x + px(label_dp + COLUMN_GAP));
    // Within the group, new lines start at the column's left edge rather than the window's.
    ImGui::BeginGroup();
    // Tells apart equal buttons of different rows in the layout file, where "original" is recorded
    // as the row's label, a slash and "original".
    ui.scope = label + "/";
}

// Closes what row_begin opened. A missing call would leave ImGui's group open and the scope on the
// buttons that follow.
void row_end()
{
    ImGui::EndGroup();
    ui.scope.clear();
}

// Buttons side by side in a row's column, going on below when the next one
// does not fit.
struct Flow {
    // Read from the cursor when the Flow is made, so make it after row_begin, with the cursor at
    // the column's start.
    float end = ImGui::GetCursorScreenPos().x + px(STATE_W);
    bool first = true;

    // Call it just before drawing the item with this label. It measures the width that
    // ImGui::Button will use, the text plus the padding on both sides.
    void next(const std::string &label)
    {
        float width = ImGui::CalcTextSize(label.c_str()).x + 2 * ImGui::GetStyle().FramePadding.x;
        // ImGui starts a new line by itself, so only staying on the line needs a call. With a
        // ratio of 1 and the column at x = 0, a last button ending at 380 and a new one 60 wide
        // need 380 + 4 + 60 = 444, more than 436, so the new one goes below.
        if (!first && ImGui::GetItemRectMax().x + px(4) + width <= end) ImGui::SameLine(0, px(4));
        first = false;
    }
};

// A row of one value's choices; the index of the one clicked, or -1.
int toggle(const std::vector<std::string> &choices, int chosen)
{
    // The model is left alone: the caller passes the click on, and the highlight follows `chosen`
    // in a later frame. A `chosen` of -1 highlights nothing.
    int clicked = -1;
    Flow flow;
    for (size_t i = 0; i < choices.size(); i++) {
        flow.next(choices[i]);
        ImGui::PushID(static_cast<int>(i));
        if (button(choices[i], static_cast<int>(i) == chosen ? CHOSEN : PLAIN)) clicked = static_cast<int>(i);
        ImGui::PopID();
    }
    return clicked;
}

// The welcome panel's and the About page's own items.
void page_items(const std::vector<PageItem> &items, FontId body, FontId bold, float key_dp, float width_dp)
{
    for (const PageItem &it : items) {
        if (it.kind == GAME_MENU_HEADING) {
            heading(it.text);
        } else if (it.kind == GAME_MENU_PARAGRAPH) {
            text(it.text, body, TEXT, width_dp);
        } else {
            // A kind that is neither heading nor paragraph is drawn as a key and its action. The
            // action gets the width left beside the key column: in the welcome panel 292 - 90 - 12
            // = 190 dp.
            row_begin(it.text, false, bold, key_dp);
            text(it.action, body, TEXT, width_dp - key_dp - COLUMN_GAP);
            row_end();
        }
    }
}

// ---------------------------------------------------------------------------
// The pages.

void about_page(MenuModel &m)
{
    // The last 12 dp are kept free for the page's 8 dp scroll bar, so lines wrap at the same width
    // whether or not the bar is there.
    float width = MENU_PANEL_DP - 2 * PANEL_PADDING - 12;
    text("Your own copy of " + m.title + ", running natively on this computer.", BODY, TEXT, width);
    if (button("Open Disk…", PRIMARY)) menu_event::open_disk();
    if (m.booted) {
        ImGui::SameLine();
        if (button("Reset")) menu_event::reset();
    }
    // Puts Quit beside whichever button came last: Reset once the game runs, Open Disk… before
    // that.
    ImGui::SameLine();
    if (button("Quit")) menu_event::quit();
    if (m.desktop_offered) {
        if (m.desktop_installed ? button("Remove from desktop") : button("Add to desktop"))
            menu_event::desktop(m.desktop_installed ? "remove" : "add");
        // A note about the last attempt takes the place of the standing explanation.
        if (!m.desktop_note.empty()) hint(m.desktop_note, width);
        else if (m.desktop_installed) hint(m.title + " is in your desktop's application menu.", width);
        else hint("Puts " + m.title + " with its icon into your desktop's application menu.", width);
    }
    if (!m.booted)
        text("To start, choose the game's disk images with Open Disk… or drop them on this window. ADF, ADZ, GZ "
             "and ZIP files are read, and one ZIP may hold every disk. The Disks page shows what is still missing.",
             BODY, TEXT, width);
    page_items(m.about, BODY, BOLD, LABEL_W, width);
    heading("Embercove");
    text("Embercove runs the game's own code on a recreated Amiga chipset and stands in for Kickstart itself, so no "
         "ROM is needed. It contains no game code or data, only optional hacks.",
         BODY, TEXT, width);
    heading("Keys");
    // The rows are drawn at once, in the order of the calls below.
    auto key = [&](const std::string &k, const std::string &action) {
        row_begin(k);
        text(action, BODY, TEXT, STATE_W);
        row_end();
    };
    key(m.menu_key, "this menu; " + m.menu_key + " or Esc closes it once the game runs");
    if (m.state_keys) key("F5 / F9", "save / load the state file");
    key("F12", "screenshot into the shot folder");
    key("Alt+Enter", "fullscreen on or off");
    if (m.joystick) {
        key("Arrows, Ctrl", "the joystick in port 2: the arrows steer, Ctrl fires, Space is button 2");
        key("Controller", "the joystick in port 2 as well");
    }
    key("Fast forward, Rewind", "held: the game runs as fast as it can, or steps back through its last 30 seconds");
    if (m.controls) key("Controls page", "changes which keys and buttons do what");
    if (m.two_joysticks) key("2nd controller", "player 2's joystick in port 1");
}

void disks_page(MenuModel &m)
{
    float width = MENU_PANEL_DP - 2 * PANEL_PADDING - 12;
    heading("Drives");
    for (size_t i = 0; i < m.drives.size(); i++) {
        const DriveRow &drive = m.drives[i];
        // The drives offer the same choice labels, so the row's index has to be part of each
        // button's identity.
        ImGui::PushID(static_cast<int>(i));
        row_begin(drive.name, m.booted);
        if (!m.booted) {
            text(drive.disk);
        } else {
            std::vector<std::string> labels;
            // Stays -1 when the drive's role is not among the choices, and then no button is
            // highlighted.
            int chosen = -1;
            for (size_t c = 0; c < m.drive_choices.size(); c++) {
                labels.push_back(m.drive_choices[c].label);
                if (m.drive_choices[c].role == drive.role) chosen = static_cast<int>(c);
            }
            int clicked = toggle(labels, chosen);
            // The drive is named by its index in m.drives and the disk by its role, not by the
            // label on the button.
            if (clicked >= 0) menu_event::insert(static_cast<int>(i), m.drive_choices[static_cast<size_t>(clicked)].role);
        }
        row_end();
        ImGui::PopID();
    }
    if (!m.booted) hint("These are the disks the game starts with; once it runs, they can be changed here.", width);

    heading("Game disks");
    for (size_t i = 0; i < m.disks.size(); i++) {
        const DiskRow &disk = m.disks[i];
        ImGui::PushID(static_cast<int>(i));
        row_begin(disk.label);
        text(disk.state, BODY, TEXT, STATE_W);
        if (!disk.source.empty()) hint(disk.source, STATE_W);
        if (disk.writable) {
            if (button("Load save disk…")) menu_event::import_disk(static_cast<int>(i));
            hint("Copies the ADF you choose into this file; your file is not changed.", STATE_W);
        }
        row_end();
        ImGui::PopID();
    }
    if (!m.booted) {
        text("A disk that is missing is given with Open Disk… or by dropping its image on this window; the game "
             "starts as soon as every disk it needs to start is there.",
             BODY, TEXT, width);
        if (button("Open Disk…", PRIMARY)) menu_event::open_disk();
    }
    for (const std::string &message : m.messages) text(message, BODY, ERROR_TEXT, width);

    heading("Save states");
    if (!m.booted) {
        text("Save states can be used once the game has started.", BODY, TEXT, width);
        // Nothing that needs a running game is offered before the start; content added below this
        // point would not appear until then.
        return;
    }
    if (button("Quick save")) menu_event::state_save();
    ImGui::SameLine();
    if (button("Quick load")) menu_event::state_load();
    ImGui::SameLine();
    if (button("Save to…")) menu_event::state_save_as();
    ImGui::SameLine();
    if (button("Load from…")) menu_event::state_load_from();
}

void hacks_page(MenuModel &m)
{
    float width = MENU_PANEL_DP - 2 * PANEL_PADDING - 12;
    text("A hack changes how the game behaves: \"original\" keeps the game as it was made, \"modern\" changes it. A "
         "choice applies at once and is remembered.",
         BODY, TEXT, width);
    for (size_t i = 0; i < m.hacks.size(); i++) {
        const OptionRow &hack = m.hacks[i];
        // Kept in a local so that the push and the pop of the alpha below agree even if the status
        // changes while the row is drawn.
        bool mismatch = hack.status == "mismatch";
        ImGui::PushID(static_cast<int>(i));
        if (mismatch) ImGui::PushStyleVar(ImGuiStyleVar_Alpha, 0.5f);  // greyed: it does nothing on this disk
        row_begin(hack.label, true);
        // The value is an index into the list shown: for a hack without choices of its own, 0 is
        // "original" and 1 is "modern".
        int clicked = toggle(hack.type == "choice" ? hack.choices : std::vector<std::string>{"original", "modern"},
                             hack.value);
        if (clicked >= 0) menu_event::choose("hack", static_cast<int>(i), clicked);
        hint(hack.hint, STATE_W);
        if (mismatch) hint("not compatible with this disk image", STATE_W);
        row_end();
        if (mismatch) ImGui::PopStyleVar();
        ImGui::PopID();
    }
}

void controls_page(MenuModel &m)
{
    float width = MENU_PANEL_DP - 2 * PANEL_PADDING - 12;
    text(m.joystick ? "Choose the keys and controller buttons that move the joystick in port 2 and press its "
                      "buttons, and the keys for the game's own commands."
                    : "Choose the keys for the game's own commands.",
         BODY, TEXT, width);
    text("Hold Fast forward and the game runs as fast as this computer allows, without sound; hold Rewind and it "
         "steps back through its last 30 seconds, going on from where you let go.",
         BODY, TEXT, width);
    for (size_t i = 0; i < m.commands.size(); i++) {
        const CommandRow &command = m.commands[i];
        ImGui::PushID(static_cast<int>(i));
        row_begin(command.label, true);
        Flow flow;
        for (size_t k = 0; k < command.keys.size(); k++) {
            std::string chip = command.keys[k].name + " ×";
            flow.next(chip);
            // Numbered within the row's own ID, so chips with the same name stay separate buttons.
            ImGui::PushID(static_cast<int>(k));
            if (button(chip)) menu_event::unbind_key(command.keys[k].input);
            ImGui::PopID();
        }
        // m.binding is the index of the command waiting for a key, or -1. That row shows the
        // prompt in place of its Add key… button, so it cannot be asked twice.
        if (m.binding == static_cast<int>(i)) {
            std::string waiting = std::string("Press a key") + (command.pad ? " or a controller button" : "") +
                                  " (Esc cancels)";
            // The prompt is measured as if it were a button, so it moves to the next line by the
            // same rule as the chips.
            flow.next(waiting);
            ImGui::AlignTextToFramePadding();
            text(waiting, BODY, LIGHT);
        } else {
            flow.next("Add key…");
            if (button("Add key…")) menu_event::bind_key(static_cast<int>(i));
        }
        row_end();
        ImGui::PopID();
    }
    hint(std::string("Click a key to unbind it. ") + m.menu_key + (m.state_keys ? ", F5, F9" : "") +
             ", F12 and Esc cannot be bound.",
         width);
    if (m.joystick)
        hint(std::string("Controllers: the left stick or the D-pad steers. Pad A, B, X and Y are the buttons in "
                         "those places on an Xbox controller. On a plain joystick any button fires; button 2 is "
                         "the second button of a two-button joystick.") +
                 (m.two_joysticks ? " A second controller is player 2's joystick in port 1." : ""),
             width);
    if (button("Restore defaults")) menu_event::bind_defaults();
}

void settings_page(MenuModel &m)
{
    for (size_t i = 0; i < m.settings.size(); i++) {
        const OptionRow &setting = m.settings[i];
        ImGui::PushID(static_cast<int>(i));
        row_begin(setting.label, true);
        // As on the hacks page, the value is an index into the list: 0 is "off" and 1 is "on" for
        // a setting without choices of its own.
        int clicked = toggle(setting.type == "choice" ? setting.choices : std::vector<std::string>{"off", "on"},
                             setting.value);
        if (clicked >= 0) menu_event::choose("setting", static_cast<int>(i), clicked);
        hint(setting.hint, STATE_W);
        row_end();
        ImGui::PopID();
    }
}

const char *page_title(const std::string &page)
{
    // Any name not listed reads "Settings", so a new page needs an entry here as well as in
    // draw_panel.
    return page == "about" ? "About" : page == "disks" ? "Disks" : page == "hacks" ? "Hacks"
         : page == "controls" ? "Controls" : "Settings";
}

// ---------------------------------------------------------------------------
// The parts of the screen.

constexpr ImGuiWindowFlags OVERLAY = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;

// The banner across the top; how far down it reaches.
float draw_banner(const MenuModel &m, ImVec2 size)
{
    // With the banner off, the welcome panel and the notes start from the window's top edge.
    if (!m.banner_on) return 0;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    // A height of 0 leaves that side to the automatic sizing, so the banner spans the window and
    // grows with its text.
    ImGui::SetNextWindowSize(ImVec2(size.x, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(px(16), px(8)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
    ImGui::Begin("##banner", nullptr, OVERLAY | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoInputs);
    // text takes its wrap width in dp, so the pixel width is divided by the ratio; 32 is the 16 dp
    // padding on both sides.
    text(m.banner, BODY, TEXT, size.x / ui.dp - 32);
    float bottom = ImGui::GetWindowPos().y + ImGui::GetWindowSize().y;
    ImGui::End();
    ImGui::PopStyleVar(2);
    return bottom;
}

void draw_welcome(MenuModel &m, float top)
{
    // Cleared before the early return, so a hidden panel cannot count as hovered.
    ui.welcome_drawn = false;
    if (!m.welcome_on || m.open) return;
    ImGui::SetNextWindowPos(ImVec2(px(WELCOME_MARGIN), top + px(WELCOME_MARGIN)));
    // Equal lower and upper widths fix the width, while the height follows the content.
    ImGui::SetNextWindowSizeConstraints(ImVec2(px(WELCOME_W), 0), ImVec2(px(WELCOME_W), FLT_MAX));
    ImGui::PushStyleColor(ImGuiCol_Border, colour(WELCOME_BORDER));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(px(14), px(12)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, std::fmax(1.0f, std::round(ui.dp)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, px(6));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(px(8), px(5)));
    ImGui::Begin("##welcome", nullptr, OVERLAY | ImGuiWindowFlags_AlwaysAutoResize);
    // Begin has already drawn the window's border, so its colour can go and the buttons inside
    // keep theirs. The style variables stay until after End, as the spacing is needed for the
    // content.
    ImGui::PopStyleColor();
    ImGui::PushFont(ui.fonts[SMALL]);
    page_items(m.welcome, SMALL, SMALL_BOLD, 90, WELCOME_W - 28);
    ImGui::Dummy(ImVec2(0, px(2)));
    // The tick goes straight into the model without an event.
    ImGui::Checkbox("Remember", &m.welcome_remember);
    record("button", "Remember");
    // Aligns Close to the right: the content ends at 320 - 14 = 306 dp, and the button's own width
    // is taken off that.
    ImGui::SameLine(px(WELCOME_W - 14) - ImGui::CalcTextSize("Close").x - 2 * ImGui::GetStyle().FramePadding.x);
    if (button("Close")) menu_event::welcome_close();
    ImGui::PopFont();
    ui.welcome_min = ImGui::GetWindowPos();
    ui.welcome_max = ImVec2(ui.welcome_min.x + ImGui::GetWindowSize().x, ui.welcome_min.y + ImGui::GetWindowSize().y);
    // A panel that sizes itself to its content is measured, not drawn, in the frame it appears.
    ui.welcome_drawn = !ImGui::IsWindowAppearing();
    ImGui::End();
    ImGui::PopStyleVar(4);
    if (ui.welcome_drawn) record_rect("welcome", "", ui.welcome_min, ui.welcome_max);
}

void draw_panel(MenuModel &m, ImVec2 size)
{
    if (!m.open) return;
    float w = px(MENU_PANEL_DP), h = size.y - 2 * px(PANEL_MARGIN);
    ImVec2 at((size.x - w) / 2, px(PANEL_MARGIN));
    ImGui::SetNextWindowPos(at);
    ImGui::SetNextWindowSize(ImVec2(w, h));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, colour(menu.panel));
    ImGui::Begin("##panel", nullptr, OVERLAY);
    // Needed because OVERLAY windows do not come to the front by themselves.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());  // over the banner, as the panel comes later
    ImGui::PopStyleColor();
    record_rect("panel", "", at, ImVec2(at.x + w, at.y + h));

    text(m.title, H1);
    if (m.booted) {
        std::string label = m.menu_key + "  Resume";
        // Measured from the visible label alone, before "##resume" is joined to it, so the button
        // ends exactly at the panel's padding.
        float bw = ImGui::CalcTextSize(label.c_str()).x + 2 * ImGui::GetStyle().FramePadding.x;
        ImGui::SameLine(w - px(PANEL_PADDING) - bw);
        if (button(label, PILL, "resume")) menu_event::close();
    }
    std::vector<std::string> pages = menu_nav_pages(m);
    for (size_t i = 0; i < pages.size(); i++) {
        if (i > 0) ImGui::SameLine(0, px(6));
        // In the layout file the navigation buttons read "nav/Disks" and so on, apart from page
        // buttons with the same label.
        ui.scope = "nav/";
        if (button(page_title(pages[i]), pages[i] == m.page ? PILL_CURRENT : PILL)) menu_event::show_page(pages[i].c_str());
        ui.scope.clear();
    }

    // A fixed start keeps the page's top in place whatever the title and the navigation buttons
    // take up.
    ImGui::SetCursorPos(ImVec2(px(PANEL_PADDING), px(PAGE_TOP)));
    // A child window scrolls by itself, so the title and the navigation stay put. Its height is
    // what the panel has left below PAGE_TOP, less the bottom padding.
    ImGui::BeginChild("##page", ImVec2(w - 2 * px(PANEL_PADDING), h - px(PAGE_TOP) - px(PANEL_PADDING)), false);
    // A request that holds for one frame; if it were not cleared, the page could never be scrolled
    // down.
    if (menu.scroll_top) {
        ImGui::SetScrollY(0);
        menu.scroll_top = false;
    }
    if (ui.layout_path) ui.layout += "page\t" + m.page + "\n";
    // The page may not be one the nav bar offers (a test asks for it): it is drawn all the same.
    if (m.page == "disks") disks_page(m);
    else if (m.page == "hacks") hacks_page(m);
    else if (m.page == "controls") controls_page(m);
    else if (m.page == "settings") settings_page(m);
    else about_page(m);
    // ImGui wants this call whatever BeginChild returned.
    ImGui::EndChild();
    ImGui::End();
}

// Notes and the light never take pointer events: they are painted on the
// foreground, over everything, outside every window.
void draw_notes(const MenuModel &m, ImVec2 size, float top)
{
    ImDrawList *list = ImGui::GetForegroundDrawList();
    ImFont *font = ui.fonts[SMALL];
    float y = top + px(NOTE_MARGIN), w = px(NOTE_W), pad_x = px(12), pad_y = px(8);
    float x = size.x - px(NOTE_MARGIN) - w;
    for (const NoteRow &n : m.notes) {
        // Measured with the same font and wrap width as the AddText below; if the two differed,
        // the text would not fit its box.
        ImVec2 text_size = font->CalcTextSizeA(font->FontSize, FLT_MAX, w - 2 * pad_x, n.text.c_str());
        ImVec2 a(x, y), b(x + w, y + text_size.y + 2 * pad_y);
        list->AddRectFilled(a, b, colour32(SURFACE, n.opacity), px(6));
        list->AddRect(a, b, colour32(n.error ? ERROR_BORDER : WELCOME_BORDER, n.opacity), px(6), 0,
                      std::fmax(1.0f, std::round(ui.dp)));
        list->AddText(font, font->FontSize, ImVec2(x + pad_x, y + pad_y), colour32(n.error ? ERROR_TEXT : TEXT, n.opacity),
                      n.text.c_str(), nullptr, w - 2 * pad_x);
        record_rect("note", n.text, a, b);
        // The next note starts 8 dp below this one, so long notes push the later ones down.
        y = b.y + px(8);
    }
}

void draw_light(const MenuModel &m, ImVec2 size)
{
    // A picture that failed to load costs only the light; the rest of the menu still works.
    if (!m.disk_light || !ui.floppy) return;
    ImDrawList *list = ImGui::GetForegroundDrawList();
    float s = px(LIGHT_SIZE);
    ImVec2 b(size.x - px(LIGHT_MARGIN), size.y - px(LIGHT_MARGIN)), a(b.x - s, b.y - s);
    // The picture's colours are premultiplied, and so is the tint that gives it its opacity.
    ImU32 tint = IM_COL32(191, 191, 191, 191);
    // Ties the number in the tint to LIGHT_OPACITY: 0.75 x 255 + 0.5 = 191.75, cut to 191.
    // Changing the opacity stops the build until the tint is changed too.
    static_assert(static_cast<int>(LIGHT_OPACITY * 255 + 0.5f) == 191);
    // The order of these three commands matters: the blend mode has to be set before the image,
    // and the reset after it restores the renderer's own state for whatever is drawn next.
    list->AddCallback(premultiplied_blend, nullptr);
    list->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(ui.floppy)), a, b, ImVec2(0, 0), ImVec2(1, 1), tint);
    list->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
    record_rect("light", "", a, b);
}

// sdl_menu_render skips the ImGui frame when this is false, so a new part of the screen must be
// added here too, or it will not appear by itself.
bool shows_anything(const MenuModel &m)
{
    return m.open || m.banner_on || (m.welcome_on && !m.open) || !m.notes.empty() || m.disk_light;
}

// Window points to pixels.
float pixel_ratio(SDL_Window *window)
{
    // SDL reports the pointer in window points while the menu is laid out in pixels. A window 800
    // points and 1600 pixels wide gives 2; a size that cannot be read gives 1.
    int w = 0, pw = 0, h = 0, ph = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetWindowSizeInPixels(window, &pw, &ph);
    return w > 0 && pw > 0 ? static_cast<float>(pw) / static_cast<float>(w) : 1.0f;
}

// ImGui counts left, right, middle as 0, 1, 2, while SDL numbers the middle button before the
// right one. Other buttons give -1 and are ignored.
int mouse_index(uint8_t button)
{
    return button == SDL_BUTTON_LEFT ? 0 : button == SDL_BUTTON_RIGHT ? 1 : button == SDL_BUTTON_MIDDLE ? 2 : -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// The menu's interface.

int sdl_menu_init(SDL_Window *window, Machine *m)
{
    // SDL hands out a new number at each registration, so it is asked only once however often the
    // menu is set up.
    if (!sdl_menu_action_event) sdl_menu_action_event = SDL_RegisterEvents(1);
    menu.window = window;
    menu.machine = m;
    menu.def = &game_def;
    menu.pages = sdl_menu_game;
    menu.panel = menu_panel_colour(sdl_menu_game_panel);
    // Besides the input state this sets the ratio to 0, so scale_to builds the fonts for the new
    // context instead of keeping pointers from an earlier one.
    ui = Drawing{};
    ui.layout_path = SDL_getenv("EMBERCOVE_TEST_MENU");

    menu.context = ImGui::CreateContext();
    if (!menu.context) {
        std::fprintf(stderr, "menu: cannot load %s\n", "Dear ImGui");
        return -1;
    }
    ImGuiIO &io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing of the menu is kept in files of its own
    io.LogFilename = nullptr;
    io.BackendPlatformName = "embercove_sdl3";
    if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
        std::fprintf(stderr, "menu: cannot load %s\n", "the renderer");
        return -1;
    }
    int pw = 0, ph = 0;
    SDL_GetWindowSizeInPixels(window, &pw, &ph);
    // Has to follow the renderer's init, because scale_to uploads the font texture through it.
    if (scale_to(menu_dp_ratio(SDL_GetWindowDisplayScale(window), pw)) != 0) return -1;
    // The result is not checked: without the picture the menu runs, only without its light.
    ui.floppy = load_texture("floppy.png");
    ui.last_ticks = SDL_GetTicks();

    menu_constants(&menu);
    menu_options_refresh(&menu);
    menu_controls_refresh(&menu);
    return 0;
}

// Also clears up after an sdl_menu_init that failed midway, and does nothing when there is no
// context. The GL context must still be current, as textures are deleted.
void sdl_menu_quit()
{
    if (!menu.context) return;
    if (ui.floppy) glDeleteTextures(1, &ui.floppy);
    ui.floppy = 0;
    // This pointer is set only once the renderer's init has run. The renderer keeps its data in
    // the ImGui context, so it has to shut down before that is destroyed.
    if (ImGui::GetIO().BackendRendererUserData) ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(menu.context);
    menu.context = nullptr;
}

void sdl_menu_show(int open)
{
    menu.model.open = open != 0;
    // Opening and closing both drop a pending key choice, so a key pressed later is not bound by
    // surprise.
    menu.model.binding = -1;
    if (!open) return;
    menu_options_refresh(&menu);
    menu_disks_refresh(&menu);
    menu_controls_refresh(&menu);
}

// Unlike sdl_menu_show this neither opens the menu nor ends a pending key choice; it updates the
// rows that depend on whether the game runs.
void sdl_menu_refresh(int booted)
{
    menu.model.booted = booted != 0;
    menu_options_refresh(&menu);
    menu_disks_refresh(&menu);
}

int sdl_menu_is_open()
{
    return menu.model.open;
}

int sdl_menu_binding()
{
    // A pending choice counts only while the panel is open.
    return menu.model.open && menu.model.binding >= 0;
}

void sdl_menu_bind(int code)
{
    // A negative code cancels. binding counts from the first row of the controls page, so
    // sdl_commands_first() is added to reach the command's own number.
    if (code >= 0 && menu.model.binding >= 0) sdl_bindings_add(code, sdl_commands_first() + menu.model.binding);
    menu.model.binding = -1;
    // Rebuilds the rows so that a new key shows up as a chip.
    menu_controls_refresh(&menu);
}

// The bridge from SDL3's events to ImGui: the pointer, its buttons and the wheel.
void sdl_menu_event(const SDL_Event *e)
{
    if (!menu.context) return;
    ImGuiIO &io = ImGui::GetIO();
    float ratio = pixel_ratio(menu.window);
    switch (e->type) {
    case SDL_EVENT_MOUSE_MOTION: ui.mouse = ImVec2(e->motion.x * ratio, e->motion.y * ratio); break;
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP: {
        int i = mouse_index(e->button.button);
        if (i < 0) break;
        // The event's own position is used, so a click lands in the right place even without a
        // motion event before it.
        ui.mouse = ImVec2(e->button.x * ratio, e->button.y * ratio);
        if (ui.step_count < Drawing::STEP_LIMIT)
            ui.steps[ui.step_count++] = {ui.mouse, i, e->type == SDL_EVENT_MOUSE_BUTTON_DOWN};
        break;
    }
    case SDL_EVENT_MOUSE_WHEEL:
        // Added up until a frame uses it, so several turns of the wheel between two frames all
        // count. SDL reports flipped scrolling with the opposite sign, which is undone here.
        io.MouseWheel += e->wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e->wheel.y : e->wheel.y;
        io.MouseWheelH += e->wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e->wheel.x : e->wheel.x;
        break;
    case SDL_EVENT_WINDOW_MOUSE_LEAVE: ui.mouse = ImVec2(-FLT_MAX, -FLT_MAX); break;
    case SDL_EVENT_WINDOW_FOCUS_LOST:
        // A release that happens while another window has the focus may not arrive here, so held
        // buttons are let go and waiting changes dropped; otherwise a button could stay pressed.
        ui.step_count = 0;
        for (bool &down : ui.down) down = false;
        break;
    default: break;
    }
}

// Combines the latest pointer position with the rectangle of the last drawn frame. The right and
// bottom edges do not belong to the panel.
int sdl_menu_welcome_hover()
{
    const MenuModel &m = menu.model;
    if (!m.welcome_on || m.open || !ui.welcome_drawn) return 0;
    return ui.mouse.x >= ui.welcome_min.x && ui.mouse.x < ui.welcome_max.x && ui.mouse.y >= ui.welcome_min.y &&
           ui.mouse.y < ui.welcome_max.y;
}

// Any level but 0 makes the note an error, drawn in the error colours. The time stored here lets
// menu_notes_tick work out its age.
void sdl_menu_notify(const char *text, int level)
{
    menu.model.notes.push_back(NoteRow{text, level != 0, 0, SDL_GetTicks()});
}

// A new banner replaces the one on show and starts its time afresh.
void sdl_menu_banner(const char *text)
{
    menu.model.banner = text;
    menu.model.banner_on = true;
    menu.banner_time = SDL_GetTicks();
}

// Added to the earlier messages, which the Disks page shows in the error colour.
void sdl_menu_message(const char *text)
{
    menu.model.messages.push_back(text);
}

void sdl_menu_render(SDL_Window *window)
{
    if (!menu.context) return;
    MenuModel &m = menu.model;
    uint64_t now = SDL_GetTicks();
    // The timed parts advance before the early returns below, so they keep to the clock even in
    // frames where nothing can be drawn.
    menu_banner_tick(&menu, now);
    menu_notes_tick(&m.notes, now);
    if (menu.machine) menu_light_tick(&menu, amiga_counters(menu.machine).disk_accesses, now);

    int pw = 0, ph = 0;
    SDL_GetWindowSizeInPixels(window, &pw, &ph);
    // A window without any pixels, such as a minimised one, has nothing to draw on.
    if (pw <= 0 || ph <= 0) return;
    if (scale_to(menu_dp_ratio(SDL_GetWindowDisplayScale(window), pw)) != 0) {
        // The fonts could not be built at the new size: the menu waits for another.
        return;
    }
    ImGuiIO &io = ImGui::GetIO();
    // Layout is done in pixels, so the framebuffer scale is 1; the screen's density is already in
    // the dp ratio.
    io.DisplaySize = ImVec2(static_cast<float>(pw), static_cast<float>(ph));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    // ImGui requires a time step above zero, so two frames within the same millisecond count as 1
    // ms, or 0.001 s.
    io.DeltaTime = static_cast<float>(now > ui.last_ticks ? now - ui.last_ticks : 1) / 1000.0f;
    ui.last_ticks = now;
    io.MousePos = ui.mouse;
    // With a press and a release waiting, this frame shows the button down and the next one up.
    // The pointer is put where the change happened, even if it has moved on since.
    if (ui.step_count > 0) {
        const Drawing::MouseStep step = ui.steps[0];
        // Moves the rest one place forward; std::copy allows the overlap because the target starts
        // before the source.
        std::copy(ui.steps + 1, ui.steps + ui.step_count, ui.steps);
        ui.step_count--;
        ui.down[step.button] = step.down;
        io.MousePos = step.at;
    }
    for (int i = 0; i < 3; i++) io.MouseDown[i] = ui.down[i];
    ui.layout.clear();
    if (!shows_anything(m)) {
        ui.welcome_drawn = false;
        // Without an ImGui frame nothing uses up the wheel, and the turns made while playing would
        // scroll the page once the panel opens.
        io.MouseWheel = io.MouseWheelH = 0;
        write_layout();
        return;
    }

    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    ImVec2 size = io.DisplaySize;
    // The banner comes first because its lower edge is where the welcome panel and the notes
    // begin.
    float top = draw_banner(m, size);
    draw_welcome(m, top);
    draw_panel(m, size);
    draw_notes(m, size, top);
    draw_light(m, size);
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    write_layout();
}
