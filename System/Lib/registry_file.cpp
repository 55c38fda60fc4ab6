// Registry values read and written as files.
#include "ce.h"
#include "fatal_error.h"
#include "file_streams.h"
#include "mem_alloc.h"

namespace {

// Each prefix is 5 units plus a terminator and is matched after the ':'. That fixed length is why
// the key path starts at name + 6.
const struct {
    char16_t name[6];
    HKEY root;
} ROOTS[] = {
    {u"HKLM\\", HKEY_LOCAL_MACHINE},
    {u"HKCU\\", HKEY_CURRENT_USER},
    {u"HKCR\\", HKEY_CLASSES_ROOT},
};
// Both parts must stay below this size so that their terminators fit.
const uint32_t NAME_SIZE = 260;

}  // namespace

// Example: ":HKCU\Software\App\pos" gives HKEY_CURRENT_USER, key path "Software\App" and value
// name "pos". A trailing '\' gives an empty value name.
bool ParseRegistryName(const char16_t *name, HKEY &root, char16_t (&key_path)[260],
                       char16_t (&value_name)[260])
{
    if (!name || name[0] != ':')
        return false;
    bool known = false;
    for (const auto &r : ROOTS) {
        // Unit by unit: a name shorter than the root ends at its terminator, which no root holds.
        uint32_t i = 0;
        while (i < 5 && name[1 + i] == r.name[i])
            i++;
        if (i == 5) {
            root = r.root;
            known = true;
            break;
        }
    }
    if (!known)
        return false;
    const char16_t *rest = name + 6;
    int32_t last = -1;
    // last ends as the index of the final '\', which is also the key path's length.
    for (int32_t i = 0; rest[i]; i++)
        if (rest[i] == '\\')
            last = i;
    if (last < 0)
        return false;
    uint32_t value_length = 0;
    while (rest[last + 1 + value_length])
        value_length++;
    if (uint32_t(last) >= NAME_SIZE || value_length >= NAME_SIZE)
        return false;
    MemCopy(key_path, rest, uint32_t(last) * sizeof(char16_t));
    key_path[last] = 0;
    MemCopy(value_name, rest + last + 1, (value_length + 1) * sizeof(char16_t));
    return true;
}

// --- reader --------------------------------------------------------------------------------------

C_registry_file_reader::~C_registry_file_reader()
{
    // copy_ is null after an empty value or an early failure, which MemFree allows.
    if (key_)
        RegCloseKey(key_);
    MemFree(copy_);
}

// The value is queried twice: first for its size, then into a block of that size. A failure after
// the key opens leaves key_ for the destructor to close.
bool C_registry_file_reader::Open(const char16_t *name)
{
    HKEY root;
    char16_t key_path[NAME_SIZE], value_name[NAME_SIZE];
    if (!ParseRegistryName(name, root, key_path, value_name))
        return false;
    if (RegOpenKeyExW(root, key_path, 0, KEY_QUERY_VALUE, &key_) != ERROR_SUCCESS) {
        // Reset so that the destructor does not close a handle that was never opened.
        key_ = nullptr;
        return false;
    }
    DWORD type, size = 0;
    if (RegQueryValueExW(key_, value_name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    if (size) {
        copy_ = static_cast<uint8_t *>(MemAlloc(size));
        DWORD got = size;
        if (RegQueryValueExW(key_, value_name, nullptr, &type, copy_, &got) != ERROR_SUCCESS)
            return false;
        // The second query may report fewer bytes than the first.
        size = got;
    }
    size_ = size;
    start_ = read_ = copy_;
    end_ = copy_ + size;
    // With the whole value as one window, GetPosition gives end_pos_ - (end_ - read_), the offset
    // from the value's start.
    end_pos_ = size;
    return true;
}

bool C_registry_file_reader::Read(void *buffer, uint32_t length)
{
    if (uint32_t(end_ - read_) < length)
        return false;
    MemCopy(buffer, read_, length);
    read_ += length;
    return true;
}

bool C_registry_file_reader::Seek(uint32_t position)
{
    // Seeking to exactly size_ is allowed and leaves the reader at the end.
    if (position > size_)
        return false;
    read_ = start_ + position;
    return true;
}

// --- writer --------------------------------------------------------------------------------------

// The collector starts cleared: a seek beyond the written bytes stores zeros, not old memory.
C_registry_file_writer::C_registry_file_writer() : used_(0), key_(nullptr)
{
    MemSet(collector_, 0, sizeof collector_);
    value_name_[0] = 0;
}

C_registry_file_writer::~C_registry_file_writer()
{
    if (!key_)
        return;
    // Nothing reaches the registry before this point: the value is stored once, as used_ bytes,
    // and only if Open succeeded. Its result is not checked.
    RegSetValueExW(key_, value_name_, 0, REG_BINARY, collector_, used_);
    RegCloseKey(key_);
}

// The mode is ignored. RegCreateKeyExW creates a missing key; the value itself appears only at
// close.
bool C_registry_file_writer::Open(const char16_t *name, uint32_t)
{
    HKEY root;
    char16_t key_path[NAME_SIZE];
    if (!ParseRegistryName(name, root, key_path, value_name_))
        return false;
    if (RegCreateKeyExW(root, key_path, 0, nullptr, 0, KEY_WRITE, nullptr, &key_, nullptr) != ERROR_SUCCESS) {
        key_ = nullptr;
        return false;
    }
    return true;
}

int32_t C_registry_file_writer::Write(const void *buffer, uint32_t length)
{
    if (!length)
        return FILE_OK;
    // The limit is tested as a difference so that a huge length cannot wrap the sum. Seek keeps
    // used_ at or below FILE_BUFFER_SIZE, so the difference never wraps. Overflow ends the program
    // instead of returning an error.
    if (length > FILE_BUFFER_SIZE - used_)
        FatalError("C_file: regwrite overflow", 0);
    MemCopy(collector_ + used_, buffer, length);
    used_ += length;
    return FILE_OK;
}

bool C_registry_file_writer::Seek(uint32_t position)
{
    if (position > FILE_BUFFER_SIZE)
        FatalError("C_file: regwrite overflow", 0);
    // The position is also the stored size: seeking back shortens the value saved at close, and
    // seeking forward includes whatever the collector holds up to that point.
    used_ = position;
    return true;
}
