// Shared by the network tests: an owner that records the manager's events and the message loop of
// the platform pumped until a condition holds (bounded).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ce.h"
#include "cehost.h"
#include "connection.h"
#include "net_manager.h"
#include "script_server.h"
#include "tcp_connection.h"
#include "text_writer.h"
#include "tick.h"

namespace net_test {

using namespace script_server;

struct S_event {
    E_net_event event;
    C_connection *connection;
    void *user_value;
};

// The stand-in for the application: it records what the network layer reports and may act on it.
class C_test_owner : public C_net_listener {
public:
    std::vector<S_event> events;
    std::function<void(const S_event &)> on_event;

    void OnNetEvent(E_net_event event, C_connection *connection, void *user_value) override
    {
        events.push_back(S_event{event, connection, user_value});
        if (on_event)
            on_event(events.back());
    }
    int Count(E_net_event event, const C_connection *c = nullptr) const
    {
        int n = 0;
        for (const S_event &e : events)
            n += e.event == event && (!c || e.connection == c);
        return n;
    }
    std::vector<E_net_event> Of(const C_connection *c) const
    {
        std::vector<E_net_event> out;
        for (const S_event &e : events)
            if (e.connection == c)
                out.push_back(e.event);
        return out;
    }
};

// Dispatches the platform's messages until done() holds or max_ms passed; true when it held.
// It never blocks in the queue, so it ends in time also when no window or timer is left. The
// default limit only ends a wait that would never end: a busy host may take its time.
inline bool PumpUntil(const std::function<bool()> &done, uint32_t max_ms = 60000)
{
    uint32_t start = GetTickMs();
    MSG msg;
    while (!done()) {
        if (GetTickMs() - start > max_ms)
            return false;
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            Sleep(2);
        else if (msg.message == WM_QUIT)
            return false;
        else
            DispatchMessageW(&msg);
    }
    return true;
}

inline void PumpFor(uint32_t ms)
{
    PumpUntil([] { return false; }, ms);
}

inline std::string Text(const C_byte_buffer &b)
{
    return std::string(reinterpret_cast<const char *>(b.Data()), b.Count());
}

inline std::string Utf8(const Cstr_w &s)
{
    return cehost::Utf8(s.Chars());
}

// The connection log, read from the device.
inline std::string ReadDeviceFile(const char *device_name)
{
    std::string host_path;
    std::u16string name = cehost::Utf16(device_name);
    if (!cehost::HostPath(name.c_str(), host_path))
        return "";
    return ReadHostFile(host_path);
}

// The manager of a test, with no connection-manager destination (straight to the sockets) unless
// one is given.
struct S_net_fixture {
    C_test_owner owner;
    C_socket_manager *manager;

    explicit S_net_fixture(const char16_t *destination = u"", int32_t timeout = 5000)
        : manager(CreateNetManager(&owner, destination, timeout))
    {
    }
    ~S_net_fixture() { manager->Release(); }

    C_tcp_connection *Create(void *user = nullptr, bool secure = false, bool deferred = false,
                             const char16_t *log = nullptr)
    {
        return CreateTcpConnection(manager, user, secure, deferred, log);
    }
};

}  // namespace net_test
