// File attributes the host file system cannot hold (hidden, system, archive, read-only), kept in
// .cehost/attributes.txt by path relative to the device root. Files without a record are archive
// files, folders plain folders; cehost's own folder is hidden and system.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include "internal.h"

namespace cehost {

namespace {

// Only these four bits are ever stored; StoreAttributes masks everything else off, so DIRECTORY
// and NORMAL are never saved and StoredAttributes works them out again on each query.
const DWORD KEPT = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                   FILE_ATTRIBUTE_ARCHIVE;

std::mutex g_mutex;
// Set before the file is read, so a missing or unreadable file is tried once per process and the
// table then starts empty; the file is not read again after that.
bool g_loaded = false;
std::map<std::string, DWORD> g_records;

std::string FileName()
{
    return StateFolder() + "/attributes.txt";
}

// Keys are the text after the root and begin with '/'. For example, root "/d" and "/d/a/b" give
// "/a/b". A path that does not start with the root is kept whole.
std::string Relative(const std::string &host_path)
{
    const std::string &root = DeviceRoot();
    if (host_path.compare(0, root.size(), root) == 0)
        return host_path.substr(root.size());
    return host_path;
}

void Load()
{
    if (g_loaded)
        return;
    g_loaded = true;
    std::ifstream in(FileName());
    std::string line;
    while (std::getline(in, line)) {
        size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        // Each line is "<hex attributes>\t<relative path>", the form Save writes. Lines without a
        // tab are skipped, and a later line for the same path replaces an earlier one.
        g_records[line.substr(tab + 1)] = (DWORD)std::strtoul(line.substr(0, tab).c_str(), nullptr, 16);
    }
}

void Save()
{
    // Writes a temporary file and renames it over the old one, so the file always holds a whole
    // table; if the temporary file cannot be opened, the change stays in memory only.
    std::string name = FileName(), tmp = name + ".tmp";
    FILE *f = std::fopen(tmp.c_str(), "w");
    if (!f)
        return;
    for (const auto &r : g_records)
        std::fprintf(f, "%08x\t%s\n", (unsigned)r.second, r.first.c_str());
    std::fclose(f);
    std::rename(tmp.c_str(), name.c_str());
}

}  // namespace

DWORD StoredAttributes(const std::string &host_path, bool is_folder)
{
    std::string rel = Relative(host_path);
    if (rel == "/.cehost")
        return FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    std::lock_guard<std::mutex> lock(g_mutex);
    Load();
    auto it = g_records.find(rel);
    // A file with no record reads as ARCHIVE, and a file recorded as 0 reads as NORMAL, so a file
    // never gets an empty set; a folder with no record reads as DIRECTORY alone.
    DWORD attributes = it != g_records.end() ? it->second : is_folder ? 0 : FILE_ATTRIBUTE_ARCHIVE;
    if (is_folder)
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    else if (attributes == 0)
        attributes = FILE_ATTRIBUTE_NORMAL;
    return attributes;
}

void StoreAttributes(const std::string &host_path, DWORD attributes)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Load();
    g_records[Relative(host_path)] = attributes & KEPT;
    Save();
}

void ForgetAttributes(const std::string &host_path)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Load();
    if (g_records.erase(Relative(host_path)))
        Save();
}

void MoveAttributes(const std::string &from, const std::string &to)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Load();
    std::string a = Relative(from), b = Relative(to);
    std::map<std::string, DWORD> moved;
    bool changed = false;
    for (auto it = g_records.begin(); it != g_records.end();) {
        const std::string &k = it->first;
        // Matches the path itself and every path under it; the '/' check keeps "/ab" from moving
        // along with "/a". New keys are inserted only after the loop, so a moved key that sorts
        // later is not visited and moved a second time.
        if (k == a || (k.size() > a.size() && k.compare(0, a.size(), a) == 0 && k[a.size()] == '/')) {
            moved[b + k.substr(a.size())] = it->second;
            it = g_records.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    for (const auto &m : moved)
        g_records[m.first] = m.second;
    if (changed)
        Save();
}

}  // namespace cehost
