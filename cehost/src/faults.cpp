// Fault switches: env KOVA_FAULTS and SetFault (in-process), and the file .cehost/faults, which is
// re-read when it changes so that a test can switch faults of a running program.
#include <sys/stat.h>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include "internal.h"

namespace cehost {

namespace {

std::mutex g_mutex;
// Entries here win over the faults file when Fault looks a name up.
std::map<std::string, std::string> g_set;        // env + SetFault
std::map<std::string, std::string> g_file;       // the faults file
bool g_env_read = false;
struct timespec g_file_mtime = {0, 0};
// -1 means no file was seen; no real size equals it, so a file that appears is always read.
off_t g_file_size = -1;
// Returned pointers must stay valid: keep every argument ever handed out.
std::map<std::string, std::string> g_handed;

// Trims trailing CR, space and tab and leading space and tab, and skips blank lines and '#' lines.
// It splits at the first '='. Example: " disk-full \r" stores disk-full with "", and
// "file-step-pause=250" stores "250". A later entry with the same name overwrites an earlier one.
void AddEntry(std::map<std::string, std::string> &to, std::string entry)
{
    while (!entry.empty() && (entry.back() == '\r' || entry.back() == ' ' || entry.back() == '\t'))
        entry.pop_back();
    size_t start = entry.find_first_not_of(" \t");
    if (start == std::string::npos || entry[start] == '#')
        return;
    entry = entry.substr(start);
    size_t eq = entry.find('=');
    if (eq == std::string::npos)
        to[entry] = "";
    else
        to[entry.substr(0, eq)] = entry.substr(eq + 1);
}

// Runs once per process. The appended ',' flushes the last entry, and empty entries are skipped by
// AddEntry.
void ReadEnv()
{
    if (g_env_read)
        return;
    g_env_read = true;
    const char *env = std::getenv("KOVA_FAULTS");
    if (!env)
        return;
    std::string all = env, entry;
    for (char c : all + ",") {
        if (c == ',') {
            AddEntry(g_set, entry);
            entry.clear();
        } else {
            entry += c;
        }
    }
}

void ReadFileIfChanged()
{
    std::string path = StateFolder() + "/faults";
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        g_file.clear();
        g_file_size = -1;
        return;
    }
    // The file counts as unchanged only if both its size and its modification time match the last
    // read.
    if (st.st_size == g_file_size && st.st_mtim.tv_sec == g_file_mtime.tv_sec &&
        st.st_mtim.tv_nsec == g_file_mtime.tv_nsec)
        return;
    g_file_size = st.st_size;
    g_file_mtime = st.st_mtim;
    g_file.clear();
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        AddEntry(g_file, line);
}

}  // namespace

const char *Fault(const char *name)
{
    InitDevice();
    std::lock_guard<std::mutex> lock(g_mutex);
    ReadEnv();
    ReadFileIfChanged();
    const std::string *arg = nullptr;
    auto it = g_set.find(name);
    if (it != g_set.end())
        arg = &it->second;
    else if ((it = g_file.find(name)) != g_file.end())
        arg = &it->second;
    if (!arg)
        return nullptr;
    // The key holds both name and argument, so each distinct value gets its own string. emplace
    // never replaces an existing one, so pointers handed out earlier stay valid after the switch
    // changes.
    std::string key = std::string(name) + "=" + *arg;
    auto h = g_handed.emplace(key, *arg).first;
    return h->second.c_str();
}

void SetFault(const char *name, const char *arg)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Reading the environment first stops a later first read from overwriting what SetFault
    // stores. A null argument removes only the in-process switch; a file entry with that name then
    // applies again.
    ReadEnv();
    if (arg)
        g_set[name] = arg;
    else
        g_set.erase(name);
}

}  // namespace cehost
