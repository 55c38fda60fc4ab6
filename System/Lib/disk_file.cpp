// The read window shared by all readers, and the buffered disk reader and writer.
#include "ce.h"
#include "fatal_error.h"
#include "file_streams.h"
#include "mem_alloc.h"

// --- read window ---------------------------------------------------------------------------------

bool C_file_reader::NextWindow()
{
    uint32_t n = Refill();
    read_ = start_;
    end_ = start_ + n;
    end_pos_ += n;
    return n != 0;
}

bool C_file_reader::ReadByte(uint8_t &out)
{
    if (read_ == end_ && !NextWindow())
        return false;
    out = *read_++;
    return true;
}

uint8_t C_file_reader::ReadByteOrFail()
{
    uint8_t c;
    if (!ReadByte(c))
        FatalError("File", 1);
    return c;
}

bool C_file_reader::AtEnd()
{
    return read_ == end_ && GetPosition() == GetSize();
}

bool C_file_reader::ReadWindowed(void *buffer, uint32_t length)
{
    if (length == 0)
        return true;   // (with no buffer to copy into, or to copy from, at all)
    uint8_t *out = static_cast<uint8_t *>(buffer);
    while (uint32_t(end_ - read_) < length) {
        uint32_t n = uint32_t(end_ - read_);
        MemCopy(out, read_, n);
        out += n;
        length -= n;
        read_ = end_;
        if (!NextWindow())
            return false;
    }
    MemCopy(out, read_, length);
    read_ += length;
    return true;
}

// --- disk reader ---------------------------------------------------------------------------------

C_disk_file_reader::C_disk_file_reader() : handle_(INVALID_HANDLE_VALUE), size_(0)
{
    start_ = end_ = read_ = buffer_;
}

C_disk_file_reader::~C_disk_file_reader()
{
    if (handle_ != INVALID_HANDLE_VALUE)
        CloseHandle(handle_);
}

bool C_disk_file_reader::Open(const char16_t *name)
{
    Cstr_w full;
    C_file::GetFullPath(name, full);
    handle_ = CreateFileW(full.Chars(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE)
        return false;
    start_ = end_ = read_ = buffer_;
    end_pos_ = 0;
    size_ = GetFileSize(handle_, nullptr);
    return true;
}

uint32_t C_disk_file_reader::Refill()
{
    read_ = start_;
    DWORD n = 0;
    if (!ReadFile(handle_, buffer_, FILE_BUFFER_SIZE, &n, nullptr))
        return 0;
    return n;
}

bool C_disk_file_reader::Seek(uint32_t position)
{
    if (position > size_)
        return false;
    uint32_t window_start = end_pos_ - uint32_t(end_ - start_);
    if (position >= window_start && position <= end_pos_) {
        read_ = end_ - (end_pos_ - position);
        return true;
    }
    end_ = read_ = start_;
    SetFilePointer(handle_, LONG(position), nullptr, FILE_BEGIN);
    end_pos_ = position;
    return true;
}

// --- disk writer ---------------------------------------------------------------------------------

C_disk_file_writer::C_disk_file_writer() : used_(0), handle_(INVALID_HANDLE_VALUE) {}

C_disk_file_writer::~C_disk_file_writer()
{
    if (handle_ == INVALID_HANDLE_VALUE)
        return;
    int32_t error = Flush();
    if (target_.Length()) {
        // The data is on the medium before any name changes.
        if (error == FILE_OK && !FlushFileBuffers(handle_))
            error = FILE_ERROR;
        CloseHandle(handle_);
        ReplaceTarget(error);
        return;
    }
    if (error != FILE_OK)
        FatalError("Write error", 0);
    CloseHandle(handle_);
}

// The temporary file beside the target takes the write. The checks that creating the target
// itself would have made (read-only, a folder there) are made on the target now. A replacement
// that was stopped is finished first, and an old file left aside by a finished one goes: from
// here on an old file beside the target always means a whole temporary one.
bool C_disk_file_writer::OpenSafe(const Cstr_w &full, uint32_t mode, Cstr_w &opened)
{
    if ((mode & FILE_WRITE_OVER) || !full.Length())
        return false;
    RecoverStateFile(full);
    Cstr_w old;
    StateFileSideName(full, STATE_FILE_OLD, old);
    if (GetFileAttributesW(old.Chars()) != INVALID_FILE_ATTRIBUTES && !DeleteFileW(old.Chars()))
        return false;
    DWORD now = GetFileAttributesW(full.Chars());
    if (now != INVALID_FILE_ATTRIBUTES) {
        if (now & FILE_ATTRIBUTE_DIRECTORY)
            return false;
        if (now & FILE_ATTRIBUTE_READONLY) {
            if (!(mode & FILE_WRITE_CLEAR_READONLY))
                return false;
            now &= ~FILE_ATTRIBUTE_READONLY;
            if (!SetFileAttributesW(full.Chars(), now ? now : FILE_ATTRIBUTE_NORMAL))
                return false;
        }
    }
    target_ = full;
    StateFileSideName(full, STATE_FILE_TEMPORARY, temporary_);
    opened = temporary_;
    return true;
}

// The temporary file is closed. Written whole, it takes the target's place; otherwise it goes
// and the target stays as it was. Either failure is the fatal write error. The platform cannot
// replace a file in one step: the old one is moved aside, the new one put in its place, and only
// then the old one deleted, so that at every moment a reader finds a whole file (file.h).
void C_disk_file_writer::ReplaceTarget(int32_t flush_error)
{
    const char16_t *target = target_.Chars(), *temporary = temporary_.Chars();
    if (flush_error == FILE_OK) {
        if (GetFileAttributesW(target) == INVALID_FILE_ATTRIBUTES) {
            if (MoveFileW(temporary, target))
                return;
        } else {
            Cstr_w old;
            StateFileSideName(target_, STATE_FILE_OLD, old);
            if (MoveFileW(target, old.Chars())) {
                if (MoveFileW(temporary, target)) {
                    DeleteFileW(old.Chars());   // left behind, the next write removes it
                    return;
                }
                // Both whole copies stay: the next read takes the new one.
                FatalError("Write error", 0);
            }
        }
    }
    DeleteFileW(temporary);
    FatalError("Write error", 0);
}

bool C_disk_file_writer::Open(const char16_t *name, uint32_t mode)
{
    Cstr_w full;
    C_file::GetFullPath(name, full);
    Cstr_w path = full;
    if ((mode & FILE_WRITE_SAFE) && !OpenSafe(full, mode, path))
        return false;
    DWORD attributes = (mode & FILE_WRITE_HIDDEN) ? FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NORMAL
                                                  : FILE_ATTRIBUTE_NORMAL;
    DWORD disposition = (mode & FILE_WRITE_OVER) ? OPEN_EXISTING : CREATE_ALWAYS;
    for (int attempt = 0; attempt < 2; attempt++) {
        handle_ = CreateFileW(path.Chars(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                              attributes, nullptr);
        if (handle_ != INVALID_HANDLE_VALUE)
            return true;
        if (attempt || !(mode & FILE_WRITE_CLEAR_READONLY) || GetLastError() != ERROR_ACCESS_DENIED)
            break;
        DWORD now = GetFileAttributesW(path.Chars());
        if (now == INVALID_FILE_ATTRIBUTES)
            break;
        now &= ~FILE_ATTRIBUTE_READONLY;
        SetFileAttributesW(path.Chars(), now ? now : FILE_ATTRIBUTE_NORMAL);
    }
    target_.Clear();
    return false;
}

int32_t C_disk_file_writer::Write(const void *buffer, uint32_t length)
{
    const uint8_t *in = static_cast<const uint8_t *>(buffer);
    while (used_ + length > FILE_BUFFER_SIZE) {
        uint32_t n = FILE_BUFFER_SIZE - used_;
        MemCopy(buffer_ + used_, in, n);
        used_ = FILE_BUFFER_SIZE;
        in += n;
        length -= n;
        int32_t error = Flush();
        if (error != FILE_OK)
            return error;
    }
    MemCopy(buffer_ + used_, in, length);
    used_ += length;
    return FILE_OK;
}

int32_t C_disk_file_writer::Flush()
{
    if (!used_)
        return FILE_OK;
    DWORD written = 0;
    if (!WriteFile(handle_, buffer_, used_, &written, nullptr))
        return GetLastError() == ERROR_DISK_FULL ? FILE_DISK_FULL : FILE_ERROR;
    if (written < used_) {
        // A short write means the medium is full: keep what did not reach it and say so.
        MemCopy(buffer_, buffer_ + written, used_ - written);
        used_ -= written;
        return FILE_DISK_FULL;
    }
    used_ = 0;
    return FILE_OK;
}

uint32_t C_disk_file_writer::GetSize()
{
    Flush();
    return GetFileSize(handle_, nullptr);
}

uint32_t C_disk_file_writer::GetPosition()
{
    Flush();
    return SetFilePointer(handle_, 0, nullptr, FILE_CURRENT);
}

// Moving while bytes wait in the buffer would write them at the new place: a failed flush
// fails the seek instead.
bool C_disk_file_writer::Seek(uint32_t position)
{
    if (Flush() != FILE_OK)
        return false;
    return SetFilePointer(handle_, LONG(position), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER ||
           GetLastError() == ERROR_SUCCESS;
}
