// Length-prefixed strings on a stream (the resume positions file is made of them).
#include "file.h"

// Bytes left between the position and the end of the stream.
static uint32_t Remaining(C_file_stream *stream)
{
    uint32_t size = stream->GetSize(), pos = stream->GetPosition();
    return pos < size ? size - pos : 0;
}

void C_file::WriteWideString(const Cstr_w &s)
{
    uint32_t n = s.Length();
    WriteDword(n | 0x80000000u);
    if (n)
        Write(s.Chars(), n * 2);
}

void C_file::WriteString(const Cstr_c &s)
{
    uint32_t n = s.Length();
    WriteDword(n);
    if (n)
        Write(s.Chars(), n);
}

bool C_file::ReadWideString(Cstr_w &s)
{
    uint32_t word;
    if (!ReadDword(word))
        return false;
    if (word == 0xFFFFFFFFu)
        return true;
    if (word != 0 && !(word & 0x80000000u))
        return false;
    uint32_t n = word & 0x7FFFFFFFu;
    // A length the stream cannot hold is refused before anything is allocated.
    if (n > CSTR_MAX_LENGTH || n * 2 > Remaining(GetStream()))
        return false;
    s.AssignChars(nullptr, n);
    // The units are stored little-endian, as they lie in memory here.
    return !n || Read(s.At(0), n * 2);
}

bool C_file::ReadString(Cstr_c &s)
{
    uint32_t word;
    if (!ReadDword(word))
        return false;
    if (word == 0xFFFFFFFFu)
        return true;
    C_file_stream *stream = GetStream();
    if (word & 0x80000000u) {
        // A 16-bit string in this place is skipped; a length past the end stops at the end
        // rather than wrapping the position around.
        uint64_t target = uint64_t(stream->GetPosition()) + 2ull * (word & 0x7FFFFFFFu);
        uint32_t size = stream->GetSize();
        stream->Seek(target < size ? uint32_t(target) : size);
        return true;
    }
    if (word > CSTR_MAX_LENGTH || word > Remaining(stream))
        return false;
    s.AssignChars(nullptr, word);
    return !word || Read(s.At(0), word);
}

void C_file::WriteStringAndByte(const Cstr_c &s, uint32_t value)
{
    WriteString(s);
    WriteByte(uint8_t(value));
}

bool C_file::ReadStringAndByte(Cstr_c &s, uint32_t &value)
{
    uint8_t b;
    if (!ReadString(s) || !ReadByte(b))
        return false;
    value = b;
    return true;
}
