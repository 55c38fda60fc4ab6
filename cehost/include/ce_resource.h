// The program's resources (icons, cursors and data resources found by name and type). A device
// program has them in its file; here the program's build, or a test, declares them to cehost.
#pragma once

#include "ce_types.h"

typedef struct HRSRC__ *HRSRC;
typedef void *HGLOBAL;

// A name or type is a text or a small number (MAKEINTRESOURCE).
#define MAKEINTRESOURCE(i) ((LPCWSTR)(uintptr_t)(WORD)(i))
#define IS_INTRESOURCE(p) (((uintptr_t)(p) >> 16) == 0)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
#define IDC_ARROW MAKEINTRESOURCE(32512)

// module null: the program. Texts match without regard to case.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
DWORD SizeofResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);

// The program's icon of that name (an RT_GROUP_ICON resource), or null.
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
// instance null: the system's cursors (IDC_ARROW); the pen has no cursor on screen.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);

// Modeless dialogs from a template of the program's resources (RT_DIALOG). The dialog is a child
// window of the parent whose messages go to the dialog procedure (WM_INITDIALOG first, with the
// parameter); a procedure that returns FALSE leaves the message to the default handling. Null with
// ERROR_RESOURCE_NAME_NOT_FOUND when the program has no such template.
#define WM_INITDIALOG 0x0110
typedef BOOL (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR template_name, HWND parent, DLGPROC proc, LPARAM param);

namespace cehost {
// Declares a resource of the program (the bytes are copied); a second one of the same name and
// type replaces the first. Data null with size 0 removes it.
void SetProgramResource(LPCWSTR type, LPCWSTR name, const void *data, DWORD size);
}  // namespace cehost
