/*
 * Helpers for UTF-16 file names: a path's extension, the byte offset of a text's last line,
 * password masking, and lookup of an extension's kind in a table ended by a kind-10 entry.
 * MakeDownloadName finds a free name for a download by probing the folder with trial creates.
 */
#include "file_names.h"

#include "file.h"
#include "random.h"
#include "str_utils.h"
#include "text_tokens.h"

const char16_t *FindExtension(const char16_t *path) {
    const char16_t *p = path + StrLenW(path);
    // Scans back from the end: for "a.b\c" the backslash comes before the dot, so the result is
    // null; "x.txt" gives "txt".
    while (p > path) {
        char16_t c = *--p;
        switch (c) {
        case '.':
            return p + 1;
        case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
            return nullptr;
        }
    }
    return nullptr;
}

uint32_t FindLastLineStart(const char16_t *text, uint32_t length_in_bytes) {
    uint32_t units = length_in_bytes / 2;
    // For "ab", LF, "c" (4 units), the LF at index 2 gives 3 units, so 6 bytes; the final unit is
    // never tested.
    for (uint32_t i = units > 1 ? units - 1 : 0; i > 0; --i) {
        if (text[i - 1] == '\n')
            return i * 2;
    }
    return 0;
}

void MaskText(Cstr_w &text) {
    for (uint32_t i = 0, n = text.Length(); i < n; ++i)
        *text.At(i) = '*';
}

struct S_file_kind_entry {
    // Six units hold the longest extension, four letters, plus its terminator.
    char16_t extension[6];
    uint8_t kind;
};

// Searched in order; "doc" appears twice, which is harmless.
static const S_file_kind_entry file_kinds[] = {
    {u"zip", FILE_KIND_ARCHIVE}, {u"rar", FILE_KIND_ARCHIVE}, {u"jar", FILE_KIND_ARCHIVE},
    {u"txt", FILE_KIND_TEXT}, {u"htm", FILE_KIND_TEXT}, {u"html", FILE_KIND_TEXT},
    {u"doc", FILE_KIND_DOCUMENT}, {u"docx", FILE_KIND_DOCUMENT}, {u"doc", FILE_KIND_DOCUMENT},
    {u"xls", FILE_KIND_SPREADSHEET},
    {u"pdf", FILE_KIND_PDF},
    {u"jpg", FILE_KIND_IMAGE}, {u"jpe", FILE_KIND_IMAGE}, {u"jpeg", FILE_KIND_IMAGE},
    {u"png", FILE_KIND_IMAGE}, {u"bmp", FILE_KIND_IMAGE}, {u"ico", FILE_KIND_IMAGE},
    {u"pcx", FILE_KIND_IMAGE}, {u"gif", FILE_KIND_IMAGE}, {u"tga", FILE_KIND_IMAGE},
    {u"tif", FILE_KIND_IMAGE}, {u"tiff", FILE_KIND_IMAGE},
    {u"avi", FILE_KIND_VIDEO}, {u"rm", FILE_KIND_VIDEO}, {u"kova", FILE_KIND_VIDEO},
    {u"mp3", FILE_KIND_AUDIO}, {u"ogg", FILE_KIND_AUDIO}, {u"mid", FILE_KIND_AUDIO},
    {u"wav", FILE_KIND_AUDIO}, {u"aac", FILE_KIND_AUDIO}, {u"wma", FILE_KIND_AUDIO},
    {u"exe", FILE_KIND_PROGRAM},
    {u"", 10},   // end
};

E_file_kind FileKindFromExtension(const char16_t *extension) {
    if (extension) {
        for (const S_file_kind_entry *e = file_kinds; e->kind != 10; ++e)
            if (CompareNoCase(extension, e->extension) == 0)
                return E_file_kind(e->kind);
    }
    return FILE_KIND_UNKNOWN;
}

// Enough for every rule of the search; a folder where nothing can be created ends it.
static const int DOWNLOAD_NAME_ATTEMPTS = 100;

bool MakeDownloadName(const Cstr_w &folder, Cstr_w &name, const Cstr_w &extension) {
    C_random random;
    random.SeedFromClock();
    C_file::CreateFolders(folder.Chars());
    // The requested name, used for the numbered variants and for restoring name on failure.
    const Cstr_w base = name;
    Cstr_w ext = extension;
    for (int attempt = 0; attempt < DOWNLOAD_NAME_ATTEMPTS; ++attempt) {
        if (!name.Length()) {
            for (int i = 0; i < 8; ++i)
                name << char16_t('a' + random.Below(26));
            if (ext.Length())
                name << u'.' << ext;
        } else if (ext.Length()) {
            name << u'.' << ext;
        }
        Cstr_w path;
        path << folder << name;
        C_file file;
        // A name that opens for reading is taken; one that does not open but can be created is
        // free, and the trial file is deleted at once.
        if (!file.Open(path.Chars(), FILE_READ)) {
            if (file.Open(path.Chars(), FILE_WRITE)) {
                file.Close();
                C_file::Delete(path.Chars());
                return true;
            }
            if (attempt == 20)
                ext = u"bin";
        }
        name.Clear();
        // After attempts 0 to 9 the next name is base[0] to base[9]; later, or when there is no
        // base, name stays empty and the next attempt draws 8 random letters.
        if (attempt < 10 && base.Length())
            name << base << u'[' << int32_t(attempt) << u']';
    }
    name = base;
    return false;
}
