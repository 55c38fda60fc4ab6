// The resume positions of stopped files ("SaveFilePos.bin" in the data folder). The list is
// read on first use and written at exit only when it was read or changed.
#pragma once

#include <cstdint>

#include "cstr.h"
#include "vector.h"

// The file's name against the program folder.
extern const char16_t RESUME_FILE[];

struct S_resume_entry {
    Cstr_w path;        // lower case
    int32_t position;   // ms, never 0
};

struct S_resume_list {
    C_vector<S_resume_entry> entries;   // oldest first
    uint8_t valid = 0;                  // read completely, or changed

    // The destruction at exit: writes the file when valid, then empties the list.
    void Save();
    // Reads the file; any failure leaves the list empty and not valid.
    void Load();
    // The stored position of the path (case ignored), 0 when none.
    int32_t Find(const Cstr_w &path);
    // Stores the path's position as the newest entry (at most 10 entries); 0 removes it.
    void Update(int32_t position, const Cstr_w &path);
};
