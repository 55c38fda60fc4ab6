// The connection manager's stand-in. Its destinations and the outcome of a request are the
// device's switches (cehost/README.md): a request waits, then after the set delay takes the
// outcome's status and posts the request's message to its window, as the platform does.
#include "ce_connmgr.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>
#include "internal.h"

namespace cehost {

namespace {

// Used while the connmgr-destinations switch is off; setting the switch to an empty value leaves
// no destinations at all.
const char *const DEFAULT_DESTINATIONS = "The Internet|Work";
const int DEFAULT_DELAY_MS = 20;

struct Outcome {
    const char *name;
    DWORD status;
};
// Looked up by the value of connmgr-outcome; an unknown or missing name means connected.
const Outcome OUTCOMES[] = {
    {"connected", CONNMGR_STATUS_CONNECTED},
    {"disconnected", CONNMGR_STATUS_DISCONNECTED},
    {"failed", CONNMGR_STATUS_CONNECTIONFAILED},
    {"aborted", CONNMGR_STATUS_CONNECTIONCANCELED},
    {"disabled", CONNMGR_STATUS_CONNECTIONDISABLED},
    {"no-path", CONNMGR_STATUS_NOPATHTODESTINATION},
    {"silent", CONNMGR_STATUS_WAITINGCONNECTION},     // no answer ever comes
};

struct Link {
    DWORD status;
};

std::mutex g_mutex;
// Open links by handle. Handles start at 0x100 and count up without reuse, and a link stays here
// until ConnMgrReleaseConnection.
std::map<uintptr_t, Link> g_links;
uintptr_t g_next_handle = 0x100;
// count counts only accepted requests; invalid or refused requests leave the record unchanged.
ConnectionRequestRecord g_last;

std::vector<std::string> Destinations()
{
    const char *set = Fault("connmgr-destinations");
    std::string all = set ? set : DEFAULT_DESTINATIONS, name;
    std::vector<std::string> out;
    if (all.empty())
        return out;
    // The appended '|' flushes the last name; "A||B" gives an empty middle name and "A|" an empty
    // last one.
    for (char c : all + "|") {
        if (c == '|') {
            out.push_back(name);
            name.clear();
        } else {
            name += c;
        }
    }
    return out;
}

GUID DestinationGuid(int index)
{
    // Each index gets its own fixed GUID, so a GUID from ConnMgrEnumDestinations is found again by
    // comparing it with the GUID of each index in ConnMgrEstablishConnection.
    GUID g = {0x6b6f7661u + (DWORD)index, 0x6e65, 0x7400, {0, 0, 0, 0, 0, 0, 0, (BYTE)index}};
    return g;
}

bool SameGuid(const GUID &a, const GUID &b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

DWORD OutcomeStatus()
{
    const char *name = Fault("connmgr-outcome");
    for (const auto &o : OUTCOMES)
        if (name && std::strcmp(name, o.name) == 0)
            return o.status;
    return CONNMGR_STATUS_CONNECTED;
}

int Delay()
{
    const char *d = Fault("connmgr-delay");
    // atoi turns a value that is not a number into 0, which means no wait.
    return d ? std::atoi(d) : DEFAULT_DELAY_MS;
}

}  // namespace

ConnectionRequestRecord LastConnectionRequest()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_last;
}

int OpenConnectionCount()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return (int)g_links.size();
}

}  // namespace cehost

using namespace cehost;

HRESULT ConnMgrEnumDestinations(int index, CONNMGR_DESTINATION_INFO *info)
{
    std::vector<std::string> names = Destinations();
    // E_FAIL past the last destination is how an enumerating caller finds the end of the list.
    if (!info || index < 0 || index >= (int)names.size())
        return E_FAIL;
    std::memset(info, 0, sizeof *info);
    info->guid = DestinationGuid(index);
    // At most 127 units are copied; the memset above leaves the units after the text zero, and
    // that zero ends the string.
    std::u16string text = Utf16(names[index]).substr(0, 127);
    std::memcpy(info->szDescription, text.data(), text.size() * sizeof(WCHAR));
    return S_OK;
}

HRESULT ConnMgrEstablishConnection(CONNMGR_CONNECTIONINFO *request, HANDLE *connection)
{
    if (!request || !connection || request->cbSize != sizeof(CONNMGR_CONNECTIONINFO))
        return E_INVALIDARG;
    ConnectionRequestRecord record;
    record.count = 0;
    record.priority = request->dwPriority;
    // A named destination must match the GUID of one of the current destinations, else the request
    // is refused with E_INVALIDARG and is not counted.
    if (request->dwParams & CONNMGR_PARAM_GUIDDESTNET) {
        std::vector<std::string> names = Destinations();
        for (size_t i = 0; i < names.size(); i++)
            if (SameGuid(request->guidDestNet, DestinationGuid((int)i)))
                record.destination = names[i];
        if (record.destination.empty())
            return E_INVALIDARG;
    }
    // A refused request is not recorded and gets no handle.
    if (Fault("connmgr-refuse"))
        return E_FAIL;
    uintptr_t handle;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Count, record and handle are updated together under the lock, and the new link starts
        // out waiting.
        record.count = g_last.count + 1;
        g_last = record;
        handle = g_next_handle++;
        g_links[handle] = Link{CONNMGR_STATUS_WAITINGCONNECTION};
    }
    *connection = reinterpret_cast<HANDLE>(handle);
    DWORD status = OutcomeStatus();
    // For "silent", the link stays waiting and no message is ever posted.
    if (status == CONNMGR_STATUS_WAITINGCONNECTION)
        return S_OK;
    HWND window = request->hWnd;
    UINT message = request->uMsg;
    LPARAM param = request->lParam;
    int delay = Delay();
    // The thread copies the values it needs. After the delay, it sets the status only if the link
    // still exists, so releasing the link first cancels the message. The message carries the
    // status as wParam and the request's lParam, and it is posted only when both window and
    // message are nonzero.
    std::thread([=] {
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            auto it = g_links.find(handle);
            if (it == g_links.end())
                return;
            it->second.status = status;
        }
        if (window && message)
            PostMessageW(window, message, status, param);
    }).detach();
    return S_OK;
}

HRESULT ConnMgrConnectionStatus(HANDLE connection, DWORD *status)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_links.find(reinterpret_cast<uintptr_t>(connection));
    if (!status || it == g_links.end())
        return E_INVALIDARG;
    // A link that the device lost since it came up.
    if (it->second.status == CONNMGR_STATUS_CONNECTED && Fault("connmgr-dropped"))
        it->second.status = CONNMGR_STATUS_DISCONNECTED;
    *status = it->second.status;
    return S_OK;
}

HRESULT ConnMgrReleaseConnection(HANDLE connection, LONG cache_ms)
{
    (void)cache_ms;
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_links.erase(reinterpret_cast<uintptr_t>(connection)) ? S_OK : E_INVALIDARG;
}
