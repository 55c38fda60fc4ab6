// C_avi_reader: the AVI container level between the playback layer and the player. It has no
// fields of its own. The container operations (headers, packets, indexes, seeking) are its
// part of the application's table and are built with the AVI reader; until then the paused
// picture is not redrawn here.
#pragma once

#include "media_application.h"

class C_avi_reader : public C_media_application {
public:
    C_avi_reader(S_media_settings *settings_record, const char16_t *data_folder_name, const S_setting_desc *table)
        : C_media_application(settings_record, data_folder_name, table)
    {
    }

    void ShowPausedFrame(C_window &, bool, bool, int32_t) override {}

    // The skin's screen background and the information window's tick hook.
    virtual void DrawScreenBackground(C_window *window, bool flag) = 0;
    virtual void InfoWindowTick() {}
};
