// The compiled-in game: the disk table and the content tests (on images from the ADF builder and on images made by hand),
// the known-dump table, the boot drive sets, the menu pages, and the inert
// hack mechanism.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "adf_builder.h"
#include "amiga.h"
#include "game.h"
#include "game_dumps.h"
#include "game_menu.h"
#include "machine_harness.h"

namespace {

constexpr size_t ADF_SIZE = 901120;
constexpr size_t ROOT_NAME = 0x6E1B0;  // block 880 x 512 + 432: the volume name's length byte

using Image = std::vector<uint8_t>;

Image volume(const char *name, bool ffs = false)
{
    AdfBuilder b;
    EXPECT_EQ(adf_init(&b, name, ffs), 0) << adf_error(&b);
    return b.image;
}

// A blank image with only "DOS" at the start and the given bytes at the
// volume name's place: nothing else of a file system.
Image by_hand(std::vector<uint8_t> name)
{
    Image img(ADF_SIZE, 0);
    std::memcpy(img.data(), "DOS", 3);
    if (!name.empty()) std::memcpy(img.data() + ROOT_NAME, name.data(), name.size());
    return img;
}

Image with(Image img, const std::function<void(Image &)> &change)
{
    change(img);
    return img;
}

struct IdentifyCase {
    const char *what;
    Image image;
    int role;  // -1: no role accepts it
};

TEST(GameIdentify, EachContentTestAcceptsOnlyItsVolume)
{
    const IdentifyCase cases[] = {
        {"TW1", volume("TW1"), 0},
        {"TW2", volume("TW2"), 1},
        {"TW3", volume("TW3"), 2},
        {"TW4", volume("TW4"), 3},
        {"TW3 on FFS", volume("TW3", true), 2},
        {"TW12 (length byte 4)", volume("TW12"), -1},
        {"TW", volume("TW"), -1},
        {"TW0", volume("TW0"), -1},
        {"TW5", volume("TW5"), -1},
        {"tw3 (compared byte for byte)", volume("tw3"), -1},
        {"Tw3", volume("Tw3"), -1},
        {"TW3 with a trailing blank", volume("TW3 "), -1},
        {"Tiltworks", volume("Tiltworks"), -1},
        {"TW3 one byte short", with(volume("TW3"), [](Image &i) { i.pop_back(); }), -1},
        {"TW3 one byte long", with(volume("TW3"), [](Image &i) { i.push_back(0); }), -1},
        {"TW3 twice as long", with(volume("TW3"), [](Image &i) { i.resize(2 * ADF_SIZE); }), -1},
        {"TW3 without DOS", with(volume("TW3"), [](Image &i) { i[0] = 'K'; }), -1},
        {"TW3 with dos", with(volume("TW3"), [](Image &i) { std::memcpy(i.data(), "dos", 3); }), -1},
        {"TW3 with DOX", with(volume("TW3"), [](Image &i) { i[2] = 'X'; }), -1},
        {"by hand: DOS and 3 TW2", by_hand({3, 'T', 'W', '2'}), 1},
        {"by hand: DOS and 3 TW3 then more characters", by_hand({3, 'T', 'W', '3', 'X', 'Y'}), 2},
        {"by hand: DOS and 4 TW3X", by_hand({4, 'T', 'W', '3', 'X'}), -1},
        {"by hand: DOS and 2 TW", by_hand({2, 'T', 'W', '3'}), -1},
        {"by hand: name one byte early",
         with(by_hand({}), [](Image &i) { std::memcpy(i.data() + ROOT_NAME - 1, "\3TW1", 4); }), -1},
        {"by hand: no DOS",
         with(by_hand({3, 'T', 'W', '1'}), [](Image &i) { std::memset(i.data(), 0, 3); }), -1},
    };
    ASSERT_EQ(game_def.disk_count, 4u);
    for (const IdentifyCase &c : cases) {
        for (int role = 0; role < 4; role++) {
            int (*identify)(const uint8_t *, size_t) = game_def.disks[role].identify;
            ASSERT_NE(identify, nullptr);
            EXPECT_EQ(identify(c.image.data(), c.image.size()), role == c.role ? 1 : 0)
                << c.what << ", role " << role;
        }
    }
}

TEST(GameIdentify, EmptyImageIsNoDisk)
{
    const uint8_t none[1] = {0};
    EXPECT_EQ(tiltworksaga_identify_disk1(none, 0), 0);
    EXPECT_EQ(tiltworksaga_identify_disk4(none, 0), 0);
}

TEST(GameDef, DiskRoles)
{
    struct Row {
        const char *id;
        const char *label;
        int (*identify)(const uint8_t *, size_t);
    };
    const Row rows[] = {
        {"disk1", "Disk 1", tiltworksaga_identify_disk1},
        {"disk2", "Disk 2", tiltworksaga_identify_disk2},
        {"disk3", "Disk 3", tiltworksaga_identify_disk3},
        {"disk4", "Disk 4", tiltworksaga_identify_disk4},
    };
    ASSERT_EQ(game_def.disk_count, std::size(rows));
    for (size_t r = 0; r < std::size(rows); r++) {
        const GameDisk &d = game_def.disks[r];
        EXPECT_STREQ(d.id, rows[r].id) << r;
        EXPECT_STREQ(d.label, rows[r].label) << r;
        EXPECT_EQ(d.writable, 0u) << r;
        EXPECT_EQ(d.identify, rows[r].identify) << r;
    }
}

TEST(GameDef, DiskOfRole)
{
    const struct {
        int role;
        const char *id;  // null: no such role
    } cases[] = {{-1, nullptr}, {0, "disk1"}, {1, "disk2"}, {2, "disk3"}, {3, "disk4"}, {4, nullptr}, {127, nullptr}};
    for (const auto &c : cases) {
        const GameDisk *d = game_disk(&game_def, c.role);
        if (!c.id) {
            EXPECT_EQ(d, nullptr) << c.role;
        } else {
            ASSERT_NE(d, nullptr) << c.role;
            EXPECT_STREQ(d->id, c.id);
        }
    }
}

const char *const REFUSAL =
    "This two-disk repack starts the game from its own launcher, an Intuition window on the Workbench "
    "screen, which this runtime does not draw. Give the four-disk set or the MLT two-disk repack";

TEST(GameDumps, TheTwelveRows)
{
    const GameDump rows[] = {
        {0x708FC612, "disk1", "four", 1, "Tiltworks (1993)(Harrowgate)(AGA)(Disk 1 of 4)[cr QRV]"},
        {0xECED3E6C, "disk2", "four", 1, "Tiltworks (1993)(Harrowgate)(AGA)(Disk 2 of 4)"},
        {0xFF04B00C, "disk3", "four", 1, "Tiltworks (1993)(Harrowgate)(AGA)(Disk 3 of 4)"},
        {0x912A609F, "disk4", "four", 1, "Tiltworks (1993)(Harrowgate)(AGA)(Disk 4 of 4)"},
        {0xD917E8DA, "disk1", "four", 1, "Tiltworks (1993)(Harrowgate)(AGA)(Disk 1 of 4)[cr QRV][a]"},
        {0x24774EB1, "disk2", "four", 1, "Tiltworks (1993)(Harrowgate)(AGA)(Disk 2 of 4)[h]"},
        {0xEE409E83, "disk3", "four", 1, "Tiltworks (1993)(Harrowgate)(AGA)(Disk 3 of 4)[h]"},
        {0x3A08CB49, "disk4", "four", 1, "Tiltworks (1993)(Harrowgate)(AGA)(Disk 4 of 4)[h]"},
        {0x53FB98D9, "disk1", "mlt", 1, "Tiltworks (1993)(Harrowgate)(AGA)(Disk 1 of 2)[cr QRV][h MLT]"},
        {0x8527B454, "disk2", "mlt", 1, "Tiltworks (1993)(Harrowgate)(AGA)(Disk 2 of 2)[cr QRV][h MLT]"},
        {0xB9FF5C62, "disk1", nullptr, 2, REFUSAL},
        {0xEDE3A7F9, "disk2", nullptr, 2, REFUSAL},
    };
    ASSERT_EQ(sdl_dump_count, 12u);
    for (size_t i = 0; i < std::size(rows); i++) {
        const GameDump &d = sdl_dumps[i];
        EXPECT_EQ(d.crc, rows[i].crc) << "row " << i;
        EXPECT_STREQ(d.role, rows[i].role) << "row " << i;
        if (rows[i].set) {
            EXPECT_STREQ(d.set, rows[i].set) << "row " << i;
        } else {
            EXPECT_EQ(d.set, nullptr) << "row " << i;
        }
        EXPECT_EQ(d.kind, rows[i].kind) << "row " << i;
        EXPECT_STREQ(d.name, rows[i].name) << "row " << i;
    }
    EXPECT_EQ(GAME_DUMP_VERIFIED, 0u);
    EXPECT_EQ(GAME_DUMP_KNOWN, 1u);
    EXPECT_EQ(GAME_DUMP_REFUSED, 2u);
}

TEST(GameDumps, RefusalTextIsTheUsersMessage)
{
    // Written out once more in full, so a change to either copy shows.
    const std::string r = std::string("This two-disk repack starts the game from its own launcher, ") +
                          "an Intuition window on the Workbench screen, which this runtime does not draw. " +
                          "Give the four-disk set or the MLT two-disk repack";
    int refused = 0;
    for (uint32_t i = 0; i < sdl_dump_count; i++) {
        if (sdl_dumps[i].kind != GAME_DUMP_REFUSED) continue;
        EXPECT_EQ(sdl_dumps[i].name, r) << "row " << i;
        refused++;
    }
    EXPECT_EQ(refused, 2);
}

TEST(GameDumps, EveryRowNamesAReadOnlyRoleAndCrcsAreUnique)
{
    std::set<uint32_t> crcs;
    for (uint32_t i = 0; i < sdl_dump_count; i++) {
        EXPECT_TRUE(crcs.insert(sdl_dumps[i].crc).second) << "row " << i;
        bool found = false;
        for (uint32_t r = 0; r < game_def.disk_count; r++)
            if (std::strcmp(game_def.disks[r].id, sdl_dumps[i].role) == 0 && !game_def.disks[r].writable) found = true;
        EXPECT_TRUE(found) << "row " << i;
    }
}

constexpr uint32_t D1 = 1, D2 = 2, D3 = 4, D4 = 8;  // role bits of disks 1-4

struct BootCase {
    const char *what;
    uint32_t present;
    int32_t drives[4];
    uint32_t missing;
};

void check_boot(const GameDef &def, const BootCase &c)
{
    int32_t out[4] = {7, 7, 7, 7};
    game_boot_drives(&def, c.present, out);
    for (int i = 0; i < 4; i++) EXPECT_EQ(out[i], c.drives[i]) << c.what << ", DF" << i;
    EXPECT_EQ(game_missing_roles(&def, c.present), c.missing) << c.what;
}

TEST(GameBoot, DriveSetsOfTheGame)
{
    const BootCase cases[] = {
        {"no disks", 0, {0, 1, -1, -1}, D1 | D2},
        {"disk 1", D1, {0, 1, -1, -1}, D2},
        {"disk 2", D2, {0, 1, -1, -1}, D1},
        {"disks 1 and 2", D1 | D2, {0, 1, -1, -1}, 0},
        {"disks 1, 2 and 3", D1 | D2 | D3, {0, 1, -1, -1}, 0},
        {"disks 1, 2 and 4", D1 | D2 | D4, {0, 1, -1, -1}, 0},
        {"disks 3 and 4", D3 | D4, {0, 1, -1, -1}, D1 | D2},
        {"disks 2, 3 and 4", D2 | D3 | D4, {0, 1, -1, -1}, D1},
        {"all four", D1 | D2 | D3 | D4, {0, 1, 2, 3}, 0},
        {"all four and unrelated bits", 0xFFFFFFFF, {0, 1, 2, 3}, 0},
    };
    for (const BootCase &c : cases) check_boot(game_def, c);
}

TEST(GameBoot, DriveSetsOfOtherDefinitions)
{
    // Without a second assignment the basic one always stands.
    GameDef plain = game_def;
    plain.drives_optional = nullptr;
    const BootCase plain_cases[] = {
        {"plain, no disks", 0, {0, 1, -1, -1}, D1 | D2},
        {"plain, all four", D1 | D2 | D3 | D4, {0, 1, -1, -1}, 0},
    };
    for (const BootCase &c : plain_cases) check_boot(plain, c);

    // Empty drives of the second assignment need no image; the missing roles
    // come only from the basic assignment.
    static const int32_t sparse[4] = {0, -1, 2, -1};
    GameDef other = game_def;
    other.drives[0] = 1;
    other.drives[1] = -1;
    other.drives[2] = -1;
    other.drives[3] = 3;
    other.drives_optional = &sparse;
    const BootCase other_cases[] = {
        {"other, none", 0, {1, -1, -1, 3}, D2 | D4},
        {"other, disks 1 and 3", D1 | D3, {0, -1, 2, -1}, D2 | D4},
        {"other, disk 1", D1, {1, -1, -1, 3}, D2 | D4},
        {"other, disks 2 and 4", D2 | D4, {1, -1, -1, 3}, 0},
    };
    for (const BootCase &c : other_cases) check_boot(other, c);
}

struct ItemRow {
    uint32_t kind;
    const char *text;
    const char *action;
};

void check_page(const char *name, const std::vector<ItemRow> &want)
{
    const GameMenuPage *page = nullptr;
    for (const GameMenuPage *p = sdl_menu_game; p->name; p++)
        if (std::strcmp(p->name, name) == 0) page = p;
    ASSERT_NE(page, nullptr) << name;
    ASSERT_EQ(page->item_count, want.size()) << name;
    for (size_t i = 0; i < want.size(); i++) {
        const GameMenuItem &it = page->items[i];
        EXPECT_EQ(it.kind, want[i].kind) << name << " item " << i;
        EXPECT_STREQ(it.text, want[i].text) << name << " item " << i;
        if (want[i].action) {
            EXPECT_STREQ(it.action, want[i].action) << name << " item " << i;
        } else {
            EXPECT_EQ(it.action, nullptr) << name << " item " << i;
        }
    }
}

constexpr uint32_t H = 0, P = 1, ROW = 2;  // heading, paragraph, key-and-action row

TEST(GameMenu, WelcomePage)
{
    check_page("welcome", {
                              {H, "{{title}}", nullptr},
                              {P, "Played with the keyboard", nullptr},
                              {ROW, "F1 to F8", "number of players"},
                              {ROW, "Shift, Alt", "flippers"},
                              {ROW, "Down", "plunger"},
                              {ROW, "Space", "nudge"},
                              {ROW, "{{menu_key}}", "embercove menu"},
                          });
}

TEST(GameMenu, AboutPage)
{
    check_page("about", {
                            {P, "Requires the four disks of the AGA release (or the MLT two-disk repack).", nullptr},
                            {H, "Controls", nullptr},
                            {ROW, "F1 to F8", "on a table: start a game for that many players"},
                            {ROW, "Shift / Alt", "left and right flippers"},
                            {ROW, "Down", "pull the plunger; let go to launch the ball"},
                            {ROW, "Space", "nudge the table"},
                            {ROW, "Esc", "quit the table"},
                        });
}

TEST(GameMenu, TwoPagesThenTheEndAndThePanelColour)
{
    EXPECT_EQ(GAME_MENU_HEADING, H);
    EXPECT_EQ(GAME_MENU_PARAGRAPH, P);
    EXPECT_EQ(GAME_MENU_ROW, ROW);
    ASSERT_NE(sdl_menu_game[0].name, nullptr);
    ASSERT_NE(sdl_menu_game[1].name, nullptr);
    EXPECT_EQ(sdl_menu_game[2].name, nullptr);
    EXPECT_EQ(sdl_menu_game_panel, 0x101c3cf0u);  // #101c3cf0
}

TEST(GameHacks, NoneSoHooksAndFrameActionsAreInert)
{
    MachineHarness h;
    auto before = std::make_unique<Machine>();
    std::memcpy(before.get(), h.m, sizeof(Machine));
    for (uint32_t pc : {0x000000u, 0x001000u, 0x1FFFFEu, 0xC00000u})
        EXPECT_EQ(game_hook_run(h.m, pc), 0) << pc;
    game_hacks_frame(h.m);
    for (int index : {-1, 0, 1, 15, 16}) EXPECT_EQ(game_hack_set(h.m, index, 0), -1) << index;
    EXPECT_EQ(game_system_cursor(h.m), 0);
    EXPECT_EQ(std::memcmp(before.get(), h.m, sizeof(Machine)), 0);
}

// A definition made for these tests: an on/off hack with two hooks anchored
// on the same chip-RAM bytes, a choice hack with a per-frame action, a cursor
// setting, a choice hack without choices and one with a bad hook address.
struct HookLog {
    int calls;
    uint32_t value;
    int frames;
    int replace;  // what the hook function returns
};
HookLog hook_log;

int test_hook(Machine *m, uint32_t value)
{
    hook_log.calls++;
    hook_log.value = value;
    if (hook_log.replace) m->cpu.pc += 2;
    return hook_log.replace;
}
void test_frame(Machine *) { hook_log.frames++; }

GameAnchor chip_anchor = {0x1000, 4, 0};  // crc set per test from the bytes "HOOK"
const GameHook turbo_hooks[] = {{0x1FFFFE, &chip_anchor, test_hook}, {0xC00000, &chip_anchor, test_hook}};
const char *const speed_choices[] = {"slow", "fast", "faster", nullptr};
const char *const no_choices[] = {nullptr};
const GameHook bad_hooks[] = {{0x1001, nullptr, test_hook}};
const GameHack turbo = {{"turbo", "Turbo", "", GAME_SETTING_ONOFF, 0, nullptr}, turbo_hooks, 2, nullptr};
const GameHack speed = {{"speed", "Speed", "", GAME_SETTING_CHOICE, 0, speed_choices}, nullptr, 0, test_frame};
const GameHack cursor = {{"cursor", "Cursor", "", GAME_SETTING_ONOFF, 0, nullptr}, nullptr, 0, nullptr};
const GameHack empty = {{"empty", "Empty", "", GAME_SETTING_CHOICE, 0, no_choices}, nullptr, 0, nullptr};
const GameHack bad = {{"bad", "Bad", "", GAME_SETTING_ONOFF, 0, nullptr}, bad_hooks, 1, nullptr};
const GameHack *const test_hacks[] = {&turbo, &speed, &cursor, &empty, &bad};

GameDef hack_def()
{
    GameDef d = game_def;
    d.settings = test_hacks;
    d.setting_count = 5;
    d.cursor_setting = &cursor;
    return d;
}

bool hook_bit(const Machine *m, uint32_t bit) { return (m->hook_bits[bit / 32] >> (bit % 32)) & 1; }

TEST(GameHacks, SetRefusesOutOfRangeAndChangesNothing)
{
    MachineHarness h;
    GameDef d = hack_def();
    struct Case {
        int index;
        uint32_t value;
    } cases[] = {{-1, 0}, {5, 0}, {16, 1}, {0, 2}, {1, 3}, {3, 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(game_hack_set_def(&d, h.m, c.index, c.value), -1) << c.index << " " << c.value;
    }
    for (uint32_t v : h.m->hack_value) EXPECT_EQ(v, 0u);
    EXPECT_EQ(h.m->hook_count, 0u);
    EXPECT_EQ(game_hack_set_def(&d, h.m, 1, 2), 0);
    EXPECT_EQ(h.m->hack_value[1], 2u);
    EXPECT_EQ(h.m->hook_count, 0u);  // a choice hack without hooks marks nothing
}

TEST(GameHacks, HookBitsFollowTheHacksThatAreOn)
{
    MachineHarness h;
    GameDef d = hack_def();
    ASSERT_EQ(game_hack_set_def(&d, h.m, 0, 1), 0);
    EXPECT_EQ(h.m->hook_count, 2u);
    EXPECT_TRUE(hook_bit(h.m, 0xFFFFF));    // 0x1FFFFE
    EXPECT_TRUE(hook_bit(h.m, 0x100000));   // 0xC00000
    EXPECT_FALSE(hook_bit(h.m, 0xFFFFE));
    uint32_t set = 0;
    for (uint32_t w : h.m->hook_bits) set += __builtin_popcount(w);
    EXPECT_EQ(set, 2u);
    ASSERT_EQ(game_hack_set_def(&d, h.m, 0, 0), 0);
    EXPECT_EQ(h.m->hook_count, 0u);
    for (uint32_t w : h.m->hook_bits) EXPECT_EQ(w, 0u);
    EXPECT_EQ(h.m->fatal, 0u);
}

TEST(GameHacks, HookOutsideEvenRamIsAFatalErrorOfTheDefinition)
{
    MachineHarness h;
    GameDef d = hack_def();
    EXPECT_EQ(game_hack_set_def(&d, h.m, 4, 1), 0);
    EXPECT_EQ(h.m->hook_count, 0u);
    EXPECT_STREQ(h.m->fatal_msg, "hack bad: hook pc 0x001001 is not an even RAM address");
}

TEST(GameHacks, AnchorMustLieInOneRamAndMatch)
{
    MachineHarness h;
    std::memcpy(h.m->chip + 0x1FFFFC, "ABCD", 4);
    std::memcpy(h.m->slow, "WXYZ", 4);
    uint32_t abcd = amiga_crc32("ABCD", 4), wxyz = amiga_crc32("WXYZ", 4);
    struct Case {
        GameAnchor a;
        bool ok;
    } cases[] = {
        {{0x1FFFFC, 4, abcd}, true},
        {{0x1FFFFC, 4, abcd ^ 1}, false},
        {{0x1FFFFC, 5, abcd}, false},     // reaches past 0x1FFFFF
        {{0xC00000, 4, wxyz}, true},
        {{0xC7FFFE, 4, 0}, false},        // reaches past slow RAM
        {{0xBFFFFE, 4, 0}, false},
        {{0x1FFFFC, 0, 0}, false},        // empty
        {{0xFFFFFFFF, 2, 0}, false},      // wraps the address space
    };
    for (const Case &c : cases) EXPECT_EQ(game_anchor_ok(h.m, &c.a), c.ok) << std::hex << c.a.addr << " " << c.a.len;
    EXPECT_FALSE(game_anchor_ok(h.m, nullptr));
}

TEST(GameHacks, HookRunsOnlyWithItsAnchorAndStateIsSticky)
{
    MachineHarness h;
    GameDef d = hack_def();
    std::memcpy(h.m->chip + 0x1000, "HOOK", 4);
    chip_anchor.crc = amiga_crc32("HOOK", 4) ^ 1;  // another version of the game
    ASSERT_EQ(game_hack_set_def(&d, h.m, 0, 1), 0);
    hook_log = {};
    hook_log.replace = 1;
    uint64_t insns = h.m->insns;
    EXPECT_EQ(game_hook_run_def(&d, h.m, 0xC00000), 0);
    EXPECT_EQ(hook_log.calls, 0);
    EXPECT_EQ(h.m->hack_state[0], GAME_HACK_MISMATCH);

    chip_anchor.crc = amiga_crc32("HOOK", 4);
    h.m->cpu.pc = 0xC00000;
    EXPECT_EQ(game_hook_run_def(&d, h.m, 0xC00000), 1);
    EXPECT_EQ(hook_log.calls, 1);
    EXPECT_EQ(hook_log.value, 1u);
    EXPECT_EQ(h.m->cpu.pc, 0xC00002u);
    EXPECT_EQ(h.m->insns, insns + 1);
    EXPECT_EQ(h.m->hack_state[0], GAME_HACK_ACTIVE);

    chip_anchor.crc ^= 1;  // a mismatch after a run leaves the hack active
    EXPECT_EQ(game_hook_run_def(&d, h.m, 0xC00000), 0);
    EXPECT_EQ(h.m->hack_state[0], GAME_HACK_ACTIVE);

    chip_anchor.crc ^= 1;
    hook_log.replace = 0;  // a hook that runs before the instruction lets the CPU execute it
    EXPECT_EQ(game_hook_run_def(&d, h.m, 0x1FFFFE), 0);
    EXPECT_EQ(hook_log.calls, 2);
    EXPECT_EQ(h.m->insns, insns + 1);
    EXPECT_EQ(game_hook_run_def(&d, h.m, 0x2000), 0);  // no hook there
    EXPECT_EQ(hook_log.calls, 2);
}

TEST(GameHacks, FrameActionsAndCursorFollowTheirValues)
{
    MachineHarness h;
    GameDef d = hack_def();
    hook_log = {};
    game_hacks_frame_def(&d, h.m);
    EXPECT_EQ(hook_log.frames, 0);
    EXPECT_EQ(game_system_cursor_def(&d, h.m), 0);
    ASSERT_EQ(game_hack_set_def(&d, h.m, 1, 1), 0);
    ASSERT_EQ(game_hack_set_def(&d, h.m, 2, 1), 0);
    game_hacks_frame_def(&d, h.m);
    EXPECT_EQ(hook_log.frames, 1);
    EXPECT_EQ(game_system_cursor_def(&d, h.m), 1);
    d.setting_count = 2;  // the cursor setting is not among the definition's hacks
    EXPECT_EQ(game_system_cursor_def(&d, h.m), 0);
}

}  // namespace
