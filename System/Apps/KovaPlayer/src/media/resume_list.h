// The resume positions of stopped files ("SaveFilePos.bin" in the data folder). The list is
// read on first use and written at exit only when it was read or changed; reading, finding
// and updating positions come with the playback screens, so for now it stays unread.
#pragma once

#include <cstdint>

#include "cstr.h"
#include "vector.h"

struct S_resume_entry {
    Cstr_w path;        // lower case
    int32_t position;   // ms, never 0
};

struct S_resume_list {
    C_vector<S_resume_entry> entries;   // oldest first
    uint8_t valid = 0;                  // read completely, or changed

    // The destruction at exit: writes the file when valid, then empties the list.
    void Save();
};
