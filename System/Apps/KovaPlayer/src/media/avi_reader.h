// C_avi_reader: the AVI container level between the playback layer and the player. It has no
// fields of its own: its operations work on the playback screen (a C_avi_screen) and forward
// to the AVI layer (avi_container.h, avi_seek.h). The paused picture needs the renderer and is
// not redrawn here yet.
#pragma once

#include "media_application.h"

class C_avi_reader : public C_media_application {
public:
    C_avi_reader(S_media_settings *settings_record, const char16_t *data_folder_name, const S_setting_desc *table)
        : C_media_application(settings_record, data_folder_name, table)
    {
    }

    void ShowPausedFrame(C_window &, bool, bool, int32_t) override {}

    // False: not a playable AVI; unless quiet the screen was released, the browser shown and
    // the user told (text 64 and the file name).
    bool OpenContainer(C_window &screen, bool quiet) override;
    int32_t ReadPacket(C_window &screen) override;
    int32_t GetIndexKind(C_window &screen) override;
    void SeekTo(C_window &screen, uint32_t position_ms, S_video_frame &frame) override;

    // The skin's screen background and the information window's tick hook.
    virtual void DrawScreenBackground(C_window *window, bool flag) = 0;
    virtual void InfoWindowTick() {}
};
