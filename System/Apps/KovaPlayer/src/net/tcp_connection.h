// A connection over a TCP socket of the platform, plain or secure, owned by the socket manager.
#pragma once

#include "ce_winsock.h"
#include "connection.h"
#include "net_event.h"
#include "smart_ptr.h"

class C_host_lookup;
class C_socket_manager;

class C_tcp_connection : public C_connection_base {
public:
    C_tcp_connection(C_socket_manager *manager, void *user_value, bool secure,
                     bool deferred_handshake, const char16_t *log_file);
    ~C_tcp_connection() override;

    void Connect(const char *host, uint16_t port, int32_t timeout) override;
    void Send(const void *data, uint32_t length, int32_t timeout, bool hide) override;
    void Receive(int32_t timeout) override;
    void Stop() override;
    void CancelTimeout() override;
    uint32_t GetLocalAddress() const override;
    bool StartHandshake() override;
    void SetDeadline(int32_t ms) override;

    // Called by the manager.
    void OpenSocket();
    void Poll();
    void OnTimeout();
    void Fail();
    void OnSocketMessage(UINT message);
    // The reason is the text of a failure that the connection is told about.
    void SetErrorText(const char16_t *text) { error_text_ = text; }
    void LogValue(const char *text, int32_t n) const { LogNumber(text, n); }

private:
    // The certificate hook of the secure sockets, with the connection as its argument.
    static int ValidateCertificate(DWORD type, LPVOID arg, DWORD chain_length, LPBLOB chain,
                                   DWORD flags);
    void ReceiveAvailable();
    // The connect under way: the lookup's end, then the connect's and the handshake's.
    void FinishLookup();
    void ConnectTo(const sockaddr_in &address);
    void FinishConnect();
    // The socket blocks again once connected; the time-out is over.
    void Established(E_net_event event);
    void DropLookup();
    void ArmTimeout(int32_t ms);
    void CloseSocket();
    void Post(UINT message);
    // The error text from the platform's last socket error, then MSG_SOCKET_ERROR.
    void PostSocketError();
    bool SecureSetUp();

    uint8_t deferred_handshake_;
    C_smart_ptr<C_socket_manager> manager_;
    SOCKET socket_;
    uint8_t timer_armed_;
    Cstr_c host_;
    int32_t timeout_;
    C_host_lookup *lookup_;      // while resolving a name
    uint8_t deadline_set_;
    uint32_t deadline_;          // tick of SetDeadline's bound
    uint32_t timer_end_;         // tick at which the armed time-out fires
};

C_tcp_connection *CreateTcpConnection(C_socket_manager *manager, void *user_value, bool secure,
                                      bool deferred_handshake, const char16_t *log_file);
// Send of the text's bytes without the terminator.
void SendText(C_connection *connection, const char *text, int32_t timeout, bool hide);
void SendString(C_connection *connection, const Cstr_c &text, int32_t timeout, bool hide);
