// Plain TCP connections against the scripted server on 127.0.0.1, driven through the platform's
// message loop and the manager's hidden window.
#include <zlib.h>

#include <algorithm>
#include <memory>

#include "net_test_support.h"

using namespace net_test;

namespace {

const std::string &g_root = cehost::UseFreshDevice("net_tcp_connection");

// Connects to the server and waits for the outcome; true when connected.
bool ConnectTo(S_net_fixture &f, C_tcp_connection *c, uint16_t port, const char *host = "127.0.0.1")
{
    c->Connect(host, port, 0);
    // The PumpUntil result is ignored on purpose: if pumping gives up, neither event was counted,
    // so the return below is false and callers that ASSERT on it still stop.
    PumpUntil([&] { return f.owner.Count(NET_CONNECTED, c) + f.owner.Count(NET_ERROR, c) > 0; });
    // Requires exactly one NET_CONNECTED for this connection, so a stray second connect event
    // would also count as failure.
    return f.owner.Count(NET_CONNECTED, c) == 1;
}

TEST(TcpConnection, ConnectSendReceiveAndClose)
{
    C_script_server server(R"([[["recv_until", "\r\n"], ["send", "hello\r\n"], ["close"]]])");
    S_net_fixture f;
    // The address of user travels with the connection and comes back as user_value on each event,
    // which the loop further down checks.
    int user = 7;
    C_tcp_connection *c = f.Create(&user);
    // The manager counts live connections: 1 after Create here, and 0 again once Release drops it
    // further down.
    EXPECT_EQ(f.manager->GetConnectionCount(), 1u);
    // A connection that has not connected yet reports CONNECTION_DONE, not BUSY.
    EXPECT_EQ(c->GetStatus(), CONNECTION_DONE);
    ASSERT_TRUE(ConnectTo(f, c, server.Port()));
    EXPECT_EQ(c->GetRemoteAddress(), 0x7f000001u);
    EXPECT_EQ(c->GetLocalAddress(), 0x7f000001u);
    EXPECT_EQ(c->GetPort(), server.Port());
    SendText(c, "ping\r\n", 0, false);
    // Right after SendText the state is SENDING, and the status returns to DONE only once NET_SENT
    // has been delivered.
    EXPECT_EQ(c->GetState(), CONNECTION_SENDING);
    ASSERT_TRUE(PumpUntil([&] { return f.owner.Count(NET_SENT) == 1; }));
    EXPECT_EQ(c->GetStatus(), CONNECTION_DONE);
    c->Receive(0);
    // The server's script sends its line and closes, so the close arrives with the data already
    // queued, and ReadLine still finds "hello" after the close.
    ASSERT_TRUE(PumpUntil([&] { return f.owner.Count(NET_CLOSED) == 1; }));
    C_byte_buffer line;
    ASSERT_TRUE(c->ReadLine(line));
    // ReadLine gives the line without its CR LF and with a terminating NUL, so Data() can be
    // compared as a C string.
    EXPECT_STREQ(reinterpret_cast<const char *>(line.Data()), "hello");
    EXPECT_EQ(c->GetStatus(), CONNECTION_CLOSED);
    std::vector<E_net_event> expected = {NET_CONNECTED, NET_SENT, NET_DATA_RECEIVED, NET_CLOSED};
    EXPECT_EQ(f.owner.Of(c), expected);
    for (const S_event &e : f.owner.events)
        EXPECT_EQ(e.user_value, &user);
    // The byte counters cover payload only: "ping\r\n" is 6 bytes sent and "hello\r\n" is 7 bytes
    // received.
    EXPECT_EQ(f.manager->GetBytesSent(), 6u);
    EXPECT_EQ(f.manager->GetBytesReceived(), 7u);
    c->Release();
    EXPECT_EQ(f.manager->GetConnectionCount(), 0u);
    // Finish returns the server's result record, and field "received" of script 0 holds what the
    // peer actually read.
    EXPECT_EQ(ResultField(server.Finish(), 0, "received"), "ping\r\n");
    // ResetCounters zeroes the sent and received totals together.
    f.manager->ResetCounters();
    EXPECT_EQ(f.manager->GetBytesSent() + f.manager->GetBytesReceived(), 0u);
}

// Segments 200 ms apart arrive as separate chunks (the poll runs every 50 ms).
TEST(TcpConnection, ReadLineAcrossChunks)
{
    // The CR of the first line ends one chunk and its LF begins the next, so line assembly must
    // carry a half-seen CR LF across chunks; "tail" ends with a bare LF, so LF alone also ends a
    // line.
    C_script_server server(R"([[["send", "GET"], ["sleep", 200], ["send", " /x"],
        ["sleep", 200], ["send", " HTTP\r"], ["sleep", 200], ["send", "\nnext\r\nta"], ["sleep", 200],
        ["send", "il\n"], ["hold", 2000]]])");
    S_net_fixture f;
    C_tcp_connection *c = f.Create();
    ASSERT_TRUE(ConnectTo(f, c, server.Port()));
    std::vector<std::string> lines;
    std::vector<int> false_reads;
    // Each data event drains every complete line now queued, then probes once more to show a
    // failed ReadLine leaves nothing half-consumed.
    f.owner.on_event = [&](const S_event &e) {
        if (e.event != NET_DATA_RECEIVED)
            return;
        C_byte_buffer line;
        int misses = 0;
        while (true) {
            if (!c->ReadLine(line)) {
                misses++;
                // Until more data comes, further calls fail at once as well.
                if (c->ReadLine(line))
                    ADD_FAILURE() << "a line appeared without new data";
                break;
            }
            lines.push_back(reinterpret_cast<const char *>(line.Data()));
            // Count is the text length plus one, so the buffer includes the terminating NUL.
            EXPECT_EQ(line.Count(), lines.back().size() + 1);
        }
        false_reads.push_back(misses);
    };
    c->Receive(3000);
    // Three lines are expected: "GET /x HTTP" built from four chunks, then "next", then "tail"
    // built from two.
    ASSERT_TRUE(PumpUntil([&] { return lines.size() == 3; }));
    EXPECT_EQ(lines, (std::vector<std::string>{"GET /x HTTP", "next", "tail"}));
    EXPECT_EQ(c->GetBytesAvailable(), 0u);
    // Three chunks of the first line, each leaving no complete line.
    EXPECT_GE(f.owner.Count(NET_DATA_RECEIVED), 4);
    // Stop closes the connection locally and leaves status CLOSED without a peer close.
    c->Stop();
    EXPECT_EQ(c->GetStatus(), CONNECTION_CLOSED);
    c->Release();
}

TEST(TcpConnection, PeekDiscardAndReadPartWayIntoChunks)
{
    // The two sends are 10 and 8 bytes ("abc", CR LF, "def"), so 18 bytes queue in two chunks.
    C_script_server server(R"([[["send", "0123456789"], ["sleep", 200], ["send", "abc\r\ndef"],
        ["hold", 2000]]])");
    S_net_fixture f;
    C_tcp_connection *c = f.Create();
    ASSERT_TRUE(ConnectTo(f, c, server.Port()));
    c->Receive(3000);
    ASSERT_TRUE(PumpUntil([&] { return c->GetBytesAvailable() == 18; }));
    EXPECT_EQ(f.owner.Count(NET_DATA_RECEIVED), 2);
    C_byte_buffer out;
    // The first count is a minimum: asking for 19 of 18 bytes fails and leaves everything queued.
    EXPECT_FALSE(c->Peek(out, 19, 0));
    EXPECT_EQ(c->GetBytesAvailable(), 18u);
    // The second count caps the result, 0 taking all: minimum 0 and cap 4 give "0123" without
    // consuming it.
    ASSERT_TRUE(c->Peek(out, 0, 4));
    EXPECT_EQ(Text(out), "0123");
    c->Discard(3);
    // After Discard(3), exactly the 15 remaining bytes are there, so a minimum of 15 succeeds and
    // returns all of them.
    ASSERT_TRUE(c->Peek(out, 15, 0));
    EXPECT_EQ(Text(out), "3456789abc\r\ndef");
    c->Discard(5);
    // Discard(5) left "89abc\r\ndef"; reading at least 1 and at most 3 takes "89a" and leaves
    // "bc\r\ndef".
    ASSERT_TRUE(c->Read(out, 1, 3));
    EXPECT_EQ(Text(out), "89a");
    // "bc" CR LF "def": the line leaves "def" queued.
    ASSERT_TRUE(c->ReadLine(out));
    EXPECT_STREQ(reinterpret_cast<const char *>(out.Data()), "bc");
    EXPECT_EQ(c->GetBytesAvailable(), 3u);
    // "def" has no line end, so ReadLine fails and leaves it queued, as the Read below then shows.
    EXPECT_FALSE(c->ReadLine(out));
    EXPECT_FALSE(c->Peek(out, 10, 0));
    ASSERT_TRUE(c->Read(out, 0, 0));
    EXPECT_EQ(Text(out), "def");
    EXPECT_FALSE(c->Read(out, 0, 0));
    // Discarding more than is queued (5 of 0) just leaves the queue empty.
    c->Discard(5);
    EXPECT_EQ(c->GetBytesAvailable(), 0u);
    c->Release();
}

TEST(TcpConnection, StreamOf200KbWithChecksumAndPerPollLimit)
{
    // 200 * 1024 = 204800, the same length the server script streams.
    const uint32_t size = 200 * 1024;
    C_script_server server(R"([[["send_stream", 204800], ["close"]]])");
    S_net_fixture f;
    C_tcp_connection *c = f.Create();
    ASSERT_TRUE(ConnectTo(f, c, server.Port()));
    // crc32(0, nullptr, 0) yields zlib's initial value, so the running checksum matches one
    // computed over the whole stream in one go.
    uLong crc = crc32(0, nullptr, 0);
    uint32_t total = 0, largest = 0;
    f.owner.on_event = [&](const S_event &e) {
        C_byte_buffer out;
        // Read with minimum 0 and no cap drains everything queued, so each chunk is checksummed
        // exactly once and in order.
        if (e.event == NET_DATA_RECEIVED && c->Read(out, 0, 0)) {
            crc = crc32(crc, out.Data(), out.Count());
            total += out.Count();
            largest = std::max(largest, out.Count());
        }
    };
    c->Receive(5000);
    ASSERT_TRUE(PumpUntil([&] { return f.owner.Count(NET_CLOSED) == 1; }, 30000));
    EXPECT_EQ(total, size);
    EXPECT_EQ(f.manager->GetBytesReceived(), size);
    // One poll stops once 16384 bytes were read: at most one block of 1007 beyond.
    EXPECT_LE(largest, 16384u + 1006u);
    // 204800 / (16384 + 1006) = 11.78, so at least 11 data events must have been needed.
    EXPECT_GE(f.owner.Count(NET_DATA_RECEIVED), int(size / (16384 + 1006)));
    std::string result = server.Finish();
    EXPECT_EQ(ResultField(result, 0, "sent_len"), std::to_string(size));
    // The server's checksum of what it sent must equal the running checksum, which proves no bytes
    // were lost, repeated or reordered.
    EXPECT_EQ(ResultField(result, 0, "sent_crc"), std::to_string(crc));
    c->Release();
}

TEST(TcpConnection, RefusedConnectionFailsWithItsText)
{
    uint16_t port;
    {
        C_script_server closed("[]");     // listens, accepts nobody and ends: the port is free
        port = closed.Port();
        // Finishing the server before connecting leaves a port with nothing listening, so the
        // connect is refused.
        closed.Finish();
    }
    S_net_fixture f;
    // The fourth argument names a log file on the device, which is compared line by line below.
    C_tcp_connection *c = f.Create(nullptr, false, false, u"\\refused.log");
    EXPECT_FALSE(ConnectTo(f, c, port));
    EXPECT_EQ(f.owner.Count(NET_ERROR, c), 1);
    EXPECT_EQ(c->GetStatus(), CONNECTION_FAILED);
    // 10061 is the Winsock code for a refused connection.
    EXPECT_EQ(Utf8(c->GetErrorText()), "Connection refused. Error number 10061");
    std::string log = ReadDeviceFile("\\refused.log");
    // The log records the host, the access point choice and the raw connect error code, in that
    // order.
    EXPECT_EQ(log, "connecting to host: 127.0.0.1\nUsing automatic access point\n"
                   "connect error: 10061\n");
    c->Release();
}

TEST(TcpConnection, SilentServerTimesOut)
{
    // The server holds the connection without sending, so only the receive time-out can end the
    // wait.
    C_script_server server(R"([[["hold", 3000]]])");
    S_net_fixture f;
    C_tcp_connection *c = f.Create(nullptr, false, false, u"\\silent.log");
    ASSERT_TRUE(ConnectTo(f, c, server.Port()));
    uint32_t start = GetTickMs();
    c->Receive(300);
    ASSERT_TRUE(PumpUntil([&] { return f.owner.Count(NET_ERROR) > 0; }));
    // The error must not come before about 300 ms; 250 leaves room for the tick and poll
    // granularity.
    EXPECT_GE(GetTickMs() - start, 250u);
    EXPECT_EQ(Utf8(c->GetErrorText()), "Time-out");
    EXPECT_EQ(c->GetStatus(), CONNECTION_FAILED);
    // The failure is reported once.
    PumpFor(400);
    EXPECT_EQ(f.owner.Count(NET_ERROR), 1);
    std::string log = ReadDeviceFile("\\silent.log");
    EXPECT_NE(log.find("Time-out\n"), std::string::npos) << log;
    c->Release();
}

// A listener that never accepts: Connect returns at once, the program's messages go on, and the
// connection's time-out ends the connect.
TEST(TcpConnection, ConnectThatNeverCompletesTimesOut)
{
    std::unique_ptr<C_script_server> server(C_script_server::NeverAccepting());
    S_net_fixture f;
    C_tcp_connection *c = f.Create();
    uint32_t start = GetTickMs();
    // The 800 ms argument is the connect time-out; Connect returns at once with state CONNECTING
    // and status BUSY.
    c->Connect("127.0.0.1", server->Port(), 800);
    EXPECT_EQ(c->GetState(), CONNECTION_CONNECTING);
    EXPECT_EQ(c->GetStatus(), CONNECTION_BUSY);
    int turns = 0;
    // ++turns is never zero, so it only counts how often the loop checked; more than 20 turns
    // proves messages kept flowing while the connect was pending.
    ASSERT_TRUE(PumpUntil([&] { return ++turns && f.owner.Count(NET_ERROR) > 0; }, 30000));
    EXPECT_GE(GetTickMs() - start, 750u);
    EXPECT_GT(turns, 20);
    EXPECT_EQ(Utf8(c->GetErrorText()), "Time-out");
    EXPECT_EQ(f.owner.Of(c), std::vector<E_net_event>{NET_ERROR});
    c->Release();
    // After Release no socket remains open, including the one whose connect never finished.
    EXPECT_EQ(cehost::OpenSocketCount(), 0);
}

// A slow name server: the lookup runs beside the message loop, within the connection's time-out.
TEST(TcpConnection, SlowLookupRunsBesideTheProgram)
{
    C_script_server server(R"([[["close"]]])");
    S_net_fixture f;
    // The injected 2000 ms lookup delay exceeds the 500 ms time-out, so the time-out must fire
    // while the lookup is still running.
    cehost::SetFault("winsock-lookup-delay", "2000");
    C_tcp_connection *slow = f.Create();
    slow->Connect("localhost", server.Port(), 500);
    EXPECT_EQ(slow->GetState(), CONNECTION_RESOLVING);
    ASSERT_TRUE(PumpUntil([&] { return f.owner.Count(NET_ERROR, slow) > 0; }, 30000));
    EXPECT_EQ(Utf8(slow->GetErrorText()), "Time-out");
    // Its lookup ends later on its own. (A new connection may take its address: forget its events.)
    slow->Release();
    f.owner.events.clear();
    // A 200 ms delay with no time-out (0) must still complete, so the resolving state can end in a
    // connect.
    cehost::SetFault("winsock-lookup-delay", "200");
    C_tcp_connection *c = f.Create();
    c->Connect("localhost", server.Port(), 0);
    EXPECT_EQ(c->GetState(), CONNECTION_RESOLVING);
    ASSERT_TRUE(PumpUntil([&] { return !f.owner.events.empty(); }, 30000));
    EXPECT_EQ(f.owner.Of(c), std::vector<E_net_event>{NET_CONNECTED}) << Utf8(c->GetErrorText());
    EXPECT_EQ(c->GetRemoteAddress(), 0x7f000001u);
    // Clearing the fault keeps later tests free of the delay.
    cehost::SetFault("winsock-lookup-delay", nullptr);
    c->Release();
}

// Data and the close arrive together: the data event comes first, the close after the owner had
// the chance to read; the close reaches the owner also when it leaves bytes queued.
TEST(TcpConnection, PeerCloseComesAfterTheQueuedData)
{
    struct S_case {
        bool read_all;
    } cases[] = {{true}, {false}};
    for (const S_case &k : cases) {
        SCOPED_TRACE(k.read_all ? "owner reads everything" : "owner leaves a partial line");
        // "line\r\npartial" is 13 bytes; after ReadLine takes "line" with its CR LF, the 7 bytes
        // of "partial" stay queued.
        C_script_server server(R"([[["send", "line\r\npartial"], ["close"]]])");
        S_net_fixture f;
        C_tcp_connection *c = f.Create();
        ASSERT_TRUE(ConnectTo(f, c, server.Port()));
        std::vector<uint32_t> queued_at_close;
        f.owner.on_event = [&](const S_event &e) {
            C_byte_buffer out;
            if (e.event == NET_DATA_RECEIVED) {
                // With read_all, one Read with no limits empties the queue; otherwise only
                // complete lines are taken.
                if (k.read_all)
                    c->Read(out, 0, 0);
                else
                    while (c->ReadLine(out)) {
                    }
            }
            if (e.event == NET_CLOSED)
                queued_at_close.push_back(c->GetBytesAvailable());
        };
        c->Receive(2000);
        // The 1500 ms bound is below the 2000 ms receive time-out, so a time-out error cannot be
        // what ends this wait.
        ASSERT_TRUE(PumpUntil([&] { return f.owner.Count(NET_CLOSED) + f.owner.Count(NET_ERROR) > 0; },
                              1500));
        std::vector<E_net_event> expected = {NET_CONNECTED, NET_DATA_RECEIVED, NET_CLOSED};
        EXPECT_EQ(f.owner.Of(c), expected);
        EXPECT_EQ(c->GetStatus(), CONNECTION_CLOSED);
        ASSERT_EQ(queued_at_close.size(), 1u);
        EXPECT_EQ(queued_at_close[0], k.read_all ? 0u : 7u);
        C_byte_buffer out;
        // After the close, Read succeeds only when the owner left bytes queued, so queued data
        // outlives the closed connection.
        EXPECT_EQ(c->Read(out, 0, 0), !k.read_all);
        c->Release();
    }
}

// A reset after the data, in a later poll or in the same one: the data comes first, then the error.
TEST(TcpConnection, ResetAfterDataIsReported)
{
    // The first script resets in a later poll after the data, the second resets in the same poll.
    const char *scripts[] = {
        R"([[["send", "x"], ["sleep", 300], ["reset"]]])",
        R"([[["send", "x"], ["reset"]]])",
    };
    for (const char *script : scripts) {
        SCOPED_TRACE(script);
        C_script_server server(script);
        S_net_fixture f;
        C_tcp_connection *c = f.Create();
        ASSERT_TRUE(ConnectTo(f, c, server.Port()));
        c->Receive(3000);
        ASSERT_TRUE(PumpUntil([&] { return f.owner.Count(NET_ERROR) > 0; }, 2000));
        std::vector<E_net_event> expected = {NET_CONNECTED, NET_DATA_RECEIVED, NET_ERROR};
        EXPECT_EQ(f.owner.Of(c), expected);
        EXPECT_EQ(Utf8(c->GetErrorText()), "Connection reset by peer. Error number 10054");
        C_byte_buffer out;
        // Data that arrived before the reset stays readable after the error.
        EXPECT_TRUE(c->Read(out, 0, 0));
        EXPECT_EQ(Text(out), "x");
        c->Release();
    }
}

// Connecting to a host name resolves it once; the same host and port again use the cache, and a
// dotted address is never looked up.
TEST(TcpConnection, OneResolutionForTheSameHostAndPort)
{
    // Three scripts, one for each of the three connections accepted below.
    C_script_server server(R"([[["close"]], [["close"]], [["close"]]])");
    S_net_fixture f;
    // Lookups are counted relative to this baseline, so lookups made earlier in the process do not
    // affect the test.
    int before = cehost::HostLookupCount();
    C_tcp_connection *a = f.Create();
    ASSERT_TRUE(ConnectTo(f, a, server.Port(), "localhost"));
    EXPECT_EQ(a->GetRemoteAddress(), 0x7f000001u);
    C_tcp_connection *b = f.Create();
    ASSERT_TRUE(ConnectTo(f, b, server.Port(), "localhost"));
    // The second connect to the same host and port reuses the cached address: still only one
    // lookup.
    EXPECT_EQ(cehost::HostLookupCount(), before + 1);
    C_tcp_connection *d = f.Create();
    ASSERT_TRUE(ConnectTo(f, d, server.Port(), "127.0.0.1"));
    // A dotted address is parsed directly and adds no lookup.
    EXPECT_EQ(cehost::HostLookupCount(), before + 1);
    a->Release();
    b->Release();
    d->Release();
}

TEST(TcpConnection, UnknownHostFailsWithItsText)
{
    // The injected fault makes the name lookup fail as if the host did not exist.
    cehost::SetFault("winsock-host-not-found", "");
    S_net_fixture f;
    C_tcp_connection *c = f.Create();
    c->Connect("no-such-host", 80, 0);
    // EXPECT rather than ASSERT, so the fault below is always cleared and later tests are not
    // affected.
    EXPECT_TRUE(PumpUntil([&] { return f.owner.Count(NET_ERROR) == 1; }));
    // 11001 is the Winsock code for a host that was not found.
    EXPECT_EQ(Utf8(c->GetErrorText()), "Host not found. Error number 11001");
    cehost::SetFault("winsock-host-not-found", nullptr);
    c->Release();
}

TEST(TcpConnection, ReceiveAfterSendStartsReceiving)
{
    C_script_server server(R"([[["recv_until", "\n"], ["send", "answer\n"], ["hold", 2000]]])");
    S_net_fixture f;
    C_tcp_connection *c = f.Create();
    ASSERT_TRUE(ConnectTo(f, c, server.Port()));
    // With receive-after-send set, the end of the send starts receiving with a 2000 ms time-out,
    // so no Receive call is needed.
    c->SetReceiveAfterSend(2000);
    SendString(c, Cstr_c("question\n"), 0, false);
    ASSERT_TRUE(PumpUntil([&] { return f.owner.Count(NET_DATA_RECEIVED) == 1; }));
    EXPECT_EQ(c->GetState(), CONNECTION_RECEIVING);
    C_byte_buffer line;
    ASSERT_TRUE(c->ReadLine(line));
    EXPECT_STREQ(reinterpret_cast<const char *>(line.Data()), "answer");
    c->Release();
}

// The log: hidden sends, credentials masked, a new log per connection unless its name asks to
// append with '!'.
TEST(TcpConnection, ConnectionLogHidesSecrets)
{
    C_script_server server(R"([[["recv_until", "\r\n\r\n"], ["send", "ok\n"], ["hold", 2000]]])");
    S_net_fixture f;
    {
        C_text_writer w;
        w.Open(u"\\net.log", true);
        // The stale "old" line is there to show that a new connection starts its log file from
        // empty.
        w.Write("old\n");
    }
    C_tcp_connection *c = f.Create(nullptr, false, false, u"\\net.log");
    // Creating the connection already empties the log, before any connect.
    EXPECT_EQ(ReadDeviceFile("\\net.log"), "");
    ASSERT_TRUE(ConnectTo(f, c, server.Port()));
    // The last argument marks a hidden send: the log gets a placeholder instead of the command.
    SendText(c, "USER me secret-1\r\n", 0, true);
    PumpUntil([&] { return f.owner.Count(NET_SENT) == 1; });
    // The Authorization value is masked in the log only; the bytes sent are unchanged.
    SendText(c, "GET / HTTP/1.1\r\nAuthorization: Basic dXNlcjpzZWNyZXQ=\r\nHost: x\r\n\r\n", 0, false);
    PumpUntil([&] { return f.owner.Count(NET_SENT) == 2; });
    c->Receive(2000);
    PumpUntil([&] { return f.owner.Count(NET_DATA_RECEIVED) == 1; });
    c->Release();
    EXPECT_EQ(ReadDeviceFile("\\net.log"),
              "connecting to host: 127.0.0.1\nUsing automatic access point\n"
              "> <login command sent>\n"
              "> GET / HTTP/1.1\r\nAuthorization: Basic <hidden>\r\nHost: x\r\n\r\n"
              "ok\n");
    // The peer got the real request.
    EXPECT_NE(ResultField(server.Finish(), 0, "received").find("dXNlcjpzZWNyZXQ="), std::string::npos);
    // A leading '!' in the log name appends to the file instead of starting it anew.
    C_tcp_connection *appending = f.Create(nullptr, false, false, u"!\\net.log");
    // Port 1 is not expected to answer here; the connect attempt only serves to write log lines
    // before Release.
    appending->Connect("127.0.0.1", 1, 0);
    appending->Release();
    // The file still begins with the first connection's lines, so it was not emptied.
    EXPECT_EQ(ReadDeviceFile("\\net.log").find("connecting to host: 127.0.0.1\nUsing"), 0u);
    // The new entry follows the first connection's final "ok" line.
    EXPECT_NE(ReadDeviceFile("\\net.log").find("ok\nconnecting to host: 127.0.0.1\n"), std::string::npos);
}

}  // namespace
