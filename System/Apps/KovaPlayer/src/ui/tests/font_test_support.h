// Shared by the font and layout tests: glyph sheets drawn by the test, a canvas over a memory
// display, and the shipped archive's sheets.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "bitmap_font.h"
#include "cehost.h"
#include "memory_display.h"
#include "ui_canvas.h"
#include "zip_archive.h"

// A 2-byte sheet (0xffff background, 0 ink) of the cell of a metrics row, or 4 bytes with
// an alpha byte set on every pixel.
struct S_test_sheet {
    S_test_sheet(const S_font_metrics &m, int bytes_per_pixel = 2)
        : metrics(m), bytes(bytes_per_pixel), width(GLYPH_SHEET_COLUMNS * 3 * m.cell_width),
          height(GLYPH_COUNT / GLYPH_SHEET_COLUMNS * m.cell_height),
          pixels(size_t(width) * height * bytes, 0xff)
    {
    }
    void Ink(uint32_t index, int sub_pixel, int row)
    {
        int x = int(index % GLYPH_SHEET_COLUMNS) * 3 * metrics.cell_width + sub_pixel;
        int y = int(index / GLYPH_SHEET_COLUMNS) * metrics.cell_height + row;
        uint8_t *p = &pixels[(size_t(y) * width + x) * bytes];
        for (int i = 0; i < bytes; ++i)
            p[i] = i == 3 ? 0xff : 0;   // the alpha byte stays set
    }
    // Sub-pixels first..last of the row in every glyph.
    void InkAll(int first, int last, int row)
    {
        for (uint32_t i = 0; i < GLYPH_COUNT; ++i)
            for (int p = first; p <= last; ++p)
                Ink(i, p, row);
    }
    S_glyph_sheet Sheet() const
    {
        return S_glyph_sheet{pixels.data(), width, height, width * bytes, bytes,
                             bytes == 2 ? 0xffffu : 0xffffffu};
    }

    S_font_metrics metrics;
    int bytes, width, height;
    std::vector<uint8_t> pixels;
};

// A canvas over a memory display of the given size and depth.
struct S_test_screen {
    S_test_screen(int32_t w, int32_t h, uint32_t bits) : display(w, h, bits) { canvas.AttachDisplay(&display); }
    // Every pixel that is not the background value.
    int CountNot(uint32_t background) const
    {
        int n = 0;
        for (uint32_t v : display.AllPixels())
            n += v != background;
        return n;
    }
    void Clear(uint32_t value)
    {
        for (int32_t y = 0; y < display.GetHeight(); ++y)
            for (int32_t x = 0; x < display.GetWidth(); ++x)
                display.SetPixel(x, y, value);
    }

    C_memory_display display;
    C_test_canvas canvas;
};

// The fixed-width test font: every glyph 3 pixels of ink on row 1 (so every character, the space
// too at size 0, advances 3 + 1), at size index 0 (cell 6 x 8, line height 11; larger: 7 x 10, 13).
inline void LoadFixedWidthFont(C_ui_canvas &canvas)
{
    canvas.SelectFontSize(0);
    for (int f = 0; f < 2; ++f) {
        S_test_sheet sheet(FONT_SIZE_TABLE[f]);
        sheet.InkAll(0, 8, 1);
        ASSERT_TRUE(canvas.BuildBitmapFont(f, sheet.Sheet()));
    }
}

// The archive the build makes (the test's KOVA_PRODUCT(kova_resources)), copied into the test's
// device root; null (a failure) without it.
inline C_zip_archive *OpenShippedArchive(const std::string &device_root, const std::string &host)
{
    struct stat st;
    if (stat(host.c_str(), &st) != 0) {
        ADD_FAILURE() << "no " << host;
        return nullptr;
    }
    std::string device = device_root + "/QMT.dta";
    if (stat(device.c_str(), &st) != 0) {
        std::ifstream in(host, std::ios::binary);
        std::ofstream(device, std::ios::binary) << in.rdbuf();
    }
    return C_zip_archive::OpenFile(u"\\QMT.dta");
}
