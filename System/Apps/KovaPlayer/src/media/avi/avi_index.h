// Walks over the chunks of one stream through the file's index: C_idx1_index over the idx1
// chunk, C_odml_index over the OpenDML standard index pages of the stream's super index. A
// damaged index gives wrong positions, never a read outside the file or a buffer; callers seek
// before they read a chunk.
#pragma once

#include <cstdint>

#include "buffer.h"
#include "file.h"

class C_avi_index {
public:
    explicit C_avi_index(C_file &avi_file) : file(avi_file) {}
    virtual ~C_avi_index() {}
    // File position of the current chunk's header (its FourCC).
    virtual uint32_t GetOffset() = 0;
    // The current chunk's body size.
    virtual uint32_t GetSize() = 0;
    virtual bool IsKeyFrame() = 0;
    virtual bool AtFirst() = 0;
    virtual bool AtEnd() = 0;
    virtual void Next() = 0;
    // Back to the stream's previous entry; its size (0 when already at the first).
    virtual uint32_t Previous() = 0;

    C_file &file;
    int32_t entry_number = 0;     // 0 at the stream's first entry
    uint32_t running_total = 0;   // sizes of the stream's entries before the current one
};

class C_idx1_index : public C_avi_index {
public:
    // Positioned at the stream's first entry (at the end when the index has none).
    C_idx1_index(C_file &file, uint32_t movi_start, uint32_t idx1_position, int32_t stream);
    uint32_t GetOffset() override { return entry_[2] + offset_base_ - 4; }
    uint32_t GetSize() override { return entry_[3]; }
    bool IsKeyFrame() override { return (entry_[1] & 0x10) != 0; }
    bool AtFirst() override { return index_ == first_index_; }
    bool AtEnd() override { return index_ >= count_; }
    void Next() override;
    uint32_t Previous() override;

    // Relative offsets count from the movi list, absolute ones from the file's start.
    bool IsRelative(uint32_t movi_start) const { return offset_base_ == movi_start; }

private:
    void ReadEntry();
    int32_t EntryStream() const;
    void Advance();

    int32_t index_ = -1;
    int32_t count_ = 0;
    uint32_t first_position_ = 0;
    uint32_t offset_base_ = 4;
    int32_t stream_;
    uint32_t entry_[4] = {0, 0, 0, 0};   // dwChunkId, dwFlags, dwChunkOffset, dwChunkLength
    int32_t first_index_ = -1;
};

const int32_t ODML_WINDOW_ENTRIES = 4096;

class C_odml_index : public C_avi_index {
public:
    // Positioned at the first entry of the first page (at the end when there is none).
    C_odml_index(C_file &file, const C_buffer<uint32_t> &pages);
    uint32_t GetOffset() override { return offset_ + uint32_t(base_offset_) - 8; }
    uint32_t GetSize() override { return size_ & 0x7FFFFFFF; }
    bool IsKeyFrame() override { return (size_ & 0x80000000u) == 0; }
    bool AtFirst() override { return page_ <= first_page_ && entry_ == 0; }
    bool AtEnd() override { return page_ >= page_count_; }
    void Next() override;
    uint32_t Previous() override;

    // The window as loaded: its first entry and its count (0 nothing loaded).
    int32_t WindowStart() const { return window_start_; }
    int32_t WindowCount() const { return window_count_; }

private:
    void LoadPage();
    void LoadWindow(bool forward);
    int32_t PageEntries() const { return int32_t(entries_in_use_); }

    const C_buffer<uint32_t> &pages_;
    int32_t page_count_;
    // The current page's standard index header.
    uint32_t entries_in_use_ = 0;
    uint32_t chunk_id_ = 0;
    uint64_t base_offset_ = 0;
    uint32_t offset_ = 0;
    uint32_t size_ = 0;
    int32_t page_ = 0;
    int32_t first_page_ = 0;      // the first page with entries (the page count when none has)
    int32_t entry_ = 0;
    uint32_t window_[ODML_WINDOW_ENTRIES * 2];
    int32_t window_start_ = 0;
    int32_t window_count_ = 0;
};
