// The registry, kept in .cehost/registry.txt in the device root: read at start (and again when
// another program changed the file), written back after every change. The format is a plain
// text one that a test can prepare by hand:
//   [HKEY_CURRENT_USER\ControlPanel\Backlight]     a key (HKCU, HKLM, HKCR, HKU also accepted)
//   "BatteryTimeout"=dword:0000001e                 REG_DWORD
//   "Name"="text with \\ and \""                    REG_SZ (stored with its terminating zero)
//   "Raw"=hex:01,02,ff                              REG_BINARY
//   "Other"=hex(7):41,00,00,00                      any other type, as bytes
//   @="..."                                         the key's default value
#include <sys/stat.h>
#include <unistd.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include "internal.h"

namespace cehost {

namespace {

// A named value; data holds the raw bytes, little-endian for REG_DWORD and UTF-16LE with a
// terminating zero for text parsed as REG_SZ.
struct Value {
    std::u16string name;
    DWORD type;
    std::vector<BYTE> data;
};

// A node of the key tree; subkeys are heap-owned, so a Key pointer stays valid while siblings are
// added, and vector order is both the enumeration order and the order written to the file.
struct Key {
    std::u16string name;
    std::vector<std::unique_ptr<Key>> subkeys;
    std::vector<Value> values;
};

// What an open HKEY points to: the root index and the path rather than a Key pointer, so each call
// walks the tree again and the handle survives a re-read of the file.
struct KeyHandle {
    int root;
    std::vector<std::u16string> path;
};

// Resolve and RegCloseKey index this table with a predefined handle's value minus 0x80000000, so
// the order here must match those handle values.
const struct {
    const char *name;
    const char *short_name;
} ROOTS[] = {
    {"HKEY_CLASSES_ROOT", "HKCR"},
    {"HKEY_CURRENT_USER", "HKCU"},
    {"HKEY_LOCAL_MACHINE", "HKLM"},
    {"HKEY_USERS", "HKU"},
};
const int ROOT_COUNT = 4;

// Recursive, so a thread already holding it can take it again; each registry entry point holds it
// for its whole call.
std::recursive_mutex g_mutex;
Key g_roots[ROOT_COUNT];
// Every live KeyHandle; Resolve checks membership before using a handle, so a closed or unknown
// handle yields ERROR_INVALID_HANDLE.
std::set<KeyHandle *> g_handles;
// The size and modification time of the file as last read or written here; g_size -1 means no file
// was seen.
struct timespec g_mtime = {0, 0};
off_t g_size = -1;

std::string FileName()
{
    return StateFolder() + "/registry.txt";
}

// Linear search, case-insensitive; the first match wins.
Key *FindChild(Key *key, const std::u16string &name)
{
    for (auto &k : key->subkeys)
        if (EqualNoCase(k->name, name))
            return k.get();
    return nullptr;
}

Value *FindValue(Key *key, const std::u16string &name)
{
    for (auto &v : key->values)
        if (EqualNoCase(v.name, name))
            return &v;
    return nullptr;
}

// Empty parts are dropped, so "A\\B\" gives {A, B}; a null or empty path gives no parts, meaning
// the key itself.
std::vector<std::u16string> SplitPath(const WCHAR *sub_key)
{
    std::vector<std::u16string> parts;
    std::u16string part;
    for (const WCHAR *p = sub_key; p && *p; p++) {
        if (*p == '\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += *p;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

// Follows path from a root, adding missing keys when create is set; *created is only ever set to
// true, so the caller must start it at false.
Key *Walk(int root, const std::vector<std::u16string> &path, bool create, bool *created)
{
    Key *key = &g_roots[root];
    for (const auto &name : path) {
        Key *child = FindChild(key, name);
        if (!child) {
            if (!create)
                return nullptr;
            key->subkeys.emplace_back(new Key);
            child = key->subkeys.back().get();
            child->name = name;
            if (created)
                *created = true;
        }
        key = child;
    }
    return key;
}

bool Resolve(HKEY hkey, int &root, std::vector<std::u16string> &path)
{
    uintptr_t v = reinterpret_cast<uintptr_t>(hkey);
    // Predefined roots carry no path; any other value must be a live KeyHandle.
    if (v >= 0x80000000u && v < 0x80000000u + ROOT_COUNT) {
        root = (int)(v - 0x80000000u);
        path.clear();
        return true;
    }
    auto it = g_handles.find(reinterpret_cast<KeyHandle *>(hkey));
    if (it == g_handles.end())
        return false;
    root = (*it)->root;
    path = (*it)->path;
    return true;
}

// --- text form ------------------------------------------------------------------------------

std::string Quote(const std::u16string &text)
{
    // Only backslash and quote are escaped, which are the two characters ParseQuoted undoes.
    std::string out = "\"";
    for (char c : Utf8(text)) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// The bytes as a quoted text when they are exactly one zero-terminated text without control units.
bool AsText(const std::vector<BYTE> &data, std::u16string &text)
{
    // The data must hold whole UTF-16 units and at least one unit, the terminator.
    if (data.size() < 2 || data.size() % 2 != 0)
        return false;
    size_t n = data.size() / 2;
    text.clear();
    for (size_t i = 0; i < n; i++) {
        WCHAR c = (WCHAR)(data[2 * i] | (data[2 * i + 1] << 8));
        // The last unit must be the terminator, and any earlier zero fails the control check, so
        // bytes 41 00 00 00 give "A" but 41 00 00 00 00 00 do not.
        if (i == n - 1)
            return c == 0;
        // Control units and surrogate halves send the value to the hex form instead.
        if (c < 32 || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        text += c;
    }
    return false;
}

std::string ValueText(const Value &v)
{
    std::u16string text;
    char buf[16];
    // The default value has an empty name and is written as @.
    std::string out = v.name.empty() ? "@=" : Quote(v.name) + "=";
    // REG_SZ data that fails AsText falls through and is written as hex(1) bytes, which ParseValue
    // reads back with the same type.
    if (v.type == REG_SZ && AsText(v.data, text))
        return out + Quote(text);
    if (v.type == REG_DWORD && v.data.size() == 4) {
        // Little-endian, e.g. bytes 1e 00 00 00 print as dword:0000001e.
        DWORD d = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | ((DWORD)v.data[3] << 24);
        std::snprintf(buf, sizeof buf, "%08x", (unsigned)d);
        return out + "dword:" + buf;
    }
    if (v.type == REG_BINARY) {
        out += "hex:";
    } else {
        // Any other type keeps its number in hex, e.g. type 7 is written as hex(7):.
        std::snprintf(buf, sizeof buf, "hex(%x):", (unsigned)v.type);
        out += buf;
    }
    for (size_t i = 0; i < v.data.size(); i++) {
        std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", v.data[i]);
        out += buf;
    }
    return out;
}

// Writes the header, the values and a blank line, then each subkey in turn, so a parent always
// precedes its children and a key without values still gets a header.
void WriteKey(std::ostream &out, const Key &key, const std::string &path)
{
    out << "[" << path << "]\n";
    for (const auto &v : key.values)
        out << ValueText(v) << "\n";
    out << "\n";
    for (const auto &k : key.subkeys)
        WriteKey(out, *k, path + "\\" + Utf8(k->name));
}

// Only keys below each root become headers, named with the long root name.
void Save()
{
    std::ostringstream out;
    out << "; registry of the emulated device (cehost)\n\n";
    for (int r = 0; r < ROOT_COUNT; r++)
        for (const auto &k : g_roots[r].subkeys)
            WriteKey(out, *k, std::string(ROOTS[r].name) + "\\" + Utf8(k->name));
    std::string name = FileName();
    // The text goes to a per-process temporary file that is renamed over the old one, so another
    // process reading the file finds either the old text or the new text whole.
    std::string tmp = name + "." + std::to_string(getpid()) + ".tmp";
    FILE *f = std::fopen(tmp.c_str(), "w");
    // If the file cannot be opened, the change stays in memory only.
    if (!f)
        return;
    std::string text = out.str();
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    std::rename(tmp.c_str(), name.c_str());
    // Recording the new stamp keeps Refresh from re-reading this process's own write.
    struct stat st;
    if (stat(name.c_str(), &st) == 0) {
        g_mtime = st.st_mtim;
        g_size = st.st_size;
    }
}

// Reads a quoted text starting at s[i] == '"'; i ends after the closing quote.
bool ParseQuoted(const std::string &s, size_t &i, std::u16string &text)
{
    std::string raw;
    // A backslash takes the next character literally; without a closing quote the parse fails.
    for (i++; i < s.size(); i++) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            raw += s[++i];
        } else if (s[i] == '"') {
            i++;
            text = Utf16(raw);
            return true;
        } else {
            raw += s[i];
        }
    }
    return false;
}

// Reads comma-separated hex bytes of at most two digits each; spaces and tabs are skipped and
// empty groups ignored, e.g. "01, ff,,2" gives 01 ff 02.
bool ParseBytes(const std::string &s, std::vector<BYTE> &data)
{
    data.clear();
    std::string digits;
    for (size_t i = 0; i <= s.size(); i++) {
        // One extra comma past the end flushes the last group.
        char c = i < s.size() ? s[i] : ',';
        if (c == ',') {
            if (digits.empty())
                continue;
            if (digits.size() > 2)
                return false;
            data.push_back((BYTE)std::strtoul(digits.c_str(), nullptr, 16));
            digits.clear();
        } else if (std::isxdigit((unsigned char)c)) {
            digits += c;
        } else if (c != ' ' && c != '\t') {
            return false;
        }
    }
    return true;
}

bool ParseValue(const std::string &line, Value &v)
{
    size_t i = 0;
    // Parse hands over only non-empty lines; a leading @ names the default value.
    if (line[0] == '@') {
        v.name.clear();
        i = 1;
    } else if (!ParseQuoted(line, i, v.name)) {
        return false;
    }
    if (i >= line.size() || line[i] != '=')
        return false;
    std::string rest = line.substr(i + 1);
    if (!rest.empty() && rest[0] == '"') {
        size_t j = 0;
        std::u16string text;
        if (!ParseQuoted(rest, j, text))
            return false;
        v.type = REG_SZ;
        v.data.clear();
        // Stored as UTF-16LE with the terminating zero, e.g. "Hi" becomes 48 00 69 00 00 00.
        for (WCHAR c : text + u'\0') {
            v.data.push_back((BYTE)(c & 0xFF));
            v.data.push_back((BYTE)(c >> 8));
        }
        return true;
    }
    if (rest.compare(0, 6, "dword:") == 0) {
        // Reads the hex digits after the prefix, e.g. dword:0000001e gives 30, stored as 1e 00 00
        // 00.
        DWORD d = (DWORD)std::strtoul(rest.c_str() + 6, nullptr, 16);
        v.type = REG_DWORD;
        v.data = {(BYTE)d, (BYTE)(d >> 8), (BYTE)(d >> 16), (BYTE)(d >> 24)};
        return true;
    }
    if (rest.compare(0, 4, "hex:") == 0) {
        v.type = REG_BINARY;
        return ParseBytes(rest.substr(4), v.data);
    }
    if (rest.compare(0, 4, "hex(") == 0) {
        size_t close = rest.find("):");
        if (close == std::string::npos)
            return false;
        // The type number is hex, e.g. hex(7) gives 7; the bytes follow "):".
        v.type = (DWORD)std::strtoul(rest.c_str() + 4, nullptr, 16);
        return ParseBytes(rest.substr(close + 2), v.data);
    }
    return false;
}

void Parse(std::istream &in)
{
    // Every call starts from an empty tree, so the file's contents replace everything held in
    // memory.
    for (auto &r : g_roots)
        r = Key();
    Key *key = nullptr;
    std::string line;
    while (std::getline(in, line)) {
        // Trailing CR and blanks are removed, so files with CRLF line ends parse the same way.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // key stays null for a header with no closing bracket or with an unknown root, so the
            // values below it are dropped until the next good header.
            key = nullptr;
            size_t close = line.rfind(']');
            if (close == std::string::npos)
                continue;
            // e.g. "[HKCU\Software\A]" gives root name "HKCU" and path {Software, A}; a header
            // naming only the root selects the root itself.
            std::u16string path = Utf16(line.substr(1, close - 1));
            size_t slash = path.find(u'\\');
            std::string root_name = Utf8(path.substr(0, slash));
            // Long and short root names match case-insensitively; the header creates its key path.
            for (int r = 0; r < ROOT_COUNT; r++)
                if (EqualNoCase(Utf16(root_name), Utf16(ROOTS[r].name)) ||
                    EqualNoCase(Utf16(root_name), Utf16(ROOTS[r].short_name)))
                    key = Walk(r, SplitPath(slash == std::u16string::npos ? u"" : path.c_str() + slash + 1),
                               true, nullptr);
            continue;
        }
        Value v;
        // Malformed value lines are skipped, and a repeated name in the same key replaces the
        // earlier value.
        if (key && ParseValue(line, v)) {
            if (Value *old = FindValue(key, v.name))
                *old = v;
            else
                key->values.push_back(v);
        }
    }
}

// Reads the file when it is not the version this process last read or wrote.
void Refresh()
{
    struct stat st;
    // A missing file clears the tree once; g_size -1 records that, so later calls leave the tree
    // alone.
    if (stat(FileName().c_str(), &st) != 0) {
        if (g_size != -1) {
            for (auto &r : g_roots)
                r = Key();
            g_size = -1;
        }
        return;
    }
    // The same size and nanosecond modification time count as the version already held.
    if (st.st_size == g_size && st.st_mtim.tv_sec == g_mtime.tv_sec && st.st_mtim.tv_nsec == g_mtime.tv_nsec)
        return;
    std::ifstream in(FileName());
    Parse(in);
    g_mtime = st.st_mtim;
    g_size = st.st_size;
}

// Locks the registry and brings it up to date for one call.
struct Session {
    std::lock_guard<std::recursive_mutex> lock;
    // The comma expression runs InitDevice before the lock is taken; Refresh then runs under the
    // lock.
    Session() : lock((InitDevice(), g_mutex)) { Refresh(); }
};

// Looks up an open key; the error to return otherwise.
Key *OpenKey(HKEY hkey, LONG &error, int *root_out = nullptr, std::vector<std::u16string> *path_out = nullptr)
{
    int root;
    std::vector<std::u16string> path;
    if (!Resolve(hkey, root, path)) {
        error = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    // The path can vanish after the handle was opened, through RegDeleteKeyW or a re-read file.
    Key *key = Walk(root, path, false, nullptr);
    if (!key) {
        error = ERROR_KEY_DELETED;
        return nullptr;
    }
    if (root_out)
        *root_out = root;
    if (path_out)
        *path_out = path;
    error = ERROR_SUCCESS;
    return key;
}

// The HKEY is the KeyHandle's address; it lives until RegCloseKey.
HKEY NewKeyHandle(int root, const std::vector<std::u16string> &path)
{
    KeyHandle *h = new KeyHandle{root, path};
    g_handles.insert(h);
    return reinterpret_cast<HKEY>(h);
}

// Copies name into a buffer of *size units (terminator included); *size becomes its length.
LONG CopyName(const std::u16string &name, LPWSTR buffer, LPDWORD size)
{
    if (!buffer || !size)
        return ERROR_INVALID_PARAMETER;
    // e.g. "Abc" needs *size of at least 4 and leaves it at 3; on ERROR_MORE_DATA, *size is left
    // as it was.
    if (name.size() + 1 > *size)
        return ERROR_MORE_DATA;
    std::memcpy(buffer, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    *size = (DWORD)name.size();
    return ERROR_SUCCESS;
}

// Copies a value's data into a buffer of *size bytes; *size becomes the data's size. Without a
// buffer only the size is told.
LONG CopyData(const Value &v, LPBYTE data, LPDWORD size)
{
    DWORD n = (DWORD)v.data.size();
    // With data null, a 4-byte value just sets *size to 4.
    if (!data) {
        if (size)
            *size = n;
        return ERROR_SUCCESS;
    }
    if (!size)
        return ERROR_INVALID_PARAMETER;
    if (*size < n) {
        *size = n;
        return ERROR_MORE_DATA;
    }
    if (n)
        std::memcpy(data, v.data.data(), n);
    *size = n;
    return ERROR_SUCCESS;
}

// The root and the path of sub_key below an open key.
LONG SubKeyPath(HKEY hkey, LPCWSTR sub_key, int &root, std::vector<std::u16string> &path)
{
    LONG error;
    if (!OpenKey(hkey, error, &root, &path))
        return error;
    // A null or empty sub_key leaves the open key's own path.
    for (const auto &p : SplitPath(sub_key))
        path.push_back(p);
    return ERROR_SUCCESS;
}

}  // namespace

void LoadRegistry()
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    Refresh();
}

}  // namespace cehost

using namespace cehost;

// options and access are ignored; each call makes a new handle, even for a key that is already
// open.
LONG RegOpenKeyExW(HKEY hkey, LPCWSTR sub_key, DWORD options, DWORD access, PHKEY result)
{
    (void)options;
    (void)access;
    Session session;
    if (!result)
        return ERROR_INVALID_PARAMETER;
    int root;
    std::vector<std::u16string> path;
    LONG error = SubKeyPath(hkey, sub_key, root, path);
    if (error != ERROR_SUCCESS)
        return error;
    if (!Walk(root, path, false, nullptr))
        return ERROR_FILE_NOT_FOUND;
    *result = NewKeyHandle(root, path);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExW(HKEY hkey, LPCWSTR sub_key, DWORD reserved, LPWSTR key_class, DWORD options,
                     DWORD access, LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition)
{
    (void)reserved;
    (void)key_class;
    (void)options;
    (void)access;
    (void)security;
    Session session;
    if (!result)
        return ERROR_INVALID_PARAMETER;
    int root;
    std::vector<std::u16string> path;
    LONG error = SubKeyPath(hkey, sub_key, root, path);
    if (error != ERROR_SUCCESS)
        return error;
    // Missing keys along the path are created too; the file is saved only when something was made.
    bool created = false;
    Walk(root, path, true, &created);
    if (created)
        Save();
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewKeyHandle(root, path);
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY hkey)
{
    Session session;
    uintptr_t v = reinterpret_cast<uintptr_t>(hkey);
    // Predefined roots need no closing.
    if (v >= 0x80000000u && v < 0x80000000u + ROOT_COUNT)
        return ERROR_SUCCESS;
    auto it = g_handles.find(reinterpret_cast<KeyHandle *>(hkey));
    if (it == g_handles.end())
        return ERROR_INVALID_HANDLE;
    delete *it;
    g_handles.erase(it);
    return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY hkey, LPCWSTR value_name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD size)
{
    (void)reserved;
    Session session;
    LONG error;
    Key *key = OpenKey(hkey, error);
    if (!key)
        return error;
    std::u16string name = Text(value_name);
    // A fault setting makes the named value look absent; when the setting's text is empty, every
    // value looks absent.
    if (const char *missing = Fault("registry-missing-value"))
        if (!*missing || EqualNoCase(Utf16(missing), name))
            return ERROR_FILE_NOT_FOUND;
    Value *v = FindValue(key, name);
    if (!v)
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = v->type;
    return CopyData(*v, data, size);
}

LONG RegSetValueExW(HKEY hkey, LPCWSTR value_name, DWORD reserved, DWORD type, const BYTE *data,
                    DWORD size)
{
    (void)reserved;
    Session session;
    LONG error;
    Key *key = OpenKey(hkey, error);
    if (!key)
        return error;
    // A null data pointer is allowed only with size 0, which gives an empty value.
    if (size && !data)
        return ERROR_INVALID_PARAMETER;
    std::u16string name = Text(value_name);
    Value *v = FindValue(key, name);
    if (!v) {
        // New values go last, so they also come last in RegEnumValueW.
        key->values.push_back(Value{name, type, {}});
        v = &key->values.back();
    }
    v->type = type;
    v->data.assign(data, data + size);
    // Every change is saved at once, before the call returns.
    Save();
    return ERROR_SUCCESS;
}

LONG RegDeleteValueW(HKEY hkey, LPCWSTR value_name)
{
    Session session;
    LONG error;
    Key *key = OpenKey(hkey, error);
    if (!key)
        return error;
    std::u16string name = Text(value_name);
    for (size_t i = 0; i < key->values.size(); i++)
        if (EqualNoCase(key->values[i].name, name)) {
            // The first case-insensitive match is removed.
            key->values.erase(key->values.begin() + i);
            Save();
            return ERROR_SUCCESS;
        }
    return ERROR_FILE_NOT_FOUND;
}

LONG RegDeleteKeyW(HKEY hkey, LPCWSTR sub_key)
{
    Session session;
    LONG error;
    int root;
    std::vector<std::u16string> path;
    if (!OpenKey(hkey, error, &root, &path))
        return error;
    std::vector<std::u16string> sub = SplitPath(sub_key);
    // An empty sub_key is rejected, so a key cannot name itself for deletion.
    if (sub.empty())
        return ERROR_INVALID_PARAMETER;
    for (const auto &p : sub)
        path.push_back(p);
    std::u16string last = path.back();
    path.pop_back();
    Key *parent = Walk(root, path, false, nullptr);
    if (!parent)
        return ERROR_FILE_NOT_FOUND;
    for (size_t i = 0; i < parent->subkeys.size(); i++)
        if (EqualNoCase(parent->subkeys[i]->name, last)) {
            // Erasing the owning pointer drops the whole subtree; handles into it then get
            // ERROR_KEY_DELETED.
            parent->subkeys.erase(parent->subkeys.begin() + i);
            Save();
            return ERROR_SUCCESS;
        }
    return ERROR_FILE_NOT_FOUND;
}

LONG RegEnumValueW(HKEY hkey, DWORD index, LPWSTR name, LPDWORD name_size, LPDWORD reserved,
                   LPDWORD type, LPBYTE data, LPDWORD data_size)
{
    (void)reserved;
    Session session;
    LONG error;
    Key *key = OpenKey(hkey, error);
    if (!key)
        return error;
    // index follows insertion and file order.
    if (index >= key->values.size())
        return ERROR_NO_MORE_ITEMS;
    const Value &v = key->values[index];
    // A name buffer is required, because CopyName fails without one.
    LONG r = CopyName(v.name, name, name_size);
    if (r != ERROR_SUCCESS)
        return r;
    if (type)
        *type = v.type;
    // The data and its size are filled in only when data_size is given.
    return data_size ? CopyData(v, data, data_size) : ERROR_SUCCESS;
}

LONG RegEnumKeyExW(HKEY hkey, DWORD index, LPWSTR name, LPDWORD name_size, LPDWORD reserved,
                   LPWSTR key_class, LPDWORD class_size, LPFILETIME last_write)
{
    (void)reserved;
    Session session;
    LONG error;
    Key *key = OpenKey(hkey, error);
    if (!key)
        return error;
    if (index >= key->subkeys.size())
        return ERROR_NO_MORE_ITEMS;
    // Classes and write times are not kept, so the class comes back empty and the time as zero.
    if (key_class && class_size && *class_size)
        key_class[0] = 0;
    if (class_size)
        *class_size = 0;
    if (last_write)
        *last_write = FILETIME{0, 0};
    return CopyName(key->subkeys[index]->name, name, name_size);
}
