// The connection manager's stand-in: destinations and outcomes from the device's switches, the
// status message posted to the requester's window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ce.h"
#include "ce_connmgr.h"
#include "cehost.h"

namespace {

// This runs during static initialisation, before any test, so every test in this file starts on
// the device named here.
const std::string &g_root = cehost::UseFreshDevice("cehost_connection_manager");

// The message each request carries in uMsg. StatusProc keeps its wParam, the connection status, in
// g_statuses for the tests to check.
const UINT STATUS_MESSAGE = WM_USER + 7;
std::vector<WPARAM> g_statuses;

// Only STATUS_MESSAGE is recorded; every message still goes on to DefWindowProcW.
LRESULT StatusProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == STATUS_MESSAGE)
        g_statuses.push_back(wparam);
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

HWND StatusWindow()
{
    // The class is registered and the window created on the first call only; every later request
    // reuses that window.
    static HWND window = [] {
        WNDCLASSW wc;
        std::memset(&wc, 0, sizeof wc);
        wc.lpfnWndProc = StatusProc;
        wc.lpszClassName = u"connmgr_test";
        RegisterClassW(&wc);
        return CreateWindowW(u"connmgr_test", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    }();
    return window;
}

// Dispatches messages until a status arrived or the time passed (a status that must come may
// take long on a busy host; one that must not is given a second).
void PumpForStatus(DWORD limit_ms = 1000)
{
    MSG msg;
    // The unsigned difference stays correct when the tick count wraps. The loop ends at the first
    // recorded status of any kind, or within about 10 ms after the limit passes.
    for (DWORD start = GetTickCount(); g_statuses.empty() && GetTickCount() - start < limit_ms;) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        Sleep(10);
    }
}

CONNMGR_CONNECTIONINFO Request(int destination)
{
    CONNMGR_CONNECTIONINFO r;
    std::memset(&r, 0, sizeof r);
    r.cbSize = sizeof r;
    r.dwPriority = CONNMGR_PRIORITY_USERINTERACTIVE;
    r.hWnd = StatusWindow();
    r.uMsg = STATUS_MESSAGE;
    // An index below zero leaves dwParams and the GUID zero: the request names no destination, and
    // the manager records "" for it.
    if (destination >= 0) {
        CONNMGR_DESTINATION_INFO info;
        EXPECT_GE(ConnMgrEnumDestinations(destination, &info), 0);
        r.dwParams = CONNMGR_PARAM_GUIDDESTNET;
        r.guidDestNet = info.guid;
    }
    return r;
}

TEST(ConnectionManager, RequestRecordIs64Bytes)
{
    EXPECT_EQ(sizeof(CONNMGR_CONNECTIONINFO), 64u);
}

TEST(ConnectionManager, DestinationsFromTheSwitch)
{
    CONNMGR_DESTINATION_INFO info;
    // With no switch set there are two destinations, so index 2 fails. The "connmgr-destinations"
    // switch replaces the list, here with the single entry "Home".
    ASSERT_GE(ConnMgrEnumDestinations(0, &info), 0);
    EXPECT_EQ(cehost::Utf8(info.szDescription), "The Internet");
    ASSERT_GE(ConnMgrEnumDestinations(1, &info), 0);
    EXPECT_EQ(cehost::Utf8(info.szDescription), "Work");
    EXPECT_LT(ConnMgrEnumDestinations(2, &info), 0);
    cehost::SetFault("connmgr-destinations", "Home");
    ASSERT_GE(ConnMgrEnumDestinations(0, &info), 0);
    EXPECT_EQ(cehost::Utf8(info.szDescription), "Home");
    EXPECT_LT(ConnMgrEnumDestinations(1, &info), 0);
    cehost::SetFault("connmgr-destinations", nullptr);
}

TEST(ConnectionManager, OutcomesArePostedAsStatusMessages)
{
    struct S_case {
        const char *outcome;
        DWORD status;
    } cases[] = {
        {nullptr, CONNMGR_STATUS_CONNECTED},
        {"failed", CONNMGR_STATUS_CONNECTIONFAILED},
        {"aborted", CONNMGR_STATUS_CONNECTIONCANCELED},
        {"no-path", CONNMGR_STATUS_NOPATHTODESTINATION},
    };
    // The request waits long enough to be seen waiting, however late a busy host runs the test.
    cehost::SetFault("connmgr-delay", "500");
    // For each outcome, the link still reads WAITINGCONNECTION right after the request because of
    // the 500 ms delay. Then exactly one message arrives with the outcome's status, and the query
    // returns the same status. Releasing the link closes it, and its status can no longer be read.
    for (const S_case &k : cases) {
        SCOPED_TRACE(k.outcome ? k.outcome : "default");
        cehost::SetFault("connmgr-outcome", k.outcome);
        g_statuses.clear();
        // Index 1 is "Work" while no destinations switch is set.
        CONNMGR_CONNECTIONINFO r = Request(1);
        HANDLE link = nullptr;
        ASSERT_GE(ConnMgrEstablishConnection(&r, &link), 0);
        EXPECT_EQ(cehost::LastConnectionRequest().destination, "Work");
        DWORD status = 0;
        ASSERT_GE(ConnMgrConnectionStatus(link, &status), 0);
        EXPECT_EQ(status, (DWORD)CONNMGR_STATUS_WAITINGCONNECTION);
        // Sixty seconds only bounds a slow host; the pump returns as soon as the status is
        // recorded.
        PumpForStatus(60000);
        ASSERT_EQ(g_statuses.size(), 1u);
        EXPECT_EQ(g_statuses[0], k.status);
        ASSERT_GE(ConnMgrConnectionStatus(link, &status), 0);
        EXPECT_EQ(status, k.status);
        EXPECT_EQ(cehost::OpenConnectionCount(), 1);
        EXPECT_GE(ConnMgrReleaseConnection(link, 0), 0);
        EXPECT_LT(ConnMgrConnectionStatus(link, &status), 0);
        EXPECT_EQ(cehost::OpenConnectionCount(), 0);
    }
    cehost::SetFault("connmgr-outcome", nullptr);
    cehost::SetFault("connmgr-delay", nullptr);
}

TEST(ConnectionManager, RefusedAndMalformedRequests)
{
    HANDLE link = nullptr;
    CONNMGR_CONNECTIONINFO r = Request(-1);
    // 60 instead of the record's 64 bytes makes the request malformed, so it is refused.
    r.cbSize = 60;
    EXPECT_LT(ConnMgrEstablishConnection(&r, &link), 0);
    r = Request(-1);
    cehost::SetFault("connmgr-refuse", "");
    EXPECT_LT(ConnMgrEstablishConnection(&r, &link), 0);
    cehost::SetFault("connmgr-refuse", nullptr);
    ASSERT_GE(ConnMgrEstablishConnection(&r, &link), 0);
    EXPECT_EQ(cehost::LastConnectionRequest().destination, "");
    // Released before its status came: nothing is posted.
    g_statuses.clear();
    ConnMgrReleaseConnection(link, 0);
    // The sleep and the one-second pump give any status posted after the release time to arrive,
    // so the empty list shows that none was sent.
    Sleep(60);
    PumpForStatus();
    EXPECT_TRUE(g_statuses.empty());
}

}  // namespace
