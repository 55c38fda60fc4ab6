// C_system_font: the platform's font engine in place of the bitmap fonts. Fonts are made on first
// use (four quarter turns, regular and bold, upright and italic, two sizes) and kept; the widths
// of the characters 32-127 are read once. Characters are drawn into the display's memory device
// context, which holds the back buffer.
#pragma once

#include <cstdint>

#include "ce.h"
#include "ce_gdi.h"
#include "display.h"
#include "font_metrics.h"

enum {
    SYSTEM_FONT_TABLE_FIRST = 32,
    SYSTEM_FONT_TABLE_CHARS = 96,   // 32-127
    SYSTEM_FONT_HANDLES = 32,
};

// The face the system asks the engine for (the platform's font folder says which font draws it).
extern const char16_t SYSTEM_FONT_FACE[];

class C_system_font {
public:
    C_system_font();
    ~C_system_font() { Reset(); }
    C_system_font(const C_system_font &) = delete;
    C_system_font &operator=(const C_system_font &) = delete;

    // Deletes every font made, frees the width table; off.
    void Reset();
    // The display's memory device context, with the stored text colour and baseline alignment.
    void AttachDC();
    void SelectFont(HFONT font);
    void SetClip(const S_rect &rect);
    // Made once per combination and selected; for upright fonts also the baseline offset and the
    // widths of the characters 32-127.
    HFONT CreateFont(int32_t rotation, bool bold, bool italic, int32_t size, int32_t height, bool smoothing);
    // The advance of the character - 1.
    int32_t GetCharWidth(char16_t c, bool bold, bool italic, int32_t size);
    // The text colour for the next characters (set in the context only when it changes).
    void SetTextColour(uint32_t argb);
    // One character at the reference point, clipped to the stored clip.
    void DrawCharAt(int32_t x, int32_t y, char16_t c);
    // The font of (rotation, bold, italic, size), made with the size's height on first use, selected.
    void UseFont(int32_t rotation, bool bold, bool italic, int32_t size);

    bool IsOwnFont(HGDIOBJ object) const;

    static int32_t HandleIndex(int32_t rotation, bool bold, bool italic, int32_t size)
    {
        return (rotation & 3) * 8 + (bold ? 4 : 0) + (italic ? 2 : 0) + (size & 1);
    }
    // Font heights of ui_font_index a: the text size and the larger size.
    static int32_t TextHeight(int32_t a) { return (28 * a + 210) / 16; }
    static int32_t LargerHeight(int32_t a) { return 2 * a + 15; }

    C_display *display;
    uint8_t *width_table;                // 4 x 96 entries: width - 1
    S_font_metrics rows[2];
    uint8_t enabled;
    HFONT fonts[SYSTEM_FONT_HANDLES];
    HFONT selected;
    uint32_t text_colour;
    int32_t clip[4];                     // left, top, right, bottom (exclusive)
    uint8_t baseline[4];                 // size + 2 x bold
    HDC dc;
    int32_t heights[2];                  // the font heights of the two sizes
    uint8_t smoothing;
    HGDIOBJ context_font;                // the context's own font, selected back before deleting ours
};
