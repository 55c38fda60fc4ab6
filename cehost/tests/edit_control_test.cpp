// The edit control: typing through the keyboard driver and the message loop (shift for capitals and
// selections, control for the clipboard and undo), the limit, number-only and multi-line controls,
// password controls that hide their text and refuse cut and copy, the selection messages and the
// change notices to the parent; also the dialog templates and the shell's menu bar and input panel.
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>
#include "case_name.h"
#include "ce.h"
#include "ce_edit.h"
#include "ce_input.h"
#include "ce_resource.h"
#include "ce_shell_ui.h"
#include "cehost.h"

namespace {

// Calling UseFreshDevice during static initialisation sets up this binary's device before any test
// case runs.
const std::string &g_root = cehost::UseFreshDevice("cehost_edit");

// The wParam of each WM_COMMAND the parent receives, in order of arrival; the notices test clears
// it before the step it checks.
std::vector<WPARAM> g_notices;

// Records the command, then passes every message on to DefWindowProcW.
LRESULT ParentProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == WM_COMMAND)
        g_notices.push_back(wparam);
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

// The static lambda registers the class and creates the window on the first call only; every later
// call returns the same window, which parents the controls of all cases.
HWND Parent()
{
    static HWND parent = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = u"edit_test_parent";
        RegisterClassW(&wc);
        return CreateWindowW(u"edit_test_parent", u"", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr, nullptr);
    }();
    return parent;
}

// Handles what is queued and returns when the queue is empty; TranslateMessage turns key downs
// into the WM_CHAR messages that put text into the edit control.
void Pump()
{
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

// "a b SHIFT+LEFT CONTROL+X": keys pressed one after the other, a '+' holds the keys before it;
// all of them are in the queue before the first is handled.
void Type(const std::string &keys)
{
    std::istringstream in(keys);
    std::string word;
    while (in >> word) {
        std::vector<UINT> held;
        size_t plus;
        // Splits off each name before a '+': "CONTROL+X" leaves held = {CONTROL} and word = "X".
        while ((plus = word.find('+')) != std::string::npos) {
            held.push_back(cehost::KeyByName(word.substr(0, plus)));
            word = word.substr(plus + 1);
        }
        // Held keys go down in order, then the last key is pressed and released, then the held
        // keys go up in the same order.
        for (UINT k : held)
            cehost::InjectKey(k, true);
        UINT vk = cehost::KeyByName(word);
        cehost::InjectKey(vk, true);
        cehost::InjectKey(vk, false);
        for (UINT k : held)
            cehost::InjectKey(k, false);
    }
    // One Pump after all keys are injected, so each key is read from the queue only after the
    // whole sequence was posted.
    Pump();
}

// Reads up to 255 units; the count WM_GETTEXT returns must equal WM_GETTEXTLENGTH, so a case whose
// text does not fit fails here.
std::u16string TextOf(HWND edit)
{
    WCHAR buffer[256];
    LRESULT n = SendMessageW(edit, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(buffer));
    EXPECT_EQ(n, SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0));
    return std::u16string(buffer, size_t(n));
}

struct S_typing_case {
    const char *name;
    DWORD style;
    int limit;              // 0: the default
    const char *keys;
    const char16_t *text;
    int start, end;         // the selection that results
};

// Lets gtest print a case by its name.
void PrintTo(const S_typing_case &c, std::ostream *os)
{
    *os << c.name;
}

// Example, "cut and paste": abc leaves the caret at 3, two SHIFT+LEFT select 1..3, CONTROL+X
// leaves "a", LEFT moves to 0, and pasting "bc" gives "bca" with the caret at 2. In the password
// case the cut and copy of "c" are refused, RIGHT goes to 3 and the paste inserts the clipboard's
// "old".
const S_typing_case TYPING_CASES[] = {
    {"letters and digits", 0, 0, "H E L L O SPACE 4 2", u"hello 42", 8, 8},
    {"shift gives capitals", 0, 0, "SHIFT+K O V A", u"Kova", 4, 4},
    {"insertion in the middle", 0, 0, "A C LEFT B", u"abc", 2, 2},
    {"back and delete", 0, 0, "A B C D LEFT LEFT BACK DELETE", u"ad", 1, 1},
    {"shift selects, typing replaces", 0, 0, "A B C D SHIFT+LEFT SHIFT+LEFT X", u"abx", 3, 3},
    {"cut and paste", 0, 0, "A B C SHIFT+LEFT SHIFT+LEFT CONTROL+X LEFT CONTROL+V", u"bca", 2, 2},
    {"copy and paste", 0, 0, "A B SHIFT+LEFT CONTROL+C RIGHT CONTROL+V CONTROL+V", u"abbb", 4, 4},
    {"undo takes the last change back", 0, 0, "A B C BACK CONTROL+Z", u"abc", 3, 3},
    {"the limit", 0, 3, "A B C D E", u"abc", 3, 3},
    {"numbers only", ES_NUMBER, 0, "A 1 B 2", u"12", 2, 2},
    {"multi-line enter and up", ES_MULTILINE | ES_AUTOVSCROLL, 0, "A B ENTER C UP X", u"axb\r\nc", 2, 2},
    {"single-line enter does nothing", 0, 0, "A ENTER B", u"ab", 2, 2},
    {"password: cut and copy refused", ES_PASSWORD, 0, "S E C SHIFT+LEFT CONTROL+X CONTROL+C RIGHT CONTROL+V",
     u"secold", 6, 6},
};

class EditTyping : public ::testing::TestWithParam<S_typing_case> {};

TEST_P(EditTyping, Table)
{
    const S_typing_case &c = GetParam();
    // The clipboard starts as "old" so the password case can show that cut and copy left it
    // unchanged.
    cehost::SetClipboardText(u"old");
    HWND edit = CreateWindowW(u"edit", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | c.style, 10, 10000,
                              100, 40, Parent(), nullptr, nullptr, nullptr);
    ASSERT_TRUE(edit);
    // A limit of 0 sends no EM_LIMITTEXT, keeping the control's default.
    if (c.limit)
        SendMessageW(edit, EM_LIMITTEXT, WPARAM(c.limit), 0);
    SetFocus(edit);
    Type(c.keys);
    EXPECT_EQ(TextOf(edit), std::u16string(c.text));
    // Starting at 99, a selection the message did not fill in fails the comparison.
    DWORD start = 99, end = 99;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(int(start), c.start);
    EXPECT_EQ(int(end), c.end);
    if (c.style & ES_PASSWORD) {
        // A password control shows one '*' for each unit of its text.
        EXPECT_EQ(cehost::GetEditShownText(edit), std::u16string(TextOf(edit).size(), u'*'));
        EXPECT_EQ(cehost::GetClipboardText(), u"old");
    } else {
        EXPECT_EQ(cehost::GetEditShownText(edit), TextOf(edit));
    }
    DestroyWindow(edit);
    cehost::ResetInput();
}

INSTANTIATE_TEST_SUITE_P(Edit, EditTyping, ::testing::ValuesIn(TYPING_CASES), case_name::OfName<S_typing_case>);

TEST(EditControl, MessagesAndNotices)
{
    // The id 7 passed as the menu handle is what comes back in the low word of each notice.
    HWND edit = CreateWindowW(u"EDIT", u"start", WS_CHILD | ES_AUTOHSCROLL, 10, 10000, 100, 40, Parent(),
                              reinterpret_cast<HMENU>(7), nullptr, nullptr);
    ASSERT_TRUE(edit);
    EXPECT_EQ(TextOf(edit), u"start");
    g_notices.clear();
    EXPECT_TRUE(SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"hello world")));
    EXPECT_TRUE(g_notices.empty());   // only what the user does is told
    // EM_GETSEL reports the lower end first, so the reversed pair reads back as 6 and 11.
    SendMessageW(edit, EM_SETSEL, 11, 6);   // anchor at the end, caret before "world"
    EXPECT_EQ(SendMessageW(edit, EM_GETSEL, 0, 0), MAKELONG(6, 11));
    SendMessageW(edit, WM_COPY, 0, 0);
    EXPECT_EQ(cehost::GetClipboardText(), u"world");
    SendMessageW(edit, WM_CUT, 0, 0);
    EXPECT_EQ(TextOf(edit), u"hello ");
    // The cut is a change the user could make, so it sends EN_UPDATE and then EN_CHANGE, two
    // notices in all.
    ASSERT_EQ(g_notices.size(), 2u);
    EXPECT_EQ(g_notices[0], MAKEWPARAM(7, EN_UPDATE));
    EXPECT_EQ(g_notices[1], MAKEWPARAM(7, EN_CHANGE));
    EXPECT_TRUE(SendMessageW(edit, EM_CANUNDO, 0, 0));
    EXPECT_TRUE(SendMessageW(edit, EM_UNDO, 0, 0));
    EXPECT_EQ(TextOf(edit), u"hello world");
    // An end of -1 selects all 11 units.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    EXPECT_EQ(SendMessageW(edit, EM_GETSEL, 0, 0), MAKELONG(0, 11));
    // A start of -1 here leaves an empty selection at 3.
    SendMessageW(edit, EM_SETSEL, -1, 3);
    EXPECT_EQ(SendMessageW(edit, EM_GETSEL, 0, 0), MAKELONG(3, 3));
    SendMessageW(edit, EM_LIMITTEXT, 12, 0);
    EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 12);
    cehost::SetClipboardText(u"XYZ");
    SendMessageW(edit, WM_PASTE, 0, 0);
    // The limit is 12 and "hello world" has 11 units, so of "XYZ" pasted at the caret (3) only "X"
    // goes in.
    EXPECT_EQ(TextOf(edit), u"helXlo world");   // only one unit fits the limit
    SendMessageW(edit, EM_SETINPUTMODE, 0, 0x10003);
    EXPECT_EQ(SendMessageW(edit, EM_GETINPUTMODE, 0, 0), 0x10003);
    WCHAR small[4];
    // A buffer of 4 takes 3 units and the terminator; the count returned leaves the terminator
    // out.
    EXPECT_EQ(SendMessageW(edit, WM_GETTEXT, 4, reinterpret_cast<LPARAM>(small)), 3);
    EXPECT_EQ(std::u16string(small), u"hel");
    DestroyWindow(edit);
}

TEST(EditControl, ShiftStateFollowsTheQueue)
{
    HWND edit = CreateWindowW(u"EDIT", u"", WS_CHILD, 0, 0, 10, 10, Parent(), nullptr, nullptr, nullptr);
    SetFocus(edit);
    // Shift goes up before the letter is taken from the queue: the letter still came with shift.
    cehost::InjectKey(VK_SHIFT, true);
    cehost::InjectKey('Q', true);
    cehost::InjectKey('Q', false);
    cehost::InjectKey(VK_SHIFT, false);
    Pump();
    EXPECT_EQ(TextOf(edit), u"Q");
    // A non-negative GetKeyState means shift is up once the queue has been handled.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    DestroyWindow(edit);
}

// A and B are queued while different controls have the focus and the first control is destroyed
// before the queue is read; both letters still arrive, lowercase since no shift is held, in the
// control that has the focus at reading time.
TEST(EditControl, KeysGoToTheFocusWhenTheyAreRead)
{
    HWND first = CreateWindowW(u"EDIT", u"", WS_CHILD, 0, 0, 10, 10, Parent(), nullptr, nullptr, nullptr);
    HWND second = CreateWindowW(u"EDIT", u"", WS_CHILD, 0, 0, 10, 10, Parent(), nullptr, nullptr, nullptr);
    SetFocus(first);
    cehost::InjectKey('A', true);
    cehost::InjectKey('A', false);
    SetFocus(second);   // before the key is read
    cehost::InjectKey('B', true);
    cehost::InjectKey('B', false);
    DestroyWindow(first);   // what was posted to it still reaches the focus
    Pump();
    EXPECT_EQ(TextOf(second), u"ab");
    DestroyWindow(second);
}

BOOL g_dialog_init = FALSE;
// Records whether WM_INITDIALOG carried the parameter 42 passed to CreateDialogParamW.
BOOL DialogProc(HWND, UINT msg, WPARAM, LPARAM param)
{
    if (msg == WM_INITDIALOG)
        g_dialog_init = param == 42;
    return FALSE;
}

TEST(EditControl, DialogTemplatesMenuBarAndInputPanel)
{
    EXPECT_FALSE(CreateDialogParamW(nullptr, u"CCP", Parent(), DialogProc, 42));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    const BYTE bytes[] = {1};
    // A one-byte template is registered under "CCP" and then found under "ccp", so resource names
    // match regardless of case; the nullptr call at the end removes it again.
    cehost::SetProgramResource(RT_DIALOG, u"CCP", bytes, sizeof bytes);
    HWND dialog = CreateDialogParamW(nullptr, u"ccp", Parent(), DialogProc, 42);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(g_dialog_init);
    EXPECT_EQ(GetParent(dialog), Parent());
    DestroyWindow(dialog);
    cehost::SetProgramResource(RT_DIALOG, u"CCP", nullptr, 0);

    // The parent has no menu bar until SHCreateMenuBar makes an empty one, which SHFindMenuBar
    // then returns.
    EXPECT_FALSE(SHFindMenuBar(Parent()));
    SHMENUBARINFO info{};
    info.cbSize = sizeof info;
    info.hwndParent = Parent();
    info.dwFlags = SHCMBF_EMPTYBAR;
    ASSERT_TRUE(SHCreateMenuBar(&info));
    EXPECT_EQ(SHFindMenuBar(Parent()), info.hwndMB);
    SHSipShowIM(SIPF_ON);
    EXPECT_TRUE(cehost::GetShellUiState().sip_visible);
    SHSipShowIM(SIPF_OFF);
    EXPECT_FALSE(cehost::GetShellUiState().sip_visible);
}

}  // namespace
