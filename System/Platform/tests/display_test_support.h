// Shared by the display tests: an application that records what the display tells it, and a
// fixture that sets the emulated screen up before each display is made.
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "application.h"
#include "ce.h"
#include "ce_gapi.h"
#include "ce_gdi.h"
#include "ce_input.h"
#include "ce_resource.h"
#include "ce_screen.h"
#include "ce_shell_ui.h"
#include "cehost.h"
#include "display_window.h"

struct S_input_call {
    int32_t key;
    bool repeat;
    uint32_t key_state;
    int32_t x, y;
    uint32_t pointer_flags;
    bool operator==(const S_input_call &o) const
    {
        return key == o.key && repeat == o.repeat && key_state == o.key_state && x == o.x && y == o.y &&
               pointer_flags == o.pointer_flags;
    }
};

inline std::ostream &operator<<(std::ostream &out, const S_input_call &c)
{
    return out << "OnInput(" << c.key << ", " << c.repeat << ", 0x" << std::hex << c.key_state << std::dec
               << ", " << c.x << ", " << c.y << ", 0x" << std::hex << c.pointer_flags << std::dec << ")";
}

class C_recording_application : public C_application {
public:
    bool Init() override { return true; }
    void OnTimer(C_timer *, void *, uint32_t) override {}
    void OnInput(int32_t key, bool repeat, uint32_t key_state, int32_t x, int32_t y, uint32_t flags) override
    {
        inputs.push_back(S_input_call{key, repeat, key_state, x, y, flags});
    }
    void OnDisplayChanged() override { display_changes++; }
    void Activate(bool active) override { activations.push_back(active); }

    std::vector<S_input_call> inputs;
    std::vector<bool> activations;
    int display_changes = 0;
};

struct S_screen_setup {
    int width = 240, height = 320, bits = 16, rotation = 0;
    bool columns = false;
    bool hi_res_aware = false;   // the raw frame buffer is used
    bool gapi = true, gapi_landscape = false;
};

class C_display_test : public testing::Test {
protected:
    void TearDown() override
    {
        delete display;
        display = nullptr;
        application.display = nullptr;
        PumpPendingMessages();
    }

    void SetScreen(const S_screen_setup &s)
    {
        cehost::SetScreenHeadless(true);
        cehost::ScreenMode m;
        m.width = s.width;
        m.height = s.height;
        m.bits = s.bits;
        m.rotation = s.rotation;
        m.column_layout = s.columns;
        ASSERT_TRUE(cehost::SetScreenMode(m));
        cehost::SetGapiMode(s.gapi, s.gapi_landscape);
        cehost::SetRawFrameBufferAvailable(true);
        cehost::ResetShellUi();
        cehost::ResetInput();
        const uint8_t one[2] = {1, 0};
        cehost::SetProgramResource(u"CEUX", u"HI_RES_AWARE", s.hi_res_aware ? one : nullptr, s.hi_res_aware ? 2 : 0);
    }

    // Makes the display as the application's start does; null on failure.
    C_display_window *Make(uint32_t flags = 0x30 | 0x40)
    {
        delete display;
        application.inputs.clear();
        display = static_cast<C_display_window *>(CreateDisplay(&application, 240, 320, flags));
        application.display = display;
        return display;
    }

    C_recording_application application;
    C_display_window *display = nullptr;
};

// The display needs the program entry's module path, which comes with the program entry; these
// tests make their applications themselves.
C_application *CreateApplication()
{
    return nullptr;
}
