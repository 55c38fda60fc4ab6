// The user interface's texts, 118 of them addressed by number, loaded from a language file of
// the resource archive ("lang\<language>.txt": UTF-16 with a byte-order mark, one text a line).
#pragma once

#include <cstdint>

class C_archive;
struct S_app_settings;

const uint32_t TEXT_COUNT = 118;
// The number that means "no text"; it is never looked up.
const uint32_t TEXT_NONE = 118;

// One block: the offsets of the texts (in 16-bit units from the block's start), then the texts,
// each ended by a zero where its line end was.
struct S_language_texts {
    uint16_t offsets[TEXT_COUNT + 1];
};

// Loads the language named by the setting app_language, "lang\english.txt" when the archive
// has no such file, replacing texts. Neither file, or a file that is not exactly 118 lines, is
// a fatal error ("Cannot open texts", "bad texts").
void LoadTexts(S_language_texts *&texts, const S_app_settings &settings, C_archive *archive);

// Text 0 to 117; valid until the next LoadTexts.
inline const char16_t *GetText(const S_language_texts *texts, uint32_t number)
{
    return reinterpret_cast<const char16_t *>(texts) + texts->offsets[number];
}

void FreeTexts(S_language_texts *&texts);

// Moves app_language to the next (or previous) language the archive holds, in sorted order and
// wrapping, and loads it. Nothing changes when the archive holds no language.
void SwitchLanguage(S_language_texts *&texts, S_app_settings &settings, C_archive *archive,
                    bool forward);
