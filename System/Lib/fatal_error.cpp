// The fatal-error and information boxes.
// Depends only on the platform's message box and exit, the string template and the allocator
// (the decoder library builds its own copy).
#include "fatal_error.h"

#include "ce_kernel.h"
#include "ce_window.h"
#include "cstr.h"

void ShowMessageBox(const char16_t *caption, const char16_t *text, uint32_t number, uint32_t style)
{
    if (!number) {
        MessageBoxW(nullptr, text, caption, style);
        return;
    }
    Cstr_w shown;
    shown.Format(u"% (%)") << Cstr_w(text) << number;
    MessageBoxW(nullptr, shown.Chars(), caption, style);
}

// Set by the first fatal error: one raised while showing it (no memory left for the box's text)
// ends the process at once instead of recursing.
static bool fatal_raised;

[[noreturn]] static void Fatal(const char16_t *text, uint32_t number)
{
    ShowMessageBox(u"Fatal error", text, number, MSG_ICON_STOP);
    // Ends the process as it stands: no destructors, no saving, no flushing of the program's files.
    ExitProcess(1);
}

void FatalError(const char *text, uint32_t number)
{
    if (fatal_raised)
        ExitProcess(1);
    fatal_raised = true;
    Cstr_w wide;
    wide.AssignNarrow(text);
    Fatal(wide.Chars(), number);
}

void FatalErrorW(const char16_t *text, uint32_t number)
{
    if (fatal_raised)
        ExitProcess(1);
    fatal_raised = true;
    Fatal(text, number);
}

void ShowInfoW(const char16_t *text, uint32_t number, bool exit)
{
    ShowMessageBox(u"Info", text, number, MSG_ICON_INFO);
    if (exit)
        ExitProcess(0);
}

void ShowInfo(const char *text, uint32_t number, bool exit)
{
    Cstr_w wide;
    wide.AssignNarrow(text);
    ShowInfoW(wide.Chars(), number, exit);
}
