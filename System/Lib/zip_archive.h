// C_zip_archive: the ZIP reader behind C_archive. The central directory is read once into one
// packed table of S_zip_entry records; only stored (method 0) and deflated (method 8) members are
// listed. The archive does not keep its file open: each member reader opens it again by path
// (an archive made over an open stream shares that stream instead).
//
// C_zip_member_reader: the C_file_stream of one member, delivered through an 8192-byte window;
// deflated data is inflated with zlib's raw inflate (no zlib header) from a 1024-byte input
// buffer. Window boundaries fall on multiples of 8192 in the member, so a seek backwards before
// the window restarts the member.
#pragma once

#include <cstdint>
#include <zlib.h>

#include "archive.h"
#include "cstr.h"
#include "file.h"

// One member in the table: these fields, then the name's units (each name byte widened, '/'
// replaced by '\') and a 0 unit; the record takes (2 x length + 23) & ~3 bytes, so every record
// starts on a 4-byte boundary. The table ends with a 32-bit 0xFFFFFFFF.
struct S_zip_entry {
    uint32_t local_offset;      // of the member's local header
    uint32_t size;              // uncompressed
    uint32_t compressed_size;
    uint32_t version_made_by;   // the directory's 16-bit field, zero-extended
    uint16_t name_length;       // in units

    const char16_t *Name() const
    {
        return reinterpret_cast<const char16_t *>(reinterpret_cast<const uint8_t *>(this) + NAME_OFFSET);
    }
    const S_zip_entry *Next() const
    {
        return reinterpret_cast<const S_zip_entry *>(reinterpret_cast<const uint8_t *>(this)
                                                     + RecordBytes(name_length));
    }
    static uint32_t RecordBytes(uint32_t name_length) { return (2 * name_length + 23) & ~3u; }
    static const uint32_t NAME_OFFSET = 18;
    static const uint32_t END_MARK = 0xFFFFFFFFu;
};

class C_zip_archive : public C_archive {
public:
    // A new archive holding one reference, or null (missing or short file, no end record,
    // multi-disk archive, unequal entry counts, read errors). The file is closed again.
    static C_zip_archive *OpenFile(const char16_t *path);
    // The same over an already open file, which stays open as the archive's source and is
    // deleted with the archive when owned; no path is recorded. On failure the file is still
    // the caller's (not deleted, whatever owns says).
    static C_zip_archive *OpenStream(C_file *file, bool owns);

    int32_t IsUnavailable() const override { return 0; }
    const char16_t *GetPath() const override { return path_.Chars(); }
    int32_t GetCount() const override { return count_; }
    const void *FindFirst(const char16_t *&name, uint32_t &size) const override;
    const void *FindNext(const void *entry, const char16_t *&name, uint32_t &size) const override;

    // Reads the central directory of the open file into the table; with a path, records the
    // path's full form.
    bool ReadDirectory(const char16_t *path, C_file &file);
    // The first entry whose name equals name with A-Z and a-z taken as equal; with a version
    // other than 0 the entry's version made by must equal it. Null when there is none.
    const S_zip_entry *FindEntry(const char16_t *name, uint32_t version) const;
    // The open file the archive was made over, or null.
    C_file *GetSource() const { return source_; }

private:
    C_zip_archive();
    ~C_zip_archive() override;

    uint8_t *table_;        // S_zip_entry records and the end mark; null before ReadDirectory
    int32_t count_;
    Cstr_w path_;
    C_file *source_;
    bool owns_source_;
};

class C_zip_member_reader : public C_file_stream {
public:
    static const uint32_t WINDOW_SIZE = 8192;
    static const uint32_t INPUT_SIZE = 1024;

    // Holds a reference to the archive until it is destroyed.
    explicit C_zip_member_reader(C_zip_archive *archive);
    ~C_zip_member_reader() override;

    // Finds the member (see C_zip_archive::FindEntry), opens its source, checks the local header
    // and positions at the member's first byte.
    bool Open(const char16_t *name, uint32_t version);

    int32_t GetMode() override { return 1; }
    bool Read(void *buffer, uint32_t length) override;
    bool ReadByte(uint8_t &out) override;
    bool AtEnd() override;
    uint32_t GetSize() override { return size_; }
    uint32_t GetPosition() override { return window_end_pos_ - uint32_t(window_end_ - read_); }
    bool Seek(uint32_t position) override;

private:
    // Fills the window with the next part of the member; the number of bytes produced.
    uint32_t Refill();
    uint32_t RefillStored();
    uint32_t RefillDeflated();
    // Reads n bytes of the member's data at source offset pos into buffer.
    bool ReadSource(uint32_t pos, void *buffer, uint32_t n);
    bool StartInflate();
    void EndInflate();
    // Back to the member's first byte.
    bool Restart();

    uint8_t window_[WINDOW_SIZE];
    C_file own_file_;           // the archive opened again by path, unless it has a source
    C_file *source_;            // the archive's source, or &own_file_
    uint8_t *window_end_;       // end of the valid data
    uint8_t *read_;
    uint32_t window_end_pos_;   // member offset of the byte after the window
    uint32_t data_offset_;      // file offset of the member's first data byte
    z_stream zip_;
    bool inflating_;            // zip_ initialised
    uint8_t input_[INPUT_SIZE];
    uint32_t input_read_;       // compressed bytes read from the source so far
    uint32_t compressed_size_;
    uint32_t size_;
    bool deflated_;
    bool ended_;                // inflate reached the end of the deflate data
    C_zip_archive *archive_;
};
