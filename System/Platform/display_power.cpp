// Power: the backlight and power-manager time-outs are read at start, set so that the screen stays
// lit and the device awake while the program runs, and given back when the display goes.
#include "display_window.h"

#include "ce_event.h"
#include "ce_input.h"
#include "tick.h"

namespace {

const char16_t BACKLIGHT_KEY[] = u"ControlPanel\\Backlight";
const char16_t POWER_KEY[] = u"System\\CurrentControlSet\\Control\\Power\\Timeouts";

// In the order of the saved time-outs: two of the backlight, six of the power manager.
const char16_t *const TIMEOUT_NAMES[C_display_window::SAVED_TIMEOUTS] = {
    u"BatteryTimeout", u"ACTimeout",
    u"BattUserIdle", u"ACUserIdle", u"BattSystemIdle", u"ACSystemIdle", u"BattSuspend", u"ACSuspend",
};

// The backlight's "never" while the program runs.
const uint32_t BACKLIGHT_KEEP_ON = 0x7FFFFFFF;
// The power manager's time-outs while the program runs: 0 switches each one off, so the device
// neither dims nor suspends; the values saved at start are written back at the end.
const uint32_t POWER_KEEP_ON = 0;

void SignalEvent(const char16_t *name)
{
    HANDLE event = OpenEventW(EVENT_ALL_ACCESS, FALSE, name);
    if (!event)
        return;
    SetEvent(event);
    CloseHandle(event);
}

}  // namespace

void C_display_window::SavePowerSettings()
{
    const struct {
        const char16_t *key;
        int first, count;
    } KEYS[] = {{BACKLIGHT_KEY, 0, 2}, {POWER_KEY, 2, 6}};
    for (const auto &k : KEYS) {
        HKEY key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, k.key, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
            continue;
        for (int i = k.first; i < k.first + k.count; ++i) {
            DWORD type = 0, value = 0, size = sizeof value;
            if (RegQueryValueExW(key, TIMEOUT_NAMES[i], nullptr, &type, reinterpret_cast<LPBYTE>(&value),
                                 &size) == ERROR_SUCCESS &&
                type == REG_DWORD && size == sizeof value) {
                saved_[i] = value;
                saved_valid_ |= 1u << i;
            }
        }
        RegCloseKey(key);
    }
}

// Values that could not be read at start are left as they are: nothing valid could be written
// back for them.
void C_display_window::WriteTimeouts(const char16_t *name, int first, int count, uint32_t keep_on_value, bool on)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, name, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    for (int i = first; i < first + count; ++i) {
        if (!IsSavedTimeoutValid(i))
            continue;
        DWORD value = on ? keep_on_value : saved_[i];
        RegSetValueExW(key, TIMEOUT_NAMES[i], 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof value);
    }
    RegCloseKey(key);
}

void C_display_window::KeepDisplayOn(bool on)
{
    if (uint8_t(on) == keep_on_)
        return;
    keep_on_ = on;
    WriteTimeouts(BACKLIGHT_KEY, 0, 2, BACKLIGHT_KEEP_ON, on);
    SignalEvent(u"BackLightChangeEvent");
    WriteTimeouts(POWER_KEY, 2, 6, POWER_KEEP_ON, on);
    SignalEvent(u"PowerManager/ReloadActivityTimeouts");
    if (on) {
        display_off_event_ = OpenEventW(EVENT_ALL_ACCESS, FALSE, u"TIMEOUTDISPLAYOFF");
        last_kick_ = GetTickMs();
        ResetIdleTimers();
    } else if (display_off_event_) {
        CloseHandle(display_off_event_);
        display_off_event_ = nullptr;
    }
}

void C_display_window::ResetIdleTimers()
{
    if (display_off_event_)
        SetEvent(display_off_event_);
    keybd_event(VK_F24, 0, KEYEVENTF_KEYUP | KEYEVENTF_SILENT, 0);
    mouse_event(MOUSEEVENTF_RIGHTDOWN, 0, 0, 0, 0);
    mouse_event(MOUSEEVENTF_RIGHTUP, 0, 0, 0, 0);
}
