// Winsock over the host's BSD sockets: SOCKET values are host descriptors, errors are turned into
// the Winsock codes, select works on the platform's socket sets, and a socket switched to secure
// mode runs TLS (secure_socket.cpp) inside connect or when the program asks for the deferred
// handshake, handing the server's chain to the program's certificate hook.
#include "ce_winsock.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>
#include <cstring>
#include <map>
#include <mutex>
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

namespace cehost {

namespace {

struct SocketInfo {
    bool secure = false;                 // SO_SECURE = SO_SEC_SSL
    bool defer = false;                  // SSL_FLAG_DEFER_HANDSHAKE
    SSLVALIDATECERTHOOK hook = {nullptr, nullptr};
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

// The handshake and the program's verdict on the chain.
int Handshake(SOCKET s)
{
    SSLVALIDATECERTHOOK hook;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        SocketInfo *info = Find(s);
        if (!info)
            return SOCKET_ERROR;
        if (info->session)
            return 0;
        hook = info->hook;
    }
    SecureChain chain;
    int error = 0;
    SecureSession *session = SecureHandshake(Fd(s), chain, error);
    if (!session)
        return Fail(error);
    std::vector<BLOB> blobs;
    for (auto &c : chain.certificates)
        blobs.push_back(BLOB{(ULONG)c.size(), reinterpret_cast<BYTE *>(&c[0])});
    // Without a hook the platform's own verdict stands.
    int verdict = hook.HookFunc
        ? hook.HookFunc(SSL_CERT_X509, hook.pvArg, (DWORD)blobs.size(), blobs.data(), chain.flags)
        : (chain.flags ? SSL_ERR_CERT_UNKNOWN : SSL_ERR_OKAY);
    if (verdict != SSL_ERR_OKAY) {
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

SecureSession *SessionOf(SOCKET s, bool &known)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    SocketInfo *info = Find(s);
    known = info != nullptr;
    return info ? info->session : nullptr;
}

// The checks of send and recv: false (the error set) for a bad call; session null when plain.
bool TransferCall(SOCKET s, const void *buffer, int length, SecureSession *&session)
{
    bool known;
    session = SessionOf(s, known);
    if (!known)
        return false;
    if (length < 0 || (length && !buffer)) {
        Fail(WSAEFAULT);
        return false;
    }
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

struct hostent *ce_gethostbyname(const char *name)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_lookups++;
    }
    // Tests reach the "not found" path without asking a name server.
    if (!name || Fault("winsock-host-not-found")) {
        g_error = WSAHOST_NOT_FOUND;
        return nullptr;
    }
    struct hostent *h = gethostbyname(name);
    if (!h || h->h_addrtype != AF_INET || !h->h_addr_list || !h->h_addr_list[0]) {
        g_error = h_errno == TRY_AGAIN ? WSATRY_AGAIN : WSAHOST_NOT_FOUND;
        return nullptr;
    }
    return h;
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
    bool secure_now;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        SocketInfo *info = Find(s);
        if (!info)
            return SOCKET_ERROR;
        secure_now = info->secure && !info->defer;
    }
    if (!address || length < (int)sizeof(sockaddr_in))
        return Fail(WSAEFAULT);
    int r;
    do
        r = connect(Fd(s), address, sizeof(sockaddr_in));
    while (r < 0 && errno == EINTR);
    if (r < 0)
        return FailErrno();
    return secure_now ? Handshake(s) : 0;
}

int ce_send(SOCKET s, const char *data, int length, int flags)
{
    (void)flags;
    SecureSession *session;
    if (!TransferCall(s, data, length, session))
        return SOCKET_ERROR;
    int error = 0;
    if (session)
        return SecureResult(SecureSend(session, data, length, error), error);
    int sent = 0;
    while (sent < length) {
        ssize_t n = send(Fd(s), data + sent, length - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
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
    if (!TransferCall(s, buffer, length, session))
        return SOCKET_ERROR;
    int error = 0;
    if (session)
        return SecureResult(SecureRecv(session, buffer, length, error), error);
    ssize_t n;
    do
        n = recv(Fd(s), buffer, length, 0);
    while (n < 0 && errno == EINTR);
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
    SecureSession *session;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        SocketInfo *info = Find(s);
        if (!info)
            return SOCKET_ERROR;
        session = info->session;
        g_sockets.erase(s);
    }
    SecureClose(session);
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

int __WSAFDIsSet(SOCKET s, ce_fd_set *set)
{
    for (UINT i = 0; set && i < set->fd_count; i++)
        if (set->fd_array[i] == s)
            return 1;
    return 0;
}

int ce_select(int ignored, ce_fd_set *read_set, ce_fd_set *write_set, ce_fd_set *except_set,
              const struct timeval *timeout)
{
    (void)ignored;
    // One poll entry per listed socket, in set order.
    ce_fd_set *sets[3] = {read_set, write_set, except_set};
    const short events[3] = {POLLIN, POLLOUT, POLLPRI};
    std::vector<struct pollfd> polls;
    std::vector<SecureSession *> secure_reads;
    for (int k = 0; k < 3; k++)
        for (UINT i = 0; sets[k] && i < sets[k]->fd_count; i++) {
            SOCKET s = sets[k]->fd_array[i];
            bool known;
            SecureSession *session = SessionOf(s, known);
            if (!known)
                return SOCKET_ERROR;
            polls.push_back(pollfd{Fd(s), events[k], 0});
            secure_reads.push_back(k == 0 ? session : nullptr);
        }
    const bool forever = !timeout;
    const uint64_t end = forever ? 0 : NowMs() + timeout->tv_sec * 1000 + timeout->tv_usec / 1000;
    std::vector<bool> hits(polls.size());
    for (;;) {
        // A secure socket is readable only when the secure layer has data (or the close) for recv:
        // bytes on the socket may be a record without data.
        bool any = false;
        for (size_t j = 0; j < polls.size(); j++) {
            hits[j] = secure_reads[j] && SecureReadable(secure_reads[j]);
            any = any || hits[j];
        }
        uint64_t now = NowMs();
        int wait = any ? 0 : forever ? -1 : (int)(end > now ? end - now : 0);
        int n;
        do
            n = poll(polls.data(), polls.size(), wait);
        while (n < 0 && errno == EINTR);
        if (n < 0)
            return FailErrno();
        int total = 0;
        for (size_t j = 0; j < polls.size(); j++) {
            short got = polls[j].revents & (polls[j].events | POLLHUP | POLLERR);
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
    if (code == SO_SSL_PERFORM_HANDSHAKE)
        return Handshake(s);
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
    case SO_SSL_SET_FLAGS:
        if (!in || in_size < sizeof(DWORD))
            return Fail(WSAEFAULT);
        info->defer = (*static_cast<DWORD *>(in) & SSL_FLAG_DEFER_HANDSHAKE) != 0;
        return 0;
    }
    return Fail(WSAEINVAL);
}
