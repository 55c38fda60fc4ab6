// The framework's window stack, input dispatch, timers, network repaints and lifetimes, over fake
// platform parts.
// KOVA_TEST_USES kova_resources
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <fstream>
#include <unistd.h>

#include "bitmap.h"
#include "build_product.h"
#include "cehost.h"
#include "framework_fakes.h"
#include "run_command.h"
#include "zip_archive.h"

using fakes::C_fake_timer;
using fakes::C_test_app;

namespace {

const std::string &g_root = cehost::UseFreshDevice("ui_application");

// The built resource archive, copied onto the test's device.
C_smart_ptr<C_archive> ShippedArchive()
{
    // Copies the built resource archive into the test device's root under the name that the next
    // line opens as "\\QMT.dta".
    run_command::RunCommand("cp '" KOVA_PRODUCT(kova_resources) "' '" + g_root + "/QMT.dta'");
    C_smart_ptr<C_archive> archive;
    C_zip_archive *zip = C_zip_archive::OpenFile(u"\\QMT.dta");
    archive = zip;
    // On a failed open zip is null and nothing is released. Otherwise the opener's reference is
    // dropped once archive has been assigned, so archive is the holder the caller gets.
    if (zip)
        zip->Release();
    // A failed open fails the calling test, but the null pointer is still returned.
    EXPECT_FALSE(archive.IsNull());
    return archive;
}

// Time for FakeClock. Tests set it before each call so the application reads that instant as the
// event's time.
uint32_t g_now = 0;
uint32_t FakeClock() { return g_now; }

// A window that counts its paints and may keep or give up its timer when covered.
class C_counting_window : public C_window {
public:
    // on_activate is what OnActivate returns. The stack test below shows the effect: 0 lets the
    // window's timer stop when another window covers it, and 1 keeps it running.
    C_counting_window(C_window *parent_window, int32_t on_activate, std::string window_name)
        : C_window(parent_window, nullptr, nullptr, nullptr, nullptr, nullptr),
          activate_result(on_activate),
          name(std::move(window_name))
    {
        // The paint callback only counts paints. The input callback records every event it
        // receives and returns 0.
        paint = [this](C_window &) { paints++; };
        input = [this](C_window &, S_input_event &e, uint8_t &) {
            events.push_back(e);
            return 0;
        };
    }
    // Writes to the shared fake log, so tests can check which windows were deleted and in what
    // order.
    ~C_counting_window() override { fakes::Log().push_back(name + " deleted"); }
    int32_t OnActivate(C_window *) override { return activate_result; }

    int32_t activate_result;
    std::string name;
    int32_t paints = 0;
    std::vector<S_input_event> events;
};

// The new window's parent is whatever is on top now. An optional timer with a 50 ms period is
// started before the push.
C_counting_window *Push(C_test_app &app, int32_t on_activate, const char *name, bool with_timer = false)
{
    C_counting_window *w = new C_counting_window(app.GetTopWindow(), on_activate, name);
    if (with_timer)
        app.StartWindowTimer(*w, 50);
    app.PushWindow(w, false);
    return w;
}

C_fake_timer *TimerOf(const C_window &w)
{
    // Valid only because the test application's timers are created by the fakes.
    return static_cast<C_fake_timer *>(w.periodic_timer.get());
}

}  // namespace

// A second down counts as a double tap only if it comes under 400 ms after the first and under 5
// px away on each axis. A third tap right after a double is not a double. Moves report dx and dy
// from the last down or move.
TEST(UiInput, DoubleTapsMovesAndThirdTap)
{
    struct S_step {
        uint32_t t;
        uint32_t flags;
        int32_t x, y;
        uint8_t double_tap;
        int32_t dx, dy;
    };
    struct S_case {
        const char *name;
        std::vector<S_step> steps;
    };
    // Short names keep the step tables readable.
    const uint32_t D = POINTER_DOWN, M = POINTER_MOVE, U = POINTER_UP;
    const S_case cases[] = {
        {"399 ms and 4 px: double; a third tap 100 ms later is not",
         {{10000, D, 50, 50, 0, 0, 0}, {10399, D, 54, 54, 1, 0, 0}, {10499, D, 54, 54, 0, 0, 0}}},
        {"400 ms apart", {{10000, D, 50, 50, 0, 0, 0}, {10400, D, 50, 50, 0, 0, 0}}},
        {"5 px in x", {{10000, D, 50, 50, 0, 0, 0}, {10100, D, 55, 50, 0, 0, 0}}},
        {"5 px in y", {{10000, D, 50, 50, 0, 0, 0}, {10100, D, 50, 45, 0, 0, 0}}},
        {"moves are relative to the last down or move; ups do not move it",
         {{10000, D, 50, 50, 0, 0, 0}, {10010, M, 53, 46, 0, 3, -4}, {10020, M, 60, 46, 0, 7, 0},
          {10030, U, 90, 90, 0, 0, 0}, {10040, M, 61, 47, 0, 1, 1}}},
    };
    for (const S_case &c : cases) {
        // Each case gets a new application, so taps from earlier cases cannot pair with its first
        // down.
        C_test_app app;
        app.clock = FakeClock;
        C_counting_window *w = Push(app, 1, "w");
        for (const S_step &s : c.steps) {
            // Must be set before OnInput, because the event takes its time from the clock at
            // dispatch.
            g_now = s.t;
            app.OnInput(0, false, 0, s.x, s.y, s.flags);
        }
        // Every pen event reaches the window, ups included, so the indices of events and steps
        // line up.
        ASSERT_EQ(w->events.size(), c.steps.size()) << c.name;
        for (size_t i = 0; i < c.steps.size(); i++) {
            const S_step &s = c.steps[i];
            EXPECT_EQ(w->events[i].double_tap, s.double_tap) << c.name << " step " << i;
            // Traced through the last case: the down at 50,50 then a move to 53,46 gives 3,-4, and
            // a move to 60,46 gives 7,0. The up at 90,90 leaves the reference at 60,46, so the
            // move to 61,47 gives 1,1.
            if (s.flags == M) {
                EXPECT_EQ(w->events[i].dx, s.dx) << c.name << " step " << i;
                EXPECT_EQ(w->events[i].dy, s.dy) << c.name << " step " << i;
            }
        }
    }
}

TEST(UiInput, NoWindowDropsInputWithoutFlush)
{
    C_test_app app;
    app.FillRect({0, 0, 10, 10}, 0xff000000);
    app.OnInput(KEY_ENTER, false, 0, 0, 0, 0);
    EXPECT_TRUE(app.fake_display->presents_counted.empty());
}

// Control with up or down becomes star or hash. Control with left, no modifier, and shift with up
// all leave the key unchanged.
TEST(UiInput, TranslateCtrlArrows)
{
    struct {
        uint32_t state;
        int32_t key, expected;
    } cases[] = {
        {KEY_STATE_CONTROL, KEY_UP, KEY_STAR}, {KEY_STATE_CONTROL, KEY_DOWN, KEY_HASH},
        {KEY_STATE_CONTROL, KEY_LEFT, KEY_LEFT}, {0, KEY_UP, KEY_UP}, {0, KEY_DOWN, KEY_DOWN},
        {KEY_STATE_SHIFT, KEY_UP, KEY_UP},
    };
    for (auto c : cases) {
        S_input_event e;
        e.key_state = c.state;
        e.key = c.key;
        C_ui_application::TranslateCtrlArrows(e);
        EXPECT_EQ(e.key, c.expected);
    }
}

// "stops" returns 0 from OnActivate, so it loses its timer when "keeps" is pushed. "keeps" returns
// 1, so its timer survives when "top" is pushed.
TEST(UiStack, CoveredWindowTimersStopAndRestartOnTop)
{
    C_test_app app;
    C_counting_window *stops = Push(app, 0, "stops", true);
    EXPECT_TRUE(TimerOf(*stops)->running);
    C_counting_window *keeps = Push(app, 1, "keeps", true);
    EXPECT_FALSE(TimerOf(*stops)->running);
    Push(app, 1, "top");
    EXPECT_TRUE(TimerOf(*keeps)->running);   // its OnActivate keeps it
    app.CloseWindow(app.GetTopWindow(), false);
    EXPECT_EQ(app.GetTopWindow(), keeps);
    // Closing "keeps" uncovers "stops", which restarts its timer and has been painted exactly once
    // when checked.
    app.CloseWindow(keeps, true);
    EXPECT_EQ(app.GetTopWindow(), stops);
    EXPECT_TRUE(TimerOf(*stops)->running);
    EXPECT_EQ(stops->paints, 1);
    // Deactivating the program stops a top window's timer that it does not keep.
    app.Activate(false);
    EXPECT_FALSE(TimerOf(*stops)->running);
    app.Activate(true);
    EXPECT_TRUE(TimerOf(*stops)->running);
    // Windows remain on the stack, so neither closing nor deactivation quits the program.
    EXPECT_EQ(app.fake_host.quits, 0);
}

// A tick goes to the window that owns the timer, with its milliseconds. A redraw asked for by a
// covered window paints nothing.
TEST(UiStack, TicksGoToTheirWindowAndRepaintOnlyTheTop)
{
    C_test_app app;
    C_counting_window *below = Push(app, 1, "below", true);
    uint32_t ticked = 0;
    below->tick = [&](C_window &, uint32_t ms, uint8_t &redraw) {
        ticked += ms;
        redraw = 1;
    };
    C_counting_window *top = Push(app, 1, "top");
    // 30 ms goes to below's callback while top covers it; the redraw it asks for paints nothing.
    app.OnTimer(below->periodic_timer.get(), below, 30);
    EXPECT_EQ(ticked, 30u);
    EXPECT_EQ(top->paints, 0);   // a covered window's redraw paints nothing
    app.CloseWindow(top, false);
    // Once top is closed, below's tick redraw is painted; by this point below has been painted
    // exactly once.
    app.OnTimer(below->periodic_timer.get(), below, 20);
    EXPECT_EQ(below->paints, 1);
}

TEST(UiStack, ClosingTheLastWindowQuitsAndSavesTheNetworkCounts)
{
    // The fake manager reports fixed counts of 1000 bytes sent and 2500 received.
    struct C_fake_net : C_net_manager_base {
        C_fake_net() : C_net_manager_base(nullptr, 0) {}
        uint32_t GetBytesSent() const override { return 1000; }
        uint32_t GetBytesReceived() const override { return 2500; }
    };
    // Static so that the captureless lambda can write it and still convert to the factory's
    // function pointer.
    static uint32_t made_with_time_out;
    SetNetManagerFactory([](C_net_listener *, const char16_t *, uint32_t t) -> C_net_manager * {
        made_with_time_out = t;
        return new C_fake_net;
    });
    {
        C_test_app app;
        app.record.total_data_sent = 5;
        Push(app, 1, "only");
        // The first call creates the manager through the factory; the second returns the same one.
        C_net_manager *net = app.GetNetManager();
        ASSERT_NE(net, nullptr);
        EXPECT_EQ(app.GetNetManager(), net);
        // The time-out passed to the factory is connection_time_out converted from seconds to
        // milliseconds.
        EXPECT_EQ(made_with_time_out, uint32_t(app.record.connection_time_out) * 1000u);
        app.CloseWindow(app.GetTopWindow(), true);
        EXPECT_EQ(app.fake_host.quits, 1);
        EXPECT_EQ(app.saves, 1);
        // Closing the last window adds the manager's counts to the totals and saves once: 5 + 1000
        // = 1005 sent, and 2500 received.
        EXPECT_EQ(app.record.total_data_sent, 1005);
        EXPECT_EQ(app.record.total_data_received, 2500);
        EXPECT_EQ(app.GetTopWindow(), nullptr);
    }
    // With no factory the application has no manager. This also keeps the factory from affecting
    // later tests.
    SetNetManagerFactory(nullptr);
    {
        C_test_app app;
        Push(app, 1, "only");
        EXPECT_EQ(app.GetNetManager(), nullptr);
        app.CloseWindow(app.GetTopWindow(), true);
        EXPECT_EQ(app.fake_host.quits, 1);
        EXPECT_EQ(app.saves, 0);   // nothing to count, nothing saved
        // With no window, painting clears to black.
        app.Paint();
        EXPECT_EQ(app.fake_display->clears.back(), 0u);
    }
}

// Flag 0x40 shows the counts since the manager was made, but only when they are non-zero. Flag
// 0x80 shows the settings' totals. 0x00 and the combined 0xc0 show nothing.
TEST(UiNetwork, TrafficCounterShowsTheCountsTheSettingsAskFor)
{
    struct C_counting_net : C_net_manager_base {
        C_counting_net() : C_net_manager_base(nullptr, 0) {}
        uint32_t sent = 0, received = 0;
        uint32_t GetBytesSent() const override { return sent; }
        uint32_t GetBytesReceived() const override { return received; }
    };
    struct {
        int32_t flags;
        uint32_t sent, received;
        int32_t total_sent;
        bool shown;
    } cases[] = {
        {0x40, 10, 0, 0, true},    // since the manager was made
        {0x40, 0, 0, 50, false},   // nothing yet
        {0x80, 0, 0, 50, true},    // with the totals of the settings
        {0x00, 10, 10, 0, false},  // off
        {0xc0, 10, 10, 0, false},  // no such choice
    };
    for (auto c : cases) {
        C_test_app app;
        C_counting_net *net = new C_counting_net;
        net->sent = c.sent;
        net->received = c.received;
        // The application holds the manager from here; the Release drops the reference from new.
        app.net_manager = net;
        net->Release();
        app.record.flags = c.flags;
        app.record.total_data_sent = c.total_sent;
        // The counter is drawn with texts loaded from the shipped archive.
        LoadTexts(app.texts, app.record, ShippedArchive().Get());
        C_smart_ptr<C_bitmap> saved;
        // The return value says whether the counter was drawn. The fake display's fill count
        // confirms that it painted.
        EXPECT_EQ(app.DrawTrafficCounter(saved, false, -1, -1), c.shown) << c.flags;
        EXPECT_EQ(app.fake_display->fills > 0, c.shown) << c.flags;
    }
    // Without a manager nothing is drawn.
    C_test_app app;
    C_smart_ptr<C_bitmap> saved;
    EXPECT_FALSE(app.DrawTrafficCounter(saved, false, -1, -1));
}

TEST(UiNetwork, FiveEventsWithin200msGiveOneRepaint)
{
    C_test_app app;
    C_counting_window *w = Push(app, 1, "net");
    int32_t events = 0;
    w->network = [&](C_window &, int32_t, C_connection *, uint8_t &redraw) {
        events++;
        redraw = 1;
    };
    // Each event sets redraw, but no paint happens yet. Only one repaint timer exists, with a 200
    // ms period.
    for (int i = 0; i < 5; i++)
        app.OnNetEvent(E_net_event(i), nullptr, w);
    EXPECT_EQ(events, 5);
    EXPECT_EQ(w->paints, 0);
    ASSERT_TRUE(w->repaint_timer);
    C_fake_timer *t = static_cast<C_fake_timer *>(w->repaint_timer.get());
    EXPECT_EQ(t->period, 200);
    EXPECT_EQ(app.fake_host.timers.size(), 1u);
    // When the timer fires, the five events produce a single paint, and the timer stops until the
    // next event.
    app.OnTimer(t, w, 200);
    EXPECT_EQ(w->paints, 1);
    EXPECT_FALSE(t->running);
    // A window without a network callback gets nothing; no window, nothing.
    C_counting_window *deaf = Push(app, 1, "deaf");
    // A window without a network callback gets no repaint timer, and a null window is ignored.
    app.OnNetEvent(NET_CONNECTED, nullptr, deaf);
    app.OnNetEvent(NET_CONNECTED, nullptr, nullptr);
    EXPECT_FALSE(deaf->repaint_timer);
}

TEST(UiNetwork, CoveredWindowsRepaintTimerStopsWhenItFires)
{
    C_test_app app;
    C_counting_window *below = Push(app, 1, "below");
    below->network = [](C_window &, int32_t, C_connection *, uint8_t &redraw) { redraw = 1; };
    app.OnNetEvent(NET_CONNECTED, nullptr, below);
    C_fake_timer *t = static_cast<C_fake_timer *>(below->repaint_timer.get());
    C_counting_window *top = Push(app, 1, "top");
    // The covered window's repaint timer firing paints the top window once and then stops, so it
    // does not keep repainting every 200 ms.
    app.OnTimer(t, below, 200);
    EXPECT_EQ(top->paints, 1);
    // It must not go on painting the top window every 200 ms.
    EXPECT_FALSE(t->running);
}

// A window may close itself inside its own input callback. It stays alive until the dispatch
// returns, then it is deleted, and the uncovered base is painted once.
TEST(UiLifetimes, CallbacksMayCloseOrReplaceTheirOwnWindow)
{
    fakes::Log().clear();
    C_test_app app;
    C_counting_window *base = Push(app, 1, "base");
    C_counting_window *self_closing = Push(app, 1, "self-closing");
    self_closing->input = [&](C_window &w, S_input_event &, uint8_t &redraw) {
        app.CloseWindow(&w, false);
        // Still alive here: the dispatch holds it.
        EXPECT_EQ(static_cast<C_counting_window &>(w).name, "self-closing");
        redraw = 1;
        return 0;
    };
    app.OnInput(KEY_ENTER, false, 0, 0, 0, 0);
    EXPECT_EQ(app.GetTopWindow(), base);
    EXPECT_EQ(fakes::Log().back(), "self-closing deleted");
    EXPECT_EQ(base->paints, 1);

    // A list command that replaces the top window: the new one is not repainted by the dispatch.
    C_counting_window *menu_owner = Push(app, 1, "menu owner");
    C_counting_window *replacement = nullptr;
    int32_t seen_tag = 0, seen_command = 0;
    // The list command gets the item's command and the menu's tag. It closes its own window and
    // pushes another in its place.
    menu_owner->list_command = [&](C_window &w, int32_t command, int32_t tag) {
        seen_command = command;
        seen_tag = tag;
        app.CloseWindow(&w, false);
        replacement = Push(app, 1, "replacement");
    };
    C_smart_ptr<C_menu> holder;
    // Tag 77 and command 10 are checked by the callback above.
    C_menu *menu = CreateMenu(holder, nullptr);
    menu->tag = 77;
    menu->AddItem(10, 0, nullptr, -1);
    menu_owner->menu = menu;
    holder = nullptr;   // the window holds the only reference: Enter releases the menu
    app.OnInput(KEY_ENTER, false, 0, 0, 0, 0);
    EXPECT_EQ(seen_command, 10);
    EXPECT_EQ(seen_tag, 77);
    ASSERT_NE(replacement, nullptr);
    EXPECT_EQ(app.GetTopWindow(), replacement);
    // The dispatch must not paint the window that replaced the one it served.
    EXPECT_EQ(replacement->paints, 0);
}

// With no input callback, Enter never reaches the menu: no command runs and the menu stays
// attached.
TEST(UiLifetimes, MenuWithoutInputCallbackGetsNothing)
{
    C_test_app app;
    C_counting_window *w = Push(app, 1, "w");
    w->input = nullptr;
    int32_t commands = 0;
    w->list_command = [&](C_window &, int32_t, int32_t) { commands++; };
    C_smart_ptr<C_menu> holder;
    CreateMenu(holder, nullptr)->AddItem(10, 0, nullptr, -1);
    w->menu = holder;
    app.OnInput(KEY_ENTER, false, 0, 0, 0, 0);
    EXPECT_EQ(commands, 0);
    EXPECT_FALSE(w->menu.IsNull());
}

TEST(UiLifetimes, DestructionReleasesTheWindowsBeforeTheDisplay)
{
    fakes::Log().clear();
    {
        C_test_app app;
        Push(app, 1, "first");
        Push(app, 1, "second");
    }
    // Windows are deleted from the top down, and the display is deleted after all of them.
    std::vector<std::string> expected = {"second deleted", "first deleted", "display deleted"};
    EXPECT_EQ(fakes::Log(), expected);
}

// The platform library's host refers to it; these tests make their applications themselves.
C_application *CreateApplication()
{
    // Null, because these tests construct their applications directly.
    return nullptr;
}

namespace {

// An application that starts the interface on the emulated screen, with "config.txt" in "Kova\".
class C_start_app : public C_ui_application {
public:
    // Settings live in "Kova\\" under the device root. The fake host counts quits.
    C_start_app() : C_ui_application(&record, u"Kova\\")
    {
        record.Init(1, sizeof(record));
        host = &fake_host;
    }
    bool Init() override { return true; }
    bool LoadSettings() override
    {
        // Counts loads, so the start test can check that "config.txt" is read only once.
        loads++;
        Cstr_w path;
        GetSettingsPath(path);
        return ReadSettingsFile(path.Chars(), app_setting_table, &record);
    }
    void SaveSettings() override
    {
        Cstr_w path;
        GetSettingsPath(path);
        WriteSettingsFile(path.Chars(), app_setting_table, &record);
    }
    C_archive *OpenResourceArchive() override
    {
        // Adds a reference before returning the raw pointer, so the caller gets its own reference.
        // Returns null when no archive was opened.
        if (!shipped.IsNull())
            shipped->AddRef();
        return shipped.Get();
    }

    S_app_settings record;
    fakes::C_fake_host fake_host;
    int32_t loads = 0;
    // Each application copies and opens the archive again on construction.
    C_smart_ptr<C_archive> shipped = ShippedArchive();
};

}  // namespace

// A binary "config.bin" carries 33 and 77. The first start takes these values over, writes
// "config.txt" and removes "config.bin". After sed sets 44 in the text file, the next start loads
// that file once and reads 44.
TEST(UiStart, TakesConfigBinOverOnceThenReadsConfigTxt)
{
    run_command::RunCommand("rm -rf '" + g_root + "/Kova' && mkdir -p '" + g_root + "/Kova'");
    S_app_settings old;
    old.Init(1, sizeof(old));
    old.connection_time_out = 33;
    old.last_scrn_px_cm = 77;
    // The raw bytes of the record are the form in which the old file is taken over.
    std::ofstream(g_root + "/Kova/config.bin", std::ios::binary).write(reinterpret_cast<const char *>(&old), sizeof old);
    C_smart_ptr<C_archive> archive = ShippedArchive();
    {
        C_start_app app;
        EXPECT_TRUE(app.StartUi(archive.Get(), 0, true));
        ASSERT_NE(app.display, nullptr);
        EXPECT_EQ(app.GetWidth(), app.display->GetWidth());
        // The old file's values replace those of the start, then "config.txt" holds them.
        EXPECT_EQ(app.record.connection_time_out, 33);
        EXPECT_EQ(app.record.last_scrn_px_cm, 77);
        EXPECT_NE(app.texts, nullptr);
        EXPECT_GT(app.Metrics().L, 0);
        EXPECT_GT(app.GetSoftKey(0).area.width, 0);
        EXPECT_FALSE(app.menu_icons.IsNull());   // laid out with the tool bar
    }
    // access returns -1 when a file is missing: "config.txt" must now exist and "config.bin" must
    // be gone.
    EXPECT_NE(access((g_root + "/Kova/config.txt").c_str(), F_OK), -1);
    EXPECT_EQ(access((g_root + "/Kova/config.bin").c_str(), F_OK), -1);
    // The next start reads "config.txt".
    run_command::RunCommand("sed -i 's/^connection_time_out=.*/connection_time_out=44/' '" + g_root + "/Kova/config.txt'");
    C_start_app again;
    again.StartUi(archive.Get(), 0, true);
    EXPECT_EQ(again.loads, 1);
    EXPECT_EQ(again.record.connection_time_out, 44);
}
