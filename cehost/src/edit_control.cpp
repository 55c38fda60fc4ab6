// The system's edit control: window class "EDIT". Its text, selection (an anchor and a caret),
// limit and one level of undo live beside the window; keys and characters edit it, and every
// change the user makes is told to the parent (EN_UPDATE, then EN_CHANGE). WM_SETTEXT from the
// program sends no notice.
#include <algorithm>
#include <climits>
#include <map>
#include "ce_edit.h"
#include "ce_input.h"
#include "ce_window.h"
#include "internal.h"

namespace cehost {
namespace {

// The limit every new control starts with; EM_LIMITTEXT can later move it anywhere from 1 up to
// LARGEST_LIMIT.
const int DEFAULT_LIMIT = 32767;
// EM_LIMITTEXT clamps larger requests to this value, and a request of zero also sets it.
const int LARGEST_LIMIT = INT_MAX - 1;

// Per-window state, stored in g_edits under the window handle. anchor and caret are UTF-16 unit
// indexes into text, and the selection is Start..End whichever of the two comes first. The undo
// fields hold the state from before the last change.
struct Edit {
    std::u16string text;
    int anchor = 0, caret = 0;
    DWORD style = 0;
    int limit = DEFAULT_LIMIT;
    std::u16string undo_text;
    int undo_anchor = 0, undo_caret = 0;
    bool can_undo = false;
    LPARAM input_mode = 0;

    int Start() const { return std::min(anchor, caret); }
    int End() const { return std::max(anchor, caret); }
    bool Password() const { return (style & ES_PASSWORD) != 0; }
};

// An entry is made on WM_CREATE and erased on WM_DESTROY, so a pointer from Of stays usable until
// that window is destroyed.
std::map<HWND, Edit> g_edits;
// One clipboard shared by every edit control. GetClipboardText and SetClipboardText read and write
// it too.
std::u16string g_clipboard;

Edit *Of(HWND hwnd)
{
    auto it = g_edits.find(hwnd);
    return it == g_edits.end() ? nullptr : &it->second;
}

bool ShiftHeld()
{
    // A negative state means the key's high bit is set, that is, Shift is down now.
    return GetKeyState(VK_SHIFT) < 0;
}

// Only Replace calls this, and only once a change is certain, so a refused edit leaves the
// previous undo state in place.
void SaveUndo(Edit &e)
{
    e.undo_text = e.text;
    e.undo_anchor = e.anchor;
    e.undo_caret = e.caret;
    e.can_undo = true;
}

// Replaces the units from start to end (the selection when -1) with as much of the text as the
// limit leaves room for; true on a change.
bool Replace(Edit &e, const std::u16string &insert, int start = -1, int end = -1)
{
    if (start < 0) {
        start = e.Start();
        end = e.End();
    }
    // Room left once the replaced units are gone. Example: limit 10, text of 8 units, selection
    // 2..5 (3 units): room = 10 - (8 - 3) = 5, so "abcdefg" is cut to "abcde". The max keeps room
    // at 0 when the text is already longer than the limit.
    int room = std::max(e.limit - (int(e.text.size()) - (end - start)), 0);
    std::u16string part = insert.substr(0, size_t(std::min<int>(room, int(insert.size()))));
    // Nothing to insert and nothing selected: no change, the undo state is kept, and false means
    // no notice is sent.
    if (part.empty() && start == end)
        return false;
    SaveUndo(e);
    e.text.replace(size_t(start), size_t(end - start), part);
    // The selection collapses to just after the inserted part.
    e.anchor = e.caret = start + int(part.size());
    return true;
}

// Tells the parent that the user changed the text: EN_UPDATE, then EN_CHANGE.
void NotifyChange(HWND hwnd)
{
    HWND parent = GetParent(hwnd);
    if (!parent)
        return;
    WORD id = WORD(GetWindowLongW(hwnd, GWL_ID));
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, EN_UPDATE), reinterpret_cast<LPARAM>(hwnd));
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), reinterpret_cast<LPARAM>(hwnd));
}

// Scans back to just after the previous '\n'. LineEnd stops at '\r' or '\n', so on a "\r\n" line
// the end sits on the '\r'.
int LineStart(const Edit &e, int at)
{
    while (at > 0 && e.text[size_t(at - 1)] != u'\n')
        at--;
    return at;
}

int LineEnd(const Edit &e, int at)
{
    while (at < int(e.text.size()) && e.text[size_t(at)] != u'\r' && e.text[size_t(at)] != u'\n')
        at++;
    return at;
}

// The caret's place after a movement key, or -1 for a key that does not move it.
int MovedCaret(const Edit &e, UINT vk, bool extend)
{
    const int length = int(e.text.size());
    const bool multi = (e.style & ES_MULTILINE) != 0;
    // With a selection and no Shift, Left and Right land on the selection's near edge instead of
    // moving one unit. The other keys ignore this.
    const bool collapse = !extend && e.anchor != e.caret;
    switch (vk) {
    case VK_LEFT: return collapse ? e.Start() : std::max(e.caret - 1, 0);
    case VK_RIGHT: return collapse ? e.End() : std::min(e.caret + 1, length);
    case VK_HOME: return multi ? LineStart(e, e.caret) : 0;
    case VK_END: return multi ? LineEnd(e, e.caret) : length;
    case VK_UP:
    case VK_DOWN: {
        // A single-line control treats Up and Down as one unit left or right.
        if (!multi)
            return vk == VK_UP ? std::max(e.caret - 1, 0) : std::min(e.caret + 1, length);
        // Worked case for Up: text "ab\r\ncdef" with the caret at 7 gives start 4 and column 3.
        // The line above starts at 0 and ends at 2, so min(0 + 3, 2) = 2.
        int start = LineStart(e, e.caret), column = e.caret - start;
        if (vk == VK_UP) {
            if (start == 0)
                return 0;
            int above = LineStart(e, start - 1);
            return std::min(above + column, LineEnd(e, above));
        }
        int end = LineEnd(e, e.caret);
        // On the last line, Down goes to the end of the text.
        if (end == length)
            return length;
        // Skips the line break. Example: "ab\r\ncdef" with the caret at 1: end 2 is a '\r', so
        // below = 4, giving min(4 + 1, 8) = 5.
        int below = end + (e.text[size_t(end)] == u'\r' ? 2 : 1);
        // Keeps below inside the text when a lone '\r' ends it.
        below = std::min(below, length);
        return std::min(below + column, LineEnd(e, below));
    }
    }
    // KeyDown treats -1 as "leave the caret alone".
    return -1;
}

// Password controls never copy. An empty selection leaves the clipboard as it was, and the false
// return stops WM_CUT from deleting anything.
bool CopySelection(const Edit &e)
{
    if (e.Password() || e.anchor == e.caret)
        return false;
    g_clipboard = e.text.substr(size_t(e.Start()), size_t(e.End() - e.Start()));
    return true;
}

// Swapping rather than restoring makes a second undo bring the undone change back. can_undo stays
// true.
bool Undo(Edit &e)
{
    if (!e.can_undo)
        return false;
    std::swap(e.text, e.undo_text);
    std::swap(e.anchor, e.undo_anchor);
    std::swap(e.caret, e.undo_caret);
    return true;
}

// Editing commands shared by the messages and their control characters; true on a change.
bool Command(Edit &e, UINT msg)
{
    // WM_COPY never changes the text, so it reports false and no notice follows.
    switch (msg) {
    case WM_COPY: CopySelection(e); return false;
    case WM_CUT: return CopySelection(e) && Replace(e, u"");
    case WM_PASTE: return Replace(e, g_clipboard);
    case WM_CLEAR: return Replace(e, u"");
    case WM_UNDO:
    case EM_UNDO: return Undo(e);
    }
    return false;
}

bool TypeChar(Edit &e, char16_t c)
{
    struct S_control_char {
        char16_t c;
        UINT command;
    };
    // Control characters that typing maps onto the command messages, so each runs exactly as the
    // message would.
    static const S_control_char kControl[] = {{3, WM_COPY}, {0x18, WM_CUT}, {0x16, WM_PASTE}, {0x1a, WM_UNDO}};
    for (const S_control_char &k : kControl)
        if (c == k.c)
            return Command(e, k.command);
    // Character 8 deletes the selection if there is one, otherwise the single unit before the
    // caret. At caret 0 it does nothing.
    if (c == 8)
        return e.anchor != e.caret ? Replace(e, u"") : e.caret > 0 && Replace(e, u"", e.caret - 1, e.caret);
    // Character 13 inserts "\r\n" only in a multiline control; a single-line control drops it.
    if (c == 13)
        return (e.style & ES_MULTILINE) && Replace(e, u"\r\n");
    // Other control characters are dropped, except 9, which is inserted like text.
    if (c < 32 && c != 9)
        return false;
    // ES_NUMBER filters typed characters only.
    if ((e.style & ES_NUMBER) && (c < u'0' || c > u'9'))
        return false;
    return Replace(e, std::u16string(1, c));
}

bool KeyDown(Edit &e, UINT vk)
{
    // Delete mirrors backspace forwards: it removes the selection, or else the unit after the
    // caret, and does nothing at the end of the text.
    if (vk == VK_DELETE) {
        if (e.anchor != e.caret)
            return Replace(e, u"");
        return e.caret < int(e.text.size()) && Replace(e, u"", e.caret, e.caret + 1);
    }
    // With Shift, only the caret moves and the anchor stays, so the selection grows or shrinks.
    bool extend = ShiftHeld();
    int moved = MovedCaret(e, vk, extend);
    if (moved >= 0) {
        e.caret = moved;
        if (!extend)
            e.anchor = moved;
    }
    // Caret movement never changes the text, so no notice is sent.
    return false;
}

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // The state is created here. Messages arriving before WM_CREATE find no entry and go to
    // DefWindowProcW.
    if (msg == WM_CREATE) {
        const CREATESTRUCTW *cs = reinterpret_cast<const CREATESTRUCTW *>(lparam);
        Edit &e = g_edits[hwnd];
        e.style = DWORD(cs->style);
        e.text = Text(cs->lpszName);
        return 0;
    }
    if (msg == WM_DESTROY) {
        g_edits.erase(hwnd);
        return 0;
    }
    Edit *e = Of(hwnd);
    if (!e)
        return DefWindowProcW(hwnd, msg, wparam, lparam);
    // Only the key, character and command messages can set changed. That is why notices follow
    // those edits and never WM_SETTEXT or EM_SETSEL.
    bool changed = false;
    LRESULT result = 0;
    switch (msg) {
    case WM_KEYDOWN: changed = KeyDown(*e, UINT(wparam)); break;
    case WM_CHAR: changed = TypeChar(*e, char16_t(wparam)); break;
    case WM_SETTEXT:
        // Replaces the text, puts the caret at 0 and drops undo, then returns before the notice
        // step.
        e->text = Text(reinterpret_cast<LPCWSTR>(lparam));
        e->anchor = e->caret = 0;
        e->can_undo = false;
        return TRUE;
    case WM_GETTEXT: {
        // wparam is the buffer size in units, counting the terminator. Example: text "hello" with
        // wparam 3 gives n = 2, so "he" plus 0 is written and 2 is returned. With wparam 0, n is
        // -1 and nothing is written.
        int n = std::min<int>(int(e->text.size()), int(wparam) - 1);
        if (n < 0 || !lparam)
            return 0;
        WCHAR *out = reinterpret_cast<WCHAR *>(lparam);
        std::copy(e->text.begin(), e->text.begin() + n, out);
        out[n] = 0;
        return n;
    }
    case WM_GETTEXTLENGTH: return LRESULT(e->text.size());
    case EM_GETSEL:
        // Start and End are reported whatever the direction of the selection. The packed return
        // keeps only the low 16 bits of each.
        if (wparam)
            *reinterpret_cast<DWORD *>(wparam) = DWORD(e->Start());
        if (lparam)
            *reinterpret_cast<DWORD *>(lparam) = DWORD(e->End());
        return MAKELONG(e->Start(), e->End());
    // A caret outside the text moves to its end, a negative anchor collapses onto the caret, and
    // the anchor is clamped to the length. Example: wparam 0 with lparam -1 selects all.
    case EM_SETSEL: {
        const int length = int(e->text.size());
        int anchor = int(wparam), caret = int(lparam);
        if (caret < 0 || caret > length)
            caret = length;
        if (anchor < 0)
            anchor = caret;
        e->anchor = std::min(anchor, length);
        e->caret = caret;
        return 0;
    }
    case EM_LIMITTEXT: e->limit = wparam ? int(std::min<WPARAM>(wparam, LARGEST_LIMIT)) : LARGEST_LIMIT; return 0;
    case EM_GETLIMITTEXT: return e->limit;
    case EM_CANUNDO: return e->can_undo ? TRUE : FALSE;
    case EM_SETINPUTMODE: e->input_mode = lparam; return TRUE;
    case EM_GETINPUTMODE: return e->input_mode;
    case WM_COPY:
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
        changed = Command(*e, msg);
        // The undo messages return whether anything changed; the other commands return 0.
        result = (msg == WM_UNDO || msg == EM_UNDO) ? changed : 0;
        break;
    default: return DefWindowProcW(hwnd, msg, wparam, lparam);
    }
    if (changed)
        NotifyChange(hwnd);
    return result;
}

}  // namespace

void RegisterSystemClasses()
{
    WNDCLASSW wc{};
    // EditProc keeps its state in g_edits, so the class asks for no extra window bytes.
    wc.lpfnWndProc = EditProc;
    wc.lpszClassName = u"EDIT";
    RegisterClassW(&wc);
}

// A password control shows one '*' per UTF-16 unit. A handle that is not an edit control gives an
// empty string.
std::u16string GetEditShownText(HWND edit)
{
    const Edit *e = Of(edit);
    if (!e)
        return u"";
    return e->Password() ? std::u16string(e->text.size(), u'*') : e->text;
}

std::u16string GetClipboardText()
{
    return g_clipboard;
}

void SetClipboardText(const std::u16string &text)
{
    g_clipboard = text;
}

}  // namespace cehost
