// The playback level: construction, activation, start of the media layer, the command-line open
// and the decoder binding.
#include "media_application.h"

#include "arm_wireless_mmx.h"
#include "file.h"
#include "language_text_ids.h"
#include "media_screen.h"
#include "playback_rules.h"
#include "text_tokens.h"

namespace {

// 1/3 as a 16.16 factor.
const int32_t ONE_THIRD = 21845;

C_fixed Third(C_fixed value)
{
    return C_fixed::FromRaw(int32_t(int64_t(value.Raw()) * ONE_THIRD >> 16));
}

// The overlay curve {0, (1 - a) / 3, 1 - (1 - b) / 3, 1}.
S_ease_curve MakeEaseCurve(C_fixed a, C_fixed b)
{
    C_fixed one(1);
    return S_ease_curve{{C_fixed(0), Third(one.Sub(a)), one.Sub(Third(one.Sub(b))), one}};
}

}  // namespace

C_media_application::C_media_application(S_media_settings *settings_record, const char16_t *data_folder_name,
                                         const S_setting_desc *table)
    : C_ui_application(&settings_record->app, data_folder_name, table),
      ease_curve(MakeEaseCurve(C_fixed(1), C_fixed(1))),
      wireless_mmx(IsWirelessMmxPresent()),
      media_settings(settings_record),
      display_bytes_per_pixel(0),
      current_index(-1),
      decoder_library(VIDEO_DECODER_LIBRARY)
{
}

C_media_application::~C_media_application()
{
    // The screens (and the decoders they hold) go before the list they play from.
    top_window = nullptr;
    file_list.Clear();
}

void C_media_application::Activate(bool is_active)
{
    C_smart_ptr<C_window> top = top_window;
    if (!top.IsNull() && top->kind == WINDOW_FULL_SCREEN_PLAYBACK) {
        if (!is_active)
            SetPaused(*top.Get(), true, false, TEXT_PAUSED);
        else if (IsScreenPaused(*top.Get()))
            RedrawPausedFrame(static_cast<C_media_screen &>(*top.Get()), TEXT_PAUSED);
    }
    C_ui_application::Activate(is_active);
}

bool C_media_application::InitMedia(C_archive *archive)
{
    if (!StartUi(archive, 0x30, true))
        return false;
    display_bytes_per_pixel = int32_t(C_application::display->GetPixelFormat().bytes_per_pixel);
    // A wide screen shows the picture upright.
    if (GetWidth() > GetHeight())
        media_settings->play_rotation = 0;
    LoadFileList();
    return true;
}

int32_t C_media_application::FirstPicturePacketLimit(C_media_screen &screen)
{
    return PacketsOfVideo(FIRST_PICTURE_WITHIN_MS, screen.frame_time);
}

S_codec_library *C_media_application::CreateVideoDecoder(int32_t width, int32_t height, uint32_t fourcc)
{
    return CreateCodecBinding(decoder_library, width, height, fourcc);
}

S_codec_library *C_media_application::BindVideoDecoder(int32_t width, int32_t height, uint32_t fourcc,
                                                       bool video_only)
{
    S_codec_library *binding = CreateVideoDecoder(width, height, fourcc);
    if (binding || video_only)
        return binding;
    Cstr_w text;
    NoDecoderText(fourcc, text);
    ShowPlaybackError(text.Chars());
    return nullptr;
}

void C_media_application::NoDecoderText(uint32_t fourcc, Cstr_w &out)
{
    // The FourCC's four characters as stored, in double quotes.
    char16_t code[5] = {char16_t(fourcc & 0xFF), char16_t(fourcc >> 8 & 0xFF), char16_t(fourcc >> 16 & 0xFF),
                        char16_t(fourcc >> 24), 0};
    out.Format(u"%\"%\"").AddWideTextParam(Text(TEXT_NO_DECODER)).AddWideTextParam(code);
    out.Chars();   // expanded while code is valid
}

void C_media_application::ShowPlaybackError(const char16_t *text)
{
    top_window = nullptr;
    ShowBrowser();
    ShowMessageOfType(TEXT_ERROR, text, MESSAGE_ERROR, box_background);
}

C_window *C_media_application::CreateShownPlaybackScreen()
{
    C_window *screen = CreatePlaybackScreen();
    if (screen) {
        FillRect(S_rect{0, 0, GetWidth(), GetHeight()}, 0xFF000000);
        Flush();
    }
    return screen;
}

void C_media_application::OpenFile(const char16_t *path)
{
    // Device paths match without case: a file the list holds plays under the entry's own
    // spelling; one it does not hold joins it in lower case.
    Cstr_w name(path);
    name.ToLower();
    int32_t found = -1;
    for (int32_t i = int32_t(file_list.Size()) - 1; i >= 0; --i) {
        if (CompareNoCase(file_list[uint32_t(i)].path.Chars(), name.Chars()) == 0) {
            found = i;
            name = file_list[uint32_t(i)].path;
            break;
        }
    }
    if (found < 0) {
        C_file file;
        if (!file.Open(name.Chars(), FILE_READ))
            return;
        S_file_entry entry;
        entry.path = name;
        entry.size = file.GetSize();
        file.Close();
        file_list.PushBack(entry);
    }
    C_window *screen = CreateShownPlaybackScreen();
    if (screen && OpenMedia(*screen, name.Chars(), nullptr, 0, false)) {
        current_index = found;
        return;
    }
    // Called before the message loop runs: the error box over the browser is shown now, not at
    // the first key.
    InvalidateAll();
    Flush();
}
