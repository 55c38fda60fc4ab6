/*
 * Opens files for reading either as members of an archive or as plain disk files. A member is read
 * through a C_zip_member_reader that becomes the file's stream. The free openers allocate the
 * file, delete it again on failure and hand back either an open file or null.
 */
#include "archive_file.h"

#include "zip_archive.h"

C_archive_file::~C_archive_file() { Close(); }

bool C_archive_file::Open(const char16_t *name, C_archive *archive, uint32_t version)
{
    Close();
    // Without an archive, the name is a disk file opened for reading.
    if (!archive)
        return C_file::Open(name, FILE_READ);
    if (archive->IsUnavailable())
        return false;
    // The ZIP reader is the only package kind.
    C_zip_member_reader *reader = new C_zip_member_reader(static_cast<C_zip_archive *>(archive));
    // The reader is deleted on failure; only an opened one is handed to SetStream.
    if (!reader->Open(name, version)) {
        delete reader;
        return false;
    }
    SetStream(reader);
    return true;
}

C_file *OpenReadFile(const char16_t *path, C_archive *archive)
{
    if (archive) {
        if (archive->IsUnavailable())
            return nullptr;
        C_archive_file *file = new C_archive_file;
        if (!file->Open(path, archive, 0)) {
            delete file;
            return nullptr;
        }
        return file;
    }
    C_file *file = new C_file;
    if (!file->Open(path, FILE_READ)) {
        delete file;
        return nullptr;
    }
    return file;
}

C_file *OpenArchiveFile(const char16_t *name, void *archive)
{
    C_archive_file *file = new C_archive_file;
    if (!file->Open(name, static_cast<C_archive *>(archive), 0)) {
        delete file;
        return nullptr;
    }
    return file;
}
