/*
 * Reads a ZIP archive's central directory into one packed table of records and serves the members
 * through a reader. Each record holds a member's local header offset, its sizes, its version and
 * its name widened to UTF-16 with '/' turned into '\\'. A 4-byte end mark closes the table.
 * OpenFile and OpenStream build the table through ReadDirectory, and FindEntry looks up a name in
 * it. C_zip_member_reader holds a reference on the archive and finds the member's data through its
 * local header. It then fills a window either by copying stored bytes or by running them through
 * zlib inflate. Several readers may share the archive's stream, so each read seeks first.
 */
#include "zip_archive.h"

#include "mem_alloc.h"

namespace {

// These are the standard ZIP signatures of the end-of-central-directory record and of a local file
// header.
const uint32_t END_RECORD_SIGNATURE = 0x06054b50;
const uint32_t LOCAL_HEADER_SIGNATURE = 0x04034b50;
const uint32_t END_RECORD_SIZE = 22;
const uint32_t END_RECORD_SEARCH = 8192;   // positions tried, from 22 bytes before the end
const uint32_t LOCAL_HEADER_SIZE = 30;

// Positions are computed in 64 bits by callers, and anything past 4 GiB fails here instead of
// wrapping to a wrong place in the file.
bool SeekTo(C_file &file, uint64_t pos)
{
    return pos <= 0xFFFFFFFFu && file.GetStream()->Seek(uint32_t(pos));
}

// Only ASCII 'A'-'Z' are folded, so names differing in case beyond ASCII never match.
char16_t FoldCase(char16_t c) { return c >= 'A' && c <= 'Z' ? char16_t(c + ('a' - 'A')) : c; }

// The growing entry table while the directory is read.
struct S_table_builder {
    // The block is owned here and freed on every return from ReadDirectory, including the early
    // failures; only a copy goes into the archive.
    uint8_t *block = nullptr;
    uint32_t used = 0;
    uint32_t capacity = 0;

    ~S_table_builder() { MemFree(block); }
    // Room for n more bytes and the end mark.
    uint8_t *Reserve(uint32_t n)
    {
        // The extra 4 bytes keep room for the end mark at all times. The returned pointer is valid
        // only until the next Reserve, and callers advance used themselves once the record is
        // written.
        uint64_t need = uint64_t(used) + n + 4;
        if (need > capacity) {
            uint64_t grown = uint64_t(capacity) * 2;
            if (grown < need)
                grown = need;
            if (grown > 0xFFFFFFFFu)
                grown = 0xFFFFFFFFu;   // MemAlloc's fatal error: no archive needs that much
            uint8_t *fresh = static_cast<uint8_t *>(MemAlloc(uint32_t(grown)));
            if (used)
                MemCopy(fresh, block, used);
            MemFree(block);
            block = fresh;
            capacity = uint32_t(grown);
        }
        return block + used;
    }
};

}  // namespace

// --- C_zip_archive ---

C_zip_archive::C_zip_archive() : table_(nullptr), count_(0), source_(nullptr), owns_source_(false) {}

// The table is always owned. The source stream is deleted only when OpenStream was told it owns
// it.
C_zip_archive::~C_zip_archive()
{
    MemFree(table_);
    if (owns_source_)
        delete source_;
}

// The file opened here serves only the directory read. source_ stays null, so each member reader
// later reopens the archive by its stored path.
C_zip_archive *C_zip_archive::OpenFile(const char16_t *path)
{
    C_file file;
    if (!file.Open(path, FILE_READ))
        return nullptr;
    C_zip_archive *archive = new C_zip_archive;
    // A failed archive is dropped through Release, the same way readers drop the reference they
    // take with AddRef.
    if (!archive->ReadDirectory(path, file)) {
        archive->Release();
        return nullptr;
    }
    return archive;
}

// The stream becomes the archive's shared source, which every member reader seeks and reads in
// turn.
C_zip_archive *C_zip_archive::OpenStream(C_file *file, bool owns)
{
    C_zip_archive *archive = new C_zip_archive;
    archive->source_ = file;
    archive->owns_source_ = owns;
    if (!archive->ReadDirectory(nullptr, *file)) {
        // No archive took the file over: it stays the caller's, open, whatever owns said.
        archive->owns_source_ = false;
        archive->Release();
        return nullptr;
    }
    return archive;
}

bool C_zip_archive::ReadDirectory(const char16_t *path, C_file &file)
{
    const uint32_t size = file.GetSize();
    if (size < END_RECORD_SIZE)
        return false;

    // The end record, searched backwards so that a comment of up to 8191 bytes is passed over.
    bool found = false;
    // Candidate positions run from size - 22 downwards. For a 100-byte file these are 78 down to
    // 0, and k = 79 fails. A match leaves the file just after the signature, where the record's
    // fields are read next.
    for (uint32_t k = 0; k < END_RECORD_SEARCH && !found; ++k) {
        if (k > size - END_RECORD_SIZE)
            return false;
        uint32_t signature;
        if (!SeekTo(file, size - END_RECORD_SIZE - k) || !file.ReadDword(signature))
            return false;
        found = signature == END_RECORD_SIGNATURE;
    }
    if (!found)
        return false;

    uint16_t disk, directory_disk, disk_entries, total_entries, comment_length;
    uint32_t directory_size, directory_offset;
    if (!file.ReadWord(disk) || !file.ReadWord(directory_disk) || !file.ReadWord(disk_entries)
        || !file.ReadWord(total_entries) || !file.ReadDword(directory_size)
        || !file.ReadDword(directory_offset) || !file.ReadWord(comment_length))
        return false;
    // Only single-disk archives are taken: the record must describe a directory on disk 0 whose
    // entries are all on this disk.
    if (disk != 0 || directory_disk != 0 || disk_entries != total_entries)
        return false;
    if (!SeekTo(file, directory_offset))
        return false;

    // The directory's size field only sizes the first block: a field that is too small for the
    // names it holds, or absurdly large, must neither overflow the table nor exhaust memory.
    S_table_builder table;
    // The directory size is capped at 1 MiB for this first guess. The factor 2 allows for names
    // widening to two bytes per character, and later Reserve calls grow the block when the guess
    // falls short.
    uint32_t hint = directory_size < 0x100000 ? directory_size : 0x100000;
    table.Reserve(23 * uint32_t(total_entries) + 2 * (hint + 2));
    int32_t count = 0;
    C_file_stream &stream = *file.GetStream();
    // Fields are read in central directory header order: a 46-byte fixed part followed by the
    // name, extra field and comment.
    for (uint32_t i = 0; i < total_entries; ++i) {
        uint32_t signature, crc, compressed_size, uncompressed_size, external_attributes, offset;
        uint16_t made_by, needed, flags, method, time, date, name_length, extra_length,
            comment_len, disk_start, internal_attributes;
        // The signature is read and not checked, as the directory is walked by its lengths.
        if (!file.ReadDword(signature) || !file.ReadWord(made_by) || !file.ReadWord(needed)
            || !file.ReadWord(flags) || !file.ReadWord(method) || !file.ReadWord(time)
            || !file.ReadWord(date) || !file.ReadDword(crc) || !file.ReadDword(compressed_size)
            || !file.ReadDword(uncompressed_size) || !file.ReadWord(name_length)
            || !file.ReadWord(extra_length) || !file.ReadWord(comment_len)
            || !file.ReadWord(disk_start) || !file.ReadWord(internal_attributes)
            || !file.ReadDword(external_attributes) || !file.ReadDword(offset))
            return false;
        // Only stored and deflated members are served. An offset of 0xFFFFFFFF (a ZIP64
        // member, or a damaged one) is left out too: no such header exists in a file this
        // reader takes, and the value would read as the table's end mark.
        bool listed = (method == 0 || method == 8) && offset != S_zip_entry::END_MARK;
        // An unlisted entry still has its fixed fields consumed, and its name is skipped by the
        // seek below along with the rest.
        if (listed) {
            uint32_t bytes = S_zip_entry::RecordBytes(name_length);
            S_zip_entry *entry = reinterpret_cast<S_zip_entry *>(table.Reserve(bytes));
            entry->local_offset = offset;
            entry->size = uncompressed_size;
            entry->compressed_size = compressed_size;
            entry->version_made_by = made_by;
            entry->name_length = name_length;
            char16_t *name = const_cast<char16_t *>(entry->Name());
            for (uint32_t k = 0; k < name_length; ++k) {
                uint8_t c;
                if (!file.ReadByte(c))
                    return false;
                // Name bytes widen one to one as Latin-1, not UTF-8, so non-ASCII names keep their
                // raw byte values.
                name[k] = c == '/' ? u'\\' : char16_t(c);
            }
            // the padding of the record is cleared with the terminator
            MemSet(name + name_length, 0, bytes - S_zip_entry::NAME_OFFSET - 2 * name_length);
            // The record becomes part of the table only after its whole name was read.
            table.used += bytes;
            ++count;
        }
        // A listed entry has already consumed its name, so only the extra field and comment are
        // skipped. The 64-bit sum lets SeekTo reject a target past 4 GiB.
        uint64_t next = uint64_t(stream.GetPosition()) + (listed ? 0 : name_length) + extra_length
                        + comment_len;
        if (!SeekTo(file, next))
            return false;
    }
    // The mark sits where the next record's local_offset would start, so FindFirst and FindNext
    // stop on it. Reserve(0) still guarantees its 4 bytes.
    uint32_t mark = S_zip_entry::END_MARK;
    MemCopy(table.Reserve(0), &mark, 4);
    table.used += 4;

    // Only archives opened by path keep a path. Readers of a stream-opened archive use the shared
    // source and never need it.
    if (path)
        C_file::GetFullPath(path, path_);
    // Into a block of exactly its used size.
    MemFree(table_);
    table_ = static_cast<uint8_t *>(MemAlloc(table.used));
    MemCopy(table_, table.block, table.used);
    count_ = count;
    return true;
}

// The returned record is an opaque cursor for FindNext. It stays valid as long as the table does,
// that is, until the archive is destroyed.
const void *C_zip_archive::FindFirst(const char16_t *&name, uint32_t &size) const
{
    if (!table_)
        return nullptr;
    const S_zip_entry *entry = reinterpret_cast<const S_zip_entry *>(table_);
    if (entry->local_offset == S_zip_entry::END_MARK)
        return nullptr;
    name = entry->Name();
    size = entry->size;
    return entry;
}

const void *C_zip_archive::FindNext(const void *current, const char16_t *&name, uint32_t &size) const
{
    if (!current)
        return nullptr;
    // Next steps over the current record by its stored size. The end mark written by ReadDirectory
    // is what ends the walk.
    const S_zip_entry *entry = static_cast<const S_zip_entry *>(current)->Next();
    if (entry->local_offset == S_zip_entry::END_MARK)
        return nullptr;
    name = entry->Name();
    size = entry->size;
    return entry;
}

// name must use '\\' separators, as stored names do. Lengths are compared first, and then
// characters with ASCII case folded.
const S_zip_entry *C_zip_archive::FindEntry(const char16_t *name, uint32_t version) const
{
    if (!table_)
        return nullptr;
    uint32_t length = 0;
    while (name[length])
        ++length;
    const S_zip_entry *entry = reinterpret_cast<const S_zip_entry *>(table_);
    for (int32_t i = 0; i < count_; ++i, entry = entry->Next()) {
        if (entry->name_length != length)
            continue;
        const char16_t *stored = entry->Name();
        uint32_t k = 0;
        while (k < length && FoldCase(stored[k]) == FoldCase(name[k]))
            ++k;
        // The first entry whose name matches decides the result. If its version differs from a
        // nonzero version, the lookup fails without trying later entries of the same name.
        if (k == length)
            return version == 0 || entry->version_made_by == version ? entry : nullptr;
    }
    return nullptr;
}

// --- C_zip_member_reader ---

C_zip_member_reader::C_zip_member_reader(C_zip_archive *archive)
    : source_(nullptr), window_end_(window_), read_(window_), window_end_pos_(0), data_offset_(0),
      inflating_(false), input_read_(0), compressed_size_(0), size_(0), deflated_(false),
      ended_(false), archive_(archive)
{
    // Zeroing gives zlib null allocators and empty buffers before the first StartInflate.
    MemSet(&zip_, 0, sizeof zip_);
    // The reference keeps the archive and its table alive for the reader's lifetime; the
    // destructor drops it.
    archive_->AddRef();
}

C_zip_member_reader::~C_zip_member_reader()
{
    EndInflate();
    own_file_.Close();
    archive_->Release();
}

bool C_zip_member_reader::StartInflate()
{
    MemSet(&zip_, 0, sizeof zip_);
    // Negative window bits select raw deflate with a 32 KiB window and no zlib header, which is
    // how ZIP stores deflated members.
    inflating_ = inflateInit2(&zip_, -15) == Z_OK;
    return inflating_;
}

void C_zip_member_reader::EndInflate()
{
    if (inflating_)
        inflateEnd(&zip_);
    inflating_ = false;
}

// The directory record gives the offset. The local header is read again because its name and extra
// lengths can differ from the directory's, and they decide where the data begins.
bool C_zip_member_reader::Open(const char16_t *name, uint32_t version)
{
    const S_zip_entry *entry = archive_->FindEntry(name, version);
    if (!entry)
        return false;
    source_ = archive_->GetSource();
    if (!source_) {
        if (!own_file_.Open(archive_->GetPath(), FILE_READ))
            return false;
        source_ = &own_file_;
    }
    uint32_t signature, crc, compressed_size, uncompressed_size;
    uint16_t version_needed, flags, method, time, date, name_length, extra_length;
    if (!SeekTo(*source_, entry->local_offset) || !source_->ReadDword(signature)
        || signature != LOCAL_HEADER_SIGNATURE || !source_->ReadWord(version_needed)
        || !source_->ReadWord(flags) || !source_->ReadWord(method) || !source_->ReadWord(time)
        || !source_->ReadWord(date) || !source_->ReadDword(crc)
        || !source_->ReadDword(compressed_size) || !source_->ReadDword(uncompressed_size)
        || !source_->ReadWord(name_length) || !source_->ReadWord(extra_length))
        return false;
    // Ending any earlier inflate first lets one reader open several members in turn without
    // leaking zlib state.
    EndInflate();
    if (!StartInflate())
        return false;
    // Sizes come from the directory: local headers written by streaming tools hold zeros.
    size_ = entry->size;
    compressed_size_ = entry->compressed_size;
    // The method comes from the local header; any nonzero method takes the inflate path.
    deflated_ = method != 0;
    uint64_t data = uint64_t(entry->local_offset) + LOCAL_HEADER_SIZE + name_length + extra_length;
    if (!SeekTo(*source_, data))
        return false;
    // The value fits 32 bits here because SeekTo refused anything larger.
    data_offset_ = uint32_t(data);
    window_end_ = read_ = window_;
    window_end_pos_ = 0;
    input_read_ = 0;
    ended_ = false;
    return true;
}

bool C_zip_member_reader::ReadSource(uint32_t pos, void *buffer, uint32_t n)
{
    // Every read seeks first: the archive's shared source may have been moved by another member.
    return SeekTo(*source_, pos) && source_->Read(buffer, n);
}

// window_end_pos_ is the member position already delivered. For example, with data at 1000, size_
// 500 and a 1200-byte file, the first refill returns only 200 bytes.
uint32_t C_zip_member_reader::RefillStored()
{
    uint32_t n = size_ - window_end_pos_;
    if (n > WINDOW_SIZE)
        n = WINDOW_SIZE;
    // A member whose data runs past the end of the file delivers what the file holds.
    uint64_t pos = uint64_t(data_offset_) + window_end_pos_;
    uint32_t file_size = source_->GetSize();
    if (pos >= file_size)
        return 0;
    if (n > file_size - pos)
        n = uint32_t(file_size - pos);
    return n && ReadSource(uint32_t(pos), window_, n) ? n : 0;
}

// Output is capped at the bytes left in size_, so inflate never writes past the declared size even
// when the stream holds more.
uint32_t C_zip_member_reader::RefillDeflated()
{
    uint32_t want = size_ - window_end_pos_;
    if (want > WINDOW_SIZE)
        want = WINDOW_SIZE;
    if (want == 0 || ended_ || !inflating_)
        return 0;
    zip_.next_out = window_;
    zip_.avail_out = want;
    while (zip_.avail_out > 0) {
        // Compressed input is fetched in chunks of at most INPUT_SIZE, from the member's data
        // start plus what was read so far.
        if (zip_.avail_in == 0 && input_read_ < compressed_size_) {
            uint32_t n = compressed_size_ - input_read_;
            if (n > INPUT_SIZE)
                n = INPUT_SIZE;
            uint64_t pos = uint64_t(data_offset_) + input_read_;
            uint32_t file_size = source_->GetSize();
            if (pos + n > file_size)
                n = pos < file_size ? uint32_t(file_size - pos) : 0;
            if (n == 0 || !ReadSource(uint32_t(pos), input_, n)) {
                // The file ends inside the member: what was read is all there is.
                compressed_size_ = input_read_;
            } else {
                zip_.next_in = input_;
                zip_.avail_in = n;
                input_read_ += n;
            }
        }
        // Once all input is consumed, a sync flush asks zlib for every byte it can still produce.
        bool last = zip_.avail_in == 0 && input_read_ >= compressed_size_;
        uInt in_before = zip_.avail_in, out_before = zip_.avail_out;
        int result = inflate(&zip_, last ? Z_SYNC_FLUSH : Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            ended_ = true;
            break;
        }
        if (result != Z_OK) {
            // Corrupt or short data ends the member here; the reads that follow fail.
            ended_ = true;
            return 0;
        }
        // Without this check, input that zlib cannot use would loop here forever.
        if (zip_.avail_in == in_before && zip_.avail_out == out_before)
            return 0;   // no progress possible
    }
    // The result is the bytes produced in this call, possibly fewer than want when the stream
    // ended.
    return want - zip_.avail_out;
}

// Each refill replaces the whole window. window_end_pos_ then names the member position of
// window_end_.
uint32_t C_zip_member_reader::Refill()
{
    uint32_t n = deflated_ ? RefillDeflated() : RefillStored();
    read_ = window_;
    window_end_ = window_ + n;
    window_end_pos_ += n;
    return n;
}

// On false, bytes copied before the data ran out stay in buffer, and the position has moved past
// them.
bool C_zip_member_reader::Read(void *buffer, uint32_t length)
{
    uint8_t *out = static_cast<uint8_t *>(buffer);
    while (length > 0) {
        uint32_t available = uint32_t(window_end_ - read_);
        if (available == 0) {
            if (Refill() == 0)
                return false;
            continue;
        }
        uint32_t n = available < length ? available : length;
        MemCopy(out, read_, n);
        read_ += n;
        out += n;
        length -= n;
    }
    return true;
}

bool C_zip_member_reader::ReadByte(uint8_t &out)
{
    if (read_ == window_end_ && Refill() == 0)
        return false;
    out = *read_++;
    return true;
}

bool C_zip_member_reader::AtEnd()
{
    // The reader is at the end only once the window is consumed and the delivered position has
    // reached the member size.
    return read_ == window_end_ && GetPosition() == size_;
}

// Inflate cannot go backwards, so rewinding starts the member over from its first data byte with a
// fresh zlib stream.
bool C_zip_member_reader::Restart()
{
    EndInflate();
    window_end_ = read_ = window_;
    window_end_pos_ = 0;
    input_read_ = 0;
    ended_ = false;
    return StartInflate() && SeekTo(*source_, data_offset_);
}

bool C_zip_member_reader::Seek(uint32_t position)
{
    if (position > size_)
        return false;
    // start is the member position of window_[0]. A target before it forces a restart, and a
    // backward seek in a deflated member inflates again from the beginning.
    uint32_t start = window_end_pos_ - uint32_t(window_end_ - window_);
    if (position < start && !Restart())
        return false;
    while (window_end_pos_ < position) {
        if (Refill() == 0)
            return false;
    }
    // Example: a window holding positions 4096 to 8192 and a target of 5000 needs no refill, so
    // read_ lands at window_ + 904. A target equal to size_ is allowed and leaves nothing to read.
    read_ = window_end_ - (window_end_pos_ - position);
    return true;
}
