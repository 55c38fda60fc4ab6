// What the network layer reports to its owner.
#pragma once

class C_connection;

enum E_net_event {
    NET_CONNECTED = 0,
    NET_SENT = 1,
    NET_DATA_RECEIVED = 2,
    NET_ERROR = 3,
    NET_CLOSED = 4,           // closed by the peer
    NET_SECURED = 5,          // secure handshake done
};

// The owner of the network manager (the application) receives every event with the value that the
// connection's creator gave it (the HTTP client passes its window).
class C_net_listener {
public:
    virtual void OnNetEvent(E_net_event event, C_connection *connection, void *user_value) = 0;

protected:
    ~C_net_listener() {}
};
