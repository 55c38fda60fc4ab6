// The display's life: creation, the screen mode, opening and closing the window and the frame
// buffer, mode-flag changes, resizes, rotations and the input panel.
#include "display_window.h"

#include "application.h"
#include "ce_gapi.h"
#include "ce_input.h"
#include "ce_library.h"
#include "ce_resource.h"
#include "pixel_converter.h"

namespace {

const uint32_t BAR_FLAGS = DISPLAY_UNDER_TASK_BAR | DISPLAY_KEEP_MENU_BAR;
const uint32_t LAYOUT_FLAGS = BAR_FLAGS | DISPLAY_GDI;

// The display driver's description of the panel; false when it has none.
bool QueryRawFrameBuffer(RawFrameBufferInfo &info)
{
    HDC dc = GetDC(nullptr);
    int done = ExtEscape(dc, GETRAWFRAMEBUFFER, 0, nullptr, sizeof info, reinterpret_cast<LPSTR>(&info));
    ReleaseDC(nullptr, dc);
    return done > 0 && info.cxPixels && info.cyPixels;
}

// Saves the reconfiguring flag, sets it, and gives the old value back at the end of the scope.
class C_reconfiguring {
public:
    explicit C_reconfiguring(uint8_t &flag) : flag_(flag), old_(flag) { flag_ = 1; }
    ~C_reconfiguring() { flag_ = old_; }

private:
    uint8_t &flag_;
    uint8_t old_;
};

}  // namespace

int32_t GetScreenRotation()
{
    typedef LONG (*T_change_display)(LPCWSTR, DEVMODEW *, HWND, DWORD, LPVOID);
    HMODULE core = LoadLibraryW(u"coredll.dll");
    T_change_display change =
        core ? reinterpret_cast<T_change_display>(GetProcAddressW(core, u"ChangeDisplaySettingsEx")) : nullptr;
    int32_t rotation = -1;
    if (change) {
        DEVMODEW mode = {};
        mode.dmSize = sizeof mode;
        mode.dmFields = DM_DISPLAYORIENTATION;
        if (change(nullptr, &mode, nullptr, CDS_TEST, nullptr) == DISP_CHANGE_SUCCESSFUL) {
            static const struct {
                DWORD orientation;
                int32_t degrees;
            } ORIENTATIONS[] = {{DMDO_0, 0}, {DMDO_90, 90}, {DMDO_180, 180}, {DMDO_270, 270}};
            for (const auto &o : ORIENTATIONS)
                if (o.orientation == mode.dmDisplayOrientation)
                    rotation = o.degrees;
        }
    }
    if (core)
        FreeLibrary(core);
    return rotation;
}

bool IsHighResolutionAware()
{
    HRSRC res = FindResourceW(nullptr, u"HI_RES_AWARE", u"CEUX");
    if (!res || SizeofResource(nullptr, res) != 2)
        return false;
    const uint8_t *value = static_cast<const uint8_t *>(LockResource(LoadResource(nullptr, res)));
    return value && (value[0] | value[1] << 8) == 1;
}

C_display *CreateDisplay(C_application *application, int32_t, int32_t, uint32_t flags)
{
    C_display_window *display = new C_display_window(application, flags);
    if (!display->Init()) {
        delete display;
        return nullptr;
    }
    display->started_ = true;
    return display;
}

C_display_window::C_display_window(C_application *application, uint32_t flags)
    : format_(), clip_left_(0), clip_top_(0), clip_right_(0), clip_bottom_(0),
      application_(application), flags_(flags), requested_flags_(flags), active_(1), converter_(nullptr), width_(0),
      height_(0), raw_frame_(nullptr), back_buffer_(nullptr), keep_on_(0),
      display_off_event_(nullptr), last_kick_(0), saved_(), saved_valid_(0), rotation_(-1),
      activate_info_(), menu_bar_(nullptr), state_(0), x_pitch_(0), y_pitch_(0),
      screen_width_(0), screen_height_(0), key_state_(0), soft_keys_down_(0), window_(nullptr),
      reconfiguring_(0), font_(nullptr), font_flags_(0), pixels_per_cm_(0), memory_dc_(nullptr),
      dib_(nullptr), old_bitmap_(nullptr), frame_width_(0), frame_height_(0), frame_offset_(0),
      gapi_open_(false), started_(false)
{
}

C_display_window::~C_display_window()
{
    Destroy();
}

bool C_display_window::Init()
{
    RegisterWindowClass(GetModuleHandleW(nullptr));
    rotation_ = GetScreenRotation();
    HDC screen = GetDC(nullptr);
    uint32_t width_mm = uint32_t(GetDeviceCaps(screen, HORZSIZE));
    ReleaseDC(nullptr, screen);
    pixels_per_cm_ = width_mm ? uint32_t(GetSystemMetrics(SM_CXSCREEN)) * 10 / width_mm : 48;

    uint32_t depth = 16;
    RawFrameBufferInfo raw;
    if (IsHighResolutionAware() && QueryRawFrameBuffer(raw)) {
        if (raw.wBPP == 16 || (raw.wBPP == 32 && (flags_ & DISPLAY_RAW_32))) {
            raw_frame_ = static_cast<uint8_t *>(raw.pFramePointer);
            depth = raw.wBPP;
        }
    }
    if (!raw_frame_) {
        GXDisplayProperties gx = GXGetDisplayProperties();
        if (gx.cBPP == 12 || gx.cBPP == 16 || gx.cBPP == 32)
            depth = uint32_t(gx.cBPP);
    }
    SavePowerSettings();
    InitPixelFormat(format_, depth);
    converter_ = new C_pixel_converter;
    converter_->Setup(format_, nullptr);

    KeepDisplayOn(true);
    Open(true);
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    PumpPendingMessages();
    return true;
}

void C_display_window::Open(bool hide_bars)
{
    C_reconfiguring hold(reconfiguring_);
    screen_width_ = GetSystemMetrics(SM_CXSCREEN);
    screen_height_ = GetSystemMetrics(SM_CYSCREEN);
    if (hide_bars)
        ShowCursor(FALSE);

    x_pitch_ = y_pitch_ = 0;
    frame_offset_ = 0;
    state_ &= ~uint32_t(DISPLAY_STATE_LANDSCAPE_GAPI);
    RawFrameBufferInfo raw;
    if (UsesGdi()) {
        width_ = screen_width_;
        height_ = screen_height_;
    } else if (raw_frame_ && QueryRawFrameBuffer(raw)) {
        uint8_t *p = static_cast<uint8_t *>(raw.pFramePointer);
        int32_t sx = raw.cxStride, sy = raw.cyStride, w = raw.cxPixels, h = raw.cyPixels;
        // The surface's top-left pixel and its neighbours' distances on the panel as built.
        switch (rotation_) {
        case 90:
            width_ = h, height_ = w, x_pitch_ = -sy, y_pitch_ = sx;
            raw_frame_ = p + sy * (h - 1);
            break;
        case 270:
            width_ = h, height_ = w, x_pitch_ = sy, y_pitch_ = -sx;
            raw_frame_ = p + sx * (w - 1);
            break;
        case 180:
            // Turned half-way the surface starts at the panel's last pixel and runs backwards.
            width_ = w, height_ = h, x_pitch_ = -sx, y_pitch_ = -sy;
            raw_frame_ = p + sx * (w - 1) + sy * (h - 1);
            break;
        default:
            width_ = w, height_ = h, x_pitch_ = sx, y_pitch_ = sy;
            raw_frame_ = p;
            break;
        }
        frame_width_ = width_;
        frame_height_ = height_;
    } else {
        raw_frame_ = nullptr;
        GXDisplayProperties gx = GXGetDisplayProperties();
        width_ = int32_t(gx.cxWidth);
        height_ = int32_t(gx.cyHeight);
        x_pitch_ = gx.cbxPitch;
        y_pitch_ = gx.cbyPitch;
        if (gx.ffFormat & kfLandscape) {
            // The frame lies on its side: the surface's top-left is the frame's bottom-left.
            state_ |= DISPLAY_STATE_LANDSCAPE_GAPI;
            width_ = int32_t(gx.cyHeight);
            height_ = int32_t(gx.cxWidth);
            frame_offset_ = gx.cbyPitch * (int32_t(gx.cyHeight) - 1);
            x_pitch_ = -gx.cbyPitch;
            y_pitch_ = gx.cbxPitch;
        }
        frame_width_ = width_;
        frame_height_ = height_;
        if (!gx.cxWidth || !gx.cyHeight) {
            // No GAPI on the device: every present goes through GDI, at the screen's size.
            width_ = screen_width_;
            height_ = screen_height_;
        }
    }

    int32_t top = 0;
    if (flags_ & BAR_FLAGS) {
        RECT work = {};
        int32_t bar = SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0) ? work.top : 0;
        if (flags_ & DISPLAY_UNDER_TASK_BAR) {
            top = bar;
            height_ -= 2 * bar;
        } else {
            height_ -= bar;
        }
    }
    if (!window_)
        CreateMainWindow(0, top);
    if (hide_bars) {
        DWORD hide = 0;
        if (!(flags_ & DISPLAY_UNDER_TASK_BAR))
            hide |= SHFS_HIDETASKBAR;
        if (!(flags_ & DISPLAY_KEEP_MENU_BAR))
            hide |= SHFS_HIDESIPBUTTON;
        if (hide)
            SHFullScreen(window_, hide);
    }
    gapi_open_ = false;
    if (OpensGapi() && GXOpenDisplay(window_, GX_FULLSCREEN)) {
        gapi_open_ = true;
        GXSetViewport(0, DWORD(height_), 0, 0);
    }
    bool exchange = (flags_ & DISPLAY_EXCHANGE_SIZE) != 0;
    SetWindowPos(window_, nullptr, 0, top, exchange ? height_ : width_, exchange ? width_ : height_,
                 SWP_NOZORDER);
    if (flags_ & DISPLAY_CLIENT_SIZE) {
        RECT client;
        if (GetClientRect(window_, &client)) {
            width_ = client.right - client.left;
            height_ = client.bottom - client.top;
        }
    }
    clip_left_ = clip_top_ = 0;
    clip_right_ = width_;
    clip_bottom_ = height_;
    CreateBackBuffer();
}

void C_display_window::Close(bool show_bars)
{
    FreeBackBuffer();
    if (show_bars && window_) {
        DWORD show = 0;
        if (!(flags_ & DISPLAY_UNDER_TASK_BAR))
            show |= SHFS_SHOWTASKBAR;
        if (!(flags_ & DISPLAY_KEEP_MENU_BAR))
            show |= SHFS_SHOWSIPBUTTON;
        if (show)
            SHFullScreen(window_, show);
    }
    if (gapi_open_) {
        GXCloseDisplay();
        gapi_open_ = false;
    }
}

void C_display_window::Destroy()
{
    if (font_) {
        DeleteObject(font_);
        font_ = nullptr;
    }
    Close(true);
    if (window_) {
        HWND window = window_;
        window_ = nullptr;
        SetWindowLongW(window, GWL_USERDATA, 0);   // no more messages reach this object
        DestroyWindow(window);
    }
    if (converter_) {
        converter_->Release();
        converter_ = nullptr;
    }
    KeepDisplayOn(false);
}

void C_display_window::GetScreenSize(int32_t &width, int32_t &height)
{
    width = screen_width_;
    height = screen_height_;
}

void C_display_window::ChangeFlags(uint32_t value, uint32_t mask)
{
    mask &= LAYOUT_FLAGS;
    // Measured against the last request: an earlier change may still wait in the queue.
    uint32_t new_flags = (requested_flags_ & ~mask) | (value & mask);
    if (new_flags == requested_flags_)
        return;
    requested_flags_ = new_flags;
    uint32_t changed = new_flags ^ flags_;
    if (changed & BAR_FLAGS)
        PostMessageW(window_, MSG_DISPLAY_APPLY_FLAGS, new_flags, LPARAM(changed));
    else
        ApplyFlags(new_flags, changed, false);
}

void C_display_window::ApplyFlags(uint32_t new_flags, uint32_t changed, bool notify)
{
    bool relayout = (changed & LAYOUT_FLAGS) != 0;
    C_reconfiguring hold(reconfiguring_);
    if (relayout)
        Close(true);
    if ((changed & BAR_FLAGS) && menu_bar_)
        ShowWindow(menu_bar_, (new_flags & BAR_FLAGS) ? SW_SHOWNA : SW_HIDE);
    flags_ = new_flags;
    if (relayout) {
        Open(true);
        if (notify && application_)
            application_->OnDisplayChanged();
    }
}

void C_display_window::Resize(int32_t width, int32_t height)
{
    C_reconfiguring hold(reconfiguring_);
    int32_t rotation = GetScreenRotation();
    if (rotation == rotation_) {
        width_ = width;
        height_ = height;
        if (back_buffer_) {
            FreeBackBuffer();
            CreateBackBuffer();
        }
        clip_left_ = clip_top_ = 0;
        clip_right_ = width_;
        clip_bottom_ = height_;
        Clear(0);
        if (!(flags_ & DISPLAY_UNDER_TASK_BAR))
            SHFullScreen(window_, SHFS_HIDETASKBAR);
        SetWindowPos(window_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    } else {
        Close(false);
        rotation_ = rotation;
        Open(false);
    }
    if (application_)
        application_->OnDisplayChanged();
}

void C_display_window::FitToInputPanel()
{
    if (!back_buffer_ || !(flags_ & DISPLAY_CLIENT_SIZE))
        return;
    C_reconfiguring hold(reconfiguring_);
    SIPINFO sip = {};
    sip.cbSize = sizeof sip;
    if (!SHSipInfo(SPI_GETSIPINFO, 0, &sip, 0))
        return;
    int32_t height;
    if (sip.fdwFlags & SIPF_ON) {
        height = sip.rcVisibleDesktop.bottom - sip.rcVisibleDesktop.top;
    } else {
        height = screen_height_;
        if (flags_ & DISPLAY_KEEP_MENU_BAR)
            height -= sip.rcVisibleDesktop.top;
        if (flags_ & DISPLAY_UNDER_TASK_BAR)
            height -= sip.rcVisibleDesktop.top;
    }
    if (GetScreenRotation() != rotation_)
        height_ = 0;   // so that the resize below turns the surface
    if (height != height_) {
        Resize(width_, height);
        state_ |= DISPLAY_STATE_FITTED_UNSHOWN;
    }
}
