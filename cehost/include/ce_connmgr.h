// The connection manager of the handheld: the service that dials or selects an access point
// before sockets can work. cehost's stand-in has destinations and an outcome chosen by the device's
// switches (see cehost/README.md) and posts the status message to the requester's window.
#pragma once

#include "ce_types.h"

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};

// One destination network.
struct CONNMGR_DESTINATION_INFO {
    GUID guid;
    WCHAR szDescription[128];
    BOOL fSecure;
};

// A connection request (64 bytes on the device).
struct CONNMGR_CONNECTIONINFO {
    DWORD cbSize;
    DWORD dwParams;          // CONNMGR_PARAM_...: which fields below are given
    DWORD dwFlags;
    DWORD dwPriority;
    BOOL bExclusive;
    BOOL bDisabled;
    GUID guidDestNet;
    HWND hWnd;               // receives uMsg with the status in wParam on every change
    UINT uMsg;
    LPARAM lParam;
    ULONG ulMaxCost;
    ULONG ulMinRcvBw;
    ULONG ulMaxConnLatency;
};

#define CONNMGR_PARAM_GUIDDESTNET 0x1u
#define CONNMGR_PRIORITY_USERINTERACTIVE 0x8000u

// Status values.
#define CONNMGR_STATUS_UNKNOWN 0x00
#define CONNMGR_STATUS_CONNECTED 0x10
#define CONNMGR_STATUS_DISCONNECTED 0x20
#define CONNMGR_STATUS_CONNECTIONFAILED 0x21
#define CONNMGR_STATUS_CONNECTIONCANCELED 0x22
#define CONNMGR_STATUS_CONNECTIONDISABLED 0x23
#define CONNMGR_STATUS_NOPATHTODESTINATION 0x24
#define CONNMGR_STATUS_WAITINGCONNECTION 0x40

#define S_OK ((HRESULT)0)
#define E_FAIL ((HRESULT)0x80004005)
#define E_INVALIDARG ((HRESULT)0x80070057)

// Destination by index from 0; a negative result past the last one.
HRESULT ConnMgrEnumDestinations(int index, CONNMGR_DESTINATION_INFO *info);
// Starts a connection; its status arrives later as the request's message.
HRESULT ConnMgrEstablishConnection(CONNMGR_CONNECTIONINFO *request, HANDLE *connection);
HRESULT ConnMgrConnectionStatus(HANDLE connection, DWORD *status);
// cache_ms 0: drop the link now.
HRESULT ConnMgrReleaseConnection(HANDLE connection, LONG cache_ms);
