// C_archive_file: the C_file that opens a member of a package (C_archive) or, without one, a
// plain file; and the free functions through which the loaders open their files.
#pragma once

#include <cstdint>

#include "archive.h"
#include "file.h"

class C_archive_file : public C_file {
public:
    ~C_archive_file() override;
    // Closes what is open; then opens the member name of the archive (version 0 accepts any
    // entry), or without an archive the disk file name for reading. False leaves it closed.
    bool Open(const char16_t *name, C_archive *archive, uint32_t version = 0);
};

// A new C_file open for reading, or null: through the archive when one is given (null when it
// is unavailable), else the disk file (relative names against the program folder).
C_file *OpenReadFile(const char16_t *path, C_archive *archive);
// The same through C_archive_file::Open in both cases; the opener handed to the font and bitmap
// loaders, with the archive (or null) as its argument.
C_file *OpenArchiveFile(const char16_t *name, void *archive);
