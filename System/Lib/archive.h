// C_archive: a read-only package of named members (the player's resource archive "QMT.dta").
// Its one implementation is the ZIP reader C_zip_archive; members are read through
// C_archive_file (archive_file.h). Counted: every user and every open member holds a reference.
#pragma once

#include <cstdint>

#include "ref_object.h"

class C_archive : public C_ref_object {
public:
    // Nonzero when the package cannot serve members.
    virtual int32_t IsUnavailable() const = 0;
    // Full path of the package file (empty for a package over an open stream).
    virtual const char16_t *GetPath() const = 0;
    virtual int32_t GetCount() const = 0;
    // Enumeration in package order: the first (next) entry with its name and uncompressed size,
    // or null at the end. The returned value identifies the entry for FindNext.
    virtual const void *FindFirst(const char16_t *&name, uint32_t &size) const = 0;
    virtual const void *FindNext(const void *entry, const char16_t *&name, uint32_t &size) const = 0;
    // Keeps the operation table of the package kinds; nothing calls it.
    virtual int32_t Reserved() const { return 0; }
};
