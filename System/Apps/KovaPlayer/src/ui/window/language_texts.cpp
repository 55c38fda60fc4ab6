#include "language_texts.h"

#include "archive_file.h"
#include "cstr.h"
#include "fatal_error.h"
#include "mem_alloc.h"
#include "settings.h"
#include "sort.h"
#include "str_utils.h"
#include "vector.h"

// Offsets are 16-bit: a text cannot start beyond this unit of the block.
static const uint32_t LAST_OFFSET = 0xFFFF;

static bool OpenLanguage(C_archive_file &file, const char *language, C_archive *archive) {
    Cstr_w name = u"lang\\";
    // The setting's array may come from an old settings file: read no further than it.
    char narrow[sizeof(S_app_settings::app_language)];
    uint32_t n = 0;
    while (n + 1 < sizeof narrow && language[n]) {
        narrow[n] = language[n];
        ++n;
    }
    narrow[n] = 0;
    Cstr_w wide;
    wide.AssignNarrow(narrow);
    name << wide << u".txt";
    return file.Open(name.Chars(), archive);
}

void LoadTexts(S_language_texts *&texts, const S_app_settings &settings, C_archive *archive) {
    C_archive_file file;
    if (!OpenLanguage(file, settings.app_language, archive) &&
        !file.Open(u"lang\\english.txt", archive))
        FatalError("Cannot open texts", 1);
    uint32_t size = file.GetSize();
    uint32_t units = size >= 2 ? (size - 2) / 2 : 0;   // a last odd byte is no unit
    FreeTexts(texts);
    // One unit more than the texts: a zero after everything, so that no text can run past the
    // block whatever the file held.
    uint32_t block_units = TEXT_COUNT + 1 + units + 1;
    char16_t *block = static_cast<char16_t *>(MemAlloc(BlockBytes(block_units, 2)));
    MemSet(block, 0, block_units * 2);
    texts = reinterpret_cast<S_language_texts *>(block);
    char16_t *text = block + TEXT_COUNT + 1;
    if (units) {
        file.GetStream()->Seek(2);
        file.Read(text, units * 2);   // a short read leaves zeros, which end no line
    }
    texts->offsets[0] = TEXT_COUNT + 1;
    if (!units)
        FatalError("bad texts", 3);
    uint32_t line = 0;
    for (uint32_t i = 0; i < units; ++i) {
        uint32_t end_length;
        if (text[i] == '\n')
            end_length = 1;
        else if (text[i] == '\r' && i + 1 < units && text[i + 1] == '\n')
            end_length = 2;
        else
            continue;   // a CR without LF stays in the text
        if (line == TEXT_COUNT)
            FatalError("bad texts", 2);
        text[i] = 0;
        i += end_length - 1;
        uint32_t next = TEXT_COUNT + 1 + i + 1;
        if (next > LAST_OFFSET)
            FatalError("bad texts", 3);
        texts->offsets[++line] = uint16_t(next);
    }
    if (line != TEXT_COUNT)
        FatalError("bad texts", 3);
}

void FreeTexts(S_language_texts *&texts) {
    MemFree(texts);
    texts = nullptr;
}

static int CompareNames(const void *a, const void *b, void *) {
    return StrCompare(static_cast<const Cstr_c *>(a)->Chars(),
                      static_cast<const Cstr_c *>(b)->Chars());
}

// The language of an archive member "lang\<name>.txt" ("lang" in any case, ".txt" exactly):
// its name in lower case with a capital first letter. False for other members, and for names
// too long for the setting, which could never be stored and loaded again.
static bool LanguageOfMember(const char16_t *member, Cstr_c &language) {
    const char16_t *p = member;
    if (!(ToLowerAscii(p[0]) == 'l' && ToLowerAscii(p[1]) == 'a' && ToLowerAscii(p[2]) == 'n' &&
          ToLowerAscii(p[3]) == 'g' && p[4] == '\\'))
        return false;
    const char16_t *rest = p + 5;
    uint32_t len = StrLenW(rest);
    if (len < 4 || StrCompareW(rest + len - 4, u".txt") != 0)
        return false;
    uint32_t n = len - 4;
    if (n >= sizeof(S_app_settings::app_language))
        return false;
    Cstr_w wide;
    wide.AssignChars(rest, n);
    wide.ToLower();
    if (n)
        *wide.At(0) = ToUpperAscii(wide[0]);
    language.AssignWide(wide.Chars(), '?');
    return true;
}

void SwitchLanguage(S_language_texts *&texts, S_app_settings &settings, C_archive *archive,
                    bool forward) {
    C_vector<Cstr_c> names;
    const char16_t *member;
    uint32_t size;
    for (const void *e = archive->FindFirst(member, size); e; e = archive->FindNext(e, member, size)) {
        Cstr_c language;
        if (LanguageOfMember(member, language))
            names.PushBack(language);
    }
    int32_t count = int32_t(names.Size());
    if (!count)
        return;
    SortElements(names.Data(), uint32_t(count), sizeof(Cstr_c), CompareNames, nullptr);
    int32_t pos = count - 1;
    while (pos >= 0 && !names[uint32_t(pos)].EqualsText(settings.app_language))
        --pos;
    if (forward)
        pos = pos + 1 < count ? pos + 1 : 0;
    else
        pos = pos > 0 ? pos - 1 : count - 1;
    StrCopy(settings.app_language, names[uint32_t(pos)].Chars());
    LoadTexts(texts, settings, archive);
}
