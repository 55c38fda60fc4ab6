// C_app_host: how the application reaches the platform (quitting, the main window, timers), and
// the program entry's helpers.
#pragma once

#include <cstdint>

#include "ce_types.h"

class C_application;
class C_timer;

class C_app_host {
public:
    C_app_host() : window(nullptr), application(nullptr) {}
    virtual ~C_app_host() {}
    // Posts the quit message (exit code 0), which ends RunMessageLoop.
    virtual void Quit();

    // CreateApplication, then Init, a first Present, OpenFile (non-empty command line) and
    // Activate(true). False when no application was created.
    bool StartApplication(const char16_t *command_line);
    void DeleteApplication();
    // A started timer on the main window; the caller owns it. Virtual: tests count timers.
    virtual C_timer *CreateTimer(int32_t period_ms, void *user);

    HWND window;                 // the display's window once the application has started
    C_application *application;  // owned by the host's caller
};

C_timer *CreateTimer(C_application *application, int32_t period_ms, void *user);
void RequestQuit(C_application *application);
// Translates and dispatches the thread's messages until the quit message.
void RunMessageLoop();
// The program file's full path (260 units); the display window's class name.
void GetModulePath(char16_t *buffer);
// 0 on a SmartPhone (after the "Info" box), else 1.
int CheckPlatform();
