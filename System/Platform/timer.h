// C_timer: a user-interface-thread timer that calls its application's OnTimer with the user value
// and the milliseconds since the last tick (measured, so late or merged ticks count exactly).
// Made only by C_app_host::CreateTimer; created started; deleting it stops it.
#pragma once

#include <cstdint>

class C_timer {
public:
    virtual ~C_timer() {}
    virtual void Stop() = 0;
    // Starting a running timer only restarts the elapsed-time measure.
    virtual void Start() = 0;
};
