// Threads of a device program: one detached host thread each, so that closing the handle does not
// wait for the thread.
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include "internal.h"

namespace cehost {

namespace {

struct ThreadObject : HandleObject {
    int Kind() const override { return HANDLE_THREAD; }
};

struct ThreadStart {
    LPTHREAD_START_ROUTINE start;
    LPVOID parameter;
    std::atomic<DWORD> id{0};
};

void *RunThread(void *arg)
{
    auto *s = static_cast<ThreadStart *>(arg);
    LPTHREAD_START_ROUTINE start = s->start;
    LPVOID parameter = s->parameter;
    // The creator waits for the id and then frees the record: nothing of it is used after this.
    s->id = (DWORD)syscall(SYS_gettid);
    start(parameter);
    return nullptr;
}

}  // namespace

}  // namespace cehost

HANDLE CreateThread(LPSECURITY_ATTRIBUTES security, DWORD stack_size, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, LPDWORD thread_id)
{
    (void)security;
    (void)stack_size;
    (void)flags;
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    cehost::ThreadStart s;
    s.start = start;
    s.parameter = parameter;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    int r = pthread_create(&thread, &attributes, cehost::RunThread, &s);
    pthread_attr_destroy(&attributes);
    if (r != 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    while (!s.id)
        sched_yield();
    if (thread_id)
        *thread_id = s.id;
    return cehost::NewHandle(new cehost::ThreadObject);
}
