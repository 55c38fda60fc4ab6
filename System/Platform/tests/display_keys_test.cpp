// Keys and pen: the display window's messages, one table of sequences, and the OnInput calls
// each must give.
#include "display_keys.h"
#include "display_test_support.h"

namespace {

// Evaluated at static initialisation, so UseFreshDevice runs once for this file before its tests.
const std::string &g_root = cehost::UseFreshDevice("display_keys");

// Each kind becomes one window message in Send.
enum E_kind { DOWN, REPEAT, UP, HOT_DOWN, HOT_UP, PEN_DOWN, PEN_MOVE, PEN_UP };

struct S_event {
    E_kind kind;
    uint32_t key;   // virtual key; pen: x
    // Pen y; key events leave it 0.
    int32_t y = 0;
};

struct S_sequence {
    const char *name;
    std::vector<S_event> events;
    std::vector<S_input_call> calls;
};

// lParam bit 30 marks a key already down, so REPEAT and UP set it, and bit 31 marks a release;
// WM_HOTKEY takes the virtual key in the high word and MOD_KEYUP in the low word for a release.
// MAKELPARAM keeps 16 bits per coordinate, so a negative x must be given as its 16-bit pattern.
void Send(HWND window, const S_event &e)
{
    switch (e.kind) {
    case DOWN: SendMessageW(window, WM_KEYDOWN, e.key, 1); break;
    case REPEAT: SendMessageW(window, WM_KEYDOWN, e.key, LPARAM(1u | 1u << 30)); break;
    case UP: SendMessageW(window, WM_KEYUP, e.key, LPARAM(1u | 1u << 30 | 1u << 31)); break;
    case HOT_DOWN: SendMessageW(window, WM_HOTKEY, 0, MAKELPARAM(0, e.key)); break;
    case HOT_UP: SendMessageW(window, WM_HOTKEY, 0, MAKELPARAM(MOD_KEYUP, e.key)); break;
    // wParam 1 is the left button held.
    case PEN_DOWN: SendMessageW(window, WM_LBUTTONDOWN, 1, MAKELPARAM(e.key, e.y)); break;
    case PEN_MOVE: SendMessageW(window, WM_MOUSEMOVE, 1, MAKELPARAM(e.key, e.y)); break;
    case PEN_UP: SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(e.key, e.y)); break;
    }
}

// Key calls carry no pen position or flags.
S_input_call Key(int32_t key, uint32_t state, bool repeat = false)
{
    return S_input_call{key, repeat, state, 0, 0, 0};
}

// Pen calls carry key 0; in the sequences below flags 1, 0x100 and 0x10000 go with pen down, move
// and up.
S_input_call Pen(int32_t x, int32_t y, uint32_t state, uint32_t flags)
{
    return S_input_call{0, false, state, x, y, flags};
}

class DisplayKeys : public C_display_test {};

}  // namespace

// Held keys have bits in the state: left 0x1, up 0x2, right 0x4, down 0x8, enter 0x10, soft keys
// 0x20 and 0x40, back 0x80, shift 0x800, control 0x40000000, digit n 1 << (12 + n), so '9' held
// with '0' gives 0x200000 | 0x1000. Releasing such a key reports key 0 with the new state.
TEST_F(DisplayKeys, SequencesGiveTheseInputs)
{
    const S_sequence sequences[] = {
        {"shift, then A, then shift released",
         {{DOWN, VK_SHIFT}, {DOWN, 'A'}, {UP, 'A'}, {UP, VK_SHIFT}},
         {Key(KEY_SHIFT, 0x800), Key(65, 0x800), Key(0, 0)}},
        {"A without shift", {{DOWN, 'A'}, {UP, 'A'}}, {Key(97, 0)}},
        {"Z without shift is lower case",
         {{DOWN, 'Z'}}, {Key('z', 0)}},
        {"up held: repeats, then the release clears its bit",
         {{DOWN, VK_UP}, {REPEAT, VK_UP}, {REPEAT, VK_UP}, {UP, VK_UP}},
         {Key(KEY_UP, 0x2), Key(KEY_UP, 0x2, true), Key(KEY_UP, 0x2, true), Key(0, 0)}},
        {"left soft key: reported once, on the press; the release clears its bit",
         {{DOWN, VK_F1}, {UP, VK_F1}},
         {Key(KEY_SOFT_LEFT, 0x20), Key(0, 0)}},
        {"right soft key held",
         {{DOWN, VK_F2}, {REPEAT, VK_F2}, {UP, VK_F2}},
         {Key(KEY_SOFT_RIGHT, 0x40), Key(KEY_SOFT_RIGHT, 0x40, true), Key(0, 0)}},
        {"a soft key whose press the device did not send reports on its release",
         {{UP, VK_F1}, {UP, VK_F4}}, {Key(KEY_SOFT_LEFT, 0), Key(KEY_F4, 0)}},
        {"F4: reported once", {{DOWN, VK_F4}, {UP, VK_F4}}, {Key(KEY_F4, 0)}},
        {"F3 release reports nothing", {{DOWN, VK_F3}, {UP, VK_F3}}, {Key(KEY_F3, 0)}},
        {"star and hash have no held bit", {{DOWN, VK_F8}, {UP, VK_F8}, {DOWN, VK_F9}, {UP, VK_F9}},
         {Key(KEY_STAR, 0), Key(KEY_HASH, 0)}},
        {"digits have a bit each", {{DOWN, '0'}, {DOWN, '9'}, {UP, '0'}, {UP, '9'}},
         {Key('0', 0x1000), Key('9', 0x201000), Key(0, 0x200000), Key(0, 0)}},
        {"the idle kick's key reports nothing", {{UP, VK_F24}, {DOWN, VK_F24}}, {}},
        {"enter, back, control", {{DOWN, VK_RETURN}, {DOWN, VK_BACK}, {DOWN, VK_CONTROL}, {UP, VK_RETURN}},
         {Key(KEY_ENTER, 0x10), Key(KEY_BACK, 0x90), Key(KEY_CONTROL, 0x40000090), Key(0, 0x40000080)}},
        {"keys without bits", {{DOWN, VK_TAB}, {DOWN, VK_ESCAPE}, {DOWN, VK_SPACE}, {DOWN, VK_DELETE}, {DOWN, VK_MENU}},
         {Key(KEY_TAB, 0), Key(KEY_ESCAPE, 0), Key(KEY_SPACE, 0), Key(KEY_DELETE, 0), Key(KEY_ALT, 0)}},
        {"application buttons as hot keys", {{HOT_DOWN, VK_APP1}, {HOT_UP, VK_APP1}, {HOT_DOWN, VK_APP4}},
         {Key(KEY_APP1, 0), Key(KEY_APP4, 0)}},
        {"arrows held together", {{DOWN, VK_LEFT}, {DOWN, VK_DOWN}, {UP, VK_LEFT}, {UP, VK_DOWN}},
         {Key(KEY_LEFT, 0x1), Key(KEY_DOWN, 0x9), Key(0, 0x8), Key(0, 0)}},
        {"pen with a key held", {{DOWN, VK_RIGHT}, {PEN_DOWN, 10, 20}, {PEN_MOVE, 11, 22}, {PEN_UP, 12, 23}, {UP, VK_RIGHT}},
         {Key(KEY_RIGHT, 0x4), Pen(10, 20, 0x4, 1), Pen(11, 22, 0x4, 0x100), Pen(12, 23, 0x4, 0x10000), Key(0, 0)}},
        {"pen beside the window: signed coordinates", {{PEN_DOWN, 5, 5}, {PEN_MOVE, uint32_t(-3) & 0xFFFF, -7}, {PEN_UP, 0, 0}},
         {Pen(5, 5, 0, 1), Pen(-3, -7, 0, 0x100), Pen(0, 0, 0, 0x10000)}},
    };
    S_screen_setup s;
    s.hi_res_aware = true;
    SetScreen(s);
    for (const S_sequence &seq : sequences) {
        SCOPED_TRACE(seq.name);
        // A new window per sequence; the expected states assume each sequence starts with nothing
        // held.
        C_display_window *d = Make();
        ASSERT_NE(d, nullptr);
        // Cleared so only this sequence's calls are compared.
        application.inputs.clear();
        for (const S_event &e : seq.events)
            Send(d->GetWindow(), e);
        EXPECT_EQ(application.inputs, seq.calls);
        // The window's state must match the last reported one, or be 0 when nothing is reported.
        EXPECT_EQ(d->GetKeyState(), seq.calls.empty() ? 0u : seq.calls.back().key_state);
    }
}

TEST_F(DisplayKeys, PenCapturesTheWindowWhileDown)
{
    S_screen_setup s;
    SetScreen(s);
    C_display_window *d = Make();
    ASSERT_NE(d, nullptr);
    SendMessageW(d->GetWindow(), WM_LBUTTONDOWN, 1, MAKELPARAM(3, 4));
    // The window holds the mouse capture while the pen is down, so moves beyond it still reach it;
    // the release gives the capture up.
    EXPECT_EQ(GetCapture(), d->GetWindow());
    SendMessageW(d->GetWindow(), WM_LBUTTONUP, 0, MAKELPARAM(3, 4));
    EXPECT_EQ(GetCapture(), nullptr);
}

// The device's keys arrive as the platform's messages through the message loop: as the
// keyboard driver and the touch screen deliver them.
TEST_F(DisplayKeys, DriverInputReachesTheApplication)
{
    S_screen_setup s;
    SetScreen(s);
    C_display_window *d = Make();
    ASSERT_NE(d, nullptr);
    application.inputs.clear();
    // These reach the window only through the message loop, hence the pump before comparing; the
    // expected calls equal those the direct messages give.
    cehost::InjectKey(VK_F1, true);
    cehost::InjectKey(VK_F1, false);
    cehost::InjectPen(cehost::PEN_DOWN, 100, 200);
    cehost::InjectPen(cehost::PEN_UP, 101, 201);
    PumpPendingMessages();
    std::vector<S_input_call> want = {Key(KEY_SOFT_LEFT, 0x20), Key(0, 0), Pen(100, 200, 0, 1),
                                      Pen(101, 201, 0, 0x10000)};
    EXPECT_EQ(application.inputs, want);
}
