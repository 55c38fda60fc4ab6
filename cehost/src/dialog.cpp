// Modeless dialogs made from the program's dialog templates: a child window whose messages go to
// the dialog procedure first.
#include "ce_kernel.h"
#include "ce_resource.h"
#include "ce_window.h"

namespace {

const WCHAR kDialogClass[] = u"dialog_box";

// The dialog procedure of each dialog window (in its extra bytes).
DLGPROC ProcOf(HWND hwnd)
{
    return reinterpret_cast<DLGPROC>(intptr_t(GetWindowLongW(hwnd, 0)));
}

LRESULT DialogWindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    DLGPROC proc = ProcOf(hwnd);
    if (proc && msg != WM_CREATE && proc(hwnd, msg, wparam, lparam))
        return TRUE;
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

}  // namespace

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR template_name, HWND parent, DLGPROC proc, LPARAM param)
{
    if (!FindResourceW(nullptr, template_name, RT_DIALOG)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DialogWindowProc;
        wc.cbWndExtra = 4;
        wc.lpszClassName = kDialogClass;
        registered = RegisterClassW(&wc) != 0;
    }
    HWND dialog = CreateWindowExW(0, kDialogClass, u"", WS_CHILD, 0, 0, 0, 0, parent, nullptr, instance, nullptr);
    if (!dialog)
        return nullptr;
    SetWindowLongW(dialog, 0, LONG(reinterpret_cast<intptr_t>(proc)));
    if (proc)
        proc(dialog, WM_INITDIALOG, 0, param);
    return dialog;
}
