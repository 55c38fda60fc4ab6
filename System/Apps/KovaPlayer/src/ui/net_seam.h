// What the framework needs of the network layer, which is built on its own: the listener through
// which the layer reports to its owner, and the manager's byte counts. The network layer's
// manager derives from C_net_manager and registers its maker with SetNetManagerFactory; until
// then GetNetManager has none to give.
#pragma once

#include <cstdint>

#include "ref_object.h"

class C_connection;
class C_window;

class C_net_listener {
public:
    virtual ~C_net_listener() {}
    // event: the network layer's E_net_event code.
    virtual void OnNetEvent(int32_t event, C_connection *connection, C_window *window) = 0;
};

class C_net_manager : public C_ref_object {
public:
    virtual uint32_t GetBytesSent() const = 0;
    virtual uint32_t GetBytesReceived() const = 0;
};

// Makes a manager that reports to listener; the caller holds its one reference.
using T_net_manager_factory = C_net_manager *(*)(C_net_listener *listener, const char16_t *connection_name,
                                                 uint32_t time_out_ms);
void SetNetManagerFactory(T_net_manager_factory factory);
T_net_manager_factory GetNetManagerFactory();
