// C_avi_reader: the AVI container level between the playback layer and the player. It has no
// fields of its own: its operations work on the playback screen (a C_avi_screen) and forward
// to the AVI layer (avi_container.h, avi_seek.h); the paused picture and the rewind of a file
// without an index are in avi_paused.cpp.
#pragma once

#include "media_application.h"

class C_avi_reader : public C_media_application {
public:
    C_avi_reader(S_media_settings *settings_record, const char16_t *data_folder_name, const S_setting_desc *table)
        : C_media_application(settings_record, data_folder_name, table)
    {
    }

    // While paused: the next picture (with the caption), and with restart_audio its sound up to
    // that picture's time, waited for at most a bounded time.
    void ShowPausedFrame(C_window &screen, bool restart_audio, bool update_display, int32_t caption) override;
    // Back to the file's start without an index (the repeat of a file that cannot seek).
    void RewindToStart(C_media_screen &screen);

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
