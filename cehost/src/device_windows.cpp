// Top-level windows seen by every program of the device. Each window is a file
// .cehost/windows/<pid>.<serial> holding its class name and title (UTF-8, one line each); a
// file whose owner is gone is removed by whoever finds it. Bringing another program's window to
// the front writes .cehost/windows/front.<pid> with the serial; the owner polls for it while it
// waits for messages. Files, not sockets: nothing to clean up after a crash but stale files.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include "internal.h"

namespace cehost {

namespace {

std::mutex g_mutex;
// Never destroyed: Shutdown runs from atexit, possibly after static destructors.
std::set<unsigned> &Published()
{
    static std::set<unsigned> *published = new std::set<unsigned>;
    return *published;
}
uint64_t g_last_poll = 0;
const uint64_t POLL_INTERVAL_MS = 20;

std::string Folder()
{
    return StateFolder() + "/windows";
}

std::string WindowFile(int pid, unsigned serial)
{
    return Folder() + "/" + std::to_string(pid) + "." + std::to_string(serial);
}

bool Alive(int pid)
{
    return kill(pid, 0) == 0 || errno == EPERM;
}

bool WriteAtomically(const std::string &name, const std::string &text)
{
    std::string tmp = name + ".tmp";
    FILE *f = std::fopen(tmp.c_str(), "w");
    if (!f)
        return false;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return std::rename(tmp.c_str(), name.c_str()) == 0;
}

}  // namespace

void PublishWindow(unsigned serial, const std::u16string &class_name, const std::u16string &title)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    WriteAtomically(WindowFile(getpid(), serial), Utf8(class_name) + "\n" + Utf8(title) + "\n");
    Published().insert(serial);
}

void UnpublishWindow(unsigned serial)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (Published().erase(serial))
        unlink(WindowFile(getpid(), serial).c_str());
}

bool FindDeviceWindow(const WCHAR *class_name, const WCHAR *title, int &pid, unsigned &serial)
{
    DIR *dir = opendir(Folder().c_str());
    if (!dir)
        return false;
    bool found = false;
    int me = getpid();
    while (dirent *e = readdir(dir)) {
        int p;
        unsigned s;
        char tail;
        if (std::sscanf(e->d_name, "%d.%u%c", &p, &s, &tail) != 2 || p == me)
            continue;
        std::string file = Folder() + "/" + e->d_name;
        if (!Alive(p)) {
            unlink(file.c_str());
            continue;
        }
        std::ifstream in(file);
        std::string cls, text;
        if (!std::getline(in, cls))
            continue;
        std::getline(in, text);
        if (class_name && !EqualNoCase(Utf16(cls), class_name))
            continue;
        if (title && Utf16(text) != title)
            continue;
        pid = p;
        serial = s;
        found = true;
        break;
    }
    closedir(dir);
    return found;
}

bool DeviceWindowAlive(int pid, unsigned serial)
{
    struct stat st;
    return Alive(pid) && stat(WindowFile(pid, serial).c_str(), &st) == 0;
}

bool RequestFront(int pid, unsigned serial)
{
    if (!DeviceWindowAlive(pid, serial))
        return false;
    Log("window of program " + std::to_string(pid) + " asked to come to the front");
    return WriteAtomically(Folder() + "/front." + std::to_string(pid), std::to_string(serial) + "\n");
}

void PollForegroundRequests()
{
    std::string name;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        uint64_t now = NowMs();
        if (Published().empty() || now - g_last_poll < POLL_INTERVAL_MS)
            return;
        g_last_poll = now;
        name = Folder() + "/front." + std::to_string(getpid());
    }
    FILE *f = std::fopen(name.c_str(), "r");
    if (!f)
        return;
    unsigned serial = 0;
    bool ok = std::fscanf(f, "%u", &serial) == 1;
    std::fclose(f);
    unlink(name.c_str());
    if (ok)
        ActivateFromOutside(serial);
}

void Shutdown()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    for (unsigned serial : Published())
        unlink(WindowFile(getpid(), serial).c_str());
    Published().clear();
    unlink((Folder() + "/front." + std::to_string(getpid())).c_str());
}

}  // namespace cehost
