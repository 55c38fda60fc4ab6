// The playback engine on ffmpeg-made files with the real decoder library, MP3 decoder and audio
// output: opening and its error texts, the audio output's rate, a file played to its end (and
// not before its sound has played out), pause inside and outside a player window, the end in
// each play mode, resume positions, re-activation of a paused screen, and the failure cases (no
// audio, a dead or stuck audio device, no index, a decoder that fails).
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
// KOVA_TEST_USES kova_resources Codec_Kova_PPC: the program folder of the fixture.
#include "playback_engine_fixture.h"
#include "playback_rules.h"

// Each way an open fails leaves the browser with one error box of the player's text and the file
// name (or the FourCC); the picture-only open tells nothing and touches no window.
TEST_F(PlaybackEngine, OpenFailuresTellTheUserOverTheBrowser)
{
    std::ofstream(Host("notavi.avi")) << "RIFF....WAVEjunk";
    std::string xvid = Host("xvid.avi");
    // The FourCC is a character code the library does not decode.
    run_command::RunCommand("python3 -c \"import sys;d=open(sys.argv[1],'rb').read();"
                            "open(sys.argv[2],'wb').write(d.replace(b'XVID',b'QQQQ'))\" '" + Media().silent + "' '" +
                            xvid + "'");
    struct S_case {
        const char16_t *path;
        int32_t text_id;
        std::u16string tail;
    } cases[] = {
        {u"\\Videos\\missing.avi", 63, u"missing.avi"},
        {u"\\notavi.avi", 64, u" notavi.avi"},
        {u"\\xvid.avi", 65, u"\"QQQQ\""},
    };
    for (const S_case &c : cases) {
        SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
        C_test_player player;
        EXPECT_EQ(Open(player, c.path), nullptr);
        C_window *top = player.GetTopWindow();
        ASSERT_NE(top, nullptr);
        ASSERT_EQ(top->kind, WINDOW_MESSAGE_BOX);
        EXPECT_EQ(static_cast<C_message_box *>(top)->title, 61);
        EXPECT_EQ(BoxText(player), std::u16string(player.Text(c.text_id)) + c.tail);
        // The box lies over the browser; the screen has gone.
        ASSERT_NE(top->parent.Get(), nullptr);
        EXPECT_NE(top->parent->kind, WINDOW_FULL_SCREEN_PLAYBACK);
        EXPECT_EQ(top->parent->parent.Get(), nullptr);

        C_smart_ptr<C_window> quiet = new C_playback_screen(nullptr, WINDOW_FULL_SCREEN_PLAYBACK, nullptr, nullptr);
        quiet->Release();
        C_window *before = player.GetTopWindow();
        EXPECT_FALSE(player.OpenMedia(*quiet.Get(), c.path, nullptr, 0, true));
        EXPECT_EQ(player.GetTopWindow(), before);
    }
}

// The output runs at the stream's rate up to 22050 Hz; a stream that is not MP3, a dead device
// and a video-only open play without a decoder on the screen's own clock.
TEST_F(PlaybackEngine, AudioOutputRatesAndSilentOpens)
{
    struct S_case {
        std::string file;
        const char *fault;
        bool video_only;
        bool sound;
        uint32_t rate;
    } cases[] = {
        {"tone", nullptr, false, true, 22050}, {"rate44", nullptr, false, true, 22050},
        {"rate8", nullptr, false, true, 8000},  {"silent", nullptr, false, false, 0},
        {"adpcm", nullptr, false, false, 0},    {"tone", "wave-out-missing", false, false, 0},
        {"tone", "wave-out-open-fails", false, false, 0}, {"tone", nullptr, true, false, 0},
    };
    for (const S_case &c : cases) {
        SCOPED_TRACE(c.file + (c.fault ? std::string(" ") + c.fault : "") + (c.video_only ? " video only" : ""));
        cehost::SetFault(c.fault ? c.fault : "wave-out-missing", c.fault ? "" : nullptr);
        C_test_player player;
        std::u16string path = u"\\" + Wide(c.file) + u".avi";
        C_smart_ptr<C_window> screen = new C_playback_screen(nullptr, WINDOW_FULL_SCREEN_PLAYBACK, nullptr, nullptr);
        screen->Release();
        C_media_screen &s = static_cast<C_media_screen &>(*screen.Get());
        ASSERT_TRUE(player.OpenMedia(s, path.c_str(), nullptr, 0, c.video_only));
        EXPECT_EQ(!s.audio_decoder.IsNull(), c.sound);
        EXPECT_EQ(!s.audio_out.IsNull(), c.sound);
        EXPECT_EQ(s.chosen_audio >= 0, c.sound);
        if (c.sound) {
            EXPECT_EQ(s.audio_out->GetSampleRate(), c.rate);
        }
        cehost::SetFault(c.fault ? c.fault : "wave-out-missing", nullptr);
    }
}

// A file plays to its end in about its duration, its pictures all decoded; the end waits until
// the sound has played out, so the device has played the whole soundtrack, and then no longer
// than the output's own buffers take. Without audio, with a dead device, and with sound the
// decoder cannot decode, the screen's own clock runs it. Times are what the ticks were given:
// on a busy host the sound may starve and take longer than its length in real time.
TEST_F(PlaybackEngine, PlaysToItsEndAfterTheSoundHasPlayedOut)
{
    struct S_case {
        const char16_t *path;
        const char *fault;
        uint32_t sound_ms;   // the soundtrack's length when it outlasts the pictures
        uint32_t late_ms;    // a sound that never comes holds the clock until it is given up
    } cases[] = {{u"\\tone.avi", nullptr, 0, 0},
                 {u"\\longsound.avi", nullptr, 2000, 0},
                 {u"\\silent.avi", nullptr, 0, 0},
                 {u"\\tone.avi", "wave-out-missing", 0, 0},
                 {u"\\badsound.avi", nullptr, 0, 2500}};
    for (const S_case &c : cases) {
        SCOPED_TRACE(c.fault ? c.fault : "");
        cehost::SetFault("wave-out-missing", c.fault ? "" : nullptr);
        C_test_player player;
        SetFileList(player, {c.path});
        C_media_screen *screen = Open(player, c.path);
        ASSERT_NE(screen, nullptr);
        const uint32_t duration = screen->duration;
        const uint32_t total_frames = static_cast<C_avi_screen *>(screen)->main_header.total_frames;
        bool sound = !screen->audio_decoder.IsNull();
        HWAVEOUT device = cehost::LastOpenedWaveOut();
        C_smart_ptr<C_window> hold(screen);
        const uint32_t length = c.sound_ms ? c.sound_ms : duration;
        C_test_player::S_play play = player.PlayToEnd();
        EXPECT_EQ(player.Screen(), nullptr) << "did not end";
        printf("%s: %d ticks given %u ms, %u after the sound (the longest tick %u)\n",
               std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)).c_str(), play.ticks,
               play.given, play.after_sound, play.longest_tick);
        EXPECT_GE(play.given + 50, length);
        EXPECT_LE(play.after_sound, OUTPUT_TAIL_MS + play.longest_tick);
        // On the screen's own clock the whole play is the file and the wait for a sound that
        // never came.
        if (!sound || c.late_ms) {
            EXPECT_LE(play.given, length + c.late_ms + 1500);
        }
        EXPECT_EQ(screen->decode_counter, total_frames);
        EXPECT_EQ(screen->packet_ring.count, 0);
        // A decoder that gave no sound was given up on the way: the file played on silently.
        EXPECT_EQ(screen->audio_decoder.IsNull(), !sound || c.late_ms != 0);
        if (sound && !c.late_ms) {
            EXPECT_EQ(screen->audio_decoder->GetQueuedCount(), 0);
            EXPECT_EQ(screen->audio_decoder->GetUnplayedMs(), 0u);
            // What the device has played by the end: the soundtrack (the encoder's padding
            // makes it a little longer).
            MMTIME t;
            t.wType = TIME_SAMPLES;
            ASSERT_EQ(waveOutGetPosition(device, &t, sizeof t), MMSYSERR_NOERROR);
            EXPECT_GE(t.u.sample * 1000.0 / 22050, length);
        }
        // Play mode 0: back to the browser.
        ASSERT_NE(player.GetTopWindow(), nullptr);
        EXPECT_EQ(player.GetTopWindow()->kind, WINDOW_PLAIN);
        cehost::SetFault("wave-out-missing", nullptr);
    }
}

// Resuming restarts the screen's timer only while it is the full-screen screen; pausing twice,
// resuming twice, and a seek over a paused screen never register the decoder twice (which the
// output would end the program for).
TEST_F(PlaybackEngine, PauseAndResume)
{
    C_test_player player;
    C_media_screen *screen = Open(player, u"\\tone.avi");
    ASSERT_NE(screen, nullptr);
    auto timer = [&] { return static_cast<fakes::C_fake_timer *>(screen->periodic_timer.get()); };
    ASSERT_NE(timer(), nullptr);
    player.SetPaused(*screen, true, false, 4);
    player.SetPaused(*screen, true, false, 4);
    EXPECT_TRUE(player.IsScreenPaused(*screen));
    uint8_t redraw = 0;
    player.OnPlaybackTick(*screen, 10, redraw);
    EXPECT_FALSE(timer()->running);
    player.SetPaused(*screen, false, true, 4);
    player.SetPaused(*screen, false, true, 4);
    EXPECT_TRUE(timer()->running);

    // Inside a player window the window's timer drives the screen: resuming leaves the screen's.
    player.SetPaused(*screen, true, false, 4);
    screen->periodic_timer.reset();
    screen->in_window = 1;
    player.SetPaused(*screen, false, true, 4);
    EXPECT_EQ(screen->periodic_timer.get(), nullptr);
    screen->in_window = 0;

    // A seek made while paused creates a new decoder, and resumes.
    player.SetPaused(*screen, true, false, 4);
    S_video_frame frame = S_video_frame();
    player.SeekTo(*screen, 800, frame);
    EXPECT_FALSE(player.IsScreenPaused(*screen));
    player.SetPaused(*screen, false, true, 4);
    EXPECT_NEAR(double(player.GetPlaybackClock(*screen)), 800, 100);
}

// A paused screen that becomes active again shows the picture it showed, not the next one.
TEST_F(PlaybackEngine, ReactivatingAPausedScreenKeepsItsPicture)
{
    C_test_player player;
    C_media_screen *screen = Open(player, u"\\silent.avi");
    ASSERT_NE(screen, nullptr);
    uint8_t redraw = 0;
    for (int i = 0; i < 30; i++)
        player.OnPlaybackTick(*screen, 10, redraw);
    player.SetPaused(*screen, true, false, 4);
    uint32_t decoded = screen->decode_counter;
    int32_t rendered = player.rendered;
    uint8_t *shown = screen->shown_frame.y;
    player.Activate(false);
    player.Activate(true);
    EXPECT_EQ(screen->decode_counter, decoded);
    EXPECT_EQ(player.rendered, rendered + 1);
    EXPECT_EQ(screen->shown_frame.y, shown);
}

// The end in each play mode: repeat seeks to 0 and keeps the overlay time (also a file without an
// index, which starts again from its first chunk instead of ending on every tick); next wraps to
// entry 0 without a resume question; 0 returns to the browser. The end drops the resume entry.
TEST_F(PlaybackEngine, EndInEachPlayMode)
{
    struct S_case {
        uint8_t mode;
        const char16_t *path;
    } cases[] = {{2, u"\\silent.avi"}, {2, u"\\noindex.avi"}, {1, u"\\silent.avi"}, {0, u"\\silent.avi"}};
    for (const S_case &c : cases) {
        SCOPED_TRACE(int(c.mode));
        C_test_player player;
        player.settings_record.play_mode = c.mode;
        SetFileList(player, {u"\\tone.avi", c.path});
        player.current_index = 1;
        player.resume_list.Update(700, Cstr_w(u"\\tone.avi"));
        player.resume_list.Update(900, Cstr_w(c.path));
        C_media_screen *screen = Open(player, c.path);
        ASSERT_NE(screen, nullptr);
        C_smart_ptr<C_window> hold(screen);
        // Ticks until the screen has gone or its clock went back to the start.
        bool repeated = false;
        uint32_t last_clock = 0;
        for (int i = 0; i < 400 && player.GetTopWindow() == screen && !repeated; i++) {
            if (!screen->audio_decoder.IsNull())
                Sleep(10);   // the audio clock runs in real time
            screen->info_overlay_time = 1234;
            uint8_t redraw = 0;
            player.OnPlaybackTick(*screen, 10, redraw);
            uint32_t clock = player.GetPlaybackClock(*screen);
            repeated = clock + 500 < last_clock;
            last_clock = clock;
        }
        EXPECT_EQ(player.resume_list.Find(Cstr_w(c.path)), 0);
        if (c.mode == 2) {
            EXPECT_TRUE(repeated);
            EXPECT_EQ(player.Screen(), screen);
            EXPECT_EQ(screen->info_overlay_time, 1224);   // kept over the seek, then counted down
            EXPECT_LE(player.GetPlaybackClock(*screen), 40u);
            // It plays again: pictures come and the end is not met at once.
            int32_t pictures = 0;
            for (int i = 0; i < 60; i++) {
                Sleep(10);
                S_video_frame frame = S_video_frame();
                EXPECT_EQ(player.AdvancePlayback(*screen, 10, frame), 0);
                pictures += frame.ready ? 1 : 0;
            }
            EXPECT_GT(pictures, 2);
        } else if (c.mode == 1) {
            EXPECT_EQ(player.current_index, 0);
            ASSERT_NE(player.Screen(), nullptr);
            EXPECT_EQ(std::u16string(player.Screen()->path.Chars()), u"\\tone.avi");
            EXPECT_FALSE(player.IsScreenPaused(*player.Screen()));   // no question
            EXPECT_EQ(player.GetTopWindow()->kind, WINDOW_FULL_SCREEN_PLAYBACK);
        } else {
            ASSERT_NE(player.GetTopWindow(), nullptr);
            EXPECT_EQ(player.GetTopWindow()->kind, WINDOW_PLAIN);
        }
    }
}

// The playing position goes into the resume list when the file can seek, never for a file
// without an index; the question's answers seek there or play on from the start.
TEST_F(PlaybackEngine, ResumePositions)
{
    {
        C_test_player player;
        C_media_screen *screen = Open(player, u"\\silent.avi");
        ASSERT_NE(screen, nullptr);
        uint8_t redraw = 0;
        for (int i = 0; i < 50; i++)
            player.OnPlaybackTick(*screen, 10, redraw);
        player.SavePlayPosition(false);
        EXPECT_EQ(player.resume_list.Find(Cstr_w(u"\\SILENT.avi")), 500);
    }
    {
        C_test_player player;
        player.resume_list.Update(600, Cstr_w(u"\\noindex.avi"));
        C_media_screen *screen = Open(player, u"\\noindex.avi");
        ASSERT_NE(screen, nullptr);
        uint8_t redraw = 0;
        for (int i = 0; i < 50; i++)
            player.OnPlaybackTick(*screen, 10, redraw);
        player.SavePlayPosition(false);
        EXPECT_EQ(player.resume_list.Find(Cstr_w(u"\\noindex.avi")), 0);
    }
    struct S_answer {
        bool yes;
        uint32_t clock;
    } answers[] = {{true, 800}, {false, 0}};
    for (const S_answer &a : answers) {
        SCOPED_TRACE(a.yes);
        C_test_player player;
        SetFileList(player, {u"\\silent.avi"});
        player.resume_list.Update(800, Cstr_w(u"\\silent.avi"));
        player.PlayListEntry(false);
        C_window *top = player.GetTopWindow();
        ASSERT_NE(top, nullptr);
        ASSERT_EQ(top->kind, WINDOW_MESSAGE_BOX);   // the question
        C_media_screen *screen = static_cast<C_media_screen *>(top->parent.Get());
        ASSERT_NE(screen, nullptr);
        EXPECT_TRUE(player.IsScreenPaused(*screen));
        player.top_window = screen;   // the box answered and gone
        if (a.yes)
            player.OnResumeYes();
        else
            player.OnResumeNo();
        EXPECT_FALSE(player.IsScreenPaused(*screen));
        EXPECT_NEAR(double(player.GetPlaybackClock(*screen)), a.clock, 41);
    }
}

// The held-key seek from the keys: a press starts it (paused, caption "seeking"), each tick with
// the arrow held moves the target by the step, which grows; released, the seek finishes 500 ms
// after the last move, at the target, playing again. A file without an index does not seek.
TEST_F(PlaybackEngine, HeldKeySeek)
{
    C_test_player player;
    C_media_screen *screen = Open(player, u"\\silent.avi");
    ASSERT_NE(screen, nullptr);
    C_smart_ptr<C_window> hold(screen);
    S_input_event press;
    press.key = KEY_RIGHT;
    press.key_state = KEY_STATE_RIGHT;
    uint8_t redraw = 0;
    player.OnPlaybackInput(*screen, press, redraw);
    EXPECT_TRUE(player.IsScreenPaused(*screen));
    EXPECT_EQ(screen->seek_repeat_time, 500);
    EXPECT_EQ(screen->seek_target, 0);
    player.OnPlaybackTick(*screen, 10, redraw);   // held: 5000 x 10 / 1000 = 50 ms on
    EXPECT_EQ(screen->seek_target, 50);
    EXPECT_EQ(screen->seek_step, 6000);
    S_input_event release;
    release.key_state = 0;
    player.OnPlaybackInput(*screen, release, redraw);
    player.OnPlaybackTick(*screen, 10, redraw);
    EXPECT_EQ(screen->seek_step, 5000);
    EXPECT_NE(screen->seek_repeat_time, 0);
    for (int i = 0; i < 60 && screen->seek_repeat_time != 0; i++)
        player.OnPlaybackTick(*screen, 10, redraw);
    EXPECT_EQ(screen->seek_repeat_time, 0);
    EXPECT_FALSE(player.IsScreenPaused(*screen));
    EXPECT_EQ(player.GetPlaybackClock(*screen), 80u);   // the first picture at or after 50 ms

    C_media_screen *unseekable = Open(player, u"\\noindex.avi");
    ASSERT_NE(unseekable, nullptr);
    redraw = 0;
    player.OnPlaybackInput(*unseekable, press, redraw);
    EXPECT_EQ(unseekable->seek_repeat_time, 0);
    EXPECT_FALSE(player.IsScreenPaused(*unseekable));
}

// A device that takes sound but never plays it: the paused picture's sound is waited for a
// bounded time, and at the end of the file the clock that stands does not hold playback.
TEST_F(PlaybackEngine, AStuckDeviceHangsNothing)
{
    cehost::SetFault("wave-out-stuck", "");
    C_test_player player;
    C_media_screen *screen = Open(player, u"\\tone.avi");
    ASSERT_NE(screen, nullptr);
    C_smart_ptr<C_window> hold(screen);
    // 1.8 s on: the decoder's position stands near 1 s (a second past the last sound taken), so
    // the next picture's time lies beyond anything the clock will reach.
    uint32_t last = GetTickMs();
    for (uint32_t begin = last; GetTickMs() - begin < 1800;) {
        Sleep(10);
        uint32_t now = GetTickMs();
        uint8_t redraw = 0;
        player.OnPlaybackTick(*screen, now - last, redraw);
        last = now;
    }
    ASSERT_FALSE(screen->audio_decoder.IsNull());
    player.SetPaused(*screen, true, false, 4);
    // The paused picture without the sound's restart: what the call costs on this host without
    // its wait for the sound.
    uint32_t start = GetTickMs();
    player.ShowPausedFrame(*screen, false, true, 4);
    const uint32_t work = GetTickMs() - start;
    // With the sound restarted it waits for a clock that a stuck device never moves, and gives up
    // after its own limit (a frame and 500 ms); a late host may add to that up to the limit and
    // the picture's work again, a wait that does not end on its limit adds more.
    const uint32_t limit = screen->frame_time / 16 + 500;
    start = GetTickMs();
    player.ShowPausedFrame(*screen, true, true, 4);
    const uint32_t took = GetTickMs() - start;
    EXPECT_GE(took, limit);
    EXPECT_LT(took, 2 * (limit + work)) << "the picture alone took " << work << " ms";
    player.SetPaused(*screen, false, false, 4);
    C_test_player::S_play play = player.PlayToEnd();
    EXPECT_EQ(player.Screen(), nullptr);
    EXPECT_LT(play.given, 10000u);
}

namespace {

bool Running(const C_window &w)
{
    return w.periodic_timer && static_cast<fakes::C_fake_timer *>(w.periodic_timer.get())->running;
}

// The entry played in a player window (start_in_fullscreen off), ticked by the window until a
// picture has been drawn.
C_player_window *PlayInWindow(C_test_player &player, const char16_t *path)
{
    player.settings_record.start_in_fullscreen = 0;
    SetFileList(player, {path});
    player.resume_list.Update(0, Cstr_w(path));   // no question (an earlier run may have left a position)
    player.PlayListEntry(false);
    C_player_window *w = player.TopPlayerWindow();
    if (!w)
        return nullptr;
    for (int i = 0; i < 40 && !w->frame.ready; i++) {
        uint8_t redraw = 0;
        player.OnPlayerWindowTick(*w, 10, redraw);
        if (redraw)
            player.Paint();
    }
    return w;
}

S_input_event Key(int32_t key, uint32_t state = 0)
{
    S_input_event e;
    e.key = key;
    e.key_state = state;
    return e;
}

S_input_event Pen(uint32_t flags, int32_t x, int32_t y, int32_t dx = 0)
{
    S_input_event e;
    e.pointer_flags = flags;
    e.x = x;
    e.y = y;
    e.dx = dx;
    return e;
}

}  // namespace

// The window drives the screen with its own timer: the screen has none, shows its picture in the
// window's picture area upright, and the window's timer stops while paused.
TEST_F(PlaybackEngine, APlayerWindowPlaysItsScreenWithItsOwnTimer)
{
    C_test_player player;
    player.settings_record.media.play_rotation = 1;
    C_player_window *w = PlayInWindow(player, u"\\silent.avi");
    ASSERT_NE(w, nullptr);
    C_media_screen *screen = w->screen.Get();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->in_window, 1);
    EXPECT_EQ(screen->rotation, 0);
    EXPECT_EQ(screen->video_area.x, w->picture_area.x);
    EXPECT_EQ(screen->video_area.width, w->picture_area.width);
    EXPECT_FALSE(screen->periodic_timer);
    EXPECT_TRUE(Running(*w));
    EXPECT_TRUE(w->frame.ready);
    // The picture lies inside the picture area.
    const S_video_output &out = screen->video_output;
    EXPECT_GE(out.dst_x, w->picture_area.x);
    EXPECT_LE(out.dst_x + out.dst_width, w->picture_area.x + w->picture_area.width);
    EXPECT_LE(out.dst_y + out.dst_height, w->picture_area.y + w->picture_area.height);
    uint8_t redraw = 0;
    S_input_event enter = Key(KEY_ENTER);
    player.OnPlayerWindowInput(*w, enter, redraw);
    EXPECT_TRUE(screen->paused);
    EXPECT_FALSE(Running(*w));
    uint32_t clock = player.GetPlaybackClock(*screen);
    player.OnPlayerWindowTick(*w, 100, redraw);
    EXPECT_EQ(player.GetPlaybackClock(*screen), clock);
    // A tap on the picture acts as the action key.
    S_input_event tap = Pen(POINTER_DOWN, w->picture_area.x + 4, w->picture_area.y + 4);
    player.OnPlayerWindowInput(*w, tap, redraw);
    EXPECT_FALSE(screen->paused);
    EXPECT_TRUE(Running(*w));
    player.OnPlayerWindowTick(*w, 100, redraw);
    EXPECT_EQ(player.GetPlaybackClock(*screen), clock + 100);
}

// A slider drag pauses at the clock, moves the target by duration x dx / (length - knob - 2)
// within 0 ... duration, and on pen up seeks there and plays on.
TEST_F(PlaybackEngine, ThePlayerWindowSliderSeeksByItsLength)
{
    struct {
        int32_t dx;
        bool to_start, to_end;
    } cases[] = {{7, false, false}, {-5000, true, false}, {5000, false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dx);
        C_test_player player;
        C_player_window *w = PlayInWindow(player, u"\\silent.avi");
        ASSERT_NE(w, nullptr);
        C_media_screen &screen = *w->screen.Get();
        const C_image *knob = screen.overlay_painter.Knob();
        ASSERT_NE(knob, nullptr);
        const S_rect &s = w->slider_area;
        uint8_t redraw = 0;
        S_input_event down = Pen(POINTER_DOWN, s.x + s.width / 2, s.y + s.height / 2);
        player.OnPlayerWindowInput(*w, down, redraw);
        EXPECT_EQ(screen.drag_state, 1);
        EXPECT_TRUE(screen.paused);
        const int32_t start = screen.seek_target;
        EXPECT_EQ(uint32_t(start), player.GetPlaybackClock(screen));
        S_input_event move = Pen(POINTER_MOVE, down.x + c.dx, down.y, c.dx);
        player.OnPlayerWindowInput(*w, move, redraw);
        const int32_t d = int32_t(screen.duration);
        int32_t want = start + d * c.dx / (s.width - knob->GetWidth() - 2);
        want = c.to_start ? 0 : c.to_end ? d : want;
        EXPECT_EQ(screen.seek_target, want);
        S_input_event up = Pen(POINTER_UP, move.x, move.y);
        player.OnPlayerWindowInput(*w, up, redraw);
        EXPECT_EQ(screen.drag_state, 0);
        EXPECT_FALSE(screen.paused);
        EXPECT_TRUE(Running(*w));
        EXPECT_NEAR(double(player.GetPlaybackClock(screen)), want, 41);
    }
}

// The window's keys: '*' to full screen and its left soft key back (the same screen, turned and
// upright again), the left soft key to the browser and '0' to the settings (paused under them),
// escape ends the player with the position kept; a held arrow seeks only in a file with an index.
TEST_F(PlaybackEngine, ThePlayerWindowKeysAndTheSwitchesToFullScreenAndBack)
{
    {
        C_test_player player;
        player.settings_record.media.play_rotation = 1;
        C_player_window *w = PlayInWindow(player, u"\\silent.avi");
        ASSERT_NE(w, nullptr);
        C_smart_ptr<C_media_screen> screen = w->screen;
        uint8_t redraw = 0;
        S_input_event star = Key(KEY_STAR);
        player.OnPlayerWindowInput(*w, star, redraw);
        ASSERT_EQ(player.GetTopWindow(), screen.Get());
        EXPECT_EQ(screen->in_window, 0);
        EXPECT_EQ(screen->rotation, 1);
        EXPECT_EQ(screen->video_area.width, player.GetWidth());
        EXPECT_TRUE(Running(*screen.Get()));
        S_input_event soft = Key(KEY_SOFT_LEFT);
        player.OnPlaybackInput(*screen.Get(), soft, redraw);
        C_player_window *back = player.TopPlayerWindow();
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->screen.Get(), screen.Get());
        EXPECT_EQ(screen->in_window, 1);
        EXPECT_EQ(screen->rotation, 0);
        EXPECT_FALSE(screen->periodic_timer);
        EXPECT_TRUE(back->frame.ready);   // the picture on show comes along
    }
    struct {
        int32_t key;
        int32_t top_kind;   // -1: no window (the player ended)
    } keys[] = {{KEY_SOFT_LEFT, WINDOW_PLAIN}, {'0', WINDOW_SETTINGS}, {KEY_ESCAPE, -1}};
    for (const auto &k : keys) {
        SCOPED_TRACE(k.key);
        C_test_player player;
        C_player_window *w = PlayInWindow(player, u"\\silent.avi");
        ASSERT_NE(w, nullptr);
        C_smart_ptr<C_window> window(w);
        uint8_t redraw = 0;
        for (int i = 0; i < 20; i++)
            player.OnPlayerWindowTick(*w, 10, redraw);
        S_input_event e = Key(k.key);
        player.OnPlayerWindowInput(*w, e, redraw);
        if (k.top_kind < 0) {
            EXPECT_EQ(player.GetTopWindow(), nullptr);
            EXPECT_GT(player.resume_list.Find(Cstr_w(u"\\silent.avi")), 0);
            continue;
        }
        ASSERT_NE(player.GetTopWindow(), nullptr);
        EXPECT_EQ(player.GetTopWindow()->kind, k.top_kind);
        EXPECT_EQ(player.GetTopWindow()->parent.Get(), w);
        EXPECT_TRUE(w->screen->paused);
        EXPECT_FALSE(Running(*w));
    }
    for (const char16_t *path : {u"\\silent.avi", u"\\noindex.avi"}) {
        C_test_player player;
        C_player_window *w = PlayInWindow(player, path);
        ASSERT_NE(w, nullptr);
        uint8_t redraw = 0;
        S_input_event held = Key(KEY_RIGHT, KEY_STATE_RIGHT);
        player.OnPlayerWindowInput(*w, held, redraw);
        const bool indexed = path[1] == 's';
        EXPECT_EQ(w->screen->seek_repeat_time, indexed ? 500 : 0);
        EXPECT_EQ(w->screen->paused, indexed ? 1 : 0);
        EXPECT_TRUE(Running(*w));   // the held seek runs on the window's tick
        if (!indexed)
            continue;
        const int32_t from = w->screen->seek_target;
        player.OnPlayerWindowTick(*w, 10, redraw);   // held: 5000 x 10 / 1000 = 50 ms on
        EXPECT_EQ(w->screen->seek_target, from + 50);
        S_input_event release = Key(0, 0);
        player.OnPlayerWindowInput(*w, release, redraw);
        for (int i = 0; i < 51 && w->screen->seek_repeat_time; i++)
            player.OnPlayerWindowTick(*w, 10, redraw);
        EXPECT_EQ(w->screen->seek_repeat_time, 0);
        EXPECT_FALSE(w->screen->paused);
        EXPECT_NEAR(double(player.GetPlaybackClock(*w->screen.Get())), from + 50, 41);
    }
}

// The volume strip at the window's right edge: the volume counts from where the pen went down,
// by 30 steps over the bar's travel, within 0 ... 30; the first volume key only shows the bar.
TEST_F(PlaybackEngine, ThePlayerWindowVolumeStripAndKeys)
{
    C_test_player player;
    C_player_window *w = PlayInWindow(player, u"\\silent.avi");
    ASSERT_NE(w, nullptr);
    C_media_screen &screen = *w->screen.Get();
    const int32_t W = player.GetWidth(), H = player.GetHeight();
    int32_t kw = 0, kh = 0;
    const int32_t bh = player.PlaybackOverlayLayout(screen, kw, kh).bar_h;
    const int32_t travel = bh - 2 * (bh / 32) - kw - 1;
    player.media_settings->volume = 15;
    uint8_t redraw = 0;
    S_input_event down = Pen(POINTER_DOWN, W - W / 16, H / 2);
    player.OnPlayerWindowInput(*w, down, redraw);
    EXPECT_EQ(screen.drag_state, 2);
    EXPECT_EQ(screen.volume_overlay_time, 4000);
    struct {
        int32_t up;
        int32_t volume;
    } moves[] = {{10, 15 + 10 * 30 / travel}, {-10, 15 - 10 * 30 / travel}, {1000, 30}, {-1000, 0}};
    for (const auto &m : moves) {
        S_input_event move = Pen(POINTER_MOVE, down.x, down.y - m.up);
        player.OnPlayerWindowInput(*w, move, redraw);
        EXPECT_EQ(player.media_settings->volume, m.volume) << m.up;
    }
    S_input_event up = Pen(POINTER_UP, down.x, down.y);
    player.OnPlayerWindowInput(*w, up, redraw);
    EXPECT_EQ(screen.drag_state, 0);
    screen.volume_overlay_time = 0;
    player.media_settings->volume = 15;
    S_input_event louder = Key(KEY_UP);
    player.OnPlayerWindowInput(*w, louder, redraw);
    EXPECT_EQ(player.media_settings->volume, 15);
    player.OnPlayerWindowInput(*w, louder, redraw);
    EXPECT_EQ(player.media_settings->volume, 16);
}

// Pausing a screen that has no file open (nothing to read) shows nothing and does not crash.
TEST_F(PlaybackEngine, PausingAScreenWithoutAFileReadsNothing)
{
    C_test_player player;
    C_window *screen = player.CreatePlaybackScreen();
    player.SetPaused(*screen, true, true, 4);
    EXPECT_TRUE(player.IsScreenPaused(*screen));
    player.ShowPausedFrame(*screen, true, true, 4);
    player.SetPaused(*screen, false, true, 4);
    EXPECT_FALSE(player.IsScreenPaused(*screen));
}

namespace {

// H.264 under "h264", which the decoder library takes and shows nothing of: key frames every 5
// pictures, with and without an index, and a short one of a single key frame.
struct S_no_picture_files {
    std::string indexed, no_index, short_one;
    // MPEG-4 at 5 pictures a second in a 25 fps stream, its empty chunks flagged as key frames
    // and three of them in front of the first picture (dropped frames as some editors write them)
    std::string dropped;
};

const S_no_picture_files &NoPictureFiles()
{
    static S_no_picture_files f;
    if (f.indexed.empty()) {
        f.indexed = avi_test::Make({"h264", "160x120", "25", 4, "-c:v libx264 -g 5 -bf 0 -vtag h264 -an"});
        f.no_index = avi_test::Rewrite(f.indexed, "h264noindex", "noidx1");
        f.short_one = avi_test::Make({"h264short", "160x120", "25", 0.6, "-c:v libx264 -g 100 -bf 0 -vtag h264 -an"});
        f.dropped = avi_test::Rewrite(
            avi_test::Make({"sparse", "160x120", "5", 2, "-c:v mpeg4 -bf 2 -g 2 -r 25 -fps_mode passthrough -an"}),
            "dropped", "dropped:3");
    }
    return f;
}

// Ticks the playing screen (full screen or in its window) 10 ms at a time until a message box
// is on top or the limit passes; the clock when it came (-1: none).
int32_t TickUntilBox(C_test_player &player, uint32_t limit_ms)
{
    int32_t clock = 0;
    for (uint32_t t = 0; t < limit_ms; t += 10) {
        C_window *top = player.GetTopWindow();
        if (!top)
            return -1;
        if (top->kind == WINDOW_MESSAGE_BOX)
            return clock;
        uint8_t redraw = 0;
        C_smart_ptr<C_window> hold(top);
        if (C_player_window *w = player.TopPlayerWindow()) {
            clock = int32_t(player.GetPlaybackClock(*w->screen.Get()));
            player.OnPlayerWindowTick(*w, 10, redraw);
        } else if (C_media_screen *screen = player.Screen()) {
            clock = int32_t(player.GetPlaybackClock(*screen));
            player.OnPlaybackTick(*screen, 10, redraw);
        }
    }
    return -1;
}

// count ticks of 10 ms of a full-screen screen.
void TickScreen(C_test_player &player, C_media_screen &screen, int count)
{
    uint8_t redraw = 0;
    for (int i = 0; i < count; i++)
        player.OnPlaybackTick(screen, 10, redraw);
}

}  // namespace

// A stream that gives no picture by its second key frame (by 3 s of video without an index, by
// its end when shorter) is told with the no-decoder box over the browser, full screen and in the
// player window alike; a full-screen screen has shown its cleared screen from the start. A stream
// that shows its pictures is never told. A file told so could not play: it leaves the recent
// files again, and the file played before it stays.
TEST_F(PlaybackEngine, AStreamTheDecoderShowsNothingOfIsToldOverTheBrowser)
{
    const S_no_picture_files &f = NoPictureFiles();
    struct S_case {
        std::string file;
        bool window;
        int32_t low, high;   // the clock (ms) when the box comes
    } cases[] = {
        {f.indexed, false, 160, 240},   // the second key frame is the 6th picture, due at 200 ms
        {f.indexed, true, 160, 240},
        {f.no_index, false, 2900, 3040},
        {f.short_one, true, 520, 700},  // 15 pictures: told at the end
        {Host("silent.avi"), false, -1, -1},
        {Host("silent.avi"), true, -1, -1},
        {f.dropped, false, -1, -1},
        {f.dropped, true, -1, -1},
    };
    for (const S_case &c : cases) {
        const std::u16string path = u"\\" + Wide(c.file.substr(c.file.rfind('/') + 1));
        SCOPED_TRACE(c.file + (c.window ? " in the window" : " full screen"));
        C_test_player player;
        player.settings_record.start_in_fullscreen = c.window ? 0 : 1;
        SetFileList(player, {path.c_str()});
        player.resume_list.Update(0, Cstr_w(path.c_str()));
        player.AddRecent(Cstr_w(u"\\earlier.avi"));
        C_memory_display &display = static_cast<C_memory_display &>(*player.display);
        for (int32_t x = 0; x < 240; x++)
            display.SetPixel(x, 100, 0xFFFF);   // what stood on the screen before
        const size_t presents = display.presents.size();
        player.PlayListEntry(false);
        ASSERT_NE(player.GetTopWindow(), nullptr);
        if (!c.window) {
            EXPECT_GT(display.presents.size(), presents);
            EXPECT_EQ(display.Pixel(10, 100), 0u) << "the full-screen screen was not cleared at once";
        }
        const int32_t at = TickUntilBox(player, 3500);
        std::vector<std::u16string> recent;
        for (uint32_t i = 0; i < player.recent_list.Size(); i++)
            recent.push_back(player.recent_list[i].Chars());
        if (c.low < 0) {
            EXPECT_EQ(at, -1);
            EXPECT_EQ(recent, (std::vector<std::u16string>{path, u"\\earlier.avi"}));
            continue;
        }
        EXPECT_EQ(recent, std::vector<std::u16string>{u"\\earlier.avi"});
        ASSERT_NE(at, -1) << "no box";
        EXPECT_GE(at, c.low);
        EXPECT_LT(at, c.high);
        EXPECT_EQ(BoxText(player), std::u16string(player.Text(65)) + u"\"h264\"");
        C_window *box = player.GetTopWindow();
        ASSERT_NE(box->parent.Get(), nullptr);
        EXPECT_EQ(box->parent->kind, WINDOW_PLAIN);   // the browser, nothing under it
        EXPECT_EQ(box->parent->parent.Get(), nullptr);
    }
}

// A tap or a drag on the seek panel (full screen) or the slider (player window) of a file
// without an index starts no seek: nothing pauses and playback goes on.
TEST_F(PlaybackEngine, ThePenSeeksNothingInAFileWithoutAnIndex)
{
    {
        C_test_player player;
        C_media_screen *screen = Open(player, u"\\noindex.avi");
        ASSERT_NE(screen, nullptr);
        C_smart_ptr<C_window> hold(screen);
        TickScreen(player, *screen, 20);
        uint8_t redraw = 0;
        for (uint32_t flags : {uint32_t(POINTER_DOWN), uint32_t(POINTER_MOVE), uint32_t(POINTER_UP)}) {
            S_input_event e = Pen(flags, 120, 5, flags == POINTER_MOVE ? 30 : 0);
            player.OnPlaybackInput(*screen, e, redraw);
            EXPECT_EQ(screen->drag_state, 0) << flags;
            EXPECT_FALSE(screen->paused) << flags;
        }
        // The sound plays on, and the clock with it.
        const uint32_t clock = player.GetPlaybackClock(*screen);
        for (int i = 0; i < 30; i++) {
            Sleep(10);
            player.OnPlaybackTick(*screen, 10, redraw);
        }
        EXPECT_GT(player.GetPlaybackClock(*screen), clock);
    }
    {
        C_test_player player;
        C_player_window *w = PlayInWindow(player, u"\\noindex.avi");
        ASSERT_NE(w, nullptr);
        C_smart_ptr<C_window> window(w);
        const S_rect &s = w->slider_area;
        uint8_t redraw = 0;
        S_input_event down = Pen(POINTER_DOWN, s.x + s.width / 2, s.y + s.height / 2);
        player.OnPlayerWindowInput(*w, down, redraw);
        EXPECT_EQ(w->screen->drag_state, 0);
        EXPECT_FALSE(w->screen->paused);
        EXPECT_TRUE(Running(*w));
        EXPECT_EQ(player.GetTopWindow(), w);   // not taken for a tap on the picture either
    }
}

// A seek (full screen, the window's slider, the window's held arrow) and a paused picture start
// the frame-drop state again: the next pictures are converted by the exact routine.
TEST_F(PlaybackEngine, ASeekOrAPausedPictureStartsTheFrameDropStateAgain)
{
    const S_frame_drop late = {2, 20};
    {
        C_test_player player;
        C_media_screen *screen = Open(player, u"\\silent.avi");
        ASSERT_NE(screen, nullptr);
        C_smart_ptr<C_window> hold(screen);
        TickScreen(player, *screen, 10);   // the pictures' output is set up
        ASSERT_TRUE(screen->output_ready);
        player.BeginSeek(*screen);   // paused (its picture starts the state again too)
        screen->frame_drop = late;
        screen->seek_target = 400;
        player.FinishSeek(*screen);
        EXPECT_EQ(screen->frame_drop.level, 0);
        EXPECT_EQ(screen->frame_drop.counter, 0);
        EXPECT_FALSE(screen->paused);

        TickScreen(player, *screen, 10);
        screen->frame_drop = late;
        player.SetPaused(*screen, true, true, 4);   // shows the paused picture
        EXPECT_EQ(screen->frame_drop.level, 0);
        EXPECT_EQ(screen->frame_drop.counter, 0);
    }
    {
        C_test_player player;
        C_player_window *w = PlayInWindow(player, u"\\silent.avi");
        ASSERT_NE(w, nullptr);
        C_smart_ptr<C_window> window(w);
        C_media_screen &screen = *w->screen.Get();
        const S_rect &s = w->slider_area;
        uint8_t redraw = 0;
        screen.frame_drop = late;
        S_input_event down = Pen(POINTER_DOWN, s.x + 2, s.y + s.height / 2);
        S_input_event up = Pen(POINTER_UP, s.x + 2, s.y + s.height / 2);
        player.OnPlayerWindowInput(*w, down, redraw);
        player.OnPlayerWindowInput(*w, up, redraw);
        EXPECT_EQ(screen.frame_drop.level, 0);
        EXPECT_EQ(screen.frame_drop.counter, 0);

        screen.frame_drop = late;
        S_input_event held = Key(KEY_RIGHT, KEY_STATE_RIGHT), release = Key(0, 0);
        player.OnPlayerWindowInput(*w, held, redraw);
        player.OnPlayerWindowInput(*w, release, redraw);
        for (int i = 0; i < 60 && screen.seek_repeat_time; i++)
            player.OnPlayerWindowTick(*w, 10, redraw);
        EXPECT_EQ(screen.seek_repeat_time, 0);
        EXPECT_EQ(screen.frame_drop.level, 0);
        EXPECT_EQ(screen.frame_drop.counter, 0);
    }
}

// The program left while a file plays in the player window: the window pauses with its screen,
// so the sound and the clock stand; back, the window shows its paused picture and plays on from
// there when asked.
TEST_F(PlaybackEngine, LeavingTheProgramPausesThePlayerWindow)
{
    C_test_player player;
    C_player_window *w = PlayInWindow(player, u"\\tone.avi");
    ASSERT_NE(w, nullptr);
    C_smart_ptr<C_window> window(w);
    C_media_screen &screen = *w->screen.Get();
    ASSERT_FALSE(screen.audio_decoder.IsNull());
    uint8_t redraw = 0;
    for (int i = 0; i < 30; i++) {
        Sleep(10);
        player.OnPlayerWindowTick(*w, 10, redraw);
    }
    player.Activate(false);
    EXPECT_TRUE(screen.paused);
    EXPECT_FALSE(Running(*w));
    EXPECT_EQ(w->needs_full_repaint, 1);
    const uint32_t left_at = player.GetPlaybackClock(screen);
    Sleep(400);   // the sound would play on meanwhile
    EXPECT_EQ(player.GetPlaybackClock(screen), left_at);
    C_memory_display &display = static_cast<C_memory_display &>(*player.display);
    const size_t presents = display.presents.size();
    player.Activate(true);
    EXPECT_TRUE(screen.paused);
    EXPECT_EQ(w->needs_full_repaint, 0);   // painted
    EXPECT_GT(display.presents.size(), presents);
    EXPECT_EQ(player.GetPlaybackClock(screen), left_at);
    S_input_event enter = Key(KEY_ENTER);
    player.OnPlayerWindowInput(*w, enter, redraw);
    EXPECT_FALSE(screen.paused);
    EXPECT_TRUE(Running(*w));
}

// A path opened by name (the command line) is found in the list without case and plays under
// the entry's own spelling; a path the list lacks joins it in lower case. A path that cannot
// play shows its error box at once, before any key.
TEST_F(PlaybackEngine, OpeningAPathByNameFindsItsEntryWithoutCase)
{
    mkdir(Host("Videos").c_str(), 0777);
    run_command::RunCommand("cp '" + Media().silent + "' '" + Host("Videos/Clip.avi") + "'");
    struct S_case {
        const char16_t *path;
        const char16_t *played;
        int32_t index;
        uint32_t entries;
    } cases[] = {
        {u"\\Videos\\Clip.avi", u"\\Videos\\Clip.avi", 0, 1},
        {u"\\videos\\clip.avi", u"\\Videos\\Clip.avi", 0, 1},
        {u"\\VIDEOS\\CLIP.AVI", u"\\Videos\\Clip.avi", 0, 1},
        {u"\\Silent.AVI", u"\\silent.avi", -1, 2},
    };
    for (const S_case &c : cases) {
        SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
        C_test_player player;
        SetFileList(player, {u"\\Videos\\Clip.avi"});
        player.current_index = 5;
        player.OpenFile(c.path);
        ASSERT_EQ(player.file_list.Size(), c.entries);
        EXPECT_EQ(std::u16string(player.file_list[0].path.Chars()), u"\\Videos\\Clip.avi");
        if (c.entries > 1) {
            EXPECT_EQ(std::u16string(player.file_list[1].path.Chars()), c.played);
        }
        ASSERT_NE(player.Screen(), nullptr);
        EXPECT_EQ(std::u16string(player.Screen()->path.Chars()), c.played);
        EXPECT_EQ(player.current_index, c.index);
    }
    std::ofstream(Host("notavi.avi")) << "RIFF....WAVEjunk";
    run_command::RunCommand("python3 -c \"import sys;d=open(sys.argv[1],'rb').read();"
                            "open(sys.argv[2],'wb').write(d.replace(b'XVID',b'QQQQ'))\" '" + Media().silent + "' '" +
                            Host("qqqq.avi") + "'");
    for (const char16_t *path : {u"\\notavi.avi", u"\\qqqq.avi"}) {
        C_test_player player;
        C_memory_display &display = static_cast<C_memory_display &>(*player.display);
        player.OpenBrowser();
        player.Flush();
        const size_t presents = display.presents.size();
        player.OpenFile(path);
        ASSERT_NE(BoxText(player), u"");
        EXPECT_GT(display.presents.size(), presents);
        EXPECT_LT(player.GetDirty().width, 1) << "the box is painted but not shown";
    }
}
