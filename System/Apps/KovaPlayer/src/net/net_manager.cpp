/*
 * Keeps the state that the socket manager shares with its connections: the tick of the last
 * activity, the traffic counters, the list of live connections, the listener, and a one-entry
 * cache of the last host resolution. Connections add and remove themselves and report through
 * Notify. The manager searches the list by pointer to tell live connections from freed ones.
 */
#include "net_manager.h"

#include <cstring>

#include "tcp_connection.h"
#include "tick.h"

C_net_manager_base::C_net_manager_base(C_net_listener *listener, int32_t default_timeout)
    : last_activity_(GetTickMs()), cached_port_(0), default_timeout_(default_timeout),
      bytes_sent_(0), bytes_received_(0), listener_(listener)
{
    std::memset(&cached_address_, 0, sizeof cached_address_);
}

void C_net_manager_base::RecordActivity()
{
    last_activity_ = GetTickMs();
}

void C_net_manager_base::RemoveConnection(C_tcp_connection *c)
{
    for (uint32_t i = connections_.Size(); i-- > 0;)
        if (connections_[i] == c) {
            connections_.Erase(i, 1);
            return;
        }
}

C_tcp_connection *C_net_manager_base::FindConnection(const void *c) const
{
    // Only addresses are compared, so a pointer to a freed connection finds nothing and is never
    // dereferenced.
    for (uint32_t i = connections_.Size(); i-- > 0;)
        if (connections_[i] == c)
            return connections_[i];
    return nullptr;
}

void C_net_manager_base::Notify(E_net_event event, C_tcp_connection *c)
{
    // Without a listener, events are dropped.
    if (listener_)
        listener_->OnNetEvent(event, c, c->GetUserValue());
}

bool C_net_manager_base::FindCachedAddress(const Cstr_c &host, uint16_t port,
                                           sockaddr_in &address) const
{
    // One entry only: resolving another host or port replaces it, and an empty cached host matches
    // nothing, so the zeroed start-up address is never returned.
    if (!cached_host_.Length() || port != cached_port_ || !host.Equals(cached_host_))
        return false;
    address = cached_address_;
    return true;
}

void C_net_manager_base::CacheAddress(const Cstr_c &host, uint16_t port, const sockaddr_in &address)
{
    cached_host_ = host;
    cached_port_ = port;
    cached_address_ = address;
}
