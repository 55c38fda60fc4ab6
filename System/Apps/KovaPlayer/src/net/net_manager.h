// The network manager: the one object through which the program reaches the network. It starts
// the socket library, polls every live connection from a hidden window's 50 ms timer, receives
// the messages connections post to themselves, brings the device's connection up through the
// connection manager, caches the last host resolution and counts the traffic.
#pragma once

#include <cstdint>

#include "ce.h"
#include "ce_winsock.h"
#include "cstr.h"
#include "net_event.h"
#include "ref_object.h"
#include "vector.h"

class C_tcp_connection;

// Messages of the notification window; the connection is the first parameter.
const UINT MSG_SOCKET_ERROR = 1224;
const UINT MSG_SOCKET_CONNECTED = 1225;
const UINT MSG_SOCKET_SECURED = 1226;
const UINT MSG_CONNMGR_STATUS = 1227;     // posted by the connection manager
const UINT_PTR POLL_TIMER_ID = 1;         // any other timer is a connection's time-out
const UINT POLL_PERIOD_MS = 50;

class C_net_manager : public C_ref_object {
public:
    virtual uint32_t GetLastActivityTime() const = 0;
    virtual uint32_t GetBytesSent() const = 0;
    virtual uint32_t GetBytesReceived() const = 0;
    virtual void ResetCounters() = 0;
    virtual uint32_t GetConnectionCount() const = 0;
};

class C_net_manager_base : public C_net_manager {
public:
    uint32_t GetLastActivityTime() const override { return last_activity_; }
    uint32_t GetBytesSent() const override { return bytes_sent_; }
    uint32_t GetBytesReceived() const override { return bytes_received_; }
    void ResetCounters() override { bytes_sent_ = bytes_received_ = 0; }
    uint32_t GetConnectionCount() const override { return connections_.Size(); }

    // For the connections.
    int32_t GetDefaultTimeout() const { return default_timeout_; }
    void RecordActivity();
    void AddSent(uint32_t n) { bytes_sent_ += n; }
    void AddReceived(uint32_t n) { bytes_received_ += n; }
    void AddConnection(C_tcp_connection *c) { connections_.PushBack(c); }
    void RemoveConnection(C_tcp_connection *c);
    // The listener receives the event with the connection's user value.
    void Notify(E_net_event event, C_tcp_connection *c);
    // The cached resolution of host and port, when it is that one.
    bool FindCachedAddress(const Cstr_c &host, uint16_t port, sockaddr_in &address) const;
    void CacheAddress(const Cstr_c &host, uint16_t port, const sockaddr_in &address);

protected:
    C_net_manager_base(C_net_listener *listener, int32_t default_timeout);

    // The live connection that this one names, searched from the newest; null when gone.
    C_tcp_connection *FindConnection(const void *c) const;

    uint32_t last_activity_;
    Cstr_c cached_host_;
    uint16_t cached_port_;
    int32_t default_timeout_;
    uint32_t bytes_sent_;
    uint32_t bytes_received_;
    C_vector<C_tcp_connection *> connections_;   // creation order; not counted references
    C_net_listener *listener_;
    sockaddr_in cached_address_;
};

// One destination of the connection manager.
struct S_net_destination {
    Cstr_w name;
    int32_t index;
};

class C_socket_manager : public C_net_manager_base {
public:
    C_socket_manager(C_net_listener *listener, const char16_t *destination, int32_t default_timeout);
    ~C_socket_manager() override;

    // Asks the connection manager for the destination's connection; its status arrives later.
    bool EstablishNetwork();
    // Opens the sockets of the connections waiting for the network, or fails them with the text.
    void ResumeWaitingConnections(const char16_t *error_text);
    LRESULT OnNotifyMessage(UINT message, WPARAM first, LPARAM second);
    static LRESULT SocketNotifyProc(HWND window, UINT message, WPARAM first, LPARAM second);
    void ReleaseNetwork();
    // The connection manager's destinations by index from 0; the enumeration's first failure.
    HRESULT EnumerateDestinations(C_vector<S_net_destination> &out) const;

    // For the connections.
    HWND GetWindow() const { return window_; }
    bool HasDestination() const { return destination_.Length() != 0; }
    bool IsConnected() const { return connected_ != 0; }
    bool IsEstablishing() const { return establishing_ != 0; }
    HANDLE GetConnectionHandle() const { return connection_; }

private:
    void OnConnectionManagerStatus();

    HANDLE connection_;      // of the connection manager; null = none
    uint8_t connected_;
    uint8_t establishing_;
    Cstr_w destination_;
    HWND window_;
};

// The framework passes "The Internet" and its connection time-out setting in ms.
C_socket_manager *CreateNetManager(C_net_listener *listener, const char16_t *destination,
                                   int32_t default_timeout);
