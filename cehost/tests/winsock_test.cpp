// Winsock over the host's sockets and the secure extension over OpenSSL, against the scripted
// server on 127.0.0.1: Winsock error codes, select over socket sets, the certificate hook's chain
// and verification flags.
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "ce.h"
#include "ce_winsock.h"
#include "cehost.h"
#include "script_server.h"

using namespace script_server;

namespace {

// Initialized before any test runs, so every test in this binary shares the device root that the
// helper returns.
const std::string &g_root = cehost::UseFreshDevice("cehost_winsock");

// Builds a loopback IPv4 address with the port in network byte order. The memset clears sin_zero
// and any padding, so no stray bytes reach connect.
sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    return a;
}

// Returns connect's own result, 0 or SOCKET_ERROR, so callers read the reason from WSAGetLastError
// straight afterwards.
int ConnectTo(SOCKET s, uint16_t port)
{
    sockaddr_in a = Loopback(port);
    return connect(s, reinterpret_cast<const sockaddr *>(&a), sizeof a);
}

// Waits up to wait_ms for s to become readable. The timeval splits the milliseconds: 3000 becomes
// {3, 0} and 1500 becomes {1, 500000}. The result is true only when select reports exactly one
// ready socket and that socket is s.
bool Readable(SOCKET s, int wait_ms)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval t = {wait_ms / 1000, (wait_ms % 1000) * 1000};
    return select(0, &set, nullptr, nullptr, &t) == 1 && FD_ISSET(s, &set);
}

TEST(Winsock, StartUpAndErrorCodes)
{
    WSADATA data;
    // 0x0202 asks for version 2.2, and the reply echoes it. A later request for 1.1 is refused
    // rather than negotiated down.
    ASSERT_EQ(WSAStartup(0x0202, &data), 0);
    EXPECT_EQ(data.wVersion, 0x0202);
    EXPECT_EQ(WSAStartup(0x0101, &data), WSAVERNOTSUPPORTED);
    char byte;
    // 12345 was never handed out as a socket, so recv fails and the error is WSAENOTSOCK.
    EXPECT_EQ(recv(12345, &byte, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    uint16_t port;
    {
        // Nothing listens on this port once the scope ends, so the connect below is refused.
        C_script_server closed("[]");
        port = closed.Port();
    }
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(s, INVALID_SOCKET);
    EXPECT_EQ(ConnectTo(s, port), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
    EXPECT_EQ(closesocket(s), 0);
    // The second close finds no socket, so each handle can be closed only once.
    EXPECT_EQ(closesocket(s), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    EXPECT_EQ(WSACleanup(), 0);
}

TEST(Winsock, SendSelectReceiveAndClose)
{
    // The script reads 3 bytes, pauses 100 ms, sends "hello", then closes.
    C_script_server server(R"([[["recv", 3], ["sleep", 100], ["send", "hello"], ["close"]]])");
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_EQ(ConnectTo(s, server.Port()), 0);
    sockaddr_in local;
    int size = sizeof local;
    ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr *>(&local), &size), 0);
    EXPECT_EQ(ntohl(local.sin_addr.s_addr), 0x7f000001u);
    EXPECT_FALSE(Readable(s, 0));
    EXPECT_EQ(send(s, "abc", 3, 0), 3);
    ASSERT_TRUE(Readable(s, 3000));
    char buffer[16];
    EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    ASSERT_TRUE(Readable(s, 3000));
    // The server's close makes the socket readable again, and recv returns 0 for the end of the
    // stream.
    EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), 0);
    EXPECT_EQ(shutdown(s, SD_BOTH), 0);
    EXPECT_EQ(closesocket(s), 0);
    // Finish collects the server's result, and the "received" field of connection 0 holds what it
    // read.
    EXPECT_EQ(ResultField(server.Finish(), 0, "received"), "abc");
}

TEST(Winsock, HostLookupAndItsFault)
{
    // The failing lookup is counted too: one success plus one failure gives before + 2.
    int before = cehost::HostLookupCount();
    hostent *h = gethostbyname("localhost");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ntohl(*reinterpret_cast<ULONG *>(h->h_addr_list[0])), 0x7f000001u);
    // While this fault is set, even localhost fails with WSAHOST_NOT_FOUND. Passing null below
    // clears the fault.
    cehost::SetFault("winsock-host-not-found", "");
    EXPECT_EQ(gethostbyname("localhost"), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
    cehost::SetFault("winsock-host-not-found", nullptr);
    EXPECT_EQ(cehost::HostLookupCount(), before + 2);
    EXPECT_EQ(inet_addr("10.1.2.3"), htonl(0x0a010203));
    EXPECT_EQ(inet_addr("localhost"), INADDR_NONE);
}

// A thread's look-up result is its own: another thread's look-up leaves it alone. A slow name
// server delays the answer, not the other threads.
struct S_lookup {
    const char *name;
    // The address is in network byte order, or 0 when the lookup failed.
    ULONG address = 0;
    // Written last with a sequentially consistent store, so the waiting thread sees address once
    // it sees done.
    bool done = false;
};

// Thread body for CreateThread. It copies the first address out of the hostent straight away,
// before anything else can change it.
DWORD LookUp(LPVOID parameter)
{
    auto *l = static_cast<S_lookup *>(parameter);
    hostent *h = gethostbyname(l->name);
    l->address = h ? *reinterpret_cast<ULONG *>(h->h_addr_list[0]) : 0;
    __atomic_store_n(&l->done, true, __ATOMIC_SEQ_CST);
    return 0;
}

TEST(Winsock, LookupsBelongToTheirThread)
{
    hostent *mine = gethostbyname("127.0.0.3");
    ASSERT_NE(mine, nullptr);
    S_lookup other = {"127.0.0.2"};
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, LookUp, &other, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    // Closing the handle does not end the thread, so the loop below waits on done instead.
    EXPECT_EQ(CloseHandle(thread), TRUE);
    while (!__atomic_load_n(&other.done, __ATOMIC_SEQ_CST))
        Sleep(1);
    EXPECT_EQ(ntohl(other.address), 0x7f000002u);
    EXPECT_EQ(ntohl(*reinterpret_cast<ULONG *>(mine->h_addr_list[0])), 0x7f000003u);

    // Each lookup now waits 300 ms, and the check allows 10 ms of slack on the tick count.
    cehost::SetFault("winsock-lookup-delay", "300");
    DWORD start = GetTickCount();
    EXPECT_NE(gethostbyname("localhost"), nullptr);
    EXPECT_GE(GetTickCount() - start, 290u);
    cehost::SetFault("winsock-lookup-delay", nullptr);
}

// select with a zero wait, for each set; -1 when select fails.
struct S_ready {
    // The value select returned: the number of ready sockets, 0 for none, or -1 on failure.
    int r;
    // Whether s stayed in each set after select cleared the sockets that were not ready.
    bool read, write, except;
};

S_ready SelectNow(SOCKET s)
{
    fd_set r, w, e;
    FD_ZERO(&r);
    FD_SET(s, &r);
    FD_ZERO(&w);
    FD_SET(s, &w);
    FD_ZERO(&e);
    FD_SET(s, &e);
    timeval zero = {0, 0};
    // The zero timeout makes this a poll that never blocks.
    int n = select(0, &r, &w, &e, &zero);
    return S_ready{n, FD_ISSET(s, &r) != 0, FD_ISSET(s, &w) != 0, FD_ISSET(s, &e) != 0};
}

// Polls with select (zero waits, as the program does) until the socket is writable or has failed.
S_ready SettleConnect(SOCKET s, int max_ms = 10000)
{
    DWORD start = GetTickCount();
    S_ready ready = SelectNow(s);
    // Polls every 5 ms while nothing is ready. A -1 from select also ends the loop. After max_ms
    // the last zero result is returned.
    while (ready.r == 0 && GetTickCount() - start < DWORD(max_ms)) {
        Sleep(5);
        ready = SelectNow(s);
    }
    return ready;
}

int SocketError(SOCKET s)
{
    // Starts at -1, so a getsockopt that fails leaves a value no connect result uses.
    int error = -1, size = sizeof error;
    EXPECT_EQ(getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &size), 0);
    return error;
}

SOCKET NonBlockingSocket()
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    u_long on = 1;
    EXPECT_EQ(ioctlsocket(s, FIONBIO, &on), 0);
    return s;
}

TEST(Winsock, NonBlockingConnect)
{
    // To a server: pending at once, then writable; then blocking again for the transfer.
    C_script_server server(R"([[["recv", 3], ["send", "hey"], ["close"]]])");
    SOCKET s = NonBlockingSocket();
    // A non-blocking connect in progress fails with WSAEWOULDBLOCK instead of waiting.
    EXPECT_EQ(ConnectTo(s, server.Port()), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    char byte;
    // A send before the connect has settled fails.
    EXPECT_EQ(send(s, "abc", 3, 0), SOCKET_ERROR);
    S_ready ready = SettleConnect(s);
    EXPECT_EQ(ready.r, 1);
    EXPECT_TRUE(ready.write);
    EXPECT_FALSE(ready.except);
    EXPECT_EQ(SocketError(s), 0);
    // Nothing to read yet: a non-blocking recv says so.
    EXPECT_EQ(recv(s, &byte, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    u_long off = 0;
    // Blocking again, so the send and recv below wait for the server instead of racing it.
    EXPECT_EQ(ioctlsocket(s, FIONBIO, &off), 0);
    EXPECT_EQ(send(s, "abc", 3, 0), 3);
    char buffer[8];
    EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), 3);
    closesocket(s);
    EXPECT_EQ(ResultField(server.Finish(), 0, "received"), "abc");

    // To a port nobody listens on: the exception set, with the reason.
    uint16_t port;
    {
        C_script_server closed("[]");
        port = closed.Port();
    }
    s = NonBlockingSocket();
    EXPECT_EQ(ConnectTo(s, port), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    ready = SettleConnect(s);
    // A refused non-blocking connect shows up in the exception set, not the write set, and
    // SO_ERROR holds WSAECONNREFUSED.
    EXPECT_TRUE(ready.except);
    EXPECT_FALSE(ready.write);
    EXPECT_EQ(SocketError(s), WSAECONNREFUSED);
    closesocket(s);

    // To a listener that never accepts: it stays pending, select never blocks on it.
    std::unique_ptr<C_script_server> never(C_script_server::NeverAccepting());
    s = NonBlockingSocket();
    EXPECT_EQ(ConnectTo(s, never->Port()), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    // Twenty zero-wait polls over about 200 ms must each return 0 while the connect stays pending.
    for (int i = 0; i < 20; i++) {
        EXPECT_EQ(SelectNow(s).r, 0);
        Sleep(10);
    }
    // Connecting again while the first attempt is pending fails with WSAEALREADY.
    EXPECT_EQ(ConnectTo(s, never->Port()), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEALREADY);
    EXPECT_EQ(closesocket(s), 0);
    int size = 4, value;
    // Once closed, the handle no longer names a socket, so even getsockopt fails.
    EXPECT_EQ(getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&value), &size), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

// Records what the certificate hook last received and chooses what it answers.
struct S_hook_call {
    int calls = 0;
    DWORD type = 0, chain_length = 0, flags = 0;
    // The bytes of chain[0], the server's certificate in DER form.
    std::string first;
    // The hook's return value. SSL_ERR_OKAY lets the connect go on, and SSL_ERR_BAD_DATA makes it
    // fail with WSAECONNABORTED.
    int verdict = SSL_ERR_OKAY;
};

// arg is the S_hook_call pointer registered together with the hook. Only the first certificate of
// the chain is copied, and only when the chain is not empty.
int RecordingHook(DWORD type, LPVOID arg, DWORD chain_length, LPBLOB chain, DWORD flags)
{
    auto *call = static_cast<S_hook_call *>(arg);
    call->calls++;
    call->type = type;
    call->chain_length = chain_length;
    call->flags = flags;
    if (chain_length)
        call->first.assign(reinterpret_cast<char *>(chain[0].pBlobData), chain[0].cbSize);
    return call->verdict;
}

class WinsockSecure : public C_certificate_suite {
protected:
    // A secure socket with the recording hook, connected to a server with that certificate.
    static int SecureConnect(S_hook_call &call, bool defer, SOCKET &s, C_script_server &server)
    {
        // The order is set before connect: first the secure mode, then the hook, then the deferral
        // flag. Without deferral, connect runs the handshake and the hook during the call.
        s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        DWORD mode = SO_SEC_SSL, returned;
        EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_SECURE, reinterpret_cast<const char *>(&mode),
                             sizeof mode), 0);
        SSLVALIDATECERTHOOK hook = {RecordingHook, &call};
        EXPECT_EQ(WSAIoctl(s, SO_SSL_SET_VALIDATE_CERT_HOOK, &hook, sizeof hook, nullptr, 0,
                           &returned, nullptr, nullptr), 0);
        if (defer) {
            DWORD flags = SSL_FLAG_DEFER_HANDSHAKE;
            EXPECT_EQ(WSAIoctl(s, SO_SSL_SET_FLAGS, &flags, sizeof flags, nullptr, 0, &returned,
                               nullptr, nullptr), 0);
        }
        return ConnectTo(s, server.Port());
    }
};

// The server reads up to a newline, replies "pong\n" (5 bytes), then closes.
const char *const PING_PONG = R"([[["recv_until", "\n"], ["send", "pong\n"], ["close"]]])";

// A secure non-blocking socket with the recording hook: its connect and handshake go on in select.
SOCKET SecureNonBlocking(S_hook_call &call, const char *peer_name)
{
    // The same setup as SecureConnect, but non-blocking and with an optional peer name. The length
    // passed includes the terminating null.
    SOCKET s = NonBlockingSocket();
    DWORD mode = SO_SEC_SSL, returned;
    EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_SECURE, reinterpret_cast<const char *>(&mode), sizeof mode), 0);
    SSLVALIDATECERTHOOK hook = {RecordingHook, &call};
    EXPECT_EQ(WSAIoctl(s, SO_SSL_SET_VALIDATE_CERT_HOOK, &hook, sizeof hook, nullptr, 0, &returned, nullptr,
                       nullptr), 0);
    // With no peer name set, the server sees no server name, as the empty "seen" case below shows.
    if (peer_name) {
        EXPECT_EQ(WSAIoctl(s, SO_SSL_SET_PEERNAME, const_cast<char *>(peer_name), DWORD(strlen(peer_name) + 1),
                           nullptr, 0, &returned, nullptr, nullptr), 0);
    }
    return s;
}

TEST_F(WinsockSecure, HookGetsTheChainAndTheVerificationFlags)
{
    struct S_case {
        const char *cert;
        DWORD flags;
    } cases[] = {
        {"good", 0},
        {"wrong", 0},       // the name is the program's business
        {"self", SSL_CERT_FLAG_ISSUER_UNKNOWN},
        {"expired", SSL_CERT_FLAG_INVALID},
    };
    // Each case expects the hook exactly once, with an X509 chain of one certificate, the flags
    // for that certificate, and the server's own DER bytes. Data must then flow in both
    // directions.
    for (const S_case &k : cases) {
        SCOPED_TRACE(k.cert);
        C_script_server server(PING_PONG, Cert(k.cert), Key(k.cert));
        S_hook_call call;
        SOCKET s;
        ASSERT_EQ(SecureConnect(call, false, s, server), 0);
        EXPECT_EQ(call.calls, 1);
        EXPECT_EQ(call.type, (DWORD)SSL_CERT_X509);
        EXPECT_EQ(call.chain_length, 1u);
        EXPECT_EQ(call.flags, k.flags);
        EXPECT_EQ(call.first, Der(k.cert));
        EXPECT_EQ(send(s, "ping\n", 5, 0), 5);
        ASSERT_TRUE(Readable(s, 5000));
        char buffer[16];
        EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), 5);
        ASSERT_TRUE(Readable(s, 5000));
        EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), 0);
        closesocket(s);
        EXPECT_EQ(ResultField(server.Finish(), 0, "received"), "ping\n");
    }
}

TEST_F(WinsockSecure, RejectedChainFailsTheConnect)
{
    C_script_server server(PING_PONG, Cert("good"), Key("good"));
    S_hook_call call;
    // A hook that rejects the chain makes a blocking connect fail with WSAECONNABORTED.
    call.verdict = SSL_ERR_BAD_DATA;
    SOCKET s;
    EXPECT_EQ(SecureConnect(call, false, s, server), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNABORTED);
    closesocket(s);
}

TEST_F(WinsockSecure, NonBlockingHandshakeEndsInSelect)
{
    struct S_case {
        const char *name;
        const char *script;
        int verdict;
        bool connects;
    } cases[] = {
        {"accepted", PING_PONG, SSL_ERR_OKAY, true},
        {"rejected by the hook", PING_PONG, SSL_ERR_BAD_DATA, false},
    };
    // The handshake finishes inside the select polls. If the hook accepts, s lands in the write
    // set. If it rejects, s lands in the exception set with SO_ERROR set to WSAECONNABORTED.
    for (const S_case &k : cases) {
        SCOPED_TRACE(k.name);
        C_script_server server(k.script, Cert("good"), Key("good"));
        S_hook_call call;
        call.verdict = k.verdict;
        SOCKET s = SecureNonBlocking(call, "localhost");
        EXPECT_EQ(ConnectTo(s, server.Port()), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
        S_ready ready = SettleConnect(s);
        EXPECT_EQ(call.calls, 1);
        EXPECT_EQ(call.first, Der("good"));
        EXPECT_EQ(ready.write, k.connects);
        EXPECT_EQ(ready.except, !k.connects);
        EXPECT_EQ(SocketError(s), k.connects ? 0 : WSAECONNABORTED);
        if (k.connects) {
            u_long off = 0;
            // Switched back to blocking before the transfer, as in the plain connect test.
            EXPECT_EQ(ioctlsocket(s, FIONBIO, &off), 0);
            EXPECT_EQ(send(s, "ping\n", 5, 0), 5);
            ASSERT_TRUE(Readable(s, 5000));
            char buffer[16];
            EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), 5);
        }
        closesocket(s);
    }
    // A server that never answers the hello: the handshake stays pending, select never blocks.
    C_script_server silent(R"([[["no_tls"], ["hold", 3000]]])", Cert("good"), Key("good"));
    S_hook_call call;
    SOCKET s = SecureNonBlocking(call, "localhost");
    EXPECT_EQ(ConnectTo(s, silent.Port()), SOCKET_ERROR);
    for (int i = 0; i < 20; i++) {
        EXPECT_EQ(SelectNow(s).r, 0);
        Sleep(10);
    }
    // No certificate ever arrived, so the hook never ran.
    EXPECT_EQ(call.calls, 0);
    EXPECT_EQ(closesocket(s), 0);
}

// One address, two names: the server's name goes with the hello (never an address), and the
// server answers with that name's certificate.
TEST_F(WinsockSecure, ServerNameChoosesTheCertificate)
{
    struct S_case {
        const char *peer_name;   // null: none set
        const char *seen;        // by the server
        const char *cert;        // presented
    } cases[] = {
        {"wrong.example", "wrong.example", "wrong"},
        {nullptr, "", "good"},
        {"127.0.0.1", "", "good"},
    };
    // The server presents "good" by default and "wrong" when the hello names wrong.example. A
    // literal address given as the peer name is not sent, so the server sees "" and presents
    // "good".
    for (const S_case &k : cases) {
        SCOPED_TRACE(k.peer_name ? k.peer_name : "no name");
        C_script_server server(PING_PONG, Cert("good"), Key("good"),
                               "--sni wrong.example " + Quote(Cert("wrong")) + " " + Quote(Key("wrong")));
        S_hook_call call;
        SOCKET s = SecureNonBlocking(call, k.peer_name);
        // The result is not checked: the non-blocking connect reports WSAEWOULDBLOCK, and
        // SettleConnect judges the outcome.
        ConnectTo(s, server.Port());
        EXPECT_TRUE(SettleConnect(s).write);
        EXPECT_EQ(call.first, Der(k.cert));
        closesocket(s);
        EXPECT_EQ(ResultField(server.Finish(), 0, "sni"), k.seen);
    }
}

// Secure sockets offer TLS 1.2 and later only: a server that offers no more than 1.1 is refused,
// even by a TLS library whose own configuration would allow older protocols.
TEST_F(WinsockSecure, OlderThanTls12IsRefused)
{
    // Read when the library first starts in this process (each test runs in its own).
    std::string lax = dir_ + "/lax-openssl.cnf";
    // Lowers the minimum to TLSv1 at security level 0. The variable is set before any secure
    // socket in this test, because the file is read when the library first starts.
    std::ofstream(lax) << "openssl_conf = init\n[init]\nssl_conf = ssl\n[ssl]\nsystem_default = lax\n"
                          "[lax]\nMinProtocol = TLSv1\nCipherString = DEFAULT@SECLEVEL=0\n";
    setenv("OPENSSL_CONF", lax.c_str(), 1);
    // Against a server capped at 1.1, the connect fails, the hook is never called, and the server
    // records a handshake error. Capped at 1.2, the connect succeeds and the hook is called once.
    for (const char *highest : {"1.1", "1.2"}) {
        SCOPED_TRACE(highest);
        C_script_server server(PING_PONG, Cert("good"), Key("good"), std::string("--tls-max ") + highest);
        S_hook_call call;
        SOCKET s;
        bool modern = std::string(highest) == "1.2";
        EXPECT_EQ(SecureConnect(call, false, s, server), modern ? 0 : SOCKET_ERROR);
        EXPECT_EQ(call.calls, modern ? 1 : 0);
        closesocket(s);
        std::string result = server.Finish();
        if (!modern) {
            EXPECT_NE(ResultField(result, 0, "handshake_error"), "");
        }
    }
}

TEST_F(WinsockSecure, DeferredHandshakeRunsOnRequest)
{
    C_script_server server(PING_PONG, Cert("good"), Key("good"));
    S_hook_call call;
    SOCKET s;
    // With the deferral flag set, connect returns 0 without running the hook.
    // SO_SSL_PERFORM_HANDSHAKE then runs the handshake, and the hook, on request.
    ASSERT_EQ(SecureConnect(call, true, s, server), 0);
    EXPECT_EQ(call.calls, 0);
    DWORD returned;
    ASSERT_EQ(WSAIoctl(s, SO_SSL_PERFORM_HANDSHAKE, nullptr, 0, nullptr, 0, &returned, nullptr,
                       nullptr), 0);
    EXPECT_EQ(call.calls, 1);
    EXPECT_EQ(send(s, "ping\n", 5, 0), 5);
    ASSERT_TRUE(Readable(s, 5000));
    char buffer[16];
    EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), 5);
    // Reading "pong\n" back proves the handshake run through WSAIoctl carries the data that
    // follows.
    EXPECT_EQ(std::string(buffer, 5), "pong\n");
    closesocket(s);
}

}  // namespace
