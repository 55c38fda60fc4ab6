/*
 * Runs a blocking host-name lookup on a thread of its own and passes the result back through a
 * record guarded by lock_. Start copies the name into a new record and starts Run, which stores
 * the address or the error and sets done_; the starter polls IsDone. The starter and the thread
 * each hold the record and each call Release once, and the second Release deletes it.
 */
#include "host_lookup.h"

#include <cstring>

#include "ce_winsock.h"
#include "str_utils.h"

// holders_ starts at 2: one hold for the starter and one for the thread.
C_host_lookup::C_host_lookup() : holders_(2), done_(false), found_(false), address_(0), error_(0)
{
    InitializeCriticalSection(&lock_);
    host_[0] = 0;
}

C_host_lookup::~C_host_lookup()
{
    DeleteCriticalSection(&lock_);
}

C_host_lookup *C_host_lookup::Start(const char *host)
{
    // The thread gets its own copy of the name: the program's strings are not shared across threads.
    if (StrLen(host) > MAX_HOST) {
        WSASetLastError(WSAHOST_NOT_FOUND);
        return nullptr;
    }
    C_host_lookup *lookup = new C_host_lookup;
    std::memcpy(lookup->host_, host, StrLen(host) + 1);
    HANDLE thread = CreateThread(nullptr, 0, Run, lookup, 0, nullptr);
    if (!thread) {
        // No thread will run, so the thread's hold is never released; the record is deleted here
        // directly.
        delete lookup;
        WSASetLastError(WSAENOBUFS);
        return nullptr;
    }
    // The handle is not needed, because the thread frees the record through Release and is never
    // joined.
    CloseHandle(thread);
    return lookup;
}

DWORD C_host_lookup::Run(LPVOID parameter)
{
    C_host_lookup *lookup = static_cast<C_host_lookup *>(parameter);
    hostent *h = gethostbyname(lookup->host_);
    int32_t error = h ? 0 : WSAGetLastError();
    EnterCriticalSection(&lookup->lock_);
    if (h)
        std::memcpy(&lookup->address_, h->h_addr_list[0], sizeof lookup->address_);
    lookup->found_ = h != nullptr;
    lookup->error_ = error;
    lookup->done_ = true;
    LeaveCriticalSection(&lookup->lock_);
    lookup->Release();
    return 0;
}

bool C_host_lookup::IsDone(bool &found, uint32_t &address, int32_t &error)
{
    EnterCriticalSection(&lock_);
    bool done = done_;
    found = found_;
    address = address_;
    error = error_;
    LeaveCriticalSection(&lock_);
    return done;
}

void C_host_lookup::Release()
{
    EnterCriticalSection(&lock_);
    bool last = --holders_ == 0;
    LeaveCriticalSection(&lock_);
    if (last)
        delete this;
}
