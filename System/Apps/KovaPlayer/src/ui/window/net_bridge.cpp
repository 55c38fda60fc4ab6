/*
 * Plugs the socket manager into the framework as its network-manager maker, and gives the HTTP
 * client that manager as a socket manager only while that maker is the registered one.
 */
#include "net_bridge.h"

namespace {

C_net_manager *MakeSocketManager(C_net_listener *listener, const char16_t *connection_name, uint32_t time_out_ms)
{
    return CreateNetManager(listener, connection_name, int32_t(time_out_ms));
}

}  // namespace

void UseSocketNetwork()
{
    SetNetManagerFactory(MakeSocketManager);
}

C_socket_manager *C_ui_net_application::GetNetManager()
{
    // Only this maker's managers are socket managers.
    if (GetNetManagerFactory() != MakeSocketManager)
        return nullptr;
    return static_cast<C_socket_manager *>(application_.GetNetManager());
}
