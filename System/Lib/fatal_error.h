// The boxes with which the program stops or informs.
// Depends only on the platform's message box and exit, the string template and the allocator.
#pragma once

#include <cstdint>

enum {
    MSG_ICON_STOP = 16,
    MSG_ICON_INFO = 64,
};

// A message box without owner window. A non-zero number is shown after the text as
// "text (number)", the number as an unsigned decimal.
void ShowMessageBox(const char16_t *caption, const char16_t *text, uint32_t number, uint32_t style);

// "Fatal error" box, then the process ends with exit code 1: nothing is flushed or saved.
[[noreturn]] void FatalError(const char *text, uint32_t number = 0);
[[noreturn]] void FatalErrorW(const char16_t *text, uint32_t number = 0);

// "Info" box; with exit set the process then ends with exit code 0.
void ShowInfo(const char *text, uint32_t number = 0, bool exit = false);
void ShowInfoW(const char16_t *text, uint32_t number = 0, bool exit = false);
