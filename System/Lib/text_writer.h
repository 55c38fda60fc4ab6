// An append-only text log (the network layer's connection log).
#pragma once

#include <cstdint>

class C_text_writer {
public:
    C_text_writer() : cell_(nullptr) {}
    // Owners call Close; the destructor only makes sure the file is not left open.
    ~C_text_writer() { Close(); }

    // Creates the path's folders, deletes the file first with truncate, then opens it for
    // appending (created when missing; others may read and write it meanwhile). The path is
    // used as given. A writer already open closes its earlier file first.
    bool Open(const char16_t *path, bool truncate);
    void Close();

    // The bytes of the text, no terminator; nothing when the file is not open.
    void Write(const char *text);
    // Write, then CR LF when newline is set.
    void WriteLine(const char *text, bool newline);
    C_text_writer &WriteLine(const char *text);
    // Signed decimal.
    void WriteNumber(int32_t n);
    // text and n (a pair: text, a, ", ", b), then CR LF when newline is set.
    void WriteValue(const char *text, int32_t n, bool newline);
    void WritePair(const char *text, int32_t a, int32_t b, bool newline);

    C_text_writer(const C_text_writer &) = delete;
    C_text_writer &operator=(const C_text_writer &) = delete;

private:
    void **cell_;   // the file handle, or the invalid handle when the open failed
};
