// Power: the backlight and power time-outs read at start, kept on while the display runs, written
// back when it goes; values that could not be read are left alone; the drivers are told.
#include "ce_event.h"
#include "display_test_support.h"

namespace {

// Evaluated once at static initialisation, before any test here.
const std::string &g_root = cehost::UseFreshDevice("display_power");

const char16_t BACKLIGHT[] = u"ControlPanel\\Backlight";
const char16_t POWER[] = u"System\\CurrentControlSet\\Control\\Power\\Timeouts";

struct S_value {
    const char16_t *key;
    const char16_t *name;
    uint32_t start;
};
// Listed in the order of the display's saved time-out indices 0 to 7, as the first test reads
// them; each start value differs so a swapped value shows.
const S_value VALUES[] = {
    {BACKLIGHT, u"BatteryTimeout", 30}, {BACKLIGHT, u"ACTimeout", 60},
    {POWER, u"BattUserIdle", 15},       {POWER, u"ACUserIdle", 120},
    {POWER, u"BattSystemIdle", 45},     {POWER, u"ACSystemIdle", 300},
    {POWER, u"BattSuspend", 180},       {POWER, u"ACSuspend", 600},
};

void DeleteKey(const char16_t *key)
{
    // The result is ignored, so a key that is already gone is not an error here.
    RegDeleteKeyW(HKEY_CURRENT_USER, key);
}

void SetDword(const char16_t *key, const char16_t *name, uint32_t value)
{
    HKEY k;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), 4);
    RegCloseKey(k);
}

// "missing", "dword N" or "type T".
std::string Read(const char16_t *key, const char16_t *name)
{
    HKEY k;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS)
        return "no key";
    DWORD type = 0, value = 0, size = 4;
    // size 4 takes only DWORD-sized data; a 4-byte string such as u"x" with its terminator still
    // fits and comes back as type 1, REG_SZ.
    LONG r = RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(k);
    if (r == ERROR_FILE_NOT_FOUND)
        return "missing";
    if (type != REG_DWORD)
        return "type " + std::to_string(type);
    return "dword " + std::to_string(value);
}

void SetAll()
{
    // Both keys are deleted first so no value from an earlier test survives, then all eight are
    // written.
    DeleteKey(BACKLIGHT);
    DeleteKey(POWER);
    for (const S_value &v : VALUES)
        SetDword(v.key, v.name, v.start);
}

int Sets(const char16_t *event)
{
    // How many times the named event has been set so far; tests compare differences.
    return cehost::EventSetCount(event);
}

class DisplayPower : public C_display_test {
protected:
    void SetUp() override
    {
        S_screen_setup s;
        SetScreen(s);
        // Both faults are cleared so one set by an earlier test does not carry over.
        cehost::SetFault("registry-missing-value", nullptr);
        cehost::SetFault("named-event-missing", nullptr);
    }
};

}  // namespace

TEST_F(DisplayPower, KeptOnWhileRunningAndGivenBackAtTheEnd)
{
    SetAll();
    int backlight = Sets(u"BackLightChangeEvent"), reload = Sets(u"PowerManager/ReloadActivityTimeouts");
    int display_off = Sets(u"TIMEOUTDISPLAYOFF");
    cehost::InputActivity before = cehost::GetInputActivity();
    // Making the window reads all eight values, then writes 2147483647 to both backlight time-outs
    // and 0 to the six power ones, and sets each driver's event once.
    ASSERT_NE(Make(), nullptr);
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(display->IsSavedTimeoutValid(i)) << i;
        EXPECT_EQ(display->GetSavedTimeout(i), VALUES[i].start) << i;
    }
    EXPECT_EQ(Read(BACKLIGHT, u"BatteryTimeout"), "dword 2147483647");
    EXPECT_EQ(Read(BACKLIGHT, u"ACTimeout"), "dword 2147483647");
    for (int i = 2; i < 8; ++i)
        EXPECT_EQ(Read(POWER, VALUES[i].name), "dword 0") << "switched off while running";
    EXPECT_EQ(Sets(u"BackLightChangeEvent"), backlight + 1);
    EXPECT_EQ(Sets(u"PowerManager/ReloadActivityTimeouts"), reload + 1);
    EXPECT_EQ(Sets(u"TIMEOUTDISPLAYOFF"), display_off + 1) << "the first idle kick";
    cehost::InputActivity kicked = cehost::GetInputActivity();
    // The first idle kick adds one synthetic key and two synthetic mouse inputs.
    EXPECT_EQ(kicked.synthetic_keys, before.synthetic_keys + 1);
    EXPECT_EQ(kicked.synthetic_mouse, before.synthetic_mouse + 2);
    display->Present(nullptr, 0);
    EXPECT_EQ(cehost::GetInputActivity().synthetic_keys, kicked.synthetic_keys) << "not again within 4.9 s";

    // Both pointers are cleared after the delete so the fixture does not reach the freed window.
    delete display;
    display = nullptr;
    application.display = nullptr;
    // Deleting the window writes every start value back and sets each event a second time.
    for (const S_value &v : VALUES)
        EXPECT_EQ(Read(v.key, v.name), "dword " + std::to_string(v.start)) << "written back";
    EXPECT_EQ(Sets(u"BackLightChangeEvent"), backlight + 2);
    EXPECT_EQ(Sets(u"PowerManager/ReloadActivityTimeouts"), reload + 2);
}

TEST_F(DisplayPower, ValuesThatCouldNotBeReadAreLeftAlone)
{
    SetAll();
    HKEY k;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, POWER, 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
    // Index 7 is made missing, index 6 a string and index 1 unreadable through the fault; these
    // three are neither overwritten nor written back, while the valid BattUserIdle goes to 0 and
    // returns to 15.
    RegDeleteValueW(k, u"ACSuspend");
    RegSetValueExW(k, u"BattSuspend", 0, REG_SZ, reinterpret_cast<const BYTE *>(u"x"), 4);
    RegCloseKey(k);
    cehost::SetFault("registry-missing-value", "ACTimeout");   // there, but cannot be read
    ASSERT_NE(Make(), nullptr);
    // Cleared right after Make so only the start-up read fails.
    cehost::SetFault("registry-missing-value", nullptr);
    EXPECT_FALSE(display->IsSavedTimeoutValid(1));
    EXPECT_FALSE(display->IsSavedTimeoutValid(6));
    EXPECT_FALSE(display->IsSavedTimeoutValid(7));
    EXPECT_EQ(Read(BACKLIGHT, u"ACTimeout"), "dword 60");
    EXPECT_EQ(Read(POWER, u"ACSuspend"), "missing");
    EXPECT_EQ(Read(POWER, u"BattSuspend"), "type 1");
    EXPECT_EQ(Read(POWER, u"BattUserIdle"), "dword 0");
    delete display;
    display = nullptr;
    application.display = nullptr;
    EXPECT_EQ(Read(BACKLIGHT, u"ACTimeout"), "dword 60");
    EXPECT_EQ(Read(POWER, u"ACSuspend"), "missing") << "never written back";
    EXPECT_EQ(Read(POWER, u"BattSuspend"), "type 1");
    EXPECT_EQ(Read(POWER, u"BattUserIdle"), "dword 15");
}

TEST_F(DisplayPower, MissingKeysAreNotMade)
{
    SetAll();
    DeleteKey(POWER);
    ASSERT_NE(Make(), nullptr);
    // Neither the start nor the end creates the deleted power key, while the backlight values are
    // still handled.
    EXPECT_EQ(Read(POWER, u"BattUserIdle"), "no key");
    EXPECT_EQ(Read(BACKLIGHT, u"BatteryTimeout"), "dword 2147483647");
    delete display;
    display = nullptr;
    application.display = nullptr;
    EXPECT_EQ(Read(POWER, u"BattUserIdle"), "no key");
    EXPECT_EQ(Read(BACKLIGHT, u"BatteryTimeout"), "dword 30");
}

TEST_F(DisplayPower, TurnedOffAtStartGivesBackAtOnce)
{
    SetAll();
    ASSERT_NE(Make(), nullptr);
    int backlight = Sets(u"BackLightChangeEvent");
    // Restores the start values at once; the second call sets no event, Present gives no idle
    // kick, and since nothing is written when the window goes, the user's 99 stays.
    display->KeepDisplayOn(false);   // the application's start without keeping the display on
    EXPECT_EQ(Read(BACKLIGHT, u"BatteryTimeout"), "dword 30");
    EXPECT_EQ(Read(POWER, u"ACSuspend"), "dword 600");
    display->KeepDisplayOn(false);
    EXPECT_EQ(Sets(u"BackLightChangeEvent"), backlight + 1) << "a repeat changes nothing";
    int keys = cehost::GetInputActivity().synthetic_keys;
    display->Present(nullptr, 0);
    EXPECT_EQ(cehost::GetInputActivity().synthetic_keys, keys) << "no idle kicks while not kept on";
    SetDword(BACKLIGHT, u"BatteryTimeout", 99);   // the user's own change meanwhile
    delete display;
    display = nullptr;
    application.display = nullptr;
    EXPECT_EQ(Read(BACKLIGHT, u"BatteryTimeout"), "dword 99") << "nothing written at the end";
    EXPECT_EQ(Sets(u"BackLightChangeEvent"), backlight + 1);
}

TEST_F(DisplayPower, DriversWithoutTheirEventsAreNotSignalled)
{
    SetAll();
    // With this fault the event count stays put, yet the values are written as usual.
    cehost::SetFault("named-event-missing", "");
    int backlight = Sets(u"BackLightChangeEvent");
    ASSERT_NE(Make(), nullptr);
    EXPECT_EQ(Sets(u"BackLightChangeEvent"), backlight);
    EXPECT_EQ(Read(BACKLIGHT, u"ACTimeout"), "dword 2147483647") << "the values are still set";
    cehost::SetFault("named-event-missing", nullptr);
}
