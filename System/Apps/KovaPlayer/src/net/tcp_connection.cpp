/*
 * Implements a TCP connection that moves step by step without blocking the UI thread. Connect
 * waits for the network when needed. OpenSocket resolves the host from the manager's cache, a
 * dotted address or a lookup thread. ConnectTo starts a non-blocking connect with optional secure
 * set-up, and the manager's 50 ms poll finishes each step and drives sending and receiving.
 * Progress is kept in state_ (the step) and status_ (busy, done, closed or failed), and the poll
 * acts only on busy connections. One window timer per connection, keyed by its address and clipped
 * by any deadline, bounds each step, while results reach the owner through Notify, either from the
 * poll or later through a posted message.
 */
#include "tcp_connection.h"

#include <cstring>

#include "ce_connmgr.h"
#include "certificate_name.h"
#include "host_lookup.h"
#include "net_manager.h"
#include "socket_error_text.h"
#include "str_utils.h"
#include "tick.h"

namespace {

const int RECEIVE_BLOCK = 1007;             // bytes asked of one recv
const uint32_t POLL_READ_LIMIT = 0x4000;    // bytes one poll takes, so no stream starves the UI
const int32_t ERROR_TIMED_OUT = 10060;

// select with a zero wait on the one socket; the platform's result.
int SelectNow(SOCKET s, bool for_writing)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval zero = {0, 0};
    return select(0, for_writing ? nullptr : &set, for_writing ? &set : nullptr, nullptr, &zero);
}

// A non-blocking connect (or handshake): 1 done, 0 still under way, -1 failed with its error.
int ConnectOutcome(SOCKET s, int32_t &error)
{
    fd_set written, failed;
    FD_ZERO(&written);
    FD_SET(s, &written);
    FD_ZERO(&failed);
    FD_SET(s, &failed);
    timeval zero = {0, 0};
    // Cleared so that the error read after select is that call's own, not one left from earlier.
    WSASetLastError(0);
    int r = select(0, nullptr, &written, &failed, &zero);
    error = WSAGetLastError();
    if (r < 0)
        return -1;
    if (FD_ISSET(s, &failed)) {
        int value = 0, size = sizeof value;
        // The socket's pending error names the cause; when it cannot be read or is 0,
        // WSAECONNABORTED is reported instead.
        error = getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&value), &size) == 0 && value
            ? value : WSAECONNABORTED;
        return -1;
    }
    return FD_ISSET(s, &written) ? 1 : 0;
}

bool SetBlocking(SOCKET s, bool blocking)
{
    // FIONBIO with 1 makes the socket non-blocking, and with 0 blocking again.
    u_long value = blocking ? 0 : 1;
    return ioctlsocket(s, FIONBIO, &value) != SOCKET_ERROR;
}

}  // namespace

C_tcp_connection::C_tcp_connection(C_socket_manager *manager, void *user_value, bool secure,
                                   bool deferred_handshake, const char16_t *log_file)
    : C_connection_base(user_value, manager->GetDefaultTimeout(), secure, log_file),
      deferred_handshake_(deferred_handshake ? 1 : 0), manager_(manager), socket_(INVALID_SOCKET),
      timer_armed_(0), timeout_(0), lookup_(nullptr), deadline_set_(0), deadline_(0), timer_end_(0)
{
    // Registered at once, so the poll and the window's messages can find it; the list holds no
    // reference.
    manager->AddConnection(this);
}

C_tcp_connection::~C_tcp_connection()
{
    DropLookup();
    CloseSocket();
    CancelTimeout();
    // Removed in the body while manager_ still holds the manager; the smart pointer goes only
    // after the body, which may end the manager.
    manager_->RemoveConnection(this);
}

C_tcp_connection *CreateTcpConnection(C_socket_manager *manager, void *user_value, bool secure,
                                      bool deferred_handshake, const char16_t *log_file)
{
    return new C_tcp_connection(manager, user_value, secure, deferred_handshake, log_file);
}

void SendText(C_connection *connection, const char *text, int32_t timeout, bool hide)
{
    connection->Send(text, StrLen(text), timeout, hide);
}

void SendString(C_connection *connection, const Cstr_c &text, int32_t timeout, bool hide)
{
    connection->Send(text.Chars(), text.Length(), timeout, hide);
}

void C_tcp_connection::Connect(const char *host, uint16_t port, int32_t timeout)
{
    port_ = port;
    host_ = host;
    Cstr_c line;
    line << "connecting to host: " << host_ << "\n";
    Log(line.Chars());
    C_socket_manager &m = *manager_.Get();
    // A link that came up may have gone since; a request still being set up has no link to check.
    if (m.GetConnectionHandle() && m.IsConnected()) {
        DWORD status = 0;
        HRESULT r = ConnMgrConnectionStatus(m.GetConnectionHandle(), &status);
        LogNumber("Con st: ", int32_t(status));
        if (r < 0 || status != CONNMGR_STATUS_CONNECTED)
            m.ReleaseNetwork();
    }
    // A time-out of 0 means the default, and a negative one arms no timer while waiting for the
    // network. Example: Connect(host, 80, 0) with a default of 30000 sets timeout_ to 30000.
    timeout_ = timeout ? timeout : default_timeout_;
    // With a named destination and no link, the connection waits for the connection manager's
    // status, which ResumeWaitingConnections acts on.
    if (m.HasDestination() && !m.IsConnected()) {
        state_ = CONNECTION_WAITING_NETWORK;
        status_ = CONNECTION_BUSY;
        if (m.IsEstablishing()) {
            Log("Connection is initiating, waiting...\n");
            return;
        }
        Log("Starting connection initiator\n");
        if (m.EstablishNetwork()) {
            if (timeout_ >= 0)
                ArmTimeout(timeout_);
            return;
        }
        error_text_ = u"Can't initiate connection";
        // Posted rather than notified, so the owner hears of the failure after Connect returns.
        Post(MSG_SOCKET_ERROR);
        return;
    }
    Log(m.IsConnected() ? "Connection already initiated\n" : "Using automatic access point\n");
    OpenSocket();
}

// Nothing here waits: a name is looked up on a thread of its own, the socket connects (and
// secures itself) without blocking, and the poll finishes each step. The whole of it takes the
// current time-out at most.
void C_tcp_connection::OpenSocket()
{
    manager_->RecordActivity();
    CloseSocket();
    DropLookup();
    ArmTimeout(timeout_);
    sockaddr_in address;
    // A repeat of the last resolved host and port skips resolving.
    if (manager_->FindCachedAddress(host_, port_, address)) {
        ConnectTo(address);
        return;
    }
    state_ = CONNECTION_RESOLVING;
    status_ = CONNECTION_BUSY;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    // A dotted numeric address needs no lookup; INADDR_NONE means the host is a name.
    address.sin_addr.s_addr = inet_addr(host_.Chars());
    if (address.sin_addr.s_addr != INADDR_NONE) {
        manager_->CacheAddress(host_, port_, address);
        ConnectTo(address);
        return;
    }
    lookup_ = C_host_lookup::Start(host_.Chars());
    // A failed start reaches the owner through the posted error, and the poll's FinishLookup does
    // nothing without a lookup.
    if (!lookup_)
        PostSocketError();
}

void C_tcp_connection::FinishLookup()
{
    bool found;
    uint32_t ip;
    int32_t error;
    // IsDone is false while the lookup runs, so the poll tries again 50 ms later.
    if (!lookup_ || !lookup_->IsDone(found, ip, error))
        return;
    DropLookup();
    if (!found) {
        CancelTimeout();
        error_text_ = SocketErrorText(error);
        Fail();
        return;
    }
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    address.sin_addr.s_addr = ip;
    manager_->CacheAddress(host_, port_, address);
    ConnectTo(address);
}

void C_tcp_connection::ConnectTo(const sockaddr_in &address)
{
    state_ = CONNECTION_CONNECTING;
    status_ = CONNECTION_BUSY;
    // A failure here reaches the owner through the posted message; without its socket the poll
    // leaves the connection alone meanwhile.
    socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket_ == INVALID_SOCKET || !SetBlocking(socket_, false) ||
        ((secure_ || deferred_handshake_) && !SecureSetUp())) {
        PostSocketError();
        CloseSocket();
        return;
    }
    remote_address_ = ntohl(address.sin_addr.s_addr);
    // An immediate connect makes the socket blocking again and is reported through a posted
    // message.
    if (connect(socket_, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
        SetBlocking(socket_, true);
        CancelTimeout();
        status_ = CONNECTION_DONE;
        Post(MSG_SOCKET_CONNECTED);
        return;
    }
    // WSAEWOULDBLOCK means the connect is under way, and FinishConnect completes it from the poll.
    if (WSAGetLastError() == WSAEWOULDBLOCK)
        return;
    LogNumber("connect error: ", WSAGetLastError());
    PostSocketError();
    CloseSocket();
}

void C_tcp_connection::FinishConnect()
{
    if (socket_ == INVALID_SOCKET)
        return;
    int32_t error;
    int r = ConnectOutcome(socket_, error);
    // 0 means still under way: the next poll checks again, and the armed time-out bounds the wait.
    if (r == 0)
        return;
    if (r < 0) {
        CancelTimeout();
        if (state_ == CONNECTION_CONNECTING)
            LogNumber("connect error: ", error);
        error_text_ = SocketErrorText(error);
        Fail();
        return;
    }
    // The handshake reuses this check, because the socket turns writable when it ends; the state
    // picks the event.
    Established(state_ == CONNECTION_HANDSHAKE ? NET_SECURED : NET_CONNECTED);
}

void C_tcp_connection::Established(E_net_event event)
{
    // After the connect or handshake the socket blocks again, so a send waits until its data is
    // taken.
    SetBlocking(socket_, true);
    CancelTimeout();
    status_ = CONNECTION_DONE;
    manager_->Notify(event, this);
}

void C_tcp_connection::DropLookup()
{
    if (lookup_)
        lookup_->Release();
    lookup_ = nullptr;
}

bool C_tcp_connection::SecureSetUp()
{
    // SO_SEC_SSL makes the socket secure before it connects.
    DWORD mode = SO_SEC_SSL, returned = 0;
    if (setsockopt(socket_, SOL_SOCKET, SO_SECURE, reinterpret_cast<const char *>(&mode),
                   sizeof mode) == SOCKET_ERROR)
        return false;
    // The hook gets this connection as its argument, so it can check the certificate against
    // host_.
    SSLVALIDATECERTHOOK hook = {ValidateCertificate, this};
    if (WSAIoctl(socket_, SO_SSL_SET_VALIDATE_CERT_HOOK, &hook, sizeof hook, nullptr, 0, &returned,
                 nullptr, nullptr) == SOCKET_ERROR)
        return false;
    // The server's name goes with the handshake, so that a host sharing its address with others
    // presents its own certificate.
    if (WSAIoctl(socket_, SO_SSL_SET_PEERNAME, const_cast<char *>(host_.Chars()), host_.Length() + 1,
                 nullptr, 0, &returned, nullptr, nullptr) == SOCKET_ERROR)
        return false;
    // Without deferral the handshake follows the connect; with deferral, StartHandshake runs it
    // later.
    if (!deferred_handshake_)
        return true;
    DWORD flags = SSL_FLAG_DEFER_HANDSHAKE;
    return WSAIoctl(socket_, SO_SSL_SET_FLAGS, &flags, sizeof flags, nullptr, 0, &returned, nullptr,
                    nullptr) != SOCKET_ERROR;
}

// Only a chain that the platform found sound and whose server certificate names the host.
int C_tcp_connection::ValidateCertificate(DWORD type, LPVOID arg, DWORD chain_length, LPBLOB chain,
                                          DWORD flags)
{
    auto *c = static_cast<C_tcp_connection *>(arg);
    // A chain that is empty or not X.509 is refused.
    if (type != SSL_CERT_X509 || !chain_length || !chain)
        return SSL_ERR_BAD_TYPE;
    // Any flag from the platform marks a problem with the chain, so it is refused whatever name it
    // carries.
    if (flags)
        return SSL_ERR_CERT_UNKNOWN;
    // chain[0] is the server's own certificate.
    return CertificateNamesHost(chain[0].pBlobData, chain[0].cbSize, c->host_.Chars())
        ? SSL_ERR_OKAY : SSL_ERR_BAD_DATA;
}

// The handshake runs on as the connect does, bounded by the current time-out; true once it is
// under way (or done), false when it could not start.
bool C_tcp_connection::StartHandshake()
{
    CancelTimeout();
    secure_ = 1;
    // In the HANDSHAKE state, FinishConnect reports its result as NET_SECURED.
    state_ = CONNECTION_HANDSHAKE;
    status_ = CONNECTION_BUSY;
    DWORD returned = 0;
    // A failure is the posted message's; the poll leaves a connection without socket alone.
    if (!SetBlocking(socket_, false)) {
        PostSocketError();
        CloseSocket();
        return false;
    }
    int r = WSAIoctl(socket_, SO_SSL_PERFORM_HANDSHAKE, nullptr, 0, nullptr, 0, &returned, nullptr,
                     nullptr);
    // A handshake done at once is reported through a posted message, as an immediate connect is.
    if (r == 0) {
        SetBlocking(socket_, true);
        status_ = CONNECTION_DONE;
        Post(MSG_SOCKET_SECURED);
        return true;
    }
    if (WSAGetLastError() != WSAEWOULDBLOCK) {
        PostSocketError();
        CloseSocket();
        return false;
    }
    // Under way: the poll checks it as it checks a connect, within timeout_, or the default when
    // that is 0.
    ArmTimeout(timeout_ ? timeout_ : default_timeout_);
    return true;
}

void C_tcp_connection::Send(const void *data, uint32_t length, int32_t timeout, bool hide)
{
    state_ = CONNECTION_SENDING;
    status_ = CONNECTION_BUSY;
    // The previous step's timer goes before this step's timer is armed.
    CancelTimeout();
    manager_->RecordActivity();
    if (hide)
        Log("> <login command sent>\n");
    else
        LogData("> ", data, length, true);
    // A failure reaches the owner through the posted message.
    if (send(socket_, static_cast<const char *>(data), int(length), 0) == SOCKET_ERROR)
        PostSocketError();
    manager_->AddSent(length);
    // Example: Send(data, n, 0, false) with a default of 30000 arms 30000 ms, which the poll
    // cancels once the socket is writable.
    ArmTimeout(timeout ? timeout : default_timeout_);
}

void C_tcp_connection::Receive(int32_t timeout)
{
    manager_->RecordActivity();
    if (!timeout)
        timeout = default_timeout_;
    state_ = CONNECTION_RECEIVING;
    timeout_ = timeout;
    status_ = CONNECTION_BUSY;
    // Set again by ReceiveAvailable once this receive gets bytes.
    data_ready_ = 0;
    ArmTimeout(timeout_);
}

void C_tcp_connection::Stop()
{
    CancelTimeout();
    // A busy receive ends as closed, so the poll leaves it; any other step only loses its timer
    // and still completes.
    if (state_ == CONNECTION_RECEIVING && status_ == CONNECTION_BUSY)
        status_ = CONNECTION_CLOSED;
}

void C_tcp_connection::CancelTimeout()
{
    if (!timer_armed_)
        return;
    // The timer id is the connection's address, which the manager matches with FindConnection.
    KillTimer(manager_->GetWindow(), reinterpret_cast<UINT_PTR>(this));
    timer_armed_ = 0;
}

void C_tcp_connection::ArmTimeout(int32_t ms)
{
    if (deadline_set_) {
        // A signed difference, so a deadline already past gives a negative value even across tick
        // wrap-around; it becomes 1 ms and fires at once.
        int32_t left = int32_t(deadline_ - GetTickMs());
        if (left < 1)
            left = 1;
        // Example: with a deadline 2000 ms away, ms of 30000 gives 2000, and ms of 0 or less also
        // gives the 2000 left.
        if (ms <= 0 || ms > left)
            ms = left;
    }
    // Without a deadline, 0 or less means no time-out.
    if (ms <= 0) {
        CancelTimeout();
        return;
    }
    SetTimer(manager_->GetWindow(), reinterpret_cast<UINT_PTR>(this), UINT(ms), nullptr);
    timer_armed_ = 1;
    timer_end_ = GetTickMs() + uint32_t(ms);
}

void C_tcp_connection::SetDeadline(int32_t ms)
{
    // A bound of 0 or less removes the deadline.
    deadline_set_ = ms > 0;
    // An armed timer that would end after the new deadline is re-armed at once, and ArmTimeout
    // clamps it to the time left.
    deadline_ = GetTickMs() + uint32_t(ms);
    // A later bound (or none) counts from the next arming.
    if (deadline_set_ && timer_armed_ && int32_t(timer_end_ - deadline_) > 0)
        ArmTimeout(ms);
}

uint32_t C_tcp_connection::GetLocalAddress() const
{
    sockaddr_in address;
    int size = sizeof address;
    // 0 without a socket or on failure; the address comes back in host order.
    if (socket_ == INVALID_SOCKET ||
        getsockname(socket_, reinterpret_cast<sockaddr *>(&address), &size) == SOCKET_ERROR)
        return 0;
    return ntohl(address.sin_addr.s_addr);
}

void C_tcp_connection::Poll()
{
    // Only busy connections move; done, closed and failed ones wait for the owner's next call.
    if (status_ != CONNECTION_BUSY)
        return;
    if (state_ == CONNECTION_RESOLVING) {
        FinishLookup();
    } else if (state_ == CONNECTION_CONNECTING || state_ == CONNECTION_HANDSHAKE) {
        // A handshake finishes as a connect does: the socket turns writable when it ends.
        FinishConnect();
    } else if (state_ == CONNECTION_SENDING) {
        WSASetLastError(0);
        // Writable means the blocking send has handed its data on; 0 waits for the next poll,
        // under the armed time-out.
        int r = SelectNow(socket_, true);
        if (r > 0) {
            CancelTimeout();
            status_ = CONNECTION_DONE;
            // Receiving starts before the event, so the owner sees a connection that is already
            // receiving.
            if (receive_after_send_)
                Receive(receive_timeout_);
            manager_->Notify(NET_SENT, this);
        } else if (r < 0) {
            CancelTimeout();
            error_text_ = SocketErrorText(WSAGetLastError());
            Fail();
        }
    } else if (state_ == CONNECTION_RECEIVING) {
        ReceiveAvailable();
    }
}

void C_tcp_connection::ReceiveAvailable()
{
    // Reads while data waits, up to POLL_READ_LIMIT per poll. With 1007-byte reads, a steady
    // stream stops after the 17th read, at 17119 bytes, and goes on at the next poll.
    uint8_t block[RECEIVE_BLOCK];
    uint32_t read_now = 0;
    for (;;) {
        WSASetLastError(0);
        if (SelectNow(socket_, false) <= 0)
            break;
        // Each read restarts the time-out, so it bounds silence, not the whole transfer.
        CancelTimeout();
        int n = recv(socket_, reinterpret_cast<char *>(block), RECEIVE_BLOCK, 0);
        if (n > 0) {
            manager_->AddReceived(uint32_t(n));
            manager_->RecordActivity();
            AppendChunk(block, uint32_t(n));
            LogData("", block, uint32_t(n), false);
            data_ready_ = 1;
            ArmTimeout(timeout_);
            read_now += uint32_t(n);
            if (read_now >= POLL_READ_LIMIT)
                break;
            continue;
        }
        if (n == 0) {
            // The peer closed. Data that arrived with the close is reported first; once the owner
            // has had that event, the close is reported even when it left bytes queued (they stay
            // readable), since no timer or further data would ever tell it.
            if (ChunkCount() && read_now) {
                data_ready_ = 1;
            } else {
                status_ = CONNECTION_CLOSED;
                if (!read_now)
                    manager_->Notify(NET_CLOSED, this);
            }
        }
        break;
    }
    // A select or recv failure leaves its error here. A close, or no data, leaves 0, since the
    // error was cleared before each select.
    int32_t error = WSAGetLastError();
    if (error) {
        status_ = CONNECTION_FAILED;
        error_text_ = error == ERROR_TIMED_OUT ? Cstr_w(u"Time-out") : SocketErrorText(error);
    }
    // Bytes read in this poll are always reported: as closed when the peer closed with them,
    // otherwise as data.
    if (read_now) {
        manager_->Notify(status_ == CONNECTION_CLOSED ? NET_CLOSED : NET_DATA_RECEIVED, this);
        // A failure right after the data must reach the owner too: no timer is left.
        if (status_ == CONNECTION_FAILED)
            manager_->Notify(NET_ERROR, this);
    } else if (status_ == CONNECTION_FAILED) {
        manager_->Notify(NET_ERROR, this);
    }
}

void C_tcp_connection::OnTimeout()
{
    // Window timers repeat, so the timer is killed before the connection fails.
    CancelTimeout();
    Log("Time-out\n");
    error_text_ = u"Time-out";
    Fail();
}

void C_tcp_connection::Fail()
{
    // Reported at most once, however many paths fail the connection.
    if (status_ == CONNECTION_FAILED)
        return;
    status_ = CONNECTION_FAILED;
    manager_->Notify(NET_ERROR, this);
}

void C_tcp_connection::OnSocketMessage(UINT message)
{
    if (message == MSG_SOCKET_ERROR) {
        Fail();
        return;
    }
    // Connected or secured: the step had completed before the message was posted.
    status_ = CONNECTION_DONE;
    manager_->Notify(message == MSG_SOCKET_SECURED ? NET_SECURED : NET_CONNECTED, this);
}

void C_tcp_connection::CloseSocket()
{
    if (socket_ == INVALID_SOCKET)
        return;
    // Both directions are shut before the socket is closed.
    shutdown(socket_, SD_BOTH);
    closesocket(socket_);
    socket_ = INVALID_SOCKET;
}

void C_tcp_connection::Post(UINT message)
{
    // The connection goes as the first parameter, and the manager looks it up among the live
    // connections, so a message that outlives it is dropped.
    PostMessageW(manager_->GetWindow(), message, reinterpret_cast<WPARAM>(this), 0);
}

void C_tcp_connection::PostSocketError()
{
    // The text is taken now, before later socket calls change the last error.
    error_text_ = SocketErrorText(WSAGetLastError());
    Post(MSG_SOCKET_ERROR);
}
