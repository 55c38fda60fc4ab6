// Secure connections against Python's ssl server, with certificates made by openssl at test time
// and the test CA as the device's trust store.
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
#include "net_test_support.h"

using namespace net_test;

namespace {

const std::string &g_root = cehost::UseFreshDevice("net_secure_connection");

const char *const PING_PONG = R"([[["recv_until", "\n"], ["send", "pong\n"], ["close"]]])";

class SecureConnection : public C_certificate_suite {
protected:
    // Sends a ping and reads the answer over a connected connection.
    static std::string PingPong(S_net_fixture &f, C_tcp_connection *c)
    {
        c->SetReceiveAfterSend(3000);
        SendText(c, "ping\n", 0, false);
        PumpUntil([&] { return f.owner.Count(NET_CLOSED, c) + f.owner.Count(NET_ERROR, c) > 0; });
        C_byte_buffer line;
        return c->ReadLine(line) ? reinterpret_cast<const char *>(line.Data()) : "";
    }
};

TEST_F(SecureConnection, TrustedChainWithTheRightNameConnects)
{
    struct S_case {
        const char *cert;
        const char *host;
        bool accepted;
    } cases[] = {
        {"good", "localhost", true},
        {"good", "127.0.0.1", true},
        {"wrong", "localhost", false},
        {"self", "localhost", false},
        {"expired", "localhost", false},
        {"cn_only", "127.0.0.1", false},
    };
    for (const S_case &k : cases) {
        SCOPED_TRACE(std::string(k.cert) + " by " + k.host);
        C_script_server server(PING_PONG, Cert(k.cert), Key(k.cert));
        S_net_fixture f;
        C_tcp_connection *c = f.Create(nullptr, true, false);
        EXPECT_TRUE(c->IsSecure());
        c->Connect(k.host, server.Port(), 0);
        ASSERT_TRUE(PumpUntil([&] { return !f.owner.events.empty(); }));
        if (k.accepted) {
            EXPECT_EQ(f.owner.events[0].event, NET_CONNECTED);
            EXPECT_EQ(PingPong(f, c), "pong");
            EXPECT_EQ(ResultField(server.Finish(), 0, "received"), "ping\n");
        } else {
            EXPECT_EQ(f.owner.events[0].event, NET_ERROR);
            EXPECT_EQ(c->GetStatus(), CONNECTION_FAILED);
            EXPECT_EQ(Utf8(c->GetErrorText()), "Connection aborted. Error number 10053");
        }
        c->Release();
    }
}

TEST_F(SecureConnection, DeferredHandshakeGivesItsEventsInOrder)
{
    C_script_server server(PING_PONG, Cert("good"), Key("good"));
    S_net_fixture f;
    C_tcp_connection *c = f.Create(nullptr, false, true);
    c->Connect("localhost", server.Port(), 0);
    ASSERT_TRUE(PumpUntil([&] { return f.owner.Count(NET_CONNECTED) == 1; }));
    EXPECT_FALSE(c->IsSecure());
    ASSERT_TRUE(c->StartHandshake());
    EXPECT_TRUE(c->IsSecure());
    EXPECT_EQ(c->GetState(), CONNECTION_HANDSHAKE);
    ASSERT_TRUE(PumpUntil([&] { return f.owner.Count(NET_SECURED) == 1; }));
    EXPECT_EQ(c->GetStatus(), CONNECTION_DONE);
    EXPECT_EQ(PingPong(f, c), "pong");
    std::vector<E_net_event> expected = {NET_CONNECTED, NET_SECURED, NET_SENT, NET_DATA_RECEIVED,
                                         NET_CLOSED};
    EXPECT_EQ(f.owner.Of(c), expected);
    c->Release();
}

// One address, two names: the connection names its host in the handshake, and the server
// presents that name's certificate rather than the other one (which the name check refuses).
TEST_F(SecureConnection, ServerNameReachesAServerOfTwoNames)
{
    C_script_server server(PING_PONG, Cert("wrong"), Key("wrong"),
                           "--sni localhost " + Quote(Cert("good")) + " " + Quote(Key("good")));
    S_net_fixture f;
    C_tcp_connection *c = f.Create(nullptr, true, false);
    c->Connect("localhost", server.Port(), 0);
    ASSERT_TRUE(PumpUntil([&] { return !f.owner.events.empty(); }, 30000));
    EXPECT_EQ(f.owner.events[0].event, NET_CONNECTED);
    EXPECT_EQ(PingPong(f, c), "pong");
    EXPECT_EQ(ResultField(server.Finish(), 0, "sni"), "localhost");
    c->Release();
}

// A server that takes the connection and never answers the hello: the handshake goes on beside
// the program's messages and ends with the connection's time-out.
TEST_F(SecureConnection, SilentHandshakeTimesOut)
{
    C_script_server server(R"([[["no_tls"], ["hold", 10000]]])", Cert("good"), Key("good"));
    S_net_fixture f;
    C_tcp_connection *c = f.Create(nullptr, true, false);
    uint32_t start = GetTickMs();
    c->Connect("localhost", server.Port(), 800);
    EXPECT_EQ(c->GetStatus(), CONNECTION_BUSY);
    ASSERT_TRUE(PumpUntil([&] { return !f.owner.events.empty(); }, 30000));
    EXPECT_GE(GetTickMs() - start, 750u);
    EXPECT_EQ(f.owner.Of(c), std::vector<E_net_event>{NET_ERROR});
    EXPECT_EQ(Utf8(c->GetErrorText()), "Time-out");
    c->Release();
}

// The handshake runs on from the poll: it starts, and its failure comes as the event.
TEST_F(SecureConnection, DeferredHandshakeWithTheWrongNameFails)
{
    C_script_server server(PING_PONG, Cert("wrong"), Key("wrong"));
    S_net_fixture f;
    C_tcp_connection *c = f.Create(nullptr, false, true);
    c->Connect("localhost", server.Port(), 0);
    ASSERT_TRUE(PumpUntil([&] { return f.owner.Count(NET_CONNECTED) == 1; }));
    EXPECT_TRUE(c->StartHandshake());
    EXPECT_EQ(c->GetState(), CONNECTION_HANDSHAKE);
    ASSERT_TRUE(PumpUntil([&] { return f.owner.Count(NET_ERROR) == 1; }));
    EXPECT_EQ(f.owner.Count(NET_SECURED), 0);
    EXPECT_EQ(Utf8(c->GetErrorText()), "Connection aborted. Error number 10053");
    c->Release();
}

}  // namespace
