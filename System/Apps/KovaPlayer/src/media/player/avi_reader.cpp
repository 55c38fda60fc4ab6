#include "avi_reader.h"

#include "avi_container.h"
#include "avi_seek.h"
#include "language_text_ids.h"
#include "media_screen.h"
#include "media_time.h"

namespace {

// The engine's operations that a seek asks for, on the application.
class C_app_seek_host : public C_avi_seek_host {
public:
    explicit C_app_seek_host(C_media_application &app) : app_(app) {}
    void DecodeVideoPacket(C_media_screen &screen, S_packet &packet, S_video_frame &frame, bool skip_b) override
    {
        app_.DecodeVideoPacket(screen, packet, frame, skip_b);
    }
    void CreateAudioDecoder(C_media_screen &screen) override { app_.CreateAudioDecoder(screen); }
    void OnSeekDone(C_media_screen &screen) override { app_.OnSeekDone(screen); }
    void SetPaused(C_media_screen &screen, bool paused, bool show, int32_t caption) override
    {
        app_.SetPaused(screen, paused, show, caption);
    }

private:
    C_media_application &app_;
};

C_avi_screen &Avi(C_window &window) { return static_cast<C_avi_screen &>(window); }

}    // namespace

bool C_avi_reader::OpenContainer(C_window &window, bool quiet)
{
    C_avi_screen &screen = Avi(window);
    if (ParseAviContainer(screen))
        return true;
    if (quiet)
        return false;
    // The name behind the path's last backslash.
    const char16_t *path = screen.path.Chars(), *name = path;
    for (const char16_t *p = path; *p; ++p)
        if (*p == '\\')
            name = p + 1;
    Cstr_w text;
    text.Format(u"% %").AddWideTextParam(Text(TEXT_NOT_PLAYABLE_AVI)).AddWideTextParam(name);
    Cstr_w shown(text.Chars());
    top_window = nullptr;
    ShowBrowser();
    ShowError(TEXT_ERROR, shown.Chars());
    return false;
}

int32_t C_avi_reader::ReadPacket(C_window &screen)
{
    // A screen whose file is not open (or no longer) has nothing to read.
    if (!Avi(screen).file.IsOpen())
        return PACKET_ERROR;
    return ReadAviPacket(Avi(screen), media_settings->audio_preroll);
}

int32_t C_avi_reader::GetIndexKind(C_window &screen)
{
    return GetAviIndexKind(Avi(screen));
}

void C_avi_reader::SeekTo(C_window &screen, uint32_t position_ms, S_video_frame &frame)
{
    C_app_seek_host seek_host(*this);
    C_avi_screen &avi = Avi(screen);
    if (GetAviIndexKind(avi) == INDEX_NONE)
        return;
    SeekAviTo(avi, position_ms, frame, seek_host);
    // The screen's own clock (a file without sound) goes on from the sought time, as the video
    // clock does; the end-of-file and stall watches start again there.
    avi.clock = SixteenthsToMs(avi.video_clock);
    avi.end_drained_ms = avi.end_stalled_ms = 0;
}
