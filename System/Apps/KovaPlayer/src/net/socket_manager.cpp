/*
 * Implements the socket manager. A hidden window receives the 50 ms poll timer, each connection's
 * time-out timer (whose id is the connection's address) and the messages that connections post
 * with themselves as the first parameter, and it hands each one to the matching live connection.
 * The manager also asks the platform's connection manager to bring up the named destination. On
 * its status messages, it either opens the sockets of the connections waiting for the network or
 * fails them with a text. The window's user data holds the manager from creation until the
 * destructor clears it.
 */
#include <cstring>

#include "ce_connmgr.h"
#include "net_manager.h"
#include "tcp_connection.h"

namespace {

const char16_t *const WINDOW_CLASS = u"sock_notify";

struct S_connmgr_text {
    DWORD status;
    const char16_t *text;
};

// Statuses that end an attempt, each with the text given to the waiting connections. A status that
// is neither listed nor connected leaves the attempt running.
const S_connmgr_text CONNMGR_FAILURES[] = {
    {CONNMGR_STATUS_DISCONNECTED, u"Connection is disconnected"},
    {CONNMGR_STATUS_CONNECTIONFAILED, u"Connection failed and cannot not be reestablished"},
    {CONNMGR_STATUS_CONNECTIONCANCELED, u"User aborted connection"},
    {CONNMGR_STATUS_CONNECTIONDISABLED, u"Connection is ready to connect but disabled"},
    {CONNMGR_STATUS_NOPATHTODESTINATION, u"No path could be found to destination"},
};

}  // namespace

C_socket_manager *CreateNetManager(C_net_listener *listener, const char16_t *destination,
                                   int32_t default_timeout)
{
    return new C_socket_manager(listener, destination, default_timeout);
}

C_socket_manager::C_socket_manager(C_net_listener *listener, const char16_t *destination,
                                   int32_t default_timeout)
    : C_net_manager_base(listener, default_timeout), connection_(nullptr), connected_(0),
      establishing_(0), destination_(destination), window_(nullptr)
{
    // Start-up results are not checked: without sockets every connection fails on its own.
    WSADATA data;
    WSAStartup(0x0202, &data);
    HINSTANCE module = reinterpret_cast<HINSTANCE>(GetModuleHandleW(nullptr));
    WNDCLASSW wc;
    std::memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = SocketNotifyProc;
    wc.hInstance = module;
    wc.lpszClassName = WINDOW_CLASS;
    RegisterClassW(&wc);
    // The manager goes in as the creation parameter, which SocketNotifyProc stores in the window's
    // user data at WM_CREATE.
    window_ = CreateWindowW(WINDOW_CLASS, u"", WS_DISABLED, 0, 0, 0, 0, nullptr, nullptr, module,
                            this);
    // The poll timer drives every connection's progress; without it nothing connects, sends or
    // receives.
    SetTimer(window_, POLL_TIMER_ID, POLL_PERIOD_MS, nullptr);
}

C_socket_manager::~C_socket_manager()
{
    // A link dialled for the program must not stay up after it.
    ReleaseNetwork();
    KillTimer(window_, POLL_TIMER_ID);
    // Cleared before destruction, so messages still delivered to the window get default handling
    // instead of reaching a destroyed manager.
    SetWindowLongW(window_, GWL_USERDATA, 0);
    DestroyWindow(window_);
    UnregisterClassW(WINDOW_CLASS, reinterpret_cast<HINSTANCE>(GetModuleHandleW(nullptr)));
    WSACleanup();
}

LRESULT C_socket_manager::SocketNotifyProc(HWND window, UINT message, WPARAM first, LPARAM second)
{
    // Messages that arrive before WM_CREATE find no manager and get default handling.
    if (message == WM_CREATE) {
        auto *create = reinterpret_cast<const CREATESTRUCTW *>(second);
        SetWindowLongW(window, GWL_USERDATA, LONG(reinterpret_cast<intptr_t>(create->lpCreateParams)));
    }
    auto *manager = reinterpret_cast<C_socket_manager *>(intptr_t(GetWindowLongW(window, GWL_USERDATA)));
    if (!manager)
        return DefWindowProcW(window, message, first, second);
    // Only these messages can reach a connection; any other goes through OnNotifyMessage to
    // default handling without the extra reference.
    bool ours = message == WM_TIMER || message == MSG_CONNMGR_STATUS ||
                (message >= MSG_SOCKET_ERROR && message <= MSG_SOCKET_SECURED);
    if (!ours)
        return manager->OnNotifyMessage(message, first, second);
    // The last connection may go during the call and take the manager with it: hold it.
    manager->AddRef();
    LRESULT result = manager->OnNotifyMessage(message, first, second);
    manager->Release();
    return result;
}

LRESULT C_socket_manager::OnNotifyMessage(UINT message, WPARAM first, LPARAM second)
{
    // Each connection is held while it works: its owner may release it from an event.
    if (message == WM_TIMER && first == POLL_TIMER_ID) {
        // Walked from the newest down. A connection released during its poll leaves the list, so
        // the index is checked against the current size before use.
        for (uint32_t i = connections_.Size(); i-- > 0;) {
            if (i >= connections_.Size())
                continue;
            C_tcp_connection *c = connections_[i];
            c->AddRef();
            c->Poll();
            c->Release();
        }
        return 0;
    }
    if (message == WM_TIMER) {
        // A time-out timer of a connection that is gone is ignored.
        if (C_tcp_connection *c = FindConnection(reinterpret_cast<const void *>(first))) {
            c->AddRef();
            c->OnTimeout();
            c->Release();
        }
        return 0;
    }
    if (message >= MSG_SOCKET_ERROR && message <= MSG_SOCKET_SECURED) {
        // The first parameter is the posting connection; one destroyed before delivery is not
        // found, and the message is dropped.
        if (C_tcp_connection *c = FindConnection(reinterpret_cast<const void *>(first))) {
            c->AddRef();
            c->OnSocketMessage(message);
            c->Release();
        }
        return 0;
    }
    if (message == MSG_CONNMGR_STATUS) {
        OnConnectionManagerStatus();
        return 0;
    }
    return DefWindowProcW(window_, message, first, second);
}

void C_socket_manager::OnConnectionManagerStatus()
{
    // Only a pending request matters; a status after release or after success is ignored.
    if (!connection_ || !establishing_)
        return;
    DWORD status;
    // A failed status query counts as disconnected, which is in the failure table.
    if (ConnMgrConnectionStatus(connection_, &status) < 0)
        status = CONNMGR_STATUS_DISCONNECTED;
    // The manager has no log of its own, so the result goes into the first connection's log.
    if (connections_.Size())
        connections_[0]->LogValue("Initiator result: ", int32_t(status));
    if (status == CONNMGR_STATUS_CONNECTED) {
        establishing_ = 0;
        connected_ = 1;
        ResumeWaitingConnections(nullptr);
        return;
    }
    for (const S_connmgr_text &f : CONNMGR_FAILURES)
        if (f.status == status) {
            // Released first, so establishing is cleared and a later Connect starts a new request.
            ReleaseNetwork();
            ResumeWaitingConnections(f.text);
            return;
        }
}

bool C_socket_manager::EstablishNetwork()
{
    CONNMGR_CONNECTIONINFO request;
    std::memset(&request, 0, sizeof request);
    request.cbSize = sizeof request;
    request.dwPriority = CONNMGR_PRIORITY_USERINTERACTIVE;
    request.hWnd = window_;
    request.uMsg = MSG_CONNMGR_STATUS;
    CONNMGR_DESTINATION_INFO info;
    // Destinations are numbered from 0 until the enumeration fails. The description is cut at its
    // last element so that it is terminated. When no description equals the destination name, the
    // request goes out without a destination network.
    for (int i = 0; ConnMgrEnumDestinations(i, &info) >= 0; i++) {
        info.szDescription[127] = 0;
        if (destination_.EqualsText(info.szDescription)) {
            request.dwParams |= CONNMGR_PARAM_GUIDDESTNET;
            request.guidDestNet = info.guid;
            break;
        }
    }
    HANDLE handle = nullptr;
    if (ConnMgrEstablishConnection(&request, &handle) < 0)
        return false;
    connection_ = handle;
    // Connections that call Connect meanwhile see establishing and wait for this request's status.
    establishing_ = 1;
    return true;
}

void C_socket_manager::ResumeWaitingConnections(const char16_t *error_text)
{
    for (uint32_t i = connections_.Size(); i-- > 0;) {
        if (i >= connections_.Size())
            continue;
        C_tcp_connection *c = connections_[i];
        // Only connections still waiting for the network and still busy are touched; one that was
        // stopped or failed meanwhile keeps its state.
        if (c->GetState() != CONNECTION_WAITING_NETWORK || c->GetStatus() != CONNECTION_BUSY)
            continue;
        c->AddRef();
        // The wait's timer goes; OpenSocket arms its own, and Fail ends the wait.
        c->CancelTimeout();
        if (error_text) {
            c->SetErrorText(error_text);
            c->Fail();
        } else {
            c->OpenSocket();
        }
        c->Release();
    }
}

void C_socket_manager::ReleaseNetwork()
{
    if (connection_)
        ConnMgrReleaseConnection(connection_, 0);
    connection_ = nullptr;
    connected_ = 0;
    establishing_ = 0;
}

HRESULT C_socket_manager::EnumerateDestinations(C_vector<S_net_destination> &out) const
{
    CONNMGR_DESTINATION_INFO info;
    // Ends only when the enumeration fails and returns that result; out is appended to, not
    // cleared.
    for (int32_t i = 0;; i++) {
        HRESULT r = ConnMgrEnumDestinations(i, &info);
        if (r < 0)
            return r;
        info.szDescription[127] = 0;
        S_net_destination d;
        d.name = info.szDescription;
        d.index = i;
        out.PushBack(d);
    }
}
