// The application host: starting the application and the ways it reaches the platform.
#include "app_host.h"

#include "application.h"
#include "ce.h"
#include "display.h"

void C_app_host::Quit()
{
    PostQuitMessage(0);
}

bool C_app_host::StartApplication(const char16_t *command_line)
{
    application = CreateApplication();
    if (!application)
        return false;
    bool has_command_line = command_line && command_line[0] != 0;
    // Set before Init, so Init can already reach the host (timers, quit) through the application.
    application->host = this;
    application->started_with_command_line = has_command_line ? 1 : 0;
    application->Init();
    if (application->display) {
        // Count 0 presents the whole back buffer; window stays null when Init made no display.
        application->display->Present(nullptr, 0);
        window = application->display->GetWindow();
    }
    if (has_command_line)
        application->OpenFile(command_line);
    application->Activate(true);
    return true;
}

void C_app_host::DeleteApplication()
{
    // Clearing the pointer makes a second call delete nothing.
    delete application;
    application = nullptr;
}

void RequestQuit(C_application *application)
{
    // Needs the host pointer that StartApplication sets.
    application->host->Quit();
}

C_timer *CreateTimer(C_application *application, int32_t period_ms, void *user)
{
    return application->host->CreateTimer(period_ms, user);
}

void RunMessageLoop()
{
    MSG msg;
    // Ends when GetMessageW returns 0, as it does for the message Quit posts.
    while (GetMessageW(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}
