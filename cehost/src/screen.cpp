// The emulated panel: its memory, geometry and orientation.
#include "ce_screen.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace cehost {
namespace {

// Pixel layout of one panel depth: bits names it, bytes is the storage per pixel, and each mask
// marks one channel within the stored value.
struct PanelFormat {
    int bits;
    int bytes;
    uint32_t red, green, blue;
};
const PanelFormat kFormats[] = {
    {12, 2, 0xF00, 0x0F0, 0x00F},
    {16, 2, 0xF800, 0x07E0, 0x001F},
    {32, 4, 0xFF0000, 0x00FF00, 0x0000FF},
};

// Returns null for any depth other than 12, 16 or 32, which is how ValidMode and the colour
// converters reject a depth.
const PanelFormat *FindFormat(int bits)
{
    for (const PanelFormat &f : kFormats)
        if (f.bits == bits)
            return &f;
    return nullptr;
}

// Counts the zero bits below the mask's lowest set bit, so 0x07E0 gives 5. Every mask passed in
// comes from kFormats.
int Shift(uint32_t mask)
{
    int s = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// Length of the run of set bits starting at the lowest one: 0x07E0 gives 6, and 0xF00 gives 4.
int Width(uint32_t mask)
{
    int w = 0;
    for (mask >>= Shift(mask); mask & 1; mask >>= 1)
        ++w;
    return w;
}

// Channel of a native value widened to 8 bits by repeating its top bits (5 bits abcde -> abcdeabc).
uint32_t Widen(uint32_t value, uint32_t mask)
{
    int w = Width(mask);
    uint32_t v = (value & mask) >> Shift(mask);
    uint32_t out = 0;
    // Each pass places another copy of the channel below the last. A 5-bit value 10110 gives
    // 10110000, then 101 at filled 5, so out is 10110101 (181). An 8-bit channel takes one pass
    // and is unchanged.
    for (int filled = 0; filled < 8; filled += w)
        out |= (v << 8 >> filled) >> w;
    return out & 0xFF;
}

uint32_t Narrow(uint32_t channel, uint32_t mask)
{
    int w = Width(mask);
    // Keeps the top bits of an 8-bit channel that fit the mask: 181 with the red mask 0xF800
    // becomes 181>>3 = 22, shifted to 0xB000.
    return ((channel >> (8 - w)) << Shift(mask)) & mask;
}

struct Panel {
    std::mutex lock;
    bool ready = false;
    ScreenMode mode;
    const PanelFormat *format = nullptr;
    std::vector<uint8_t> memory;   // guard, panel, guard
    size_t guard = 0;
    PanelGeometry geometry{};
};

Panel &ThePanel()
{
    // Never destroyed: the window thread reads the panel while the process ends.
    static Panel &panel = *new Panel;
    return panel;
}

// Starts at 1 and only grows, so a reader that stores a value can later tell whether the screen
// changed.
std::atomic<uint32_t> g_generation{1};
const uint8_t kGuardByte = 0xA5;

// Accepts sides from 16 to 2048, depths listed in kFormats and rotations in quarter turns. Build
// relies on this because it dereferences the format without a check.
bool ValidMode(const ScreenMode &m)
{
    bool rotation_ok = m.rotation == 0 || m.rotation == 90 || m.rotation == 180 || m.rotation == 270;
    return m.width >= 16 && m.width <= 2048 && m.height >= 16 && m.height <= 2048 &&
           FindFormat(m.bits) && rotation_ok;
}

// Callers hold p.lock. Rebuilding discards the old contents and may move the memory block, so old
// pointers into it may no longer be valid.
void Build(Panel &p, const ScreenMode &mode)
{
    p.mode = mode;
    p.format = FindFormat(mode.bits);
    int bpp = p.format->bytes;
    // Guard bands as large as the panel on both sides: a program that writes past the frame
    // buffer (a wrong pitch or size) is caught by GuardsIntact instead of corrupting the heap.
    size_t bytes = size_t(mode.width) * mode.height * bpp;
    // For 240x320 at 16 bits, the frame is 153600 bytes and memory holds three times that.
    p.guard = bytes;
    p.memory.assign(bytes + 2 * p.guard, kGuardByte);
    std::fill(p.memory.begin() + p.guard, p.memory.begin() + p.guard + bytes, 0);
    uint8_t *base = p.memory.data() + p.guard;
    PanelGeometry &g = p.geometry;
    g.width = mode.width;
    g.height = mode.height;
    g.bits = mode.bits;
    g.bytes_per_pixel = bpp;
    if (mode.column_layout) {
        // Memory rows are the panel's columns, read from the bottom up.
        g.x_pitch = mode.height * bpp;
        g.y_pitch = -bpp;
        // For 240x320 at 2 bytes, x_pitch is 640; panel pixel (0,0) sits at base + 638 and (0,319)
        // sits at base.
        g.origin = base + (mode.height - 1) * bpp;
    } else {
        g.x_pitch = bpp;
        g.y_pitch = mode.width * bpp;
        g.origin = base;
    }
    p.ready = true;
}

// Builds the panel from the environment on first use. The lock is released before the reference is
// returned, so later reads of its fields are not under it.
Panel &ReadyPanel()
{
    Panel &p = ThePanel();
    std::lock_guard<std::mutex> hold(p.lock);
    if (!p.ready)
        Build(p, ScreenModeFromEnvironment());
    return p;
}

uint8_t *PixelAddress(Panel &p, int px, int py)
{
    // Coordinates outside the panel give null, which makes the pixel getters and setters ignore
    // them.
    if (px < 0 || py < 0 || px >= p.mode.width || py >= p.mode.height)
        return nullptr;
    return p.geometry.origin + px * p.geometry.x_pitch + py * p.geometry.y_pitch;
}

}  // namespace

bool ParseScreenSize(const char *text, ScreenMode &mode)
{
    if (!text)
        return false;
    int w = 0, h = 0, bits = mode.bits;
    char tail = 0;
    // A count of 2 keeps the current depth, 3 sets it, and 4 means text followed the depth, so the
    // input is refused. mode changes only when the whole result passes ValidMode.
    int n = std::sscanf(text, "%dx%dx%d%c", &w, &h, &bits, &tail);
    if (n == 2 || n == 3) {
        ScreenMode m = mode;
        m.width = w;
        m.height = h;
        m.bits = bits;
        if (!ValidMode(m))
            return false;
        mode = m;
        return true;
    }
    return false;
}

// Each variable is applied on its own. An invalid value is reported on stderr and leaves that
// field at its ScreenMode default, and "rows" is accepted without changing the layout.
ScreenMode ScreenModeFromEnvironment()
{
    ScreenMode mode;
    if (const char *size = std::getenv("KOVA_SCREEN")) {
        if (!ParseScreenSize(size, mode))
            std::fprintf(stderr, "cehost: KOVA_SCREEN=%s is not WIDTHxHEIGHT[x12|x16|x32]\n", size);
    }
    if (const char *rot = std::getenv("KOVA_SCREEN_ROTATION")) {
        int r = std::atoi(rot);
        if (r == 0 || r == 90 || r == 180 || r == 270)
            mode.rotation = r;
        else
            std::fprintf(stderr, "cehost: KOVA_SCREEN_ROTATION=%s is not 0, 90, 180 or 270\n", rot);
    }
    if (const char *layout = std::getenv("KOVA_SCREEN_LAYOUT")) {
        if (!std::strcmp(layout, "columns"))
            mode.column_layout = true;
        else if (std::strcmp(layout, "rows"))
            std::fprintf(stderr, "cehost: KOVA_SCREEN_LAYOUT=%s is not rows or columns\n", layout);
    }
    return mode;
}

const ScreenMode &GetScreenMode()
{
    return ReadyPanel().mode;
}

bool SetScreenMode(const ScreenMode &mode)
{
    // Rebuilds the panel even if it was never used, clearing it to zero, then bumps the generation
    // outside the lock.
    if (!ValidMode(mode))
        return false;
    Panel &p = ThePanel();
    {
        std::lock_guard<std::mutex> hold(p.lock);
        Build(p, mode);
    }
    NoteScreenChanged();
    return true;
}

// Only the rotation changes; panel memory and geometry stay as they are, because rotation is
// applied only when coordinates are mapped.
bool SetScreenRotation(int degrees)
{
    Panel &p = ReadyPanel();
    ScreenMode m = p.mode;
    m.rotation = degrees;
    if (!ValidMode(m))
        return false;
    {
        std::lock_guard<std::mutex> hold(p.lock);
        p.mode.rotation = degrees;
    }
    NoteScreenChanged();
    return true;
}

PanelGeometry GetPanelGeometry()
{
    return ReadyPanel().geometry;
}

int ScreenWidth()
{
    const ScreenMode &m = GetScreenMode();
    // Size as the program sees it: a quarter turn swaps the panel's sides, so a 240x320 panel at
    // 90 degrees is 320 wide.
    return (m.rotation == 90 || m.rotation == 270) ? m.height : m.width;
}

int ScreenHeight()
{
    const ScreenMode &m = GetScreenMode();
    return (m.rotation == 90 || m.rotation == 270) ? m.width : m.height;
}

void ScreenToPanel(int x, int y, int &px, int &py)
{
    const ScreenMode &m = GetScreenMode();
    // Turned by 90 degrees the system's top-left is the panel's bottom-left corner.
    switch (m.rotation) {
    case 90: px = y; py = m.height - 1 - x; break;
    case 180: px = m.width - 1 - x; py = m.height - 1 - y; break;
    // At 270 degrees the screen's top-left is the panel's top-right, so (0,0) maps to (width-1,
    // 0).
    case 270: px = m.width - 1 - y; py = x; break;
    default: px = x; py = y; break;
    }
}

// Returns the raw native value, not RGB, and reads it through memcpy so no alignment is needed.
// Outside the panel it returns 0.
uint32_t GetPanelPixel(int px, int py)
{
    Panel &p = ReadyPanel();
    uint8_t *a = PixelAddress(p, px, py);
    if (!a)
        return 0;
    if (p.format->bytes == 2) {
        uint16_t v;
        std::memcpy(&v, a, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, a, 4);
    return v;
}

void SetPanelPixel(int px, int py, uint32_t value)
{
    Panel &p = ReadyPanel();
    uint8_t *a = PixelAddress(p, px, py);
    if (!a)
        return;
    if (p.format->bytes == 2) {
        uint16_t v = uint16_t(value);
        std::memcpy(a, &v, 2);
    } else {
        std::memcpy(a, &value, 4);
    }
}

uint32_t GetScreenPixel(int x, int y)
{
    int px, py;
    ScreenToPanel(x, y, px, py);
    return GetPanelPixel(px, py);
}

void SetScreenPixel(int x, int y, uint32_t value)
{
    int px, py;
    ScreenToPanel(x, y, px, py);
    SetPanelPixel(px, py, value);
}

// Builds 0xRRGGBB from a native value. At 16 bits, 0xF800 widens its red 31 to 255 and gives
// 0xFF0000. An unknown depth gives 0.
uint32_t NativeToRgb(uint32_t value, int bits)
{
    const PanelFormat *f = FindFormat(bits);
    if (!f)
        return 0;
    return Widen(value, f->red) << 16 | Widen(value, f->green) << 8 | Widen(value, f->blue);
}

uint32_t RgbToNative(uint32_t rgb, int bits)
{
    const PanelFormat *f = FindFormat(bits);
    if (!f)
        return 0;
    // At 16 bits, 0xFF8000 gives red 31<<11 = 0xF800, green 32<<5 = 0x400 and blue 0, so the
    // result is 0xFC00.
    return Narrow(rgb >> 16 & 0xFF, f->red) | Narrow(rgb >> 8 & 0xFF, f->green) |
           Narrow(rgb & 0xFF, f->blue);
}

// Converts the colour once, then writes every panel pixel. The generation is bumped once at the
// end; single pixel writes never bump it.
void ClearScreen(uint32_t rgb)
{
    Panel &p = ReadyPanel();
    uint32_t v = RgbToNative(rgb, p.mode.bits);
    for (int py = 0; py < p.mode.height; ++py)
        for (int px = 0; px < p.mode.width; ++px)
            SetPanelPixel(px, py, v);
    NoteScreenChanged();
}

namespace {

// Describes the panel in screen order: start is the address of screen pixel (0,0), dx steps one
// screen column and dy steps one screen row. right and bottom are the offsets of the panel's last
// column and last row.
ScreenWalk Walk(const Panel &p)
{
    const ScreenMode &m = p.mode;
    const PanelGeometry &g = p.geometry;
    bool turned = m.rotation == 90 || m.rotation == 270;
    ScreenWalk w;
    w.width = turned ? m.height : m.width;
    w.height = turned ? m.width : m.height;
    w.bits = m.bits;
    w.bytes_per_pixel = g.bytes_per_pixel;
    w.start = g.origin;
    w.dx = g.x_pitch;
    w.dy = g.y_pitch;
    int right = (m.width - 1) * g.x_pitch, bottom = (m.height - 1) * g.y_pitch;
    switch (m.rotation) {   // as ScreenToPanel
    // At 90 degrees, screen (0,0) is panel (0, height-1). Moving right on the screen lowers the
    // panel row, and moving down raises the panel column.
    case 90: w.start += bottom; w.dx = -g.y_pitch; w.dy = g.x_pitch; break;
    case 180: w.start += right + bottom; w.dx = -g.x_pitch; w.dy = -g.y_pitch; break;
    case 270: w.start += right; w.dx = g.y_pitch; w.dy = -g.x_pitch; break;
    default: break;
    }
    return w;
}

}  // namespace

// The pointers in the result point into panel memory and hold only until the next SetScreenMode
// rebuilds it.
ScreenWalk GetScreenWalk()
{
    Panel &p = ReadyPanel();
    std::lock_guard<std::mutex> hold(p.lock);
    return Walk(p);
}

void ReadScreenRgb(std::vector<uint32_t> &rgb, int &width, int &height)
{
    Panel &p = ReadyPanel();
    std::lock_guard<std::mutex> hold(p.lock);
    const ScreenMode &m = p.mode;
    ScreenWalk w = Walk(p);
    width = w.width;
    height = w.height;
    const uint8_t *start = w.start;
    int dx = w.dx, dy = w.dy;
    rgb.resize(size_t(width) * height);
    uint32_t *out = rgb.data();
    // The 32-bit format keeps its channels in the low 24 bits, so the top byte is dropped.
    if (p.format->bytes == 4) {
        for (int y = 0; y < height; ++y, start += dy) {
            const uint8_t *a = start;
            for (int x = 0; x < width; ++x, a += dx) {
                uint32_t v;
                std::memcpy(&v, a, 4);
                *out++ = v & 0xFFFFFF;
            }
        }
        return;
    }
    // 2-byte panels: one table of all 65536 values per format, built on first use.
    static std::vector<uint32_t> &table = *new std::vector<uint32_t>;
    static int table_bits = 0;
    // The table is static and shared, but every caller holds p.lock here. It is rebuilt only when
    // the depth switches between 12 and 16 bits.
    if (table_bits != m.bits) {
        table.resize(65536);
        for (uint32_t v = 0; v < 65536; ++v)
            table[v] = NativeToRgb(v, m.bits);
        table_bits = m.bits;
    }
    for (int y = 0; y < height; ++y, start += dy) {
        const uint8_t *a = start;
        for (int x = 0; x < width; ++x, a += dx) {
            uint16_t v;
            std::memcpy(&v, a, 2);
            *out++ = table[v];
        }
    }
}

// The image is in screen orientation because ReadScreenRgb follows the rotation.
bool SnapshotScreen(const std::string &host_path)
{
    std::vector<uint32_t> rgb;
    int w, h;
    ReadScreenRgb(rgb, w, h);
    return WritePng(host_path, rgb.data(), w, h);
}

bool PanelGuardsIntact()
{
    Panel &p = ReadyPanel();
    std::lock_guard<std::mutex> hold(p.lock);
    // end is the first byte of the trailing guard. Both bands are compared byte by byte with
    // kGuardByte.
    size_t end = p.memory.size() - p.guard;
    for (size_t i = 0; i < p.guard; ++i)
        if (p.memory[i] != kGuardByte || p.memory[end + i] != kGuardByte)
            return false;
    return true;
}

uint32_t ScreenGeneration()
{
    return g_generation.load();
}

void NoteScreenChanged()
{
    g_generation.fetch_add(1);
}

}  // namespace cehost
