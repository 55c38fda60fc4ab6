// The network manager with the connection manager's stand-in: connections that wait for the
// network, each outcome of a connection request, stale messages, and the release of the link.
#include "ce_connmgr.h"
#include "net_test_support.h"

using namespace net_test;

namespace {

const std::string &g_root = cehost::UseFreshDevice("net_manager");

// Sets the stand-in's switches for one test and clears them after it.
struct S_switches {
    std::vector<std::string> names;
    void Set(const char *name, const char *arg)
    {
        cehost::SetFault(name, arg);
        names.push_back(name);
    }
    ~S_switches()
    {
        for (const std::string &n : names)
            cehost::SetFault(n.c_str(), nullptr);
    }
};

TEST(NetManager, CreatesItsWindowAndCountsConnections)
{
    S_net_fixture f(u"The Internet", 1234);
    EXPECT_TRUE(IsWindow(f.manager->GetWindow()));
    EXPECT_EQ(f.manager->GetDefaultTimeout(), 1234);
    C_tcp_connection *a = f.Create();
    C_tcp_connection *b = f.Create();
    EXPECT_EQ(f.manager->GetConnectionCount(), 2u);
    a->Release();
    EXPECT_EQ(f.manager->GetConnectionCount(), 1u);
    // A connection holds the manager: it outlives the owner's reference.
    f.manager->AddRef();
    EXPECT_EQ(f.manager->Release(), 2);
    b->Release();
    C_vector<S_net_destination> destinations;
    EXPECT_LT(f.manager->EnumerateDestinations(destinations), 0);
    ASSERT_EQ(destinations.Size(), 2u);
    EXPECT_TRUE(destinations[0].name.EqualsText(u"The Internet"));
    EXPECT_EQ(destinations[1].index, 1);
}

// Both connections wait in state 1 while the link is set up; both open their sockets on status
// 16, and each event carries its own user value.
TEST(NetManager, TwoConnectionsWaitForTheNetwork)
{
    S_switches s;
    // Long enough that the link is still coming up after the pump below, on a busy host too.
    s.Set("connmgr-delay", "1500");
    C_script_server server(R"([[["close"]], [["close"]]])");
    S_net_fixture f(u"The Internet");
    int user_a = 1, user_b = 2;
    C_tcp_connection *a = f.Create(&user_a, false, false, u"\\wait_a.log");
    C_tcp_connection *b = f.Create(&user_b, false, false, u"\\wait_b.log");
    int requests = cehost::LastConnectionRequest().count;
    a->Connect("127.0.0.1", server.Port(), 0);
    b->Connect("127.0.0.1", server.Port(), 0);
    EXPECT_EQ(a->GetState(), CONNECTION_WAITING_NETWORK);
    EXPECT_EQ(b->GetState(), CONNECTION_WAITING_NETWORK);
    EXPECT_EQ(a->GetStatus(), CONNECTION_BUSY);
    EXPECT_TRUE(f.manager->IsEstablishing());
    EXPECT_EQ(cehost::LastConnectionRequest().count, requests + 1);
    EXPECT_EQ(cehost::LastConnectionRequest().destination, "The Internet");
    EXPECT_EQ(cehost::LastConnectionRequest().priority, 0x8000u);
    PumpFor(150);
    EXPECT_TRUE(f.owner.events.empty());
    ASSERT_TRUE(PumpUntil([&] { return f.owner.Count(NET_CONNECTED) == 2; }));
    EXPECT_TRUE(f.manager->IsConnected());
    EXPECT_FALSE(f.manager->IsEstablishing());
    for (const S_event &e : f.owner.events)
        EXPECT_EQ(e.user_value, e.connection == a ? static_cast<void *>(&user_a) : &user_b);
    EXPECT_EQ(ReadDeviceFile("\\wait_a.log"),
              "connecting to host: 127.0.0.1\nStarting connection initiator\nInitiator result: 16\n");
    EXPECT_EQ(ReadDeviceFile("\\wait_b.log"),
              "connecting to host: 127.0.0.1\nConnection is initiating, waiting...\n");
    // Once the link is up, the next connection goes straight to its socket.
    a->Release();
    C_tcp_connection *c = f.Create(nullptr, false, false, u"\\wait_c.log");
    C_script_server more(R"([[["close"]]])");
    c->Connect("127.0.0.1", more.Port(), 0);
    EXPECT_EQ(c->GetState(), CONNECTION_CONNECTING);
    EXPECT_EQ(ReadDeviceFile("\\wait_c.log"),
              "connecting to host: 127.0.0.1\nCon st: 16\nConnection already initiated\n");
    b->Release();
    c->Release();
}

// Every failure status fails every waiting connection with its text and drops the link.
TEST(NetManager, ConnectionManagerFailuresFailTheWaitingConnections)
{
    struct S_case {
        const char *outcome;
        const char *text;
    } cases[] = {
        {"disconnected", "Connection is disconnected"},
        {"failed", "Connection failed and cannot not be reestablished"},
        {"aborted", "User aborted connection"},
        {"disabled", "Connection is ready to connect but disabled"},
        {"no-path", "No path could be found to destination"},
    };
    for (const S_case &k : cases) {
        SCOPED_TRACE(k.outcome);
        S_switches s;
        s.Set("connmgr-outcome", k.outcome);
        S_net_fixture f(u"The Internet");
        int user_a = 1, user_b = 2;
        C_tcp_connection *a = f.Create(&user_a);
        C_tcp_connection *b = f.Create(&user_b);
        a->Connect("127.0.0.1", 9, 0);
        b->Connect("127.0.0.1", 9, 0);
        ASSERT_TRUE(PumpUntil([&] { return f.owner.Count(NET_ERROR) == 2; }));
        EXPECT_EQ(Utf8(a->GetErrorText()), k.text);
        EXPECT_EQ(Utf8(b->GetErrorText()), k.text);
        for (const S_event &e : f.owner.events)
            EXPECT_EQ(e.user_value, e.connection == a ? static_cast<void *>(&user_a) : &user_b);
        EXPECT_EQ(f.manager->GetConnectionHandle(), nullptr);
        EXPECT_FALSE(f.manager->IsEstablishing());
        EXPECT_EQ(cehost::OpenConnectionCount(), 0);
        a->Release();
        b->Release();
    }
}

TEST(NetManager, RequestWithoutAMatchingDestinationLetsThePlatformChoose)
{
    S_switches s;
    s.Set("connmgr-destinations", "Work|Other");
    C_script_server server(R"([[["close"]]])");
    S_net_fixture f(u"The Internet");
    C_tcp_connection *c = f.Create();
    c->Connect("127.0.0.1", server.Port(), 0);
    ASSERT_TRUE(PumpUntil([&] { return f.owner.Count(NET_CONNECTED) == 1; }));
    EXPECT_EQ(cehost::LastConnectionRequest().destination, "");
    c->Release();
}

TEST(NetManager, RefusedRequestFailsTheConnection)
{
    S_switches s;
    s.Set("connmgr-refuse", "");
    S_net_fixture f(u"The Internet");
    C_tcp_connection *c = f.Create();
    c->Connect("127.0.0.1", 9, 0);
    ASSERT_TRUE(PumpUntil([&] { return f.owner.Count(NET_ERROR) == 1; }));
    EXPECT_EQ(Utf8(c->GetErrorText()), "Can't initiate connection");
    c->Release();
}

TEST(NetManager, NetworkThatNeverAnswersTimesOut)
{
    S_switches s;
    s.Set("connmgr-outcome", "silent");
    S_net_fixture f(u"The Internet");
    C_tcp_connection *c = f.Create();
    c->Connect("127.0.0.1", 9, 300);
    ASSERT_TRUE(PumpUntil([&] { return f.owner.Count(NET_ERROR) == 1; }));
    EXPECT_EQ(Utf8(c->GetErrorText()), "Time-out");
    c->Release();
}

// A link that went down since it came up is dropped by the next Connect, which asks again.
TEST(NetManager, LostLinkIsRequestedAgain)
{
    S_switches s;
    C_script_server server(R"([[["close"]], [["close"]]])");
    S_net_fixture f(u"The Internet");
    C_tcp_connection *a = f.Create();
    a->Connect("127.0.0.1", server.Port(), 0);
    ASSERT_TRUE(PumpUntil([&] { return f.owner.Count(NET_CONNECTED) == 1; }));
    int requests = cehost::LastConnectionRequest().count;
    s.Set("connmgr-dropped", "");
    C_tcp_connection *b = f.Create(nullptr, false, false, u"\\lost.log");
    b->Connect("127.0.0.1", server.Port(), 0);
    EXPECT_EQ(cehost::LastConnectionRequest().count, requests + 1);
    EXPECT_EQ(b->GetState(), CONNECTION_WAITING_NETWORK);
    EXPECT_EQ(ReadDeviceFile("\\lost.log"),
              "connecting to host: 127.0.0.1\nCon st: 32\nStarting connection initiator\n");
    cehost::SetFault("connmgr-dropped", nullptr);
    ASSERT_TRUE(PumpUntil([&] { return f.owner.Count(NET_CONNECTED) == 2; }));
    a->Release();
    b->Release();
}

// Timers and messages for connections that are gone, and status messages nobody asked for.
TEST(NetManager, StaleMessagesAreIgnored)
{
    S_net_fixture f(u"The Internet");
    // Made first, so that the gone one's address is not reused for it.
    C_tcp_connection *live = f.Create();
    C_tcp_connection *gone = f.Create();
    WPARAM stale = reinterpret_cast<WPARAM>(gone);
    gone->Release();
    HWND w = f.manager->GetWindow();
    PostMessageW(w, WM_TIMER, stale, 0);
    PostMessageW(w, MSG_SOCKET_ERROR, stale, 0);
    PostMessageW(w, MSG_SOCKET_CONNECTED, stale, 0);
    PostMessageW(w, WM_TIMER, 0x5a5a5a5a, 0);
    PostMessageW(w, MSG_CONNMGR_STATUS, CONNMGR_STATUS_CONNECTED, 0);
    PumpFor(200);
    EXPECT_TRUE(f.owner.events.empty());
    EXPECT_FALSE(f.manager->IsConnected());
    EXPECT_EQ(live->GetStatus(), CONNECTION_DONE);
    live->Release();
}

// The owner may release a connection from its event.
TEST(NetManager, OwnerReleasesTheConnectionInItsEvent)
{
    C_script_server server(R"([[["send", "bye"], ["close"]]])");
    S_net_fixture f;
    C_tcp_connection *c = f.Create();
    bool released = false;
    f.owner.on_event = [&](const S_event &e) {
        if (!released && (e.event == NET_DATA_RECEIVED || e.event == NET_CLOSED || e.event == NET_ERROR)) {
            e.connection->Release();
            released = true;
        }
    };
    c->Connect("127.0.0.1", server.Port(), 0);
    ASSERT_TRUE(PumpUntil([&] { return f.owner.Count(NET_CONNECTED) == 1; }));
    c->Receive(2000);
    ASSERT_TRUE(PumpUntil([&] { return f.manager->GetConnectionCount() == 0; }));
    PumpFor(150);
}

// The owner has let the manager go; the last connection, released from its event, takes the
// manager (and its window) with it in the middle of the manager's own dispatch.
TEST(NetManager, LastConnectionTakesTheManagerWithItFromAnEvent)
{
    C_script_server server(R"([[["send", "bye"], ["close"]]])");
    C_test_owner owner;
    C_socket_manager *manager = CreateNetManager(&owner, u"", 5000);
    HWND window = manager->GetWindow();
    C_tcp_connection *c = CreateTcpConnection(manager, nullptr, false, false, nullptr);
    manager->Release();
    bool released = false;
    owner.on_event = [&](const S_event &e) {
        if (!released && (e.event == NET_CLOSED || e.event == NET_ERROR)) {
            e.connection->Release();
            released = true;
        }
    };
    c->Connect("127.0.0.1", server.Port(), 0);
    ASSERT_TRUE(PumpUntil([&] { return owner.Count(NET_CONNECTED) == 1; }));
    c->Receive(2000);
    ASSERT_TRUE(PumpUntil([&] { return released; }));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(cehost::OpenSocketCount(), 0);
    PumpFor(100);
}

// A link dialled for the program is released with the manager.
TEST(NetManager, DestructionReleasesTheLink)
{
    C_script_server server(R"([[["close"]]])");
    {
        S_net_fixture f(u"The Internet");
        C_tcp_connection *c = f.Create();
        c->Connect("127.0.0.1", server.Port(), 0);
        ASSERT_TRUE(PumpUntil([&] { return f.owner.Count(NET_CONNECTED) == 1; }));
        EXPECT_EQ(cehost::OpenConnectionCount(), 1);
        uint32_t before = GetTickMs();
        EXPECT_LE(before - f.manager->GetLastActivityTime(), 5000u);
        c->Release();
    }
    EXPECT_EQ(cehost::OpenConnectionCount(), 0);
    EXPECT_EQ(cehost::OpenSocketCount(), 0);
}

}  // namespace
