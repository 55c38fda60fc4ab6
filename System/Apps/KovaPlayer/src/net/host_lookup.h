// A host-name lookup on a thread of its own: the platform's lookup blocks until the name server
// answers, and the user-interface thread must go on handling its messages meanwhile. The
// connection that started it asks from its poll whether it has ended, and may let go of it at any
// time; the thread lets go when it is done, and whichever is last frees the record.
#pragma once

#include <cstdint>

#include "ce.h"

class C_host_lookup {
public:
    // Null (the platform's last socket error set) when the name is too long or no thread starts.
    static C_host_lookup *Start(const char *host);
    // True once the lookup has ended: found with the IPv4 address (network order), else the
    // platform's socket error.
    bool IsDone(bool &found, uint32_t &address, int32_t &error);
    // The starter's hold; the lookup may still be running.
    void Release();

private:
    enum { MAX_HOST = 255 };
    C_host_lookup();
    ~C_host_lookup();
    static DWORD Run(LPVOID parameter);

    CRITICAL_SECTION lock_;
    int32_t holders_;
    bool done_;
    bool found_;
    uint32_t address_;
    int32_t error_;
    char host_[MAX_HOST + 1];
};
