// C_file: opening a stream by name, the little-endian helpers and line reading.
#include "file.h"

#include "fatal_error.h"
#include "file_streams.h"

// The base stream refuses both directions: reads give false and writes and flushes give
// FILE_ERROR, so a stream overrides only the calls it supports.
bool C_file_stream::Read(void *, uint32_t) { return false; }
int32_t C_file_stream::Write(const void *, uint32_t) { return FILE_ERROR; }
int32_t C_file_stream::Flush() { return FILE_ERROR; }
bool C_file_stream::ReadByte(uint8_t &) { return false; }

bool C_file_stream::ReadWord(uint16_t &out)
{
    uint8_t lo, hi;
    // The low byte comes first: the bytes 0x34, 0x12 give 0x1234.
    if (!ReadByte(lo) || !ReadByte(hi))
        return false;
    out = uint16_t(lo | (hi << 8));
    return true;
}

bool C_file_stream::ReadDword(uint32_t &out)
{
    uint16_t lo, hi;
    // Two words, low word first: the bytes 78 56 34 12 (hex) give 0x12345678.
    if (!ReadWord(lo) || !ReadWord(hi))
        return false;
    out = lo | (uint32_t(hi) << 16);
    return true;
}

C_file::~C_file()
{
    Close();
}

void C_file::Close()
{
    delete stream_;
    // Nulling the pointer makes IsOpen false and lets a second Close delete nothing.
    stream_ = nullptr;
}

void C_file::CloseUnwritten()
{
    // Dropping the buffered bytes first leaves nothing for the stream's destructor to flush.
    if (stream_)
        stream_->DropUnwritten();
    Close();
}

void C_file::SetStream(C_file_stream *stream)
{
    Close();
    stream_ = stream;
}

bool C_file::Open(const char16_t *name, uint32_t mode)
{
    Close();
    // Registry values only for names the program marks as such (see file.h).
    bool registry = (mode & FILE_REGISTRY) != 0;
    // Without a leading ':' a registry name is refused before any stream is made.
    if (registry && (!name || name[0] != ':'))
        return false;
    bool ok;
    // Only the low byte selects the direction; the flags above it go to the stream's Open.
    switch (mode & 0xFF) {
    case FILE_READ: {
        if (!registry && (mode & FILE_READ_SAFE)) {
            Cstr_w full;
            GetFullPath(name, full);
            // A stopped replacement is finished before the reader opens, so it reads a whole file.
            RecoverStateFile(full);
        }
        C_file_reader *reader = registry ? static_cast<C_file_reader *>(new C_registry_file_reader)
                                         : new C_disk_file_reader;
        // stream_ is set before Open so that a failed Open is deleted by the Close further down.
        stream_ = reader;
        ok = reader->Open(name);
        break;
    }
    case FILE_WRITE: {
        C_file_writer *writer = registry ? static_cast<C_file_writer *>(new C_registry_file_writer)
                                         : new C_disk_file_writer;
        stream_ = writer;
        ok = writer->Open(name, mode);
        break;
    }
    default:
        // FatalError never returns, so ok is never read unset.
        FatalError("C_file: inv mode", 0);
    }
    if (!ok)
        Close();
    return ok;
}

int32_t C_file::WriteWord(uint16_t value)
{
    uint8_t b[2] = {uint8_t(value), uint8_t(value >> 8)};
    return stream_->Write(b, 2);
}

int32_t C_file::WriteDword(uint32_t value)
{
    uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return stream_->Write(b, 4);
}

namespace {

uint32_t BytesLeft(C_file_stream *stream)
{
    // A position past the size counts as nothing left rather than wrapping around.
    uint32_t size = stream->GetSize(), pos = stream->GetPosition();
    return pos < size ? size - pos : 0;
}

}  // namespace

// A CR ends the line together with an LF right after it; any other byte after a CR stays for
// the next line (old-style CR-only line ends lose nothing).
void C_file::ReadLine(char *buffer, uint32_t size)
{
    if (!stream_)
        FatalError("C_file: no init", 0);
    if (!size)
        return;   // no room even for the terminator: the line stays unread
    uint32_t left = BytesLeft(stream_);
    // Reading stops at the room left or the bytes left: size 80 with 10 bytes left reads at most
    // 10.
    uint32_t n = size - 1 < left ? size - 1 : left;
    uint32_t count = 0;
    for (uint32_t i = 0; i < n; i++) {
        uint8_t c;
        if (!ReadByte(c))
            break;
        if (c == 13) {
            uint8_t next;
            // The byte after a CR is read to test for LF; any other byte is stepped back over so
            // it starts the next line.
            if (BytesLeft(stream_) && ReadByte(next) && next != 10)
                stream_->Seek(stream_->GetPosition() - 1);
            break;
        }
        if (c == 10 || c == 0)
            break;
        buffer[count++] = char(c);
    }
    // count is at most size - 1, so the terminator always fits.
    buffer[count] = 0;
}

void C_file::ReadLineW(char16_t *buffer, uint32_t size)
{
    if (!stream_)
        FatalError("C_file: no init", 0);
    if (!size)
        return;   // no room even for the terminator: the line stays unread
    // left counts whole 16-bit units: 7 bytes left give 3.
    uint32_t left = BytesLeft(stream_) / 2;
    uint32_t n = size - 1 < left ? size - 1 : left;
    uint32_t count = 0;
    for (uint32_t i = 0; i < n; i++) {
        uint16_t c;
        if (!ReadWord(c))
            break;
        if (c == 13) {
            uint16_t next;
            if (BytesLeft(stream_) >= 2 && ReadWord(next) && next != 10)
                stream_->Seek(stream_->GetPosition() - 2);
            break;
        }
        if (c == 10 || c == 0)
            break;
        buffer[count++] = char16_t(c);
    }
    buffer[count] = 0;
}
