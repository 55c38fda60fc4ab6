// The playback engine tests' player over fakes, their ffmpeg-made media and the fixture that
// puts the program folder (archive, decoder library) on the emulated device: a test that includes
// it names "KOVA_TEST_USES kova_resources Codec_Kova_PPC".
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>

#include "avi_test_support.h"
#include "build_product.h"
#include "ce_wave_out.h"
#include "file.h"
#include "message_box.h"
#include "player_application.h"
#include "player_window.h"
#include "tick.h"
#include "wav_reader.h"
#include "framework_fakes.h"
#include "memory_display.h"

namespace {

using avi_test::Root;

class C_test_display : public C_memory_display {
public:
    C_test_display() : C_memory_display(240, 320, 16) {}
    HWND GetWindow() override { return nullptr; }
};

// The player over fakes; the program folder "\Prog\" holds the archive and the decoder library.
class C_test_player : public C_player_application {
public:
    C_test_player()
    {
        host = &fake_host;
        display = new C_test_display;
        AttachDisplay(display);
        fakes::SetTestFontMetrics(*this);
        C_smart_ptr<C_archive> archive;
        GetResourceArchive(archive);
        LoadTexts(texts, *settings, archive.Get());
        settings_record.media.play_rotation = 0;
        settings_record.start_in_fullscreen = 1;   // these are the full-screen screen's tests
    }
    ~C_test_player() override { top_window = nullptr; }

    void ShowFrame(C_media_screen &screen, S_video_frame &frame) override
    {
        C_player_application::ShowFrame(screen, frame);
        rendered++;
        if (on_render)
            on_render(frame);
    }

    C_media_screen *Screen() { return FindPlayingScreen(); }

    // What the ticks of a play were given (each the ms since the one before, as the timer
    // gives them: the sound plays in real time). A busy host makes the ticks fewer and longer,
    // not the file's clock shorter, so the figures that matter are in the ticks' own ms.
    struct S_play {
        uint32_t given = 0;          // all the ticks' ms
        uint32_t after_sound = 0;    // the ms of the ticks after the one that found the file
                                     // played out: the end of its chunks reached, every picture
                                     // shown and the sound decoder empty
        uint32_t longest_tick = 0;   // the most ms one tick was given
        int32_t ticks = 0;
    };
    // The screen's ticks until the file ends, for at most that many rounds of 10 ms.
    S_play PlayToEnd(int32_t max_rounds = 20000)
    {
        S_play play;
        uint32_t last = GetTickMs();
        bool sound_out = false;
        for (int32_t round = 0; Screen() && round < max_rounds; round++) {
            Sleep(10);
            uint32_t now = GetTickMs();
            uint8_t redraw = 0;
            C_smart_ptr<C_window> screen(Screen());
            C_media_screen &s = static_cast<C_media_screen &>(*screen.Get());
            if (!s.periodic_timer || static_cast<fakes::C_fake_timer *>(s.periodic_timer.get())->running) {
                uint32_t ms = now - last;
                OnPlaybackTick(s, ms, redraw);
                play.given += ms;
                play.after_sound += sound_out ? ms : 0;
                play.longest_tick = ms > play.longest_tick ? ms : play.longest_tick;
                play.ticks++;
                sound_out |= s.end_drained_ms > 0 && s.packet_ring.count == 0 &&
                             (s.audio_decoder.IsNull() || s.audio_decoder->GetQueuedCount() == 0);
            }
            last = now;
        }
        return play;
    }

    fakes::C_fake_host fake_host;
    int32_t rendered = 0;
    std::function<void(S_video_frame &)> on_render;
};

inline std::string Host(const std::string &device_path)
{
    return Root() + "/" + device_path;
}

// The file list holds these device paths; the current index is 0.
inline void SetFileList(C_test_player &player, std::initializer_list<const char16_t *> paths)
{
    player.file_list.Clear();
    for (const char16_t *path : paths) {
        S_file_entry entry;
        entry.path = path;
        player.file_list.PushBack(entry);
    }
    player.current_index = 0;
}

inline std::u16string Wide(const std::string &s)
{
    return std::u16string(s.begin(), s.end());
}

// The media of these tests (made once per test program).
struct S_media_files {
    std::string tone, rate44, rate8, silent, no_index, adpcm, long_sound, bad_sound;
};

inline const S_media_files &Media()
{
    static S_media_files m;
    static bool made = false;
    if (made)
        return m;
    made = true;
    m.tone = avi_test::Make({"tone", "160x120", "25", 1.6, "-c:v mpeg4 -g 12 -bf 0 -c:a libmp3lame -ar 22050 -b:a 64k"});
    m.rate44 = avi_test::Make({"rate44", "160x120", "25", 0.4, "-c:v mpeg4 -c:a libmp3lame -ar 44100 -b:a 64k"});
    m.rate8 = avi_test::Make({"rate8", "160x120", "25", 0.4, "-c:v mpeg4 -c:a libmp3lame -ar 8000 -b:a 16k"});
    m.silent = avi_test::Make({"silent", "160x120", "25", 1.2, "-c:v mpeg4 -g 12 -bf 0 -an"});
    m.adpcm = avi_test::Make({"adpcm", "160x120", "25", 0.8, "-c:v mpeg4 -c:a adpcm_ms"});
    m.no_index = avi_test::Rewrite(m.tone, "noindex", "noidx1");
    // The sound chunks' bodies zeroed: the MP3 decoder finds no frame in them.
    m.bad_sound = Root() + "/badsound.avi";
    run_command::RunCommand("python3 -c \"import sys,struct;d=bytearray(open(sys.argv[1],'rb').read());i=d.find(b'movi')+4\n"
                            "while i+8<=len(d):\n cid=bytes(d[i:i+4]);n=struct.unpack('<I',d[i+4:i+8])[0]\n"
                            " if cid==b'idx1':break\n if cid==b'01wb':d[i+8:i+8+n]=bytes(n)\n i+=8+n+(n&1)\n"
                            "open(sys.argv[2],'wb').write(d)\" '" + m.tone + "' '" + m.bad_sound + "'");
    // 0.8 s of pictures and 2 s of sound.
    m.long_sound = Root() + "/longsound.avi";
    run_command::RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=160x120:rate=25:duration=0.8 -f lavfi"
                            " -i sine=frequency=440:sample_rate=22050:duration=2 -threads 1 -vtag XVID -c:v mpeg4"
                            " -c:a libmp3lame -b:a 64k '" + m.long_sound + "'");
    return m;
}

inline std::u16string BoxText(C_test_player &player)
{
    C_window *top = player.GetTopWindow();
    if (!top || top->kind != WINDOW_MESSAGE_BOX)
        return u"";
    return std::u16string(static_cast<C_message_box *>(top)->text.wide_text.Chars());
}

class PlaybackEngine : public testing::Test {
protected:
    void SetUp() override
    {
        Media();
        std::u16string folder = u"\\Prog\\";
        std::copy(folder.begin(), folder.end() + 1, g_program_folder);
        mkdir(Host("Prog").c_str(), 0777);
        mkdir(Host("Prog/Kova").c_str(), 0777);
        // Copied once per program: the player never unloads its decoder library, and a copy over
        // the loaded one rewrites its mapped pages in place. No case changes these files.
        static bool installed = false;
        if (!installed)
            run_command::RunCommand("cp '" KOVA_PRODUCT(kova_resources) "' '" KOVA_PRODUCT(Codec_Kova_PPC) "' '" +
                                    Host("Prog") + "/'");
        installed = true;
        unlink(Host("Prog/Kova/SaveFilePos.bin").c_str());
        cehost::SetFault("wave-out-missing", nullptr);
        cehost::SetFault("wave-out-stuck", nullptr);
    }
    void TearDown() override
    {
        cehost::SetFault("wave-out-missing", nullptr);
        cehost::SetFault("wave-out-stuck", nullptr);
    }

    // A full-screen screen with the file opened; null when the open failed.
    C_media_screen *Open(C_test_player &player, const char16_t *path)
    {
        C_window *screen = player.CreatePlaybackScreen();
        if (!player.OpenMedia(*screen, path, nullptr, 0, false))
            return nullptr;
        return static_cast<C_media_screen *>(screen);
    }
};

}  // namespace
