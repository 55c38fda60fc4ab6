// C_file: the handle of one open stream, and the streams behind it: buffered disk files and
// registry values treated as files (a ZIP member is a further stream, zip_archive.h).
//
// Registry values are opened only with FILE_REGISTRY in the mode, for names the program builds
// itself (":HKCU\ControlPanel\Backlight\BatteryTimeout"). Without it a name beginning with ':' is
// a disk name like any other (and opens nothing, ':' being no file-name character), so a path
// from outside (the command line, a listing, a list file) never reaches the registry.
#pragma once

#include <cstdint>

#include "cstr.h"

struct S_date_time;

// Open modes: the low byte is the direction, the write flags apply to disk files only.
enum {
    FILE_READ = 1,
    FILE_WRITE = 2,
    FILE_WRITE_CLEAR_READONLY = 0x100,   // creating fails with access denied: clear read-only, retry once
    FILE_WRITE_HIDDEN = 0x200,           // create with hidden + normal attributes
    FILE_WRITE_OVER = 0x400,             // existing file, written over from 0, not truncated
    FILE_REGISTRY = 0x800,               // the name is a registry name (":HKLM\", ":HKCU\", ":HKCR\")
    FILE_WRITE_SAFE = 0x1000,            // a state file: replaced only once written whole (below)
    FILE_READ_SAFE = 0x1000,             // a state file: a stopped replacement is finished first
};

// FILE_WRITE_SAFE, for the files that hold the user's state (settings, file list, recent files,
// resume positions): the data goes to a temporary file beside the target (its full path +
// ".tmp"), and only when every byte of it was written, flushed to the medium and closed does it
// take the target's place. A write that fails (a full disk) removes the temporary file and
// leaves the old file as it was; the close then ends the program with the fatal "Write error"
// as for any failed final flush, so every state file on the device is still whole. The file is
// always written anew (with FILE_WRITE_OVER the open fails); a read-only target opens only with
// FILE_WRITE_CLEAR_READONLY, a folder in the target's place never.
// The platform cannot replace a file in one step: the old file is moved aside (full path +
// ".old"), the temporary one renamed to the target, then the old one deleted. An end of power
// between the two renames leaves no target but both whole copies beside it; FILE_READ_SAFE on
// the reading side (and every safe write's open) then puts the temporary one in place. The old
// file's presence is what tells a whole temporary file from one cut short: a temporary file
// without it (a first write stopped) is never taken, and the stored data stays as it is.

// Error codes of Write and Flush.
enum {
    FILE_OK = 0,
    FILE_ERROR = 1,
    FILE_DISK_FULL = 2,
};

// The library's attribute bits (GetAttributes, SetAttributes).
enum {
    FILE_ATTR_HIDDEN = 1,
    FILE_ATTR_READ_ONLY = 2,
    FILE_ATTR_SYSTEM = 4,
    FILE_ATTR_ARCHIVE = 8,
    FILE_ATTR_FOLDER = 0x10,   // read only
};

const uint32_t FILE_BUFFER_SIZE = 8192;

// The program folder: the program file's full path cut after its last '\' (kept), filled by the
// program entry; relative names resolve against it.
const uint32_t PROGRAM_FOLDER_SIZE = 260;
extern char16_t g_program_folder[PROGRAM_FOLDER_SIZE];

class C_file_stream {
public:
    virtual ~C_file_stream() {}
    // 1 read, 2 write.
    virtual int32_t GetMode() = 0;
    // True only when all length bytes were delivered.
    virtual bool Read(void *buffer, uint32_t length);
    // FILE_OK, FILE_ERROR or FILE_DISK_FULL.
    virtual int32_t Write(const void *buffer, uint32_t length);
    virtual int32_t Flush();
    // Forgets bytes still waiting in a write buffer (a file that is about to be deleted).
    virtual void DropUnwritten() {}
    virtual bool ReadByte(uint8_t &out);
    virtual bool AtEnd() = 0;
    virtual uint32_t GetSize() = 0;
    virtual uint32_t GetPosition() = 0;
    virtual bool Seek(uint32_t position) = 0;

    // Little-endian, through ReadByte; false when a byte is missing.
    bool ReadWord(uint16_t &out);
    bool ReadDword(uint32_t &out);
};

class C_file {
public:
    C_file() : stream_(nullptr) {}
    virtual ~C_file();

    // Closes what is open, then opens name with mode (FILE_READ or FILE_WRITE, plus flags).
    // Any other direction is the fatal error "C_file: inv mode". False leaves the file closed.
    bool Open(const char16_t *name, uint32_t mode);
    void Close();
    // Closes without writing what is still buffered: a partial file about to be deleted must
    // not fail its close on a full medium.
    void CloseUnwritten();
    bool IsOpen() const { return stream_ != nullptr; }
    // The open stream, for position and seeking (GetPosition, Seek).
    C_file_stream *GetStream() const { return stream_; }

    // All but Open need an open stream.
    bool Read(void *buffer, uint32_t length) { return stream_->Read(buffer, length); }
    int32_t Write(const void *buffer, uint32_t length) { return stream_->Write(buffer, length); }
    virtual bool ReadByte(uint8_t &out) { return stream_->ReadByte(out); }
    virtual bool ReadWord(uint16_t &out) { return stream_->ReadWord(out); }
    virtual bool ReadDword(uint32_t &out) { return stream_->ReadDword(out); }
    int32_t WriteByte(uint8_t value) { return stream_->Write(&value, 1); }
    int32_t WriteWord(uint16_t value);
    int32_t WriteDword(uint32_t value);
    virtual int32_t Flush() { return stream_->Flush(); }
    bool AtEnd() { return stream_->AtEnd(); }
    uint32_t GetSize() { return stream_->GetSize(); }

    // One line into buffer (size >= 1 characters, terminator included). CR LF, LF, CR and NUL
    // end a line; a line longer than size - 1 comes back in pieces. An empty line and the end of
    // the file both give an empty text: callers test AtEnd. A size of 0 reads and writes nothing.
    void ReadLine(char *buffer, uint32_t size);
    // The same in little-endian 16-bit units (a trailing odd byte is ignored).
    void ReadLineW(char16_t *buffer, uint32_t size);

    // Serialised strings (file_string.cpp): a 32-bit length word, then the characters without
    // terminator. 0xFFFFFFFF: no string (the target is left as it is); bit 31 set: that many
    // UTF-16 units follow; else that many bytes. Write errors are not reported. A read that
    // fails (short stream, wrong width, a length beyond the stream or the string limit) returns
    // false and leaves the target undefined.
    void WriteWideString(const Cstr_w &s);
    void WriteString(const Cstr_c &s);
    // Takes the word 0 as an empty string too; an 8-bit string here fails.
    bool ReadWideString(Cstr_w &s);
    // Skips a 16-bit string in this place, leaving the target unchanged.
    bool ReadString(Cstr_c &s);
    // The string, then the low byte of the value (read back zero-extended).
    void WriteStringAndByte(const Cstr_c &s, uint32_t value);
    bool ReadStringAndByte(Cstr_c &s, uint32_t &value);

    // name against the program folder; '\'-names stay; leading "..\" climb. A result of 255
    // units or more leaves out unchanged.
    static void GetFullPath(const char16_t *name, Cstr_w &out);
    // With FILE_REGISTRY in flags, name is a registry name and its value is deleted.
    static bool Delete(const char16_t *name, uint32_t flags = 0);
    // A state file (FILE_WRITE_SAFE) as a start leaves it: a replacement stopped between its
    // renames is finished, and an old or temporary file beside the whole file is removed. A
    // temporary file alone (a first write stopped) stays, never taken.
    static void FinishStateFile(const char16_t *name);
    static bool Rename(const char16_t *old_name, const char16_t *new_name);
    // Creates every folder before the last '\' of the full path; false only for an empty name.
    static bool CreateFolders(const char16_t *path);
    // Last-write time of a disk file, as local time.
    static bool GetTime(const char16_t *name, S_date_time &out);
    static bool SetTime(const char16_t *name, const S_date_time &time);
    static bool GetAttributes(const char16_t *name, uint32_t &bits);
    static bool SetAttributes(const char16_t *name, uint32_t clear, uint32_t set);
    static const char *ReadErrorText() { return "C_file: cannot read from file"; }
    static const char *WriteErrorText() { return "C_file: cannot write to file"; }

    C_file(const C_file &) = delete;
    C_file &operator=(const C_file &) = delete;

protected:
    // Takes stream (null allowed) as the open stream; an open one is deleted first.
    void SetStream(C_file_stream *stream);

private:
    C_file_stream *stream_;
};
