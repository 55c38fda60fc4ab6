// The system's edit control (window class "EDIT"): a text with a selection, edited by the keys and
// characters sent to it (the focus window gets the keyboard and the input panel), with the
// clipboard, one level of undo, a length limit and change notices to its parent (WM_COMMAND with
// the control's id and EN_UPDATE, then EN_CHANGE). The emulated device draws nothing of it: the
// text it would show is reported to tests (cehost::GetEditShownText).
#pragma once

#include <string>
#include "ce_types.h"

// Styles.
#define ES_LEFT 0x0000u
#define ES_MULTILINE 0x0004u
#define ES_PASSWORD 0x0020u
#define ES_AUTOVSCROLL 0x0040u
#define ES_AUTOHSCROLL 0x0080u
#define ES_NUMBER 0x2000u
#define WS_TABSTOP 0x00010000u

// Messages (also WM_SETTEXT, WM_GETTEXT, WM_GETTEXTLENGTH, WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR, WM_UNDO).
#define WM_GETTEXTLENGTH 0x000E
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
// EM_GETSEL: the start and end (start <= end) into the two DWORDs the parameters point to (either
// may be null); returns MAKELONG(start, end).
#define EM_GETSEL 0x00B0
// EM_SETSEL(anchor, caret): -1 as anchor removes the selection, -1 as caret means the text's end.
#define EM_SETSEL 0x00B1
#define EM_CANUNDO 0x00C6
#define EM_UNDO 0x00C7
// EM_LIMITTEXT(units): 0 is the largest limit.
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_GETLIMITTEXT 0x00D5
#define EM_GETINPUTMODE (0x0400 + 221)
#define EM_SETINPUTMODE (0x0400 + 222)

// Notification codes (HIWORD of WM_COMMAND's first parameter).
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_MAXTEXT 0x0501

#define VK_END 0x23
#define VK_HOME 0x24

// The keyboard's state as the messages taken from the queue so far left it (bit 0x8000: down).
SHORT GetKeyState(int vk);

namespace cehost {
// What the control would show: its text, or a '*' for every unit of a password control.
std::u16string GetEditShownText(HWND edit);
// The process's clipboard text (the edit controls cut, copy and paste through it).
std::u16string GetClipboardText();
void SetClipboardText(const std::u16string &text);
}  // namespace cehost
