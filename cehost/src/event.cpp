// Events as kernel handles; named ones are shared by name within the device (this process).
#include <map>
#include <memory>
#include <mutex>
#include "ce_event.h"
#include "internal.h"

namespace cehost {

// These names are registered as named events on first use, so OpenEventW finds them even though no
// program created them.
const WCHAR *const DEVICE_EVENTS[3] = {u"BackLightChangeEvent", u"PowerManager/ReloadActivityTimeouts",
                                       u"TIMEOUTDISPLAYOFF"};

namespace {

const int HANDLE_EVENT = 0x45564E;   // beside the kinds of internal.h

// sets counts every SetEvent, including ones on an already signalled event. ResetEvent never
// lowers it, and EventSetCount reads it by name.
struct Event {
    std::u16string name;
    bool manual = false;
    bool signalled = false;
    int sets = 0;
};

std::mutex g_lock;
// Named events stay known (with their counts) after their last handle closes, as the drivers
// keep theirs open.
std::map<std::u16string, std::shared_ptr<Event>> g_named;

struct EventHandle : HandleObject {
    std::shared_ptr<Event> event;
    int Kind() const override { return HANDLE_EVENT; }
};

// With the "named-event-missing" fault, an empty argument makes every named event look absent;
// otherwise only the name that matches the argument ignoring case does. CreateEventW then makes a
// private event, and OpenEventW fails.
bool Missing(const std::u16string &name)
{
    const char *arg = Fault("named-event-missing");
    return arg && (!*arg || EqualNoCase(Utf16(arg), name));
}

// Called under g_lock by each entry point that reads g_named. The static flag makes the
// registration run once per process.
void AddDeviceEvents()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const WCHAR *name : DEVICE_EVENTS) {
        auto e = std::make_shared<Event>();
        e->name = name;
        g_named[Fold(name)] = e;
    }
}

HANDLE NewEventHandle(std::shared_ptr<Event> e)
{
    EventHandle *h = new EventHandle;
    h->event = std::move(e);
    return NewHandle(h);
}

Event *Lookup(HANDLE handle)
{
    HandleObject *o = LookupHandle(handle, HANDLE_EVENT);
    return o ? static_cast<EventHandle *>(o)->event.get() : nullptr;
}

}  // namespace

int EventSetCount(const WCHAR *name)
{
    std::lock_guard<std::mutex> hold(g_lock);
    AddDeviceEvents();
    auto it = g_named.find(Fold(Text(name)));
    return it == g_named.end() ? 0 : it->second->sets;
}

}  // namespace cehost

using namespace cehost;

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manual_reset, BOOL initial, LPCWSTR name)
{
    InitDevice();
    std::lock_guard<std::mutex> hold(g_lock);
    AddDeviceEvents();
    if (name) {
        std::u16string key = Fold(Text(name));
        auto it = g_named.find(key);
        // An existing name gets a new handle to the same Event. manual_reset and initial are
        // ignored, and the last error is ERROR_ALREADY_EXISTS.
        if (it != g_named.end() && !Missing(Text(name))) {
            HANDLE h = NewEventHandle(it->second);
            SetLastError(ERROR_ALREADY_EXISTS);
            return h;
        }
    }
    auto e = std::make_shared<Event>();
    e->name = Text(name);
    e->manual = manual_reset != 0;
    e->signalled = initial != 0;
    // While the missing fault covers this name, the new event is neither recorded nor put in place
    // of the registered one.
    if (name && !Missing(e->name))
        g_named[Fold(e->name)] = e;
    SetLastError(ERROR_SUCCESS);
    return NewEventHandle(e);
}

HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name)
{
    InitDevice();
    std::lock_guard<std::mutex> hold(g_lock);
    AddDeviceEvents();
    auto it = name ? g_named.find(Fold(Text(name))) : g_named.end();
    if (it == g_named.end() || Missing(Text(name))) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return NewEventHandle(it->second);
}

BOOL SetEvent(HANDLE handle)
{
    std::lock_guard<std::mutex> hold(g_lock);
    Event *e = Lookup(handle);
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The event stays signalled until ResetEvent.
    e->signalled = true;
    e->sets++;
    return TRUE;
}

BOOL ResetEvent(HANDLE handle)
{
    std::lock_guard<std::mutex> hold(g_lock);
    Event *e = Lookup(handle);
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    e->signalled = false;
    return TRUE;
}
