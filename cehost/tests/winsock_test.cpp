// Winsock over the host's sockets and the secure extension over OpenSSL, against the scripted
// server on 127.0.0.1: Winsock error codes, select over socket sets, the certificate hook's chain
// and verification flags.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ce.h"
#include "ce_winsock.h"
#include "cehost.h"
#include "script_server.h"

using namespace script_server;

namespace {

const std::string &g_root = cehost::UseFreshDevice("cehost_winsock");

sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    return a;
}

int ConnectTo(SOCKET s, uint16_t port)
{
    sockaddr_in a = Loopback(port);
    return connect(s, reinterpret_cast<const sockaddr *>(&a), sizeof a);
}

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
    ASSERT_EQ(WSAStartup(0x0202, &data), 0);
    EXPECT_EQ(data.wVersion, 0x0202);
    EXPECT_EQ(WSAStartup(0x0101, &data), WSAVERNOTSUPPORTED);
    char byte;
    EXPECT_EQ(recv(12345, &byte, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    uint16_t port;
    {
        C_script_server closed("[]");
        port = closed.Port();
    }
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(s, INVALID_SOCKET);
    EXPECT_EQ(ConnectTo(s, port), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
    EXPECT_EQ(closesocket(s), 0);
    EXPECT_EQ(closesocket(s), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    EXPECT_EQ(WSACleanup(), 0);
}

TEST(Winsock, SendSelectReceiveAndClose)
{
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
    EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), 0);
    EXPECT_EQ(shutdown(s, SD_BOTH), 0);
    EXPECT_EQ(closesocket(s), 0);
    EXPECT_EQ(ResultField(server.Finish(), 0, "received"), "abc");
}

TEST(Winsock, HostLookupAndItsFault)
{
    int before = cehost::HostLookupCount();
    hostent *h = gethostbyname("localhost");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ntohl(*reinterpret_cast<ULONG *>(h->h_addr_list[0])), 0x7f000001u);
    cehost::SetFault("winsock-host-not-found", "");
    EXPECT_EQ(gethostbyname("localhost"), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
    cehost::SetFault("winsock-host-not-found", nullptr);
    EXPECT_EQ(cehost::HostLookupCount(), before + 2);
    EXPECT_EQ(inet_addr("10.1.2.3"), htonl(0x0a010203));
    EXPECT_EQ(inet_addr("localhost"), INADDR_NONE);
}

struct S_hook_call {
    int calls = 0;
    DWORD type = 0, chain_length = 0, flags = 0;
    std::string first;
    int verdict = SSL_ERR_OKAY;
};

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

const char *const PING_PONG = R"([[["recv_until", "\n"], ["send", "pong\n"], ["close"]]])";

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
    call.verdict = SSL_ERR_BAD_DATA;
    SOCKET s;
    EXPECT_EQ(SecureConnect(call, false, s, server), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNABORTED);
    closesocket(s);
}

TEST_F(WinsockSecure, DeferredHandshakeRunsOnRequest)
{
    C_script_server server(PING_PONG, Cert("good"), Key("good"));
    S_hook_call call;
    SOCKET s;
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
    EXPECT_EQ(std::string(buffer, 5), "pong\n");
    closesocket(s);
}

}  // namespace
