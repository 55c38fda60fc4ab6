// The stream kinds behind C_file: readers share one read window, writers buffer or collect.
// Only file.cpp creates them; the ZIP member reader (zip_archive.h) is a further stream.
#pragma once

#include "ce_types.h"
#include "file.h"

// The read window shared by all readers: [start, end) holds the bytes that end at stream
// position end_pos; read is the next byte handed out.
class C_file_reader : public C_file_stream {
public:
    int32_t GetMode() override { return FILE_READ; }
    bool ReadByte(uint8_t &out) override;
    bool AtEnd() override;
    uint32_t GetPosition() override { return end_pos_ - uint32_t(end_ - read_); }

    // Fills the window again from its start; the number of bytes now in it (0 at the end).
    virtual uint32_t Refill() = 0;
    // The next byte; at the end of the data the fatal error "File" (1).
    virtual uint8_t ReadByteOrFail();
    virtual bool Open(const char16_t *name) = 0;

protected:
    C_file_reader() : start_(nullptr), end_(nullptr), read_(nullptr), end_pos_(0) {}
    // Copies from the window, refilling until length bytes were delivered or the data ends.
    bool ReadWindowed(void *buffer, uint32_t length);
    // Refill and book the new bytes; false when none came.
    bool NextWindow();

    uint8_t *start_;
    uint8_t *end_;
    uint8_t *read_;
    uint32_t end_pos_;
};

class C_disk_file_reader : public C_file_reader {
public:
    C_disk_file_reader();
    ~C_disk_file_reader() override;
    bool Read(void *buffer, uint32_t length) override { return ReadWindowed(buffer, length); }
    uint32_t GetSize() override { return size_; }
    bool Seek(uint32_t position) override;
    uint32_t Refill() override;
    bool Open(const char16_t *name) override;

private:
    uint8_t buffer_[FILE_BUFFER_SIZE];
    HANDLE handle_;
    uint32_t size_;   // taken at open: growth afterwards is not seen
};

// The window is a copy of the whole value.
class C_registry_file_reader : public C_file_reader {
public:
    C_registry_file_reader() : key_(nullptr), copy_(nullptr), size_(0) {}
    ~C_registry_file_reader() override;
    // All or nothing: false, reading nothing, when fewer than length bytes remain.
    bool Read(void *buffer, uint32_t length) override;
    uint32_t GetSize() override { return size_; }
    bool Seek(uint32_t position) override;
    uint32_t Refill() override { return 0; }
    bool Open(const char16_t *name) override;

private:
    HKEY key_;
    uint8_t *copy_;
    uint32_t size_;
};

class C_file_writer : public C_file_stream {
public:
    int32_t GetMode() override { return FILE_WRITE; }
    bool AtEnd() override { return true; }
    virtual bool Open(const char16_t *name, uint32_t mode) = 0;
};

class C_disk_file_writer : public C_file_writer {
public:
    C_disk_file_writer();
    // Flushes; a failed final flush is the fatal error "Write error". Opened with
    // FILE_WRITE_SAFE, the temporary file then replaces the target, or is removed on a failure.
    ~C_disk_file_writer() override;
    int32_t Write(const void *buffer, uint32_t length) override;
    int32_t Flush() override;
    void DropUnwritten() override { used_ = 0; }
    uint32_t GetSize() override;
    uint32_t GetPosition() override;
    bool Seek(uint32_t position) override;
    bool Open(const char16_t *name, uint32_t mode) override;

private:
    // FILE_WRITE_SAFE: the target's full path and the temporary file's, as opened.
    bool OpenSafe(const Cstr_w &full, uint32_t mode, Cstr_w &opened);
    void ReplaceTarget(int32_t flush_error);

    uint8_t buffer_[FILE_BUFFER_SIZE];
    uint32_t used_;
    HANDLE handle_;
    Cstr_w target_;      // FILE_WRITE_SAFE: the file to replace; empty otherwise
    Cstr_w temporary_;
};

// Collects up to 8192 bytes and stores them as one binary value at close.
class C_registry_file_writer : public C_file_writer {
public:
    C_registry_file_writer();
    ~C_registry_file_writer() override;
    int32_t Write(const void *buffer, uint32_t length) override;
    int32_t Flush() override { return FILE_OK; }
    uint32_t GetSize() override { return used_; }
    uint32_t GetPosition() override { return used_; }
    bool Seek(uint32_t position) override;
    bool Open(const char16_t *name, uint32_t mode) override;

private:
    uint8_t collector_[FILE_BUFFER_SIZE];
    uint32_t used_;
    HKEY key_;
    char16_t value_name_[260];
};

// State files (FILE_WRITE_SAFE, FILE_READ_SAFE): the temporary file that takes a write, and the
// old file that a replacement keeps aside until the new one is in place; full path + ".tmp" or
// ".old".
enum E_state_file_side {
    STATE_FILE_TEMPORARY,
    STATE_FILE_OLD,
};
void StateFileSideName(const Cstr_w &full, E_state_file_side side, Cstr_w &out);
// A state file (full path) that a stopped replacement left missing is put in place from its
// whole temporary copy; anything else is left as it is.
void RecoverStateFile(const Cstr_w &full);
// RecoverStateFile, then the old and temporary files beside a whole state file are removed.
void FinishStateFileAt(const Cstr_w &full);

// ":" + "HKLM\" | "HKCU\" | "HKCR\" + key path + '\' + value name, split at the last '\'.
// Key path and value name stay below 260 units; anything else is refused.
bool ParseRegistryName(const char16_t *name, HKEY &root, char16_t (&key_path)[260],
                       char16_t (&value_name)[260]);
