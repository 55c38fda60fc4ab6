/*
 * Implements what every connection shares: a queue of received chunks, consumed front first by
 * Discard, Peek, Read and ReadLine, and a text log reopened for each write. AppendChunk copies
 * each arriving block into its own heap buffer, which the queue owns until Discard or the
 * destructor frees it. Read is Peek plus Discard and sets data_ready_; ReadLine answers false at
 * once while that flag is 0, and clears it when no LF is queued.
 */
#include "connection.h"

#include <cstring>

#include "ce_kernel.h"
#include "credential_mask.h"
#include "text_writer.h"

C_connection_base::C_connection_base(void *user_value, int32_t default_timeout, bool secure,
                                     const char16_t *log_file)
    : default_timeout_(default_timeout), secure_(secure ? 1 : 0), remote_address_(0), port_(0),
      state_(CONNECTION_IDLE), status_(CONNECTION_DONE), data_ready_(0), receive_after_send_(0),
      receive_timeout_(0), user_value_(user_value)
{
    if (!log_file || !*log_file)
        return;
    // A leading '!' appends to the named file; any other name deletes the file first, so the log
    // starts empty.
    if (log_file[0] == u'!') {
        log_file_ = log_file + 1;
    } else {
        log_file_ = log_file;
        DeleteFileW(log_file_.Chars());
    }
}

C_connection_base::~C_connection_base()
{
    for (uint32_t i = 0; i < chunks_.Size(); i++)
        delete chunks_[i];
}

void C_connection_base::Log(const char *text) const
{
    if (!log_file_.Length())
        return;
    C_text_writer writer;
    if (writer.Open(log_file_.Chars(), false))
        writer.Write(text);
    writer.Close();
}

void C_connection_base::LogNumber(const char *text, int32_t n) const
{
    Cstr_c line;
    line << text << n << "\n";
    Log(line.Chars());
}

void C_connection_base::LogData(const char *prefix, const void *data, uint32_t length, bool mask) const
{
    if (!log_file_.Length())
        return;
    Cstr_c text;
    text.AssignChars(static_cast<const char *>(data), length);
    if (mask)
        text = MaskCredentials(text);
    Cstr_c line;
    line << prefix << text;
    Log(line.Chars());
}

void C_connection_base::AppendChunk(const uint8_t *data, uint32_t length)
{
    C_byte_buffer *chunk = new C_byte_buffer;
    chunk->Resize(length);
    std::memcpy(chunk->Data(), data, length);
    chunks_.PushBack(chunk);
}

uint32_t C_connection_base::GetBytesAvailable() const
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < chunks_.Size(); i++)
        n += chunks_[i]->Count();
    return n;
}

void C_connection_base::Discard(uint32_t n)
{
    // With chunks of 3 and 5 bytes and n = 4, the first chunk is freed, then the second drops its
    // first byte and keeps 4.
    while (n && chunks_.Size()) {
        C_byte_buffer *front = chunks_[0];
        uint32_t size = front->Count();
        if (n >= size) {
            delete front;
            chunks_.Erase(0, 1);
            n -= size;
            continue;
        }
        // A partly used chunk keeps its remaining bytes.
        std::memmove(front->Data(), front->Data() + n, size - n);
        front->Resize(size - n);
        n = 0;
    }
}

bool C_connection_base::Peek(C_byte_buffer &out, uint32_t minimum, uint32_t maximum) const
{
    uint32_t n = GetBytesAvailable();
    if (maximum && n > maximum)
        n = maximum;
    // Fails on an empty queue, and when the bytes queued, or allowed by maximum, are fewer than
    // minimum.
    if (!n || n < minimum)
        return false;
    out.Resize(n);
    uint32_t done = 0;
    // GetBytesAvailable guarantees that the chunks hold n bytes, so the loop never runs past the
    // last chunk.
    for (uint32_t i = 0; done < n; i++) {
        uint32_t take = chunks_[i]->Count();
        if (take > n - done)
            take = n - done;
        std::memcpy(out.Data() + done, chunks_[i]->Data(), take);
        done += take;
    }
    return true;
}

bool C_connection_base::Read(C_byte_buffer &out, uint32_t minimum, uint32_t maximum)
{
    if (!Peek(out, minimum, maximum))
        return false;
    Discard(out.Count());
    data_ready_ = 1;
    return true;
}

bool C_connection_base::ReadLine(C_byte_buffer &out)
{
    if (!data_ready_)
        return false;
    // The line may span chunks: find its LF first, then copy.
    uint32_t before = 0;
    bool found = false;
    for (uint32_t i = 0; i < chunks_.Size() && !found; i++) {
        const C_byte_buffer &chunk = *chunks_[i];
        const void *lf = chunk.Count() ? std::memchr(chunk.Data(), '\n', chunk.Count()) : nullptr;
        if (lf) {
            before += uint32_t(static_cast<const uint8_t *>(lf) - chunk.Data());
            found = true;
        } else {
            before += chunk.Count();
        }
    }
    if (!found) {
        data_ready_ = 0;
        return false;
    }
    // Peek refuses 0 bytes, so an empty line sets the size directly.
    if (!before)
        out.Resize(0);
    else
        Peek(out, before, before);
    Discard(before + 1);
    uint32_t length = before;
    if (length && out[length - 1] == '\r')
        length--;
    out.Resize(length + 1);
    out[length] = 0;
    return true;
}
