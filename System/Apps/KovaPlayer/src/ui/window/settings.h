// Settings persistence: descriptor tables over the settings record, "config.txt" read and
// written through them, and the one-time take-over of the older fixed-layout "config.bin".
#pragma once

#include <cstdint>

#include "cstr.h"

enum E_setting_type : uint32_t {
    SETTING_END = 0,
    SETTING_INT = 1,       // signed 32-bit
    SETTING_WORD = 2,      // unsigned 16-bit
    SETTING_BYTE = 3,      // unsigned 8-bit
    SETTING_CHARS = 4,     // 8-bit character array
    SETTING_WCHARS = 5,    // 16-bit character array, UTF-8 in the file
    SETTING_CSTR = 6,      // Cstr_c
    SETTING_WSTR = 7,      // Cstr_w, UTF-8 in the file
    SETTING_LINK = 8,      // continues in the next table
};

// One entry of a descriptor table. place: the field's byte offset in the settings record; for
// the character arrays the offset in the low 16 bits and the capacity in characters (terminator
// included) in the high 16 bits; for a link the next table.
// A number that later code uses as an index or a table step carries its range (low <= high):
// whatever a file gives is clamped into it, so a hand-edited file cannot index past a table.
struct S_setting_desc {
    uint32_t type;
    union {
        uint32_t place;
        const S_setting_desc *next;
    };
    const char *key;
    int32_t low, high;   // low > high: any value

    constexpr S_setting_desc(E_setting_type t, uint32_t offset, const char *k)
        : type(t), place(offset), key(k), low(1), high(0) {}
    constexpr S_setting_desc(E_setting_type t, uint32_t offset, const char *k, int32_t lo, int32_t hi)
        : type(t), place(offset), key(k), low(lo), high(hi) {}
    constexpr S_setting_desc(E_setting_type t, uint32_t offset, uint32_t capacity, const char *k)
        : type(t), place(offset | capacity << 16), key(k), low(1), high(0) {}
    constexpr explicit S_setting_desc(const S_setting_desc *next_table)
        : type(SETTING_LINK), next(next_table), key(nullptr), low(1), high(0) {}
    constexpr S_setting_desc() : type(SETTING_END), place(0), key(nullptr), low(1), high(0) {}
};

// The framework's part of the settings record (bytes 0-839); the player's levels extend it.
struct S_app_settings {
    uint16_t version;
    uint16_t size;                   // of the whole record in bytes
    int32_t flags;                   // 0x2000 system font, 0x4000 its option, 0x40/0x80 traffic
    uint16_t ui_font_index;
    uint8_t last_scrn_px_cm;         // the display's pixels per centimetre at the last start
    uint8_t viewer_font_index;
    int32_t last_auto_update;
    int32_t img_ratio;               // 16.16
    char app_language[32];
    char16_t last_browser_path[256];
    int32_t color_theme;
    char16_t iap_name[128];
    uint8_t unused_824[4];
    int32_t total_data_sent;
    int32_t total_data_received;
    int32_t connection_time_out;     // seconds

    // version and size in bytes 0-3, then the framework defaults.
    void Init(uint16_t version, uint16_t size);
};

// The framework's descriptor table (the last of the player's chain).
extern const S_setting_desc app_setting_table[];

// The relative path of "config.txt": the data folder name + "config.txt".
void GetSettingsPath(const char16_t *data_folder, Cstr_w &out);

// Reads "config.txt" at path into the record through the chain; keys the chain does not know
// and malformed lines are skipped, numbers with a range are clamped into it. Reading stops at
// the end, or where a line brings no progress (a read that fails, a file that shrank). False
// when the file cannot be opened. A state file: a replacement stopped between its renames is
// finished first (FILE_READ_SAFE).
bool ReadSettingsFile(const char16_t *path, const S_setting_desc *table, void *record);

// Writes every setting of the chain to path, one "key=value" line each; a text value ends
// before its first line end (CR or LF), so that it cannot read back as another setting. The
// file is a state file (FILE_WRITE_SAFE): a failed write leaves the old one whole. False when
// the file could not be created (nothing is then written).
bool WriteSettingsFile(const char16_t *path, const S_setting_desc *table, const void *record);

class C_file;
// key, "=", value and a line feed.
void WriteSettingLine(C_file &file, const char *key, const char *value);

// Takes "config.bin" in the data folder over into the record (record_size bytes, the whole
// record that the chain describes, S_app_settings at its start) when the file is exactly that
// long and holds the record's version; its text fields are then made to end within their
// arrays and its ranged numbers clamped. Nothing beyond record_size is written.
bool ReadLegacySettings(const char16_t *data_folder, const S_setting_desc *table, void *record,
                        uint32_t record_size);

// Deletes "config.bin" once "config.txt" exists at settings_path, so that the old values are
// never lost when "config.txt" could not be written.
void DeleteLegacySettings(const char16_t *data_folder, const char16_t *settings_path);
