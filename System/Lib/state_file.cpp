// The names beside a state file and the finishing of a replacement that was stopped (file.h,
// FILE_WRITE_SAFE and FILE_READ_SAFE).
#include <initializer_list>

#include "ce.h"
#include "file_streams.h"

void StateFileSideName(const Cstr_w &full, E_state_file_side side, Cstr_w &out)
{
    out = full;
    out.AddWideTextParam(side == STATE_FILE_OLD ? u".old" : u".tmp");
}

// The writer moves the old file aside only once the temporary one is whole on the medium, and
// removes an old file it finds before it writes a temporary one: a missing file with both
// beside it was stopped between its two renames. A temporary file alone may be cut short (a
// first write stopped) and is never taken.
void RecoverStateFile(const Cstr_w &full)
{
    if (!full.Length() || GetFileAttributesW(full.Chars()) != INVALID_FILE_ATTRIBUTES)
        return;
    Cstr_w old, temporary;
    StateFileSideName(full, STATE_FILE_OLD, old);
    StateFileSideName(full, STATE_FILE_TEMPORARY, temporary);
    if (GetFileAttributesW(old.Chars()) == INVALID_FILE_ATTRIBUTES ||
        GetFileAttributesW(temporary.Chars()) == INVALID_FILE_ATTRIBUTES)
        return;
    if (MoveFileW(temporary.Chars(), full.Chars()))
        DeleteFileW(old.Chars());
}

// Once the file is whole, what a write left beside it goes: the old file of a finished
// replacement, and a temporary file beside the file itself (a write stopped before its first
// rename, perhaps cut short: the old file was still in place).
void FinishStateFileAt(const Cstr_w &full)
{
    RecoverStateFile(full);
    DWORD attributes = full.Length() ? GetFileAttributesW(full.Chars()) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return;
    for (E_state_file_side side : {STATE_FILE_OLD, STATE_FILE_TEMPORARY}) {
        Cstr_w beside;
        StateFileSideName(full, side, beside);
        DeleteFileW(beside.Chars());
    }
}
