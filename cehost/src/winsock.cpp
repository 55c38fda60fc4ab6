// Winsock over the host's BSD sockets: SOCKET values are host descriptors, errors are turned into
// the Winsock codes, select works on the platform's socket sets, and a socket switched to secure
// mode runs TLS (secure_socket.cpp) inside connect or when the program asks for the deferred
// handshake, handing the server's chain to the program's certificate hook. A non-blocking socket
// connects and secures itself while select is asked about it.
#include <sys/socket.h>

namespace {
// The host's option names, before the platform's take their place.
const int HOST_SOL_SOCKET = SOL_SOCKET;
const int HOST_SO_ERROR = SO_ERROR;
}  // namespace

#include "ce_winsock.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>
#include "internal.h"
#include "secure_socket.h"

// Below, the plain names are the host's calls; cehost's own are defined by their ce_ names.
#undef socket
#undef connect
#undef send
#undef recv
#undef shutdown
#undef getsockname
#undef setsockopt
#undef select
#undef gethostbyname
#undef getsockopt

namespace cehost {

namespace {

// What a non-blocking socket is waiting for.
enum Pending { PENDING_NONE, PENDING_CONNECT, PENDING_SECURE };

struct SocketInfo {
    bool secure = false;                 // SO_SECURE = SO_SEC_SSL
    bool defer = false;                  // SSL_FLAG_DEFER_HANDSHAKE
    bool nonblocking = false;            // FIONBIO
    Pending pending = PENDING_NONE;      // a non-blocking connect or handshake under way
    bool failed = false;                 // that connect or handshake failed (the exception set)
    int error = 0;                       // SO_ERROR
    int late_error = 0;                  // a reset that came after the connect, for recv
    std::string peer_name;               // SO_SSL_SET_PEERNAME
    SSLVALIDATECERTHOOK hook = {nullptr, nullptr};
    SecureSession *handshaking = nullptr;
    SecureSession *session = nullptr;    // after the handshake
};

std::mutex g_mutex;
std::map<SOCKET, SocketInfo> g_sockets;
int g_started = 0;                       // WSAStartup calls not yet cleaned up
int g_lookups = 0;
thread_local int g_error = 0;

int Fail(int error)
{
    g_error = error;
    return SOCKET_ERROR;
}

int WsaFromErrno(int err)
{
    static const struct { int err; int code; } table[] = {
        {EINTR, WSAEINTR}, {EBADF, WSAENOTSOCK}, {EFAULT, WSAEFAULT}, {EINVAL, WSAEINVAL},
        {EMFILE, WSAEMFILE}, {ENFILE, WSAEMFILE}, {EAGAIN, WSAEWOULDBLOCK},
        {EINPROGRESS, WSAEINPROGRESS}, {ENOTSOCK, WSAENOTSOCK}, {EMSGSIZE, WSAEMSGSIZE},
        {EPROTONOSUPPORT, WSAEPROTONOSUPPORT}, {EOPNOTSUPP, WSAEOPNOTSUPP},
        {EAFNOSUPPORT, WSAEAFNOSUPPORT}, {EADDRINUSE, WSAEADDRINUSE},
        {EADDRNOTAVAIL, WSAEADDRNOTAVAIL}, {ENETDOWN, WSAENETDOWN}, {ENETUNREACH, WSAENETUNREACH},
        {ENETRESET, WSAENETRESET}, {ECONNABORTED, WSAECONNABORTED}, {ECONNRESET, WSAECONNRESET},
        {EPIPE, WSAECONNRESET}, {ENOBUFS, WSAENOBUFS}, {EISCONN, WSAEISCONN},
        {ENOTCONN, WSAENOTCONN}, {ESHUTDOWN, WSAESHUTDOWN}, {ETIMEDOUT, WSAETIMEDOUT},
        {ECONNREFUSED, WSAECONNREFUSED}, {EHOSTDOWN, WSAEHOSTDOWN},
        {EHOSTUNREACH, WSAEHOSTUNREACH},
    };
    for (const auto &e : table)
        if (e.err == err)
            return e.code;
    return WSAEINVAL;
}

int FailErrno()
{
    return Fail(WsaFromErrno(errno));
}

// The socket's record, or null (WSAENOTSOCK) when it is not one of ours. Call with g_mutex held.
SocketInfo *Find(SOCKET s)
{
    auto it = g_sockets.find(s);
    if (it == g_sockets.end()) {
        g_error = WSAENOTSOCK;
        return nullptr;
    }
    return &it->second;
}

int Fd(SOCKET s)
{
    return (int)s;
}

// The descriptor blocks unless the program asked otherwise or a secure session needs it so.
void KeepBlockingMode(SOCKET s, const SocketInfo &info)
{
    int flags = fcntl(Fd(s), F_GETFL);
    bool want = info.nonblocking || info.session || info.handshaking;
    fcntl(Fd(s), F_SETFL, want ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
}

// The program's verdict on the chain; without a hook the platform's own verdict stands.
int Verdict(const SSLVALIDATECERTHOOK &hook, SecureChain &chain)
{
    std::vector<BLOB> blobs;
    for (auto &c : chain.certificates)
        blobs.push_back(BLOB{(ULONG)c.size(), reinterpret_cast<BYTE *>(&c[0])});
    return hook.HookFunc
        ? hook.HookFunc(SSL_CERT_X509, hook.pvArg, (DWORD)blobs.size(), blobs.data(), chain.flags)
        : (chain.flags ? SSL_ERR_CERT_UNKNOWN : SSL_ERR_OKAY);
}

// The blocking handshake and the program's verdict on the chain.
int Handshake(SOCKET s)
{
    SSLVALIDATECERTHOOK hook;
    std::string peer_name;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        SocketInfo *info = Find(s);
        if (!info)
            return SOCKET_ERROR;
        if (info->session)
            return 0;
        hook = info->hook;
        peer_name = info->peer_name;
    }
    SecureChain chain;
    int error = 0;
    SecureSession *session = SecureHandshake(Fd(s), peer_name, chain, error);
    if (!session)
        return Fail(error);
    if (Verdict(hook, chain) != SSL_ERR_OKAY) {
        SecureClose(session);
        return Fail(WSAECONNABORTED);
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    SocketInfo *info = Find(s);
    if (!info) {
        SecureClose(session);
        return SOCKET_ERROR;
    }
    info->session = session;
    return 0;
}

// The end of a non-blocking connect or handshake: error 0 = connected (and secured).
void Settle(SOCKET s, int error)
{
    SecureSession *dropped = nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    SocketInfo *info = Find(s);
    if (!info)
        return;
    info->pending = PENDING_NONE;
    if (error) {
        info->failed = true;
        info->error = error;
        dropped = info->handshaking;
    } else {
        info->session = info->handshaking;
    }
    info->handshaking = nullptr;
    SecureClose(dropped);
    KeepBlockingMode(s, *info);
}

// The socket's record when no non-blocking connect or handshake is under way; else null
// (WSAENOTSOCK or WSAEALREADY). Call with g_mutex held.
SocketInfo *FindIdle(SOCKET s)
{
    SocketInfo *info = Find(s);
    if (info && info->pending != PENDING_NONE) {
        g_error = WSAEALREADY;
        return nullptr;
    }
    return info;
}

// A non-blocking connect or handshake starts: select finishes it. Call with g_mutex held.
int StartPending(SocketInfo &info, Pending what)
{
    info.pending = what;
    info.failed = false;
    info.error = 0;
    return Fail(WSAEWOULDBLOCK);
}

// Moves a non-blocking connect, then its handshake, on as far as it goes without waiting.
void Advance(SOCKET s)
{
    Pending pending;
    bool secure_now;
    SecureSession *session;
    SSLVALIDATECERTHOOK hook;
    std::string peer_name;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        SocketInfo *info = Find(s);
        if (!info || info->pending == PENDING_NONE)
            return;
        pending = info->pending;
        secure_now = info->secure && !info->defer;
        session = info->handshaking;
        hook = info->hook;
        peer_name = info->peer_name;
    }
    if (pending == PENDING_CONNECT) {
        struct pollfd p = {Fd(s), POLLOUT, 0};
        if (poll(&p, 1, 0) <= 0)
            return;
        int error = 0;
        socklen_t size = sizeof error;
        if (getsockopt(Fd(s), HOST_SOL_SOCKET, HOST_SO_ERROR, &error, &size) < 0)
            error = errno;
        // A reset can only follow a connection that was made: the data before it is still to be
        // read, then recv reports the reset (reading the error took it from the host's socket).
        if (!secure_now && (error == ECONNRESET || error == EPIPE)) {
            {
                std::lock_guard<std::mutex> lock(g_mutex);
                if (SocketInfo *info = Find(s))
                    info->late_error = WSAECONNRESET;
            }
            error = 0;
        }
        if (error || !secure_now) {
            Settle(s, error ? WsaFromErrno(error) : 0);
            return;
        }
    }
    if (!session) {
        int error = 0;
        session = SecureStart(Fd(s), peer_name, error);
        if (!session) {
            Settle(s, error);
            return;
        }
        std::lock_guard<std::mutex> lock(g_mutex);
        SocketInfo *info = Find(s);
        if (!info) {
            SecureClose(session);
            return;
        }
        info->pending = PENDING_SECURE;
        info->handshaking = session;
    }
    SecureChain chain;
    int error = 0;
    int r = SecureContinue(session, chain, error);
    if (r == 0)
        return;
    if (r > 0 && Verdict(hook, chain) != SSL_ERR_OKAY)
        error = WSAECONNABORTED;
    Settle(s, error);
}

// The checks of send and recv: false (the error set) for a bad call; session null when plain.
bool TransferCall(SOCKET s, const void *buffer, int length, SecureSession *&session, bool &wait)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    SocketInfo *info = Find(s);
    if (!info)
        return false;
    if (info->pending != PENDING_NONE || info->failed) {
        g_error = WSAENOTCONN;
        return false;
    }
    if (length < 0 || (length && !buffer)) {
        g_error = WSAEFAULT;
        return false;
    }
    session = info->session;
    wait = !info->nonblocking;
    return true;
}

int SecureResult(int n, int error)
{
    return n < 0 ? Fail(error) : n;
}

}  // namespace

int HostLookupCount()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_lookups;
}

int OpenSocketCount()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return (int)g_sockets.size();
}

}  // namespace cehost

using namespace cehost;

int WSAStartup(WORD version, LPWSADATA data)
{
    if (LOBYTE(version) < 2)
        return WSAVERNOTSUPPORTED;
    if (data) {
        std::memset(data, 0, sizeof *data);
        data->wVersion = data->wHighVersion = 0x0202;
        std::strcpy(data->szDescription, "cehost sockets");
        std::strcpy(data->szSystemStatus, "Running");
        data->iMaxSockets = 256;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    g_started++;
    return 0;
}

int WSACleanup()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_started == 0)
        return Fail(WSANOTINITIALISED);
    g_started--;
    return 0;
}

int WSAGetLastError()
{
    return g_error;
}

void WSASetLastError(int error)
{
    g_error = error;
}

namespace {

// The platform's result of a look-up belongs to the calling thread.
struct HostEntry {
    hostent entry;
    char name[256];
    in_addr address;
    char *addresses[2];
    char *aliases[1];
};
thread_local HostEntry t_host;

}  // namespace

struct hostent *ce_gethostbyname(const char *name)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_lookups++;
    }
    // Tests reach the "not found" path without asking a name server, and a slow one by a delay.
    if (!name || Fault("winsock-host-not-found")) {
        g_error = WSAHOST_NOT_FOUND;
        return nullptr;
    }
    if (const char *delay = Fault("winsock-lookup-delay"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(delay)));
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    int r = getaddrinfo(name, nullptr, &hints, &found);
    if (r != 0 || !found) {
        g_error = r == EAI_AGAIN ? WSATRY_AGAIN : WSAHOST_NOT_FOUND;
        return nullptr;
    }
    HostEntry &h = t_host;
    h.address = reinterpret_cast<sockaddr_in *>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    std::strncpy(h.name, name, sizeof h.name - 1);
    h.name[sizeof h.name - 1] = 0;
    h.addresses[0] = reinterpret_cast<char *>(&h.address);
    h.addresses[1] = nullptr;
    h.aliases[0] = nullptr;
    h.entry.h_name = h.name;
    h.entry.h_aliases = h.aliases;
    h.entry.h_addrtype = AF_INET;
    h.entry.h_length = sizeof h.address;
    h.entry.h_addr_list = h.addresses;
    return &h.entry;
}

SOCKET ce_socket(int family, int type, int protocol)
{
    if (family != AF_INET || type != SOCK_STREAM) {
        g_error = WSAEAFNOSUPPORT;
        return INVALID_SOCKET;
    }
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
        FailErrno();
        return INVALID_SOCKET;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sockets[(SOCKET)fd] = SocketInfo();
    return (SOCKET)fd;
}

int ce_connect(SOCKET s, const struct sockaddr *address, int length)
{
    bool secure_now, nonblocking;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        SocketInfo *info = FindIdle(s);
        if (!info)
            return SOCKET_ERROR;
        secure_now = info->secure && !info->defer;
        nonblocking = info->nonblocking;
    }
    if (!address || length < (int)sizeof(sockaddr_in))
        return Fail(WSAEFAULT);
    int r;
    do
        r = connect(Fd(s), address, sizeof(sockaddr_in));
    while (r < 0 && errno == EINTR && !nonblocking);
    if (nonblocking) {
        if (r < 0 && errno != EINPROGRESS)
            return FailErrno();
        // Connected or not yet: select finishes the work (the handshake too).
        std::lock_guard<std::mutex> lock(g_mutex);
        SocketInfo *info = Find(s);
        return info ? StartPending(*info, PENDING_CONNECT) : SOCKET_ERROR;
    }
    if (r < 0)
        return FailErrno();
    return secure_now ? Handshake(s) : 0;
}

int ce_send(SOCKET s, const char *data, int length, int flags)
{
    (void)flags;
    SecureSession *session;
    bool wait;
    if (!TransferCall(s, data, length, session, wait))
        return SOCKET_ERROR;
    int error = 0;
    if (session)
        return SecureResult(SecureSend(session, data, length, wait, error), error);
    int sent = 0;
    while (sent < length) {
        ssize_t n = send(Fd(s), data + sent, length - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && !wait && errno == EAGAIN && sent)
            break;
        if (n < 0)
            return FailErrno();
        sent += (int)n;
    }
    return sent;
}

int ce_recv(SOCKET s, char *buffer, int length, int flags)
{
    (void)flags;
    SecureSession *session;
    bool wait;
    if (!TransferCall(s, buffer, length, session, wait))
        return SOCKET_ERROR;
    int error = 0;
    if (session)
        return SecureResult(SecureRecv(session, buffer, length, wait, error), error);
    ssize_t n;
    do
        n = recv(Fd(s), buffer, length, 0);
    while (n < 0 && errno == EINTR);
    if (n == 0 && length) {
        std::lock_guard<std::mutex> lock(g_mutex);
        SocketInfo *info = Find(s);
        if (info && info->late_error) {
            int late_error = info->late_error;
            info->late_error = 0;
            return Fail(late_error);
        }
    }
    return n < 0 ? FailErrno() : (int)n;
}

int ce_shutdown(SOCKET s, int how)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!Find(s))
            return SOCKET_ERROR;
    }
    static const int hows[] = {SHUT_RD, SHUT_WR, SHUT_RDWR};
    if (how < 0 || how > 2)
        return Fail(WSAEINVAL);
    return shutdown(Fd(s), hows[how]) < 0 ? FailErrno() : 0;
}

int closesocket(SOCKET s)
{
    SecureSession *session, *handshaking;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        SocketInfo *info = Find(s);
        if (!info)
            return SOCKET_ERROR;
        session = info->session;
        handshaking = info->handshaking;
        g_sockets.erase(s);
    }
    SecureClose(session);
    SecureClose(handshaking);
    return close(Fd(s)) < 0 ? FailErrno() : 0;
}

int ce_getsockname(SOCKET s, struct sockaddr *address, int *length)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!Find(s))
            return SOCKET_ERROR;
    }
    if (!address || !length || *length < (int)sizeof(sockaddr_in))
        return Fail(WSAEFAULT);
    socklen_t n = (socklen_t)*length;
    if (getsockname(Fd(s), address, &n) < 0)
        return FailErrno();
    *length = (int)n;
    return 0;
}

int ce_setsockopt(SOCKET s, int level, int option, const char *value, int length)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    SocketInfo *info = Find(s);
    if (!info)
        return SOCKET_ERROR;
    if (level == SOL_SOCKET && option == SO_SECURE) {
        DWORD mode;
        if (!value || length < (int)sizeof mode)
            return Fail(WSAEFAULT);
        std::memcpy(&mode, value, sizeof mode);
        if (mode != SO_SEC_SSL)
            return Fail(WSAEINVAL);
        info->secure = true;
        return 0;
    }
    return Fail(WSAEOPNOTSUPP);
}

int ce_getsockopt(SOCKET s, int level, int option, char *value, int *length)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    SocketInfo *info = Find(s);
    if (!info)
        return SOCKET_ERROR;
    if (level != SOL_SOCKET || option != SO_ERROR)
        return Fail(WSAENOPROTOOPT);
    if (!value || !length || *length < (int)sizeof(int))
        return Fail(WSAEFAULT);
    std::memcpy(value, &info->error, sizeof(int));
    *length = sizeof(int);
    info->error = 0;
    return 0;
}

int ioctlsocket(SOCKET s, long command, u_long *argument)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    SocketInfo *info = Find(s);
    if (!info)
        return SOCKET_ERROR;
    if ((unsigned long)command != FIONBIO)
        return Fail(WSAEINVAL);
    if (!argument)
        return Fail(WSAEFAULT);
    info->nonblocking = *argument != 0;
    KeepBlockingMode(s, *info);
    return 0;
}

int __WSAFDIsSet(SOCKET s, ce_fd_set *set)
{
    for (UINT i = 0; set && i < set->fd_count; i++)
        if (set->fd_array[i] == s)
            return 1;
    return 0;
}

namespace {

// What select needs to know of a socket now.
struct SelectState {
    bool known = false;
    bool pending = false;                // connecting or securing: nothing to report yet
    bool failed = false;                 // that failed: in the exception set only
    SecureSession *session = nullptr;
};

SelectState StateOf(SOCKET s)
{
    SelectState state;
    std::lock_guard<std::mutex> lock(g_mutex);
    SocketInfo *info = Find(s);
    if (info) {
        state.known = true;
        state.pending = info->pending != PENDING_NONE;
        state.failed = info->failed;
        state.session = info->session;
    }
    return state;
}

// How long select sleeps at most while a non-blocking connect or handshake is under way.
const int ADVANCE_PERIOD_MS = 10;

}  // namespace

int ce_select(int ignored, ce_fd_set *read_set, ce_fd_set *write_set, ce_fd_set *except_set,
              const struct timeval *timeout)
{
    (void)ignored;
    // One entry per listed socket, in set order.
    ce_fd_set *sets[3] = {read_set, write_set, except_set};
    const short events[3] = {POLLIN, POLLOUT, POLLPRI};
    struct Entry {
        SOCKET s;
        int set;
    };
    std::vector<Entry> entries;
    for (int k = 0; k < 3; k++)
        for (UINT i = 0; sets[k] && i < sets[k]->fd_count; i++) {
            SOCKET s = sets[k]->fd_array[i];
            if (!StateOf(s).known)
                return Fail(WSAENOTSOCK);
            entries.push_back(Entry{s, k});
        }
    const bool forever = !timeout;
    const uint64_t end = forever ? 0 : NowMs() + timeout->tv_sec * 1000 + timeout->tv_usec / 1000;
    std::vector<struct pollfd> polls(entries.size());
    std::vector<SecureSession *> secure_reads(entries.size());
    std::vector<bool> hits(entries.size());
    for (;;) {
        bool any = false, busy = false;
        for (size_t j = 0; j < entries.size(); j++) {
            const Entry &e = entries[j];
            Advance(e.s);
            SelectState state = StateOf(e.s);
            // A secure socket is readable only when the secure layer has data (or the close) for
            // recv: bytes on the socket may be a record without data.
            secure_reads[j] = e.set == 0 ? state.session : nullptr;
            polls[j] = pollfd{Fd(e.s), events[e.set], 0};
            if (!state.known || state.pending || state.failed) {
                polls[j].fd = -1;
                hits[j] = state.failed && e.set == 2;
                busy = busy || state.pending;
            } else {
                hits[j] = secure_reads[j] && SecureReadable(secure_reads[j]);
            }
            any = any || hits[j];
        }
        uint64_t now = NowMs();
        int wait = any ? 0 : forever ? -1 : (int)(end > now ? end - now : 0);
        if (busy && (wait < 0 || wait > ADVANCE_PERIOD_MS))
            wait = ADVANCE_PERIOD_MS;
        int n;
        do
            n = poll(polls.data(), polls.size(), wait);
        while (n < 0 && errno == EINTR);
        if (n < 0)
            return FailErrno();
        int total = 0;
        for (size_t j = 0; j < entries.size(); j++) {
            // A socket that has failed or closed is readable and writable (the call then reports
            // it); the exception set is for urgent data and failed connects only.
            short also = entries[j].set == 2 ? 0 : POLLHUP | POLLERR;
            short got = polls[j].fd < 0 ? 0 : polls[j].revents & (polls[j].events | also);
            if (!hits[j] && got)
                hits[j] = secure_reads[j] ? SecureReadable(secure_reads[j]) : true;
            total += hits[j];
        }
        if (total || (!forever && NowMs() >= end)) {
            size_t at = 0;
            for (int k = 0; k < 3; k++) {
                UINT kept = 0;
                for (UINT i = 0; sets[k] && i < sets[k]->fd_count; i++, at++)
                    if (hits[at])
                        sets[k]->fd_array[kept++] = sets[k]->fd_array[i];
                if (sets[k])
                    sets[k]->fd_count = kept;
            }
            return total;
        }
    }
}

int WSAIoctl(SOCKET s, DWORD code, LPVOID in, DWORD in_size, LPVOID out, DWORD out_size,
             LPDWORD returned, LPWSAOVERLAPPED overlapped,
             LPWSAOVERLAPPED_COMPLETION_ROUTINE completion)
{
    (void)out;
    (void)out_size;
    if (overlapped || completion)
        return Fail(WSAEOPNOTSUPP);
    if (returned)
        *returned = 0;
    if (code == SO_SSL_PERFORM_HANDSHAKE) {
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            SocketInfo *info = FindIdle(s);
            if (!info)
                return SOCKET_ERROR;
            if (info->nonblocking && !info->session)
                return StartPending(*info, PENDING_SECURE);
        }
        return Handshake(s);
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    SocketInfo *info = Find(s);
    if (!info)
        return SOCKET_ERROR;
    if (!info->secure)
        return Fail(WSAEINVAL);
    switch (code) {
    case SO_SSL_SET_VALIDATE_CERT_HOOK:
        if (!in || in_size < sizeof(SSLVALIDATECERTHOOK))
            return Fail(WSAEFAULT);
        std::memcpy(&info->hook, in, sizeof info->hook);
        return 0;
    case SO_SSL_SET_PEERNAME: {
        if (!in)
            return Fail(WSAEFAULT);
        const char *name = static_cast<const char *>(in);
        info->peer_name.assign(name, strnlen(name, in_size));
        return 0;
    }
    case SO_SSL_SET_FLAGS:
        if (!in || in_size < sizeof(DWORD))
            return Fail(WSAEFAULT);
        info->defer = (*static_cast<DWORD *>(in) & SSL_FLAG_DEFER_HANDSHAKE) != 0;
        return 0;
    }
    return Fail(WSAEINVAL);
}
