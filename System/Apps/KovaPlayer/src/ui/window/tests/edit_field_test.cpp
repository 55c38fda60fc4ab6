// The native edit bridge over the emulated device's edit control: activation (display flags,
// replaced procedures, focus, the poll), typing through the keyboard driver into the drawn field,
// selection with shift, the clipboard, the limit, 8-bit-only insertion, multi-line Enter, the
// password field (never in clear, in the control or on the screen, no cut or copy), the input
// panel remembered across fields, and the text-entry dialog's accept and cancel as the only window
// and over another window.
// KOVA_TEST_USES kova_resources: the shipped texts and fonts (field_fixture.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "ce_edit.h"
#include "ce_input.h"
#include "ce_resource.h"
#include "ce_shell_ui.h"
#include "edit_field.h"
#include "field_fixture.h"
#include "text_entry_dialog.h"
#include "tick.h"

#include <unistd.h>

using field_fixture::C_field_app;
using field_fixture::ColumnsOf;
using field_fixture::Text;

namespace {

const std::string &g_root = cehost::UseFreshDevice("ui_edit_field");

std::vector<WPARAM> g_main_keys;   // key-downs that reached the main window's own procedure

LRESULT MainWindowProc(HWND hwnd, UINT msg, WPARAM first, LPARAM second)
{
    if (msg == WM_KEYDOWN)
        g_main_keys.push_back(first);
    return DefWindowProcW(hwnd, msg, first, second);
}

HWND MainWindow()
{
    static HWND window = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = MainWindowProc;
        wc.lpszClassName = u"edit_field_main";
        RegisterClassW(&wc);
        return CreateWindowW(u"edit_field_main", u"", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr, nullptr);
    }();
    return window;
}

// A memory display with a real window and the mode flags.
class C_window_display : public fakes::C_fake_display {
public:
    HWND GetWindow() override { return MainWindow(); }
    uint32_t GetFlags() override { return flags; }
    void ChangeFlags(uint32_t value, uint32_t mask) override
    {
        mask &= 0x580;
        flags = (flags & ~mask) | (value & mask);
    }
    uint32_t flags = 0x10;
};

class C_bridge_app : public C_field_app {
public:
    C_bridge_app() : C_field_app(g_root)
    {
        delete display;
        display = fake_display = window_display = new C_window_display;
        AttachDisplay(display);
        clock = GetTickMs;
        g_main_keys.clear();
        cehost::ResetInput();
    }
    C_window_display *window_display;
};

// Runs the message loop for at least ms, and until the active field's poll (its 50 ms timer)
// has read the control once after what was typed: a timer comes only when nothing is posted, so
// that poll came after every key before it, however late a busy host ran it.
void Pump(int32_t ms = 120)
{
    uint32_t start = GetTickMs();
    bool polled = false;
    MSG m;
    while (int32_t(GetTickMs() - start) < ms || !polled) {
        C_edit_field *field = ActiveEditField();
        if (!field || !field->poll_timer || GetTickMs() - start > 60000)
            polled = true;   // nothing polls (or it never came: the checks after say so)
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            field = ActiveEditField();
            bool poll = m.message == WM_TIMER && field && m.hwnd == field->edit_control && m.wParam == field->poll_timer;
            TranslateMessage(&m);
            DispatchMessageW(&m);
            polled |= poll;
        }
        usleep(5000);
    }
}

void Press(UINT vk, UINT held = 0)
{
    if (held)
        cehost::InjectKey(held, true);
    cehost::InjectKey(vk, true);
    cehost::InjectKey(vk, false);
    if (held)
        cehost::InjectKey(held, false);
}

void Type(const char *letters)
{
    for (const char *p = letters; *p; p++)
        Press(UINT(*p >= 'a' && *p <= 'z' ? *p - 32 : *p));
    Pump();
}

std::u16string ControlText(const C_edit_field &field)
{
    WCHAR buffer[256];
    LRESULT n = SendMessageW(field.edit_control, WM_GETTEXT, 256, LPARAM(buffer));
    return std::u16string(buffer, size_t(n));
}

TEST(EditField, ActivationBindsTheFieldAndDeactivationGivesEverythingBack)
{
    C_bridge_app app;
    const WNDPROC main_before = WNDPROC(intptr_t(GetWindowLongW(MainWindow(), GWL_WNDPROC)));
    C_edit_field *field = CreateEditField(app, 0, 1, 0);
    ASSERT_TRUE(field->edit_control);
    EXPECT_EQ(ActiveEditField(), field);
    EXPECT_EQ(app.window_display->flags, 0x510u);
    EXPECT_EQ(GetFocus(), field->edit_control);
    EXPECT_NE(WNDPROC(intptr_t(GetWindowLongW(MainWindow(), GWL_WNDPROC))), main_before);
    EXPECT_EQ(SendMessageW(field->edit_control, EM_GETINPUTMODE, 0, 0), 0x10000);
    EXPECT_FALSE(field->command_bar);   // the program has no "CCP" template
    field->Release();
    EXPECT_EQ(ActiveEditField(), nullptr);
    EXPECT_EQ(app.window_display->flags, 0x10u);
    EXPECT_EQ(WNDPROC(intptr_t(GetWindowLongW(MainWindow(), GWL_WNDPROC))), main_before);
    EXPECT_EQ(GetFocus(), MainWindow());
}

TEST(EditField, TypingReachesTheDrawnFieldWithinThePoll)
{
    C_bridge_app app;
    C_edit_field *field = CreateEditField(app, FIELD_TEXT, 1, 0);
    field->area = {20, 100, 200, app.Metrics().L};
    field->SetText(u"old", 10);
    EXPECT_EQ(ControlText(*field), u"old");
    Type("new");   // replaces the whole selected text
    EXPECT_EQ(Text(*field), u"new");
    EXPECT_EQ(field->caret, 3);
    EXPECT_EQ(field->activity_time > CARET_ACTIVITY_MS - 500, true);   // restarted by the typing
    // Shift with left selects right to left: the anchor stays at the end.
    Press(VK_LEFT, VK_SHIFT);
    Press(VK_LEFT, VK_SHIFT);
    Pump();
    EXPECT_EQ(field->anchor, 3);
    EXPECT_EQ(field->caret, 1);
    Press('C', VK_CONTROL);   // copy "ew"
    Press(VK_RIGHT);
    Press('V', VK_CONTROL);
    Pump();
    EXPECT_EQ(cehost::GetClipboardText(), u"ew");
    EXPECT_EQ(Text(*field), u"newew");
    Press('Z', VK_CONTROL);
    Pump();
    EXPECT_EQ(Text(*field), u"new");
    // The limit holds in the control too.
    Type("abcdefghijklmn");
    EXPECT_EQ(field->TextLength(), 10);
    // Enter of a single-line field reaches the main window (the dialog's accept key).
    Press(VK_RETURN);
    Pump(20);
    EXPECT_EQ(g_main_keys, std::vector<WPARAM>({VK_SHIFT, VK_SHIFT, VK_RETURN}));
    field->Release();
}

TEST(EditField, MultiLineEnterAndEightBitInsertion)
{
    C_bridge_app app;
    C_edit_field *field = CreateEditField(app, FIELD_MULTI_LINE, 1, 0);
    field->SetText(u"", 20);
    Type("ab");
    Press(VK_RETURN);
    Type("c");
    EXPECT_EQ(Text(*field), u"ab\nc");
    EXPECT_EQ(ControlText(*field), u"ab\nc");
    EXPECT_TRUE(g_main_keys.empty());
    field->InsertText(u"\u0416", true);
    EXPECT_EQ(Text(*field), u"ab\nc?");
    EXPECT_EQ(ControlText(*field), u"ab\nc?");
    field->Release();
}

TEST(EditField, ShiftWithUpAndDownJumpsToTheEnds)
{
    C_bridge_app app;
    C_edit_field *field = CreateEditField(app, FIELD_SHIFT_UP_DOWN, 1, 0);
    field->SetText(u"abcdef", 0);
    field->SetSelection(3, 3);
    Press(VK_UP, VK_SHIFT);
    Pump();
    EXPECT_EQ(field->caret, 0);
    EXPECT_EQ(field->anchor, 3);
    Press(VK_DOWN, VK_SHIFT);
    Pump();
    EXPECT_EQ(field->caret, 6);
    EXPECT_EQ(field->anchor, 3);
    // Without shift the keys are the screen's.
    Press(VK_DOWN);
    Pump(20);
    EXPECT_EQ(g_main_keys.back(), WPARAM(VK_DOWN));
    field->Release();
}

// Selections made with the keys, read back from the control, and drawn: the anchor stays where
// the selection began, the caret is drawn at the end that moved, and nothing of the field (the
// selected text included) is drawn outside its frame.
struct S_selection_case {
    const char *name;
    uint32_t flags;
    const char16_t *text;
    int32_t start;        // the caret before the keys (-1: as SetText left it)
    UINT key;             // pressed with shift (0: none)
    int32_t presses;
    int32_t caret, anchor;   // afterwards (-1: the text's length)
};

void PrintTo(const S_selection_case &c, std::ostream *os)
{
    *os << c.name;
}

const char16_t LONG_TEXT[] = u"the quick brown fox jumps over the lazy dog";
const int32_t LONG_LENGTH = int32_t(sizeof LONG_TEXT / sizeof LONG_TEXT[0]) - 1;

const S_selection_case SELECTION_CASES[] = {
    {"shift_left", 0, u"abcdef", 3, VK_LEFT, 2, 1, 3},
    {"shift_right", 0, u"abcdef", 1, VK_RIGHT, 2, 3, 1},
    {"shift_up_in_a_long_text", 0, LONG_TEXT, LONG_LENGTH, VK_UP, 1, 0, -1},
    {"shift_down_in_a_long_text", 0, LONG_TEXT, 0, VK_DOWN, 1, -1, 0},
    {"long_initial_text", 0, LONG_TEXT, -1, 0, 0, -1, 0},
    {"masked_field", FIELD_PASSWORD, u"averyveryverylongstoredpassword", -1, VK_LEFT, 2, -1, 0},
};

class KeySelection : public ::testing::TestWithParam<S_selection_case> {};

TEST_P(KeySelection, AnchorStaysAndTheFieldStaysInItsFrame)
{
    const S_selection_case &c = GetParam();
    C_bridge_app app;
    C_edit_field *field = CreateEditField(app, FIELD_SHIFT_UP_DOWN | c.flags, 1, 0);
    const int32_t cell = app.GetMetrics(1).cell_height;
    field->area = {20, 100, 80, cell + 1};
    field->SetText(c.text, 0);
    if (c.start >= 0)
        field->SetSelection(c.start, c.start);
    for (int32_t i = 0; i < c.presses; i++)
        Press(c.key, VK_SHIFT);
    const int32_t length = field->TextLength();
    const int32_t caret = c.caret < 0 ? length : c.caret, anchor = c.anchor < 0 ? length : c.anchor;
    // The control's selection reaches the field at a poll.
    for (int32_t waited = 0; waited < 10000 && (field->caret != caret || field->anchor != anchor); waited += 20)
        Pump(20);
    Pump();
    EXPECT_EQ(field->caret, caret);
    EXPECT_EQ(field->anchor, anchor);
    // Read again, the same selection is no change (the caret would never blink otherwise).
    EXPECT_FALSE(SyncSelectionFromPlatform(*field));

    const uint16_t GREEN = 0x07e0, BLUE = 0x001f, RED = 0xf800;
    auto draw = [&](bool with_caret) {
        app.FillRect({0, 0, app.GetWidth(), app.GetHeight()}, 0xff00ff00);
        field->blinking = with_caret;
        field->caret_visible = 1;
        DrawInputField(app, *field, true);
    };
    draw(false);
    const int32_t row = field->area.y + cell;   // the selection box's last row, below the glyphs
    const std::vector<int32_t> box = ColumnsOf(*app.fake_display, row, BLUE);
    draw(true);
    const std::vector<int32_t> red = ColumnsOf(*app.fake_display, row, RED);
    ASSERT_FALSE(box.empty());
    ASSERT_FALSE(red.empty());
    // The caret's box begins a pixel before its place: the selection's end when it was made left
    // to right, its start otherwise.
    EXPECT_EQ(red.front(), anchor < caret ? box.back() : box.front() - 1);
    // The frame lies around the area; nothing is drawn beyond it.
    const S_rect &a = field->area;
    int32_t outside = 0;
    const uint16_t *pixels = static_cast<const uint16_t *>(app.fake_display->GetBackBuffer());
    for (int32_t y = 0; y < app.GetHeight(); y++)
        for (int32_t x = 0; x < app.GetWidth(); x++) {
            const bool framed = x >= a.x - 1 && x <= a.Right() && y >= a.y - 1 && y <= a.Bottom();
            outside += !framed && pixels[y * app.GetWidth() + x] != GREEN;
        }
    EXPECT_EQ(outside, 0);
    field->Release();
}

INSTANTIATE_TEST_SUITE_P(EditField, KeySelection, ::testing::ValuesIn(SELECTION_CASES),
                         [](const ::testing::TestParamInfo<S_selection_case> &info) {
                             return std::string(info.param.name);
                         });

TEST(EditField, PasswordNeverShowsItsText)
{
    C_bridge_app app;
    cehost::SetClipboardText(u"clip");
    C_edit_field *field = CreateEditField(app, FIELD_PASSWORD, 1, 0);
    EXPECT_TRUE(GetWindowLongW(field->edit_control, GWL_STYLE) & ES_PASSWORD);
    field->SetText(u"stored", 0);
    EXPECT_TRUE(field->masked);
    EXPECT_EQ(ControlText(*field), u"");   // the stored text never goes to the control
    EXPECT_FALSE(field->CanEdit());
    Pump();
    EXPECT_EQ(Text(*field), u"stored");   // an empty control leaves the masked field alone
    // Delete empties it; the first typed character replaces it.
    Press(VK_DELETE);
    Type("s");
    EXPECT_EQ(Text(*field), u"s");
    EXPECT_FALSE(field->masked);
    Type("ecret");
    EXPECT_EQ(Text(*field), u"secret");
    EXPECT_EQ(cehost::GetEditShownText(field->edit_control), u"******");
    field->SetSelection(6, 0);
    field->Cut();
    field->Copy();
    Press('X', VK_CONTROL);
    Press('C', VK_CONTROL);
    Pump();
    EXPECT_EQ(Text(*field), u"secret");
    EXPECT_EQ(cehost::GetClipboardText(), u"clip");
    field->Release();
}

TEST(EditField, CommandBarOfTheProgramsTemplate)
{
    C_bridge_app app;
    SHMENUBARINFO info{};
    info.cbSize = sizeof info;
    info.hwndParent = MainWindow();
    info.dwFlags = SHCMBF_EMPTYBAR;
    ASSERT_TRUE(SHCreateMenuBar(&info));
    const BYTE bytes[] = {1};
    cehost::SetProgramResource(RT_DIALOG, u"CCP", bytes, sizeof bytes);
    C_edit_field *field = CreateEditField(app, FIELD_NOT_ACTIVATED, 1, 0);
    cehost::SetProgramResource(RT_DIALOG, u"CCP", nullptr, 0);
    ASSERT_TRUE(field->command_bar);
    EXPECT_EQ(GetParent(field->command_bar), info.hwndMB);
    RECT r;
    GetWindowRect(field->command_bar, &r);
    EXPECT_EQ(r.right - r.left, 88);
    EXPECT_EQ(r.bottom - r.top, 24);
    // The template's cut and copy buttons.
    HWND cut = CreateWindowW(u"edit_field_main", u"", WS_CHILD, 0, 0, 10, 10, field->command_bar, HMENU(1000),
                             nullptr, nullptr);
    HWND copy = CreateWindowW(u"edit_field_main", u"", WS_CHILD, 0, 0, 10, 10, field->command_bar, HMENU(1001),
                              nullptr, nullptr);
    field->Activate(true);
    EXPECT_TRUE(IsWindowVisible(field->command_bar));
    field->SetText(u"word", 0);
    Pump();
    EXPECT_TRUE(IsWindowEnabled(cut) && IsWindowEnabled(copy));   // all selected
    field->SetSelection(4, 4);
    Pump();
    EXPECT_FALSE(IsWindowEnabled(cut) || IsWindowEnabled(copy));
    field->SetSelection(4, 2);
    SendMessageW(field->command_bar, WM_COMMAND, 1001, 0);
    EXPECT_EQ(cehost::GetClipboardText(), u"rd");
    SendMessageW(field->command_bar, WM_COMMAND, 1200, 0);
    Pump();
    EXPECT_EQ(Text(*field), u"wo");
    SendMessageW(field->command_bar, WM_COMMAND, 1003, 0);
    Pump();
    EXPECT_EQ(Text(*field), u"word");
    field->Activate(false);
    EXPECT_FALSE(IsWindowVisible(field->command_bar));
    field->Release();
    DestroyWindow(info.hwndMB);
}

TEST(EditField, CopyTextToClipboard)
{
    C_bridge_app app;
    CopyTextToClipboard(app, u"copied text");
    EXPECT_EQ(cehost::GetClipboardText(), u"copied text");
    EXPECT_EQ(ActiveEditField(), nullptr);
    EXPECT_EQ(app.window_display->flags, 0x10u);
}

TEST(EditField, InputPanelComesBackWithTheNextField)
{
    C_bridge_app app;
    C_edit_field *first = CreateEditField(app, 0, 1, 0);
    Pump();
    cehost::SetInputPanel(true);   // the user raises it
    Pump(20);
    first->Release();
    EXPECT_FALSE(cehost::GetShellUiState().sip_visible);
    C_edit_field *second = CreateEditField(app, 0, 1, 0);
    Pump();
    EXPECT_TRUE(cehost::GetShellUiState().sip_visible);
    cehost::SetInputPanel(false);   // and lowers it again
    Pump(20);
    second->Release();
    C_edit_field *third = CreateEditField(app, 0, 1, 0);
    Pump();
    EXPECT_FALSE(cehost::GetShellUiState().sip_visible);
    third->Release();
}

// A screen under the dialog with a periodic timer.
class C_timed_screen : public C_window {
public:
    explicit C_timed_screen(C_window *parent_window)
        : C_window(parent_window, nullptr, [](C_window &) {}, [](C_window &, S_input_event &, uint8_t &) { return 0; },
                   nullptr, nullptr)
    {
    }
    int32_t OnActivate(C_window *) override { return 0; }   // its timer stops while covered
};

C_window *PushScreen(C_ui_application &app)
{
    C_window *w = new C_timed_screen(app.GetTopWindow());
    app.PushWindow(w, false);
    app.StartWindowTimer(*w, 100);
    return w;
}

struct S_dialog_case {
    const char *name;
    bool over_a_screen;
    int32_t key;
    bool accepted;
};

void PrintTo(const S_dialog_case &c, std::ostream *os)
{
    *os << c.name;
}

const S_dialog_case DIALOG_CASES[] = {
    {"only window, accepted by the soft key", false, KEY_SOFT_LEFT, true},
    {"only window, accepted by enter", false, KEY_ENTER, true},
    {"only window, cancelled", false, KEY_SOFT_RIGHT, false},
    {"over a screen, accepted", true, KEY_ENTER, true},
    {"over a screen, cancelled by escape", true, KEY_ESCAPE, false},
};

class TextEntryDialog : public ::testing::TestWithParam<S_dialog_case> {};

TEST_P(TextEntryDialog, AcceptAndCancel)
{
    const S_dialog_case &c = GetParam();
    C_bridge_app app;
    C_window *screen = c.over_a_screen ? PushScreen(app) : nullptr;
    std::u16string accepted;
    int32_t cancels = 0;
    app.AskText(61, [&](const Cstr_w &t) { accepted = std::u16string(t.Chars(), t.Length()); }, u"first", 20, u"a",
                u"b", 1, 2, 0, nullptr, [&] { cancels++; });
    C_text_entry_dialog *dialog = static_cast<C_text_entry_dialog *>(app.GetTopWindow());
    ASSERT_NE(dialog, screen);
    EXPECT_EQ(dialog->field->area.width, dialog->panel.width - app.Metrics().CW);
    if (screen) {
        EXPECT_FALSE(static_cast<fakes::C_fake_timer *>(screen->periodic_timer.get())->running);
    }
    Type(" x");
    EXPECT_EQ(Text(*dialog->field.Get()), u" x");
    app.OnInput(c.key, false, 0, 0, 0, 0);
    EXPECT_EQ(accepted, c.accepted ? u" x" : u"");
    EXPECT_EQ(cancels, c.accepted ? 0 : 1);
    EXPECT_EQ(ActiveEditField(), nullptr);
    EXPECT_EQ(app.window_display->flags, 0x10u);
    EXPECT_EQ(app.GetWidth(), app.display->GetWidth());
    if (screen) {
        EXPECT_EQ(app.GetTopWindow(), screen);
        EXPECT_TRUE(static_cast<fakes::C_fake_timer *>(screen->periodic_timer.get())->running);
        EXPECT_EQ(app.fake_host.quits, 0);
    } else {
        // Accept ends the program as cancel does, instead of leaving an empty stack.
        EXPECT_TRUE(app.GetTopWindow() == nullptr);
        EXPECT_EQ(app.fake_host.quits, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Dialog, TextEntryDialog, ::testing::ValuesIn(DIALOG_CASES), case_name::OfName<S_dialog_case>);

TEST(TextEntryDialogPen, SelectingWithThePenThenEnterAcceptsTheWholeText)
{
    C_bridge_app app;
    std::u16string accepted;
    PushScreen(app);
    app.AskText(61, [&](const Cstr_w &t) { accepted = std::u16string(t.Chars(), t.Length()); }, u"", 20, nullptr,
                nullptr, 1, 2, 0);
    C_text_entry_dialog *dialog = static_cast<C_text_entry_dialog *>(app.GetTopWindow());
    Type("one two");
    const S_rect area = dialog->field->area;
    const int32_t y = area.y + 2;
    app.OnInput(0, false, 0, area.x + 2, y, POINTER_DOWN);
    app.OnInput(0, false, 0, area.x + area.width - 2, y, POINTER_MOVE);
    app.OnInput(0, false, 0, area.x + area.width - 2, y, POINTER_UP);
    Pump();
    EXPECT_EQ(dialog->field->anchor, 0);
    EXPECT_EQ(dialog->field->caret, 7);
    DWORD start = 0, end = 0;
    SendMessageW(dialog->field->edit_control, EM_GETSEL, WPARAM(&start), LPARAM(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 7u);   // the control follows the pen
    Press(VK_RETURN);
    Pump(30);
    // The test's main window stands in for the display: the key reaches the application here.
    app.OnInput(KEY_ENTER, false, 0, 0, 0, 0);
    EXPECT_EQ(accepted, u"one two");
}

}  // namespace

C_application *CreateApplication() { return nullptr; }
