// C_application: the root interface through which the platform layer drives the program. The
// application framework derives from it and adds the input and display-change operations.
#pragma once

#include <cstdint>

#include "display.h"

class C_app_host;
class C_timer;

class C_application {
public:
    C_application() : host(nullptr), started_with_command_line(0), display(nullptr) {}
    // Deletes the display, when there is one. Inline: tests built with RTTI derive from it.
    virtual ~C_application() { delete display; }
    virtual void Activate(bool active) { (void)active; }
    // Starts the application (its display exists afterwards); the host does not look at the result.
    virtual bool Init() = 0;
    // A tick of a timer made through CreateTimer: its user value and the ms since its last tick.
    virtual void OnTimer(C_timer *timer, void *user, uint32_t elapsed_ms) = 0;
    // From the display window: a key (code, auto-repeat, held-key bits; x = y = 0, pointer flags
    // 0) or the pen (key 0, position, flags 1 down, 0x100 move, 0x10000 up). The framework
    // overrides both; the defaults serve stand-in applications.
    virtual void OnInput(int32_t key, bool repeat, uint32_t key_state, int32_t x, int32_t y,
                         uint32_t pointer_flags)
    {
        (void)key, (void)repeat, (void)key_state, (void)x, (void)y, (void)pointer_flags;
    }
    // The display changed its size, rotation or mode flags.
    virtual void OnDisplayChanged() {}
    // The whole command line, when not empty, as one path.
    virtual void OpenFile(const char16_t *path) { (void)path; }

    C_app_host *host;                    // set by the host after creation
    uint8_t started_with_command_line;   // set by the host; nothing reads it
    C_display *display;                  // owned

    C_application(const C_application &) = delete;
    C_application &operator=(const C_application &) = delete;
};

// The one application object of the program, or null; written by the application.
C_application *CreateApplication();
