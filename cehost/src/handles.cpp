// The table of live kernel handles, so that a stale or foreign handle fails instead of crashing.
#include <mutex>
#include <set>
#include "internal.h"

namespace cehost {

namespace {
// Keeps the set of live handle objects under one mutex. NewHandle registers an object,
// LookupHandle returns it only while it is registered and of the asked kind (kind 0 matches any),
// and DeleteHandle removes it and then deletes it.
std::mutex g_mutex;
std::set<HandleObject *> g_live;
}

HANDLE NewHandle(HandleObject *object)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_live.insert(object);
    return object;
}

HandleObject *LookupHandle(HANDLE handle, int kind)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_live.find(static_cast<HandleObject *>(handle));
    if (it == g_live.end() || (kind != 0 && (*it)->Kind() != kind))
        return nullptr;
    return *it;
}

bool DeleteHandle(HANDLE handle)
{
    HandleObject *object;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_live.find(static_cast<HandleObject *>(handle));
        if (it == g_live.end())
            return false;
        object = *it;
        g_live.erase(it);
    }
    // Deleted after the lock is released; the object is already out of the set, so no lookup can
    // return it.
    delete object;
    return true;
}

}  // namespace cehost

BOOL CloseHandle(HANDLE object)
{
    if (!cehost::DeleteHandle(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
