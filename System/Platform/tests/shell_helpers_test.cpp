// Shell, window and device operations of the class library.
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <string>

#include "application.h"
#include "ce.h"
#include "cehost.h"
#include "cehost_shell.h"
#include "file.h"
#include "shell_helpers.h"
#include "str_utils.h"

namespace {

const std::string &g_root = cehost::UseFreshDevice("platform_shell_helpers");

// Hands a fixed window to the helpers, which take their parent or main window from the
// application's display; Present draws nothing.
class C_test_display : public C_display {
public:
    explicit C_test_display(HWND window) : window_(window) {}
    void Present(const S_rect *, uint32_t) override {}
    HWND GetWindow() override { return window_; }

private:
    HWND window_;
};

class C_test_application : public C_application {
public:
    bool Init() override { return true; }
    void OnTimer(C_timer *, void *, uint32_t) override {}
};

// Writes ActiveProfile as REG_SZ with its terminator, two bytes a UTF-16 unit: "Silent" is 6
// units, so 14 bytes. An ASSERT failure returns from this function only, so the test goes on.
void SetProfile(const char16_t *name)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"ControlPanel\\Profiles", 0, nullptr, 0, 0,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD bytes = (StrLenW(name) + 1) * 2;
    ASSERT_EQ(RegSetValueExW(key, u"ActiveProfile", 0, REG_SZ,
                             reinterpret_cast<const BYTE *>(name), bytes),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

}  // namespace

TEST(ShellHelpers, ShellOpenMakesThePathFull)
{
    mkdir((g_root + "/Prog").c_str(), 0777);
    std::ofstream(g_root + "/Prog/update.cab") << "x";
    // ShellOpen resolves the bare name against this folder; it is emptied at the end so later
    // tests see no program folder.
    StrCopyW(g_program_folder, u"\\Prog\\");
    C_test_application app;
    app.display = new C_test_display(reinterpret_cast<HWND>(intptr_t(0x4321)));
    EXPECT_TRUE(ShellOpen(app, u"update.cab"));
    const cehost::ShellRequest &last = cehost::LastShellRequest();
    EXPECT_EQ(last.file, u"\\Prog\\update.cab");
    EXPECT_EQ(last.verb, u"open");
    EXPECT_EQ(last.parent, reinterpret_cast<HWND>(intptr_t(0x4321)));
    EXPECT_EQ(last.show, SW_SHOW);
    // A name with no file behind it gives false.
    EXPECT_FALSE(ShellOpen(app, u"missing.cab"));
    g_program_folder[0] = 0;
}

TEST(ShellHelpers, MinimizeAndRestore)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"shell helpers test";
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND window = CreateWindowW(u"shell helpers test", u"main", 0, 0, 0, 240, 320, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    C_test_application app;
    app.display = new C_test_display(window);
    // Minimize, then restore: the restore alone must leave the window visible and in the
    // foreground.
    MinimizeMainWindow(app, true);
    MinimizeMainWindow(app, false);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(GetForegroundWindow(), window);
    delete app.display;
    app.display = nullptr;
    DestroyWindow(window);
}

TEST(ShellHelpers, RebootAndSilentProfile)
{
    // Counted against the earlier total, since the host only records reboot requests and they add
    // up across tests.
    int before = cehost::RebootRequests();
    RebootDevice();
    EXPECT_EQ(cehost::RebootRequests(), before + 1);

    EXPECT_FALSE(IsSilentProfile());   // no value
    struct S_case {
        const char16_t *profile;
        bool silent;
    };
    // Only "Silent" and "Meeting" match, and exactly: another case, a longer word or a long name
    // that merely begins with "Meeting" all fail.
    const S_case cases[] = {
        {u"Silent", true}, {u"Meeting", true}, {u"Normal", false}, {u"silent", false},
        {u"Silently", false}, {u"", false},
        {u"Meeting and a name far longer than the thirty-one units that are read", false},
    };
    for (const S_case &c : cases) {
        SetProfile(c.profile);
        EXPECT_EQ(IsSilentProfile(), c.silent);
    }
}
