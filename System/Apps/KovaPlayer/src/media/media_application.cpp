// The playback level: construction, activation, start of the media layer, the command-line open
// and the decoder binding.
#include "media_application.h"

#include "arm_wireless_mmx.h"
#include "file.h"
#include "media_screen.h"

namespace {

// 1/3 as a 16.16 factor.
const int32_t ONE_THIRD = 21845;

// The product is taken in 64 bits so that large raw values cannot overflow. For example, raw 65536
// (1.0) becomes 21845, just under one third.
C_fixed Third(C_fixed value)
{
    return C_fixed::FromRaw(int32_t(int64_t(value.Raw()) * ONE_THIRD >> 16));
}

// The overlay curve {0, (1 - a) / 3, 1 - (1 - b) / 3, 1}.
S_ease_curve MakeEaseCurve(C_fixed a, C_fixed b)
{
    C_fixed one(1);
    // With a = b = 1, as the constructor passes, the curve is {0, 0, 1, 1}.
    return S_ease_curve{{C_fixed(0), Third(one.Sub(a)), one.Sub(Third(one.Sub(b))), one}};
}

}  // namespace

// display_bytes_per_pixel stays 0 until InitMedia, and current_index -1 means no list entry is
// playing.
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
    // The local copy keeps the top window alive while it is paused or redrawn.
    C_smart_ptr<C_window> top = top_window;
    if (!top.IsNull() && top->kind == WINDOW_FULL_SCREEN_PLAYBACK) {
        if (!is_active)
            SetPaused(*top.Get(), true, false, 4);
        else if (IsScreenPaused(*top.Get()))
            RedrawPausedFrame(static_cast<C_media_screen &>(*top.Get()), 4);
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
    // A failed list load does not make InitMedia fail.
    LoadFileList();
    return true;
}

S_codec_library *C_media_application::CreateVideoDecoder(int32_t width, int32_t height, uint32_t fourcc)
{
    return CreateCodecBinding(decoder_library, width, height, fourcc);
}

S_codec_library *C_media_application::BindVideoDecoder(int32_t width, int32_t height, uint32_t fourcc,
                                                       bool video_only)
{
    S_codec_library *binding = CreateVideoDecoder(width, height, fourcc);
    // With video_only a null binding is returned without any message.
    if (binding || video_only)
        return binding;
    top_window = nullptr;
    ShowBrowser();
    // The FourCC's four characters as stored, in double quotes.
    char16_t code[5] = {char16_t(fourcc & 0xFF), char16_t(fourcc >> 8 & 0xFF), char16_t(fourcc >> 16 & 0xFF),
                        char16_t(fourcc >> 24), 0};
    Cstr_w text;
    // The text is string 65 followed by the FourCC's bytes, lowest first. For example, 0x30355844
    // gives "DX50".
    text.Format(u"%\"%\"").AddWideTextParam(Text(65)).AddWideTextParam(code);
    ShowMessageOfType(61, text.Chars(), MESSAGE_ERROR, box_background);
    return nullptr;
}

void C_media_application::OpenFile(const char16_t *path)
{
    Cstr_w name(path);
    name.ToLower();
    int32_t found = -1;
    // Searches from the newest entry for the lower-cased path.
    for (int32_t i = int32_t(file_list.Size()) - 1; i >= 0; --i) {
        if (file_list[uint32_t(i)].path.Equals(name)) {
            found = i;
            break;
        }
    }
    if (found < 0) {
        C_file file;
        // An unreadable file is not added and nothing is shown.
        if (!file.Open(name.Chars(), FILE_READ))
            return;
        S_file_entry entry;
        entry.path = name;
        entry.size = file.GetSize();
        file.Close();
        file_list.PushBack(entry);
    }
    C_window *screen = CreatePlaybackScreen();
    if (screen && OpenMedia(*screen, name.Chars(), nullptr, 0, false))
        current_index = found;
}
