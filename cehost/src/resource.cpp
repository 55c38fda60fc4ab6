// The program's resources, as declared to cehost.
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "ce_resource.h"
#include "internal.h"

namespace cehost {
namespace {

// One registered resource; type and name hold the keys produced by Key, so lookups compare them
// directly.
struct Resource {
    std::u16string type, name;   // numbers as "#n"
    std::vector<BYTE> data;
};

std::mutex g_lock;
std::vector<std::unique_ptr<Resource>> g_resources;

// Turns a resource id into its comparison key: an integer id such as 101 becomes "#101", while a
// string id goes through Text and then Fold.
std::u16string Key(LPCWSTR id)
{
    if (IS_INTRESOURCE(id))
        return u"#" + Utf16(std::to_string(uintptr_t(id)));
    return Fold(Text(id));
}

// Linear search over the registered resources. The first entry whose type and name keys both match
// is returned, and no match gives null. Callers hold g_lock.
Resource *Find(LPCWSTR type, LPCWSTR name)
{
    std::u16string t = Key(type), n = Key(name);
    for (auto &r : g_resources)
        if (r->type == t && r->name == n)
            return r.get();
    return nullptr;
}

// Only pointers found in g_resources are accepted as handles.
bool Live(const void *p)
{
    for (auto &r : g_resources)
        if (r.get() == p)
            return true;
    return false;
}

// The one cursor of the device.
int g_arrow;

}  // namespace

void SetProgramResource(LPCWSTR type, LPCWSTR name, const void *data, DWORD size)
{
    std::lock_guard<std::mutex> hold(g_lock);
    // Replaced resources stay allocated: handles to them stay readable, as the program's file
    // does not go away either.
    static std::vector<std::unique_ptr<Resource>> retired;
    // An earlier entry with the same keys is moved into retired, which leaves a null slot that the
    // erase below removes.
    for (auto &r : g_resources)
        if (r && r->type == Key(type) && r->name == Key(name))
            retired.push_back(std::move(r));
    g_resources.erase(std::remove(g_resources.begin(), g_resources.end(), nullptr),
                      g_resources.end());
    // A null pointer with zero size only removes the resource and registers nothing.
    if (!data && !size)
        return;
    std::unique_ptr<Resource> r(new Resource);
    r->type = Key(type);
    r->name = Key(name);
    const BYTE *bytes = static_cast<const BYTE *>(data);
    r->data.assign(bytes, bytes + size);
    g_resources.push_back(std::move(r));
}

}  // namespace cehost

using namespace cehost;

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    std::lock_guard<std::mutex> hold(g_lock);
    // Only a null module, meaning the program itself, is searched. This API takes name before
    // type, while Find takes type first.
    Resource *r = module ? nullptr : Find(type, name);
    if (!r)
        SetLastError(ERROR_FILE_NOT_FOUND);
    return reinterpret_cast<HRSRC>(r);
}

HGLOBAL LoadResource(HMODULE, HRSRC resource)
{
    std::lock_guard<std::mutex> hold(g_lock);
    return Live(resource) ? resource : nullptr;
}

DWORD SizeofResource(HMODULE, HRSRC resource)
{
    std::lock_guard<std::mutex> hold(g_lock);
    return Live(resource) ? DWORD(reinterpret_cast<Resource *>(resource)->data.size()) : 0;
}

LPVOID LockResource(HGLOBAL data)
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (!Live(data))
        return nullptr;
    Resource *r = static_cast<Resource *>(data);
    // An empty resource locks to null rather than to a pointer into an empty vector.
    return r->data.empty() ? nullptr : r->data.data();
}

HICON LoadIconW(HINSTANCE, LPCWSTR name)
{
    std::lock_guard<std::mutex> hold(g_lock);
    return reinterpret_cast<HICON>(Find(RT_GROUP_ICON, name));
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name)
{
    // Only the arrow cursor with a null instance is supported. Every such call returns the address
    // of g_arrow, so all arrow handles compare equal.
    if (instance || name != IDC_ARROW)
        return nullptr;
    return reinterpret_cast<HCURSOR>(&g_arrow);
}
