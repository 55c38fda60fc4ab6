/*
 * Appends text, decimal numbers and CR LF line ends to one file whose handle sits in a heap cell;
 * every write helper funnels into Write, which does nothing until Open has succeeded. Open
 * allocates the cell before trying the file, so after a failed open the cell holds the invalid
 * handle and Close still frees it.
 */
#include "text_writer.h"

#include "ce_kernel.h"
#include "cstr.h"
#include "file.h"
#include "mem_alloc.h"
#include "str_utils.h"

bool C_text_writer::Open(const char16_t *path, bool truncate) {
    Close();
    cell_ = static_cast<void **>(MemAlloc(sizeof(HANDLE)));
    C_file::CreateFolders(path);
    if (truncate)
        DeleteFileW(path);
    HANDLE h = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    *cell_ = h;
    if (h == INVALID_HANDLE_VALUE)
        return false;
    // The pointer goes to the end so earlier content stays, unless truncate deleted the file.
    SetFilePointer(h, 0, nullptr, FILE_END);
    return true;
}

void C_text_writer::Close() {
    if (!cell_)
        return;
    if (*cell_ != INVALID_HANDLE_VALUE)
        CloseHandle(*cell_);
    MemFree(cell_);
    cell_ = nullptr;
}

void C_text_writer::Write(const char *text) {
    if (!cell_ || *cell_ == INVALID_HANDLE_VALUE)
        return;
    DWORD written;
    WriteFile(*cell_, text, StrLen(text), &written, nullptr);
}

void C_text_writer::WriteLine(const char *text, bool newline) {
    Write(text);
    if (newline)
        Write("\r\n");
}

C_text_writer &C_text_writer::WriteLine(const char *text) {
    WriteLine(text, true);
    return *this;
}

void C_text_writer::WriteNumber(int32_t n) {
    Cstr_c s;
    s << n;
    Write(s.Chars());
}

void C_text_writer::WriteValue(const char *text, int32_t n, bool newline) {
    Write(text);
    WriteNumber(n);
    // The text is empty, so only CR LF is added, and only when newline is set.
    WriteLine("", newline);
}

void C_text_writer::WritePair(const char *text, int32_t a, int32_t b, bool newline) {
    Write(text);
    WriteNumber(a);
    Write(", ");
    WriteNumber(b);
    WriteLine("", newline);
}
