/*
 * Walks one stream's chunks through an AVI index, either the idx1 chunk or OpenDML standard index
 * pages. Every read goes through ReadAt, which refuses any range past the file's end; a failed
 * read yields zeroed entries rather than an error. C_idx1_index reads 16-byte entries one at a
 * time and skips those of other streams. C_odml_index goes page by page and caches up to
 * ODML_WINDOW_ENTRIES 8-byte entries per load. Next and Previous keep entry_number and
 * running_total in step with the current entry.
 */
#include "avi_index.h"

#include <cstring>

namespace {

// Little-endian: bytes 01 02 03 04 give 0x04030201.
uint32_t Le32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

bool ReadAt(C_file &file, uint64_t position, void *buffer, uint32_t length)
{
    // The size check comes first because Seek takes only a 32-bit position.
    return position + length <= file.GetSize() && file.GetStream()->Seek(uint32_t(position)) &&
           file.Read(buffer, length);
}

}    // namespace

C_idx1_index::C_idx1_index(C_file &avi_file, uint32_t movi_start, uint32_t idx1_position, int32_t stream)
    : C_avi_index(avi_file), stream_(stream)
{
    uint8_t size[4];
    if (!ReadAt(avi_file, idx1_position, size, 4))
        return;
    // idx1_position points at the chunk's size dword, and the entries follow it.
    first_position_ = idx1_position + 4;
    // No more entries than the file holds.
    uint64_t count = Le32(size) / 16, room = (avi_file.GetSize() - uint64_t(first_position_)) / 16;
    count_ = int32_t(count < room ? count : room);
    Advance();
    first_index_ = index_;
    if (AtEnd())
        return;
    // If the first entry's offset, taken relative to movi, lands on its own chunk id, offsets are
    // relative. Otherwise offset_base_ stays 4 and GetOffset returns the stored offset unchanged.
    uint64_t p = uint64_t(entry_[2]) + movi_start - 4;
    uint8_t id[4];
    if (p + 8 < avi_file.GetSize() && ReadAt(avi_file, p, id, 4) && Le32(id) == entry_[0])
        offset_base_ = movi_start;
}

void C_idx1_index::ReadEntry()
{
    uint8_t e[16];
    if (!ReadAt(file, uint64_t(first_position_) + uint64_t(index_) * 16, e, 16))
        memset(e, 0, sizeof e);
    for (int i = 0; i < 4; ++i)
        entry_[i] = Le32(e + 4 * i);
}

int32_t C_idx1_index::EntryStream() const
{
    // The stream number is the id's first two ASCII digits, so "01wb" gives 1.
    return (int32_t(entry_[0] & 0xFF) - '0') * 10 + (int32_t(entry_[0] >> 8 & 0xFF) - '0');
}

void C_idx1_index::Advance()
{
    // index_ starts at -1, so the constructor's first Advance reads entry 0.
    for (++index_; index_ < count_; ++index_) {
        ReadEntry();
        if (EntryStream() == stream_)
            return;
    }
    // Past the last entry nothing of the stream is current.
    memset(entry_, 0, sizeof entry_);
}

void C_idx1_index::Next()
{
    if (AtEnd())
        return;
    running_total += GetSize();
    ++entry_number;
    Advance();
}

uint32_t C_idx1_index::Previous()
{
    if (index_ <= first_index_)
        return 0;
    do {
        --index_;
        ReadEntry();
    } while (index_ > first_index_ && EntryStream() != stream_);
    running_total -= GetSize();
    --entry_number;
    return GetSize();
}

C_odml_index::C_odml_index(C_file &avi_file, const C_buffer<uint32_t> &pages)
    : C_avi_index(avi_file), pages_(pages), page_count_(int32_t(pages.Count()))
{
    // Empty pages are stepped over, so that the walk always stands at an entry.
    for (; page_ < page_count_; ++page_) {
        LoadPage();
        if (entries_in_use_) {
            LoadWindow(true);
            break;
        }
    }
    first_page_ = page_;
}

void C_odml_index::LoadPage()
{
    uint8_t h[32];
    const uint32_t position = pages_[uint32_t(page_)];
    if (!ReadAt(file, position, h, 32))
        memset(h, 0, sizeof h);
    entries_in_use_ = Le32(h + 12);
    // No more entries than the file holds behind the header.
    uint64_t room = file.GetSize() > uint64_t(position) + 32 ? (file.GetSize() - position - 32) / 8 : 0;
    if (entries_in_use_ > room)
        entries_in_use_ = uint32_t(room);
    chunk_id_ = Le32(h + 16);
    // The base offset is 64 bits wide, low dword first.
    base_offset_ = uint64_t(Le32(h + 20)) | uint64_t(Le32(h + 24)) << 32;
    window_count_ = 0;
}

void C_odml_index::LoadWindow(bool forward)
{
    if (window_count_ == 0 || entry_ < window_start_ || entry_ >= window_start_ + window_count_) {
        // A forward load starts at the current entry. A backward load ends at it: entry 4095 loads
        // from 0.
        int32_t start = forward ? entry_ : (entry_ > ODML_WINDOW_ENTRIES - 1 ? entry_ - (ODML_WINDOW_ENTRIES - 1) : 0);
        int32_t n = PageEntries() - start;
        if (n > ODML_WINDOW_ENTRIES)
            n = ODML_WINDOW_ENTRIES;
        uint64_t at = uint64_t(pages_[uint32_t(page_)]) + 32 + uint64_t(start) * 8;
        uint8_t *bytes = reinterpret_cast<uint8_t *>(window_);
        if (!ReadAt(file, at, bytes, uint32_t(n) * 8))
            memset(bytes, 0, size_t(n) * 8);
        for (int32_t i = 0; i < 2 * n; ++i)
            window_[i] = Le32(bytes + 4 * i);
        window_start_ = start;
        window_count_ = n;
    }
    // Each entry is two dwords, offset then size; the size's top bit marks a non-key frame.
    offset_ = window_[2 * (entry_ - window_start_)];
    size_ = window_[2 * (entry_ - window_start_) + 1];
}

void C_odml_index::Next()
{
    if (AtEnd())
        return;
    running_total += GetSize();
    ++entry_number;
    if (++entry_ < PageEntries()) {
        LoadWindow(true);
        return;
    }
    entry_ = 0;
    for (++page_; page_ < page_count_; ++page_) {
        LoadPage();
        if (entries_in_use_) {
            LoadWindow(true);
            return;
        }
    }
    // At the end the sizes read 0, so a further Next adds nothing.
    window_count_ = 0;
    offset_ = size_ = 0;
}

uint32_t C_odml_index::Previous()
{
    if (AtFirst() || page_count_ == 0)
        return 0;
    if (entry_ == 0) {
        // Back to the last page with entries before this one; the first page with entries is
        // at or before it (not at the first entry).
        do {
            --page_;
            LoadPage();
        } while (entries_in_use_ == 0 && page_ > first_page_);
        if (entries_in_use_ == 0)
            return 0;   // (only when a page could not be read again)
        // Set one past the last entry so that the decrement below lands on it.
        entry_ = PageEntries();
    }
    --entry_;
    LoadWindow(false);
    running_total -= GetSize();
    --entry_number;
    return GetSize();
}
