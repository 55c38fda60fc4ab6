#include "settings.h"

#include <cstddef>

#include "file.h"
#include "mem_alloc.h"
#include "str_utils.h"
#include "text_parse.h"
#include "utf8.h"

const S_setting_desc app_setting_table[] = {
    {SETTING_INT, offsetof(S_app_settings, flags), "flags"},
    {SETTING_WORD, offsetof(S_app_settings, ui_font_index), "ui_font_index"},
    {SETTING_BYTE, offsetof(S_app_settings, last_scrn_px_cm), "last_scrn_px_cm"},
    // The document fonts are index 0 (normal) and 1 (larger).
    {SETTING_BYTE, offsetof(S_app_settings, viewer_font_index), "viewer_font_index", 0, 1},
    {SETTING_INT, offsetof(S_app_settings, last_auto_update), "last_auto_update"},
    {SETTING_INT, offsetof(S_app_settings, img_ratio), "img_ratio"},
    {SETTING_CHARS, offsetof(S_app_settings, app_language), 32, "app_language"},
    {SETTING_WCHARS, offsetof(S_app_settings, last_browser_path), 256, "last_browser_path"},
    {SETTING_INT, offsetof(S_app_settings, color_theme), "color_theme"},
    {SETTING_WCHARS, offsetof(S_app_settings, iap_name), 128, "iap_name"},
    {SETTING_INT, offsetof(S_app_settings, total_data_sent), "total_data_sent"},
    {SETTING_INT, offsetof(S_app_settings, total_data_received), "total_data_received"},
    {SETTING_INT, offsetof(S_app_settings, connection_time_out), "connection_time_out"},
    {},
};

// The layout is the one of "config.bin"; these offsets must not move.
static_assert(offsetof(S_app_settings, flags) == 4, "settings layout");
static_assert(offsetof(S_app_settings, ui_font_index) == 8, "settings layout");
static_assert(offsetof(S_app_settings, last_scrn_px_cm) == 10, "settings layout");
static_assert(offsetof(S_app_settings, viewer_font_index) == 11, "settings layout");
static_assert(offsetof(S_app_settings, last_auto_update) == 12, "settings layout");
static_assert(offsetof(S_app_settings, img_ratio) == 16, "settings layout");
static_assert(offsetof(S_app_settings, app_language) == 20, "settings layout");
static_assert(offsetof(S_app_settings, last_browser_path) == 52, "settings layout");
static_assert(offsetof(S_app_settings, color_theme) == 564, "settings layout");
static_assert(offsetof(S_app_settings, iap_name) == 568, "settings layout");
static_assert(offsetof(S_app_settings, total_data_sent) == 828, "settings layout");
static_assert(offsetof(S_app_settings, total_data_received) == 832, "settings layout");
static_assert(offsetof(S_app_settings, connection_time_out) == 836, "settings layout");
static_assert(sizeof(S_app_settings) == 840, "settings layout");

void S_app_settings::Init(uint16_t v, uint16_t s) {
    MemSet(this, 0, sizeof *this);
    version = v;
    size = s;
    flags = 0x81;
    ui_font_index = 0;
    last_scrn_px_cm = 0;
    viewer_font_index = 1;
    last_auto_update = -1;
    img_ratio = 39322;   // 0.60
    StrCopy(app_language, "English");
    connection_time_out = 60;
}

void GetSettingsPath(const char16_t *data_folder, Cstr_w &out) {
    out.Clear();
    out.AddWideTextParam(data_folder);
    out.AddWideTextParam(u"config.txt");
}

static uint32_t Offset(const S_setting_desc &e) {
    return e.place & 0xFFFF;
}

static uint32_t Capacity(const S_setting_desc &e) {
    return e.place >> 16;
}

// The entry of the chain with that key, searched from the entry that matched last: the file
// lists the keys in chain order, so the next one is usually found at once.
static const S_setting_desc *FindSetting(const S_setting_desc *table, const S_setting_desc *start,
                                         const char *key) {
    const S_setting_desc *e = start;
    for (;;) {
        if (e->type == SETTING_LINK) {
            e = e->next;
        } else if (e->type == SETTING_END) {
            e = table;
        } else {
            if (StrCompare(e->key, key) == 0)
                return e;
            ++e;
        }
        if (e == start)
            return nullptr;
    }
}

// A ranged number of the record clamped into its range.
static void ClampSetting(const S_setting_desc &e, uint8_t *record) {
    if (e.low > e.high)
        return;
    uint8_t *field = record + Offset(e);
    int32_t v;
    switch (e.type) {
    case SETTING_INT:
        MemCopy(&v, field, 4);
        v = v < e.low ? e.low : v > e.high ? e.high : v;
        MemCopy(field, &v, 4);
        break;
    case SETTING_WORD: {
        uint16_t w;
        MemCopy(&w, field, 2);
        v = w < e.low ? e.low : w > e.high ? e.high : w;
        w = uint16_t(v);
        MemCopy(field, &w, 2);
        break;
    }
    case SETTING_BYTE:
        v = *field < e.low ? e.low : *field > e.high ? e.high : *field;
        *field = uint8_t(v);
        break;
    }
}

static void StoreSetting(const S_setting_desc &e, const char *value, uint8_t *record) {
    uint8_t *field = record + Offset(e);
    int32_t n;
    const char *cursor = value;
    switch (e.type) {
    case SETTING_INT:
        ParseInt(cursor, n);   // stored also when no digit was found (then 0)
        MemCopy(field, &n, 4);
        break;
    case SETTING_WORD:
        if (ParseInt(cursor, n)) {
            uint16_t w = uint16_t(n);
            MemCopy(field, &w, 2);
        }
        break;
    case SETTING_BYTE:
        if (ParseInt(cursor, n))
            *field = uint8_t(n);
        break;
    case SETTING_CHARS: {
        uint32_t len = StrLen(value);
        if (len < Capacity(e))
            MemCopy(field, value, len + 1);
        break;
    }
    case SETTING_WCHARS: {
        Cstr_w text;
        DecodeUtf8(text, value);
        if (text.Length() < Capacity(e))
            MemCopy(field, text.Chars(), (text.Length() + 1) * 2);
        break;
    }
    case SETTING_CSTR:
        reinterpret_cast<Cstr_c *>(field)->AssignText(value);
        break;
    case SETTING_WSTR:
        DecodeUtf8(*reinterpret_cast<Cstr_w *>(field), value);
        break;
    }
    ClampSetting(e, record);
}

// Long enough for the longest line the writer makes: a key and 255 units of three UTF-8 bytes.
static const uint32_t SETTINGS_LINE_SIZE = 1024;

bool ReadSettingsFile(const char16_t *path, const S_setting_desc *table, void *record) {
    C_file file;
    if (!file.Open(path, FILE_READ | FILE_READ_SAFE))
        return false;
    char *line = static_cast<char *>(MemAlloc(SETTINGS_LINE_SIZE));
    const S_setting_desc *last = table;
    C_file_stream *stream = file.GetStream();
    while (!file.AtEnd()) {
        // A line that moves nothing on (the read failed, the file shrank since it was opened)
        // would come back empty for ever.
        uint32_t before = stream->GetPosition();
        file.ReadLine(line, SETTINGS_LINE_SIZE);
        if (stream->GetPosition() == before)
            break;
        // The key runs up to the first '=' or control character; a line without '=' there,
        // or with an empty key, is not a setting.
        char *p = line;
        while (uint8_t(*p) >= ' ' && *p != '=')
            ++p;
        if (p == line || *p != '=')
            continue;
        *p = 0;
        const S_setting_desc *e = FindSetting(table, last, line);
        if (!e)
            continue;
        StoreSetting(*e, p + 1, static_cast<uint8_t *>(record));
        last = e;
    }
    MemFree(line);
    return true;
}

// The value ends before a line end: the reader would take what follows for another setting.
void WriteSettingLine(C_file &file, const char *key, const char *value) {
    uint32_t length = 0;
    while (value[length] && value[length] != '\n' && value[length] != '\r')
        ++length;
    file.Write(key, StrLen(key));
    file.Write("=", 1);
    file.Write(value, length);
    file.Write("\n", 1);
}

bool WriteSettingsFile(const char16_t *path, const S_setting_desc *table, const void *record) {
    C_file::CreateFolders(path);
    C_file file;
    if (!file.Open(path, FILE_WRITE | FILE_WRITE_SAFE))
        return false;
    const uint8_t *base = static_cast<const uint8_t *>(record);
    for (const S_setting_desc *e = table; e->type != SETTING_END;) {
        if (e->type == SETTING_LINK) {
            e = e->next;
            continue;
        }
        const uint8_t *field = base + Offset(*e);
        Cstr_c value;
        switch (e->type) {
        case SETTING_INT: {
            int32_t n;
            MemCopy(&n, field, 4);
            value << n;
            break;
        }
        case SETTING_WORD: {
            uint16_t w;
            MemCopy(&w, field, 2);
            value << uint32_t(w);
            break;
        }
        case SETTING_BYTE:
            value << uint32_t(*field);
            break;
        case SETTING_CHARS: {
            // At most the array: a record taken over from an old file may lack the terminator.
            const char *text = reinterpret_cast<const char *>(field);
            uint32_t n = 0;
            while (n + 1 < Capacity(*e) && text[n])
                ++n;
            value.AssignChars(text, n);
            break;
        }
        case SETTING_WCHARS: {
            const char16_t *text = reinterpret_cast<const char16_t *>(field);
            uint32_t n = 0;
            while (n + 1 < Capacity(*e) && text[n])
                ++n;
            Cstr_w wide;
            wide.AssignChars(text, n);
            EncodeUtf8(value, wide.Chars());
            break;
        }
        case SETTING_CSTR:
            value = *reinterpret_cast<const Cstr_c *>(field);
            break;
        case SETTING_WSTR:
            EncodeUtf8(value, reinterpret_cast<const Cstr_w *>(field)->Chars());
            break;
        }
        WriteSettingLine(file, e->key, value.Chars());
        ++e;
    }
    // Closing writes the buffered lines and puts the new file in the old one's place; a failure
    // there is the file layer's fatal write error, with the old file left whole.
    file.Close();
    return true;
}

static void LegacyPath(const char16_t *data_folder, Cstr_w &out) {
    out.Clear();
    out.AddWideTextParam(data_folder);
    out.AddWideTextParam(u"config.bin");
}

bool ReadLegacySettings(const char16_t *data_folder, const S_setting_desc *table, void *record,
                        uint32_t record_size) {
    if (record_size < sizeof(S_app_settings))
        return false;
    Cstr_w path;
    LegacyPath(data_folder, path);
    C_file file;
    if (!file.Open(path.Chars(), FILE_READ))
        return false;
    if (file.GetSize() != record_size)
        return false;
    S_app_settings &header = *static_cast<S_app_settings *>(record);
    uint8_t *bytes = static_cast<uint8_t *>(MemAlloc(record_size));
    bool ok = file.Read(bytes, record_size) && (bytes[0] | bytes[1] << 8) == header.version;
    if (ok) {
        MemCopy(record, bytes, record_size);
        // The record's size stays its own: the file's field is not trusted for later copies.
        header.size = uint16_t(record_size);
        // The text arrays must end within their fields, whatever the old file held.
        uint8_t *base = static_cast<uint8_t *>(record);
        for (const S_setting_desc *e = table; e->type != SETTING_END;) {
            if (e->type == SETTING_LINK) {
                e = e->next;
                continue;
            }
            uint32_t cap = Capacity(*e);
            if (e->type == SETTING_CHARS && cap)
                base[Offset(*e) + cap - 1] = 0;
            else if (e->type == SETTING_WCHARS && cap)
                reinterpret_cast<char16_t *>(base + Offset(*e))[cap - 1] = 0;
            ClampSetting(*e, base);
            ++e;
        }
    }
    MemFree(bytes);
    return ok;
}

void DeleteLegacySettings(const char16_t *data_folder, const char16_t *settings_path) {
    C_file written;
    if (!written.Open(settings_path, FILE_READ))
        return;
    written.Close();
    Cstr_w path;
    LegacyPath(data_folder, path);
    C_file::Delete(path.Chars());
}
