// What the framework needs of the network layer: the layer's own listener (through which it
// reports to the application) and its manager. The framework does not make the manager itself:
// the application registers a maker with SetNetManagerFactory (UseSocketNetwork registers the
// socket manager's), and until then GetNetManager has none to give.
#pragma once

#include <cstdint>

#include "net_event.h"
#include "net_manager.h"

// Makes a manager that reports to listener; the caller holds its one reference.
using T_net_manager_factory = C_net_manager *(*)(C_net_listener *listener, const char16_t *connection_name,
                                                 uint32_t time_out_ms);
void SetNetManagerFactory(T_net_manager_factory factory);
T_net_manager_factory GetNetManagerFactory();
