// Message boxes: nobody is there to press a button, so each box is logged and answered at once
// with its default button (or the answer a test chose), without running a nested message loop.
#include <cstdlib>
#include <mutex>
#include "internal.h"

namespace cehost {

namespace {

std::mutex g_mutex;
MessageBoxRecord g_last = {u"", u"", 0, 0};
int g_answer = -1;   // -1: not chosen yet (env), 0: default button

// Buttons of each box kind, in order; the default button picks one of them.
const int BUTTONS[][3] = {
    {IDOK, IDOK, IDOK},            // MB_OK
    {IDOK, IDCANCEL, IDCANCEL},    // MB_OKCANCEL
    {IDABORT, IDRETRY, IDIGNORE},  // MB_ABORTRETRYIGNORE
    {IDYES, IDNO, IDCANCEL},       // MB_YESNOCANCEL
    {IDYES, IDNO, IDNO},           // MB_YESNO
    {IDRETRY, IDCANCEL, IDCANCEL}, // MB_RETRYCANCEL
};

}  // namespace

const MessageBoxRecord &LastMessageBox()
{
    return g_last;
}

void SetMessageBoxAnswer(int answer)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_answer = answer;
}

}  // namespace cehost

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    (void)owner;
    std::u16string t = cehost::Text(text), c = caption ? cehost::Text(caption) : u"Error";
    cehost::Log("MessageBox [" + cehost::Utf8(c) + "] " + cehost::Utf8(t));
    std::lock_guard<std::mutex> lock(cehost::g_mutex);
    cehost::g_last.caption = c;
    cehost::g_last.text = t;
    cehost::g_last.type = type;
    cehost::g_last.count++;
    if (cehost::g_answer < 0) {
        const char *env = std::getenv("KOVA_MESSAGEBOX_ANSWER");
        cehost::g_answer = env ? std::atoi(env) : 0;
    }
    if (cehost::g_answer > 0)
        return cehost::g_answer;
    UINT kind = type & 0xF, button = (type >> 8) & 0xF;
    if (kind > 5)
        kind = 0;
    if (button > 2)
        button = 0;
    return cehost::BUTTONS[kind][button];
}
