// The display window: placement by mode flags, title and class, metrics, orientation, resizes,
// flag changes, the input panel, activation, focus, closing.
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
#include "display_test_support.h"
#include "app_host.h"
#include "display_keys.h"

namespace {

// Bound at namespace scope so cehost::UseFreshDevice runs during static initialisation, before any
// case in this file.
const std::string &g_root = cehost::UseFreshDevice("display_window");

// Starts from an all-zero rect, so a window GetWindowRect cannot read gives 0, 0, 0, 0 instead of
// indeterminate values.
RECT WindowRect(HWND w)
{
    RECT r = {};
    GetWindowRect(w, &r);
    return r;
}

// Every case starts from the default 240×320, 16-bit, unrotated screen of S_screen_setup with the
// HI_RES_AWARE resource present; cases that need another screen call SetScreen again before Make.
class DisplayWindow : public C_display_test {
protected:
    void SetUp() override
    {
        S_screen_setup s;
        s.hi_res_aware = true;
        SetScreen(s);
    }
};

}  // namespace

TEST_F(DisplayWindow, FlagsPlaceTheWindowAndTheBars)
{
    // Each row gives the flags passed to Make, the expected window rectangle, the surface size the
    // display reports, and whether the task bar, the input-panel button and the menu bar show. In
    // the second row the window spans 26 to 294, so the surface is 294 − 26 = 268 high; the fourth
    // row turns the window to 320×240 while the screen size stays 240×320.
    const struct {
        uint32_t flags;
        RECT window;
        int32_t width, height;
        bool task_bar, sip_button, menu_bar;
    } cases[] = {
        {0x70, {0, 0, 240, 320}, 240, 320, false, false, false},
        {0xF0, {0, 26, 240, 294}, 240, 268, true, false, true},
        {0x470, {0, 0, 240, 294}, 240, 294, false, true, true},
        {0x270, {0, 0, 320, 240}, 320, 240, false, false, false},
        {0x30, {0, 0, 240, 320}, 240, 320, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flags);
        // Reset per row so each display starts from clean shell state rather than the previous
        // row's bars; Make deletes the previous display first.
        cehost::ResetShellUi();
        C_display_window *d = Make(c.flags);
        ASSERT_NE(d, nullptr);
        RECT r = WindowRect(d->GetWindow());
        EXPECT_EQ(r.left, c.window.left);
        EXPECT_EQ(r.top, c.window.top);
        EXPECT_EQ(r.right, c.window.right);
        EXPECT_EQ(r.bottom, c.window.bottom);
        EXPECT_EQ(d->GetWidth(), c.width);
        EXPECT_EQ(d->GetHeight(), c.height);
        cehost::ShellUiState shell = cehost::GetShellUiState();
        EXPECT_EQ(shell.task_bar_visible, c.task_bar);
        EXPECT_EQ(shell.sip_button_visible, c.sip_button);
        ASSERT_NE(shell.menu_bar, nullptr) << "an empty bar: the program has no menu";
        EXPECT_EQ(IsWindowVisible(shell.menu_bar) != 0, c.menu_bar);
        EXPECT_EQ(d->GetFlags(), c.flags);
        int32_t sw, sh;
        d->GetScreenSize(sw, sh);
        EXPECT_EQ(sw, 240);
        EXPECT_EQ(sh, 320);
        EXPECT_TRUE(IsWindowVisible(d->GetWindow()));
        EXPECT_EQ(GetForegroundWindow(), d->GetWindow());
    }
    // Deleted here rather than in TearDown so the shell state can be checked once the display is
    // gone; nulling both pointers keeps TearDown from deleting it twice.
    delete display;
    display = nullptr;
    application.display = nullptr;
    cehost::ShellUiState shell = cehost::GetShellUiState();
    EXPECT_TRUE(shell.task_bar_visible) << "shown again when the display goes";
    EXPECT_TRUE(shell.sip_button_visible);
}

TEST_F(DisplayWindow, ClassIsTheProgramPathAndTitleItsName)
{
    C_display_window *d = Make();
    ASSERT_NE(d, nullptr);
    char16_t path[MAX_PATH], title[MAX_PATH], shown[MAX_PATH];
    GetModulePath(path);
    GetModuleTitle(title);
    // The window class name is the full module path, so the window can be found by class alone.
    EXPECT_EQ(FindWindowW(path, nullptr), d->GetWindow());
    GetWindowTextW(d->GetWindow(), shown, MAX_PATH);
    EXPECT_EQ(std::u16string(shown), std::u16string(title));
    std::u16string p(path);
    // The title is the path's last component cut at its first dot: a path ending in \b.c.exe gives
    // b, and a path with no backslash is taken whole.
    size_t slash = p.rfind(u'\\');
    std::u16string name = p.substr(slash == std::u16string::npos ? 0 : slash + 1);
    EXPECT_EQ(std::u16string(title), name.substr(0, name.find(u'.')));
}

TEST_F(DisplayWindow, PixelsPerCentimetreAndOrientation)
{
    // Pixels per centimetre follow the screen width in these rows: 240 gives 45 and 480 gives 90,
    // at every rotation listed, while the display still reports rotation 0.
    const struct {
        int width, height, rotation;
        uint32_t per_cm;
    } cases[] = {{240, 320, 0, 45}, {480, 640, 0, 90}, {240, 320, 90, 45}, {480, 640, 270, 90}};
    for (const auto &c : cases) {
        S_screen_setup s;
        s.width = c.width;
        s.height = c.height;
        s.rotation = c.rotation;
        s.hi_res_aware = true;
        // Replaces the fixture's screen; Make then deletes the previous display and makes one on
        // the new mode.
        SetScreen(s);
        EXPECT_EQ(GetScreenRotation(), c.rotation);
        C_display_window *d = Make();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetPixelsPerCm(), c.per_cm) << c.width << " at " << c.rotation;
        EXPECT_EQ(d->GetRotation(), 0);
        EXPECT_EQ(d->QueryZero(), 0);
    }
}

TEST_F(DisplayWindow, HighResolutionAwareOnlyWithTheOneResourceValue)
{
    // Only exactly the two bytes 1, 0 count; another value, a four-byte or one-byte value, or no
    // resource leave the program not high-resolution aware.
    const struct {
        std::vector<uint8_t> bytes;
        bool aware;
    } cases[] = {{{1, 0}, true}, {{0, 0}, false}, {{2, 0}, false}, {{1, 0, 0, 0}, false}, {{1}, false}, {{}, false}};
    for (const auto &c : cases) {
        // An empty row passes a null pointer and size 0, the same form SetScreen uses when
        // hi_res_aware is false.
        cehost::SetProgramResource(u"CEUX", u"HI_RES_AWARE", c.bytes.empty() ? nullptr : c.bytes.data(),
                                   DWORD(c.bytes.size()));
        EXPECT_EQ(IsHighResolutionAware(), c.aware) << c.bytes.size();
    }
}

TEST_F(DisplayWindow, SizeMessagesRoundTheWidthAndAreIgnoredWhileReconfiguring)
{
    C_display_window *d = Make();
    ASSERT_NE(d, nullptr);
    // Kind 0 is SIZE_RESTORED and sets a new surface; the expected widths match rounding to the
    // nearest multiple of four with halves up, so 237 gives 236 while 238 and 239 give 240. An
    // unchanged size and a minimised size (kind 1) do not tell the application.
    const struct {
        WPARAM kind;
        int w, h;
        int32_t width, height;
        int changes;
    } cases[] = {
        {0, 238, 300, 240, 300, 1}, {0, 237, 300, 236, 300, 1}, {0, 239, 300, 240, 300, 1},
        {0, 240, 300, 240, 300, 0},   // nothing changed
        {1, 100, 100, 240, 300, 0},   // minimised: not a restored size
    };
    for (const auto &c : cases) {
        int before = application.display_changes;
        SendMessageW(d->GetWindow(), WM_SIZE, c.kind, MAKELPARAM(c.w, c.h));
        EXPECT_EQ(d->GetWidth(), c.width) << c.w;
        EXPECT_EQ(d->GetHeight(), c.height) << c.w;
        EXPECT_EQ(application.display_changes - before, c.changes) << c.w;
        // The back buffer must exist after every message, including those that change nothing.
        EXPECT_NE(d->GetBackBuffer(), nullptr);
    }
    // The rows run in order, so the last applied size, 240×300, is what the window ends at.
    RECT r = WindowRect(d->GetWindow());
    EXPECT_EQ(r.right - r.left, 240) << "the window follows the new size";
    EXPECT_EQ(r.bottom - r.top, 300);
}

TEST_F(DisplayWindow, TurningTheScreenReopensTheDisplay)
{
    C_display_window *d = Make();
    ASSERT_NE(d, nullptr);
    // Turning the emulated screen alone changes nothing yet; the WM_SIZE with the swapped 320×240
    // size makes the display reopen and tell the application once.
    ASSERT_TRUE(cehost::SetScreenRotation(90));
    SendMessageW(d->GetWindow(), WM_SIZE, 0, MAKELPARAM(320, 240));
    EXPECT_EQ(application.display_changes, 1);
    EXPECT_EQ(d->GetScreenRotationSeen(), 90);
    EXPECT_EQ(d->GetWidth(), 320);
    EXPECT_EQ(d->GetHeight(), 240);
    int32_t sw, sh;
    d->GetScreenSize(sw, sh);
    EXPECT_EQ(sw, 320);
    // With a 320-wide surface, index 319 is the last pixel of the first row, so Present must put
    // it at screen point (319, 0).
    uint16_t *pixels = static_cast<uint16_t *>(d->GetBackBuffer());
    ASSERT_NE(pixels, nullptr);
    pixels[0] = 0x1234;
    pixels[319] = 0x4321;
    d->Present(nullptr, 0);
    EXPECT_EQ(cehost::GetScreenPixel(0, 0), 0x1234u);
    EXPECT_EQ(cehost::GetScreenPixel(319, 0), 0x4321u);
    EXPECT_TRUE(cehost::PanelGuardsIntact());
}

TEST_F(DisplayWindow, FlagChanges)
{
    C_display_window *d = Make();
    ASSERT_NE(d, nullptr);
    // ChangeFlags takes new bits and a mask of bits to change; 0x70 under mask 0x5F0 asks for bits
    // the display already has.
    d->ChangeFlags(0x70, 0x5F0);   // only unchanged bits
    EXPECT_EQ(d->GetFlags(), 0x70u);
    d->ChangeFlags(0x10, 0x10);    // a bit that does not count
    EXPECT_EQ(d->GetFlags(), 0x70u);

    d->ChangeFlags(DISPLAY_GDI, DISPLAY_GDI);   // applied at once, the application not told
    EXPECT_EQ(d->GetFlags(), 0x170u);
    EXPECT_EQ(application.display_changes, 0);
    EXPECT_FALSE(cehost::GetGapiState().open);

    d->ChangeFlags(DISPLAY_KEEP_MENU_BAR, DISPLAY_KEEP_MENU_BAR);   // posted to the window
    // GetFlags reports the request at once, while the height stays 320 until the posted change
    // runs in PumpPendingMessages; then the menu bar takes the surface down to 294.
    EXPECT_EQ(d->GetFlags(), 0x570u);   // as asked for, while the change waits
    EXPECT_EQ(d->GetHeight(), 320);
    PumpPendingMessages();
    EXPECT_EQ(d->GetFlags(), 0x570u);
    EXPECT_EQ(application.display_changes, 1) << "told once; the window's own size message ignored";
    EXPECT_EQ(d->GetHeight(), 294);
    EXPECT_TRUE(IsWindowVisible(cehost::GetShellUiState().menu_bar));
    EXPECT_TRUE(cehost::GetShellUiState().sip_button_visible);

    // Clearing both bits under the same mask returns to 0x70 and the full 320 height, and hides
    // the menu bar and the input-panel button again.
    d->ChangeFlags(0, DISPLAY_KEEP_MENU_BAR | DISPLAY_GDI);
    PumpPendingMessages();
    EXPECT_EQ(d->GetFlags(), 0x70u);
    EXPECT_EQ(d->GetHeight(), 320);
    EXPECT_FALSE(IsWindowVisible(cehost::GetShellUiState().menu_bar));
    EXPECT_FALSE(cehost::GetShellUiState().sip_button_visible);
}

// A field closed and the next one opened before the queue runs: the flags end as last asked for.
TEST_F(DisplayWindow, FlagChangesWaitingInTheQueueCountAsMade)
{
    C_display_window *d = Make();
    ASSERT_NE(d, nullptr);
    const uint32_t bars = DISPLAY_KEEP_MENU_BAR | DISPLAY_GDI;
    // Set, then cleared before any pump: both requests wait in the queue and only the last one
    // decides the result.
    d->ChangeFlags(bars, bars);
    d->ChangeFlags(0, bars);
    PumpPendingMessages();
    EXPECT_EQ(d->GetFlags(), 0x70u);
    EXPECT_EQ(d->GetHeight(), 320);
    d->ChangeFlags(bars, bars);
    PumpPendingMessages();
    d->ChangeFlags(0, bars);
    // GetFlags already reflects the queued clear, so saved holds 0x70 rather than the bars still
    // shown; restoring it after another set brings the flags back to 0x70.
    const uint32_t saved = d->GetFlags();   // what the next field saves
    d->ChangeFlags(bars, bars);
    d->ChangeFlags(saved, bars);
    PumpPendingMessages();
    EXPECT_EQ(d->GetFlags(), 0x70u);
    EXPECT_EQ(d->GetHeight(), 320);
    EXPECT_FALSE(IsWindowVisible(cehost::GetShellUiState().menu_bar));
}

TEST_F(DisplayWindow, InputPanelShrinksAndRestoresTheSurface)
{
    // Once with the full-screen flags and once with 0x470, whose surface starts 294 high; with the
    // panel up both shrink to the same 294 − 80 − 26 = 188.
    for (uint32_t flags : {0x70u, 0x470u}) {
        SCOPED_TRACE(flags);
        C_display_window *d = Make(flags);
        ASSERT_NE(d, nullptr);
        int32_t full = flags & 0x400 ? 294 : 320;
        EXPECT_EQ(d->GetHeight(), full);
        int changes = application.display_changes;
        cehost::SetInputPanel(true);
        PumpPendingMessages();
        EXPECT_EQ(d->GetHeight(), 294 - 80 - 26) << "the visible desktop's height";
        EXPECT_EQ(application.display_changes, changes + 1);
        // Until the application presents, the display is marked fitted but not shown, and WM_PAINT
        // leaves the screen untouched.
        EXPECT_TRUE(d->GetState() & DISPLAY_STATE_FITTED_UNSHOWN);
        // The screen is cleared and the first buffer pixel set to 0xFFFF, so a paint from the
        // buffer would show at (0, 0).
        cehost::ClearScreen(0);
        static_cast<uint16_t *>(d->GetBackBuffer())[0] = 0xFFFF;
        SendMessageW(d->GetWindow(), WM_PAINT, 0, 0);
        EXPECT_EQ(cehost::GetScreenPixel(0, 0), 0u) << "not painted before the application presents";
        d->Present(nullptr, 0);
        EXPECT_FALSE(d->GetState() & DISPLAY_STATE_FITTED_UNSHOWN);
        EXPECT_EQ(cehost::GetScreenPixel(0, 0), 0xFFFFu);
        // Hiding the panel restores the height that belongs to the flags.
        cehost::SetInputPanel(false);
        PumpPendingMessages();
        EXPECT_EQ(d->GetHeight(), full);
    }
}

TEST_F(DisplayWindow, ActivationFocusAndClosing)
{
    C_display_window *d = Make();
    ASSERT_NE(d, nullptr);
    // Make sets application.display only after CreateDisplay returns, and no activation during
    // creation reaches Activate.
    EXPECT_TRUE(application.activations.empty()) << "nothing before the application has its display";
    // Each WM_ACTIVATE, inactive or active, also reaches the shell UI once, so two messages add
    // two calls.
    int shell_calls = cehost::GetShellUiState().activate_calls;
    SendMessageW(d->GetWindow(), WM_ACTIVATE, WA_INACTIVE, 0);
    SendMessageW(d->GetWindow(), WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(application.activations, (std::vector<bool>{false, true}));
    EXPECT_EQ(cehost::GetShellUiState().activate_calls, shell_calls + 2);
}

TEST_F(DisplayWindow, FocusSuspendsGapiAndCloseQuits)
{
    // The default setup has hi_res_aware false and GAPI available, unlike the fixture's, so this
    // display opens GAPI.
    S_screen_setup s;   // GAPI path
    SetScreen(s);
    C_display_window *d = Make();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(cehost::GetGapiState().open);
    SendMessageW(d->GetWindow(), WM_KILLFOCUS, 0, 0);
    EXPECT_TRUE(cehost::GetGapiState().suspended);
    SendMessageW(d->GetWindow(), WM_SETFOCUS, 0, 0);
    EXPECT_FALSE(cehost::GetGapiState().suspended);
    // WM_ERASEBKGND returns 1 so the system does not erase over the frame; WM_CLOSE returns 0 and
    // only posts WM_QUIT with code 0.
    EXPECT_EQ(SendMessageW(d->GetWindow(), WM_ERASEBKGND, 0, 0), 1);
    EXPECT_EQ(SendMessageW(d->GetWindow(), WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(IsWindow(d->GetWindow())) << "closing leaves the windows to the application's end";
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    EXPECT_EQ(msg.wParam, 0u);
    // Kept before the delete so the handle can be checked afterwards; deleting the display
    // destroys the window and closes GAPI.
    HWND window = d->GetWindow();
    delete display;
    display = nullptr;
    application.display = nullptr;
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(cehost::GetGapiState().open);
}
