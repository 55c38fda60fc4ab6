// Extensions, kinds and free names of files; paths are UTF-16.
#pragma once

#include <cstdint>

#include "cstr.h"

enum E_file_kind {
    FILE_KIND_ARCHIVE = 0,
    FILE_KIND_DOCUMENT = 1,
    FILE_KIND_TEXT = 2,
    FILE_KIND_UNKNOWN = 3,
    FILE_KIND_IMAGE = 4,
    FILE_KIND_VIDEO = 5,
    FILE_KIND_AUDIO = 6,
    FILE_KIND_PROGRAM = 7,
    FILE_KIND_SPREADSHEET = 8,
    FILE_KIND_PDF = 9,
};

// The text after the path's last '.', possibly empty; null when a folder separator or another
// character that a name cannot hold comes first, or when there is no '.'.
const char16_t *FindExtension(const char16_t *path);

// Byte offset just after the last LF before the text's final unit, or 0.
uint32_t FindLastLineStart(const char16_t *text, uint32_t length_in_bytes);

// Every character becomes '*' (password display).
void MaskText(Cstr_w &text);

// Kind by extension (compared without case); null or an unknown extension gives unknown.
E_file_kind FileKindFromExtension(const char16_t *extension);

// Finds a name that does not exist yet in the folder (which is created): the name with the
// extension, then name[0] to name[9], then 8 random letters; from the 20th attempt that cannot
// create a file the extension is "bin". name becomes the free name (with its extension). False,
// with name as it was, when no name could be created within a bounded number of attempts.
bool MakeDownloadName(const Cstr_w &folder, Cstr_w &name, const Cstr_w &extension);
