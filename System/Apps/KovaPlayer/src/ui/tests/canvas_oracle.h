// Runs drawing operations on a canvas over a memory display and the same operations through the
// Python transcription (canvas_formulas.py, skin_formulas.py), and hands back both results.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "image_base.h"
#include "memory_display.h"
#include "run_python.h"

// A picture given pixel by pixel in the surface's format, for blits and mask fills.
class C_test_image : public C_image_base {
public:
    // The alpha plane holds one byte per pixel and exists only with_alpha; otherwise it is empty.
    C_test_image(int32_t width, int32_t height, uint32_t bytes, bool with_alpha)
        : width_(width), height_(height), bytes_(bytes), pixels_(size_t(width) * height * bytes),
          alpha_(with_alpha ? size_t(width) * height : 0)
    {
    }
    // The pixel is stored low byte first, in bytes_ bytes; alpha is written only when the plane
    // exists.
    void Set(int32_t x, int32_t y, uint32_t pixel, uint8_t alpha)
    {
        for (uint32_t i = 0; i < bytes_; ++i)
            pixels_[(size_t(y) * width_ + x) * bytes_ + i] = uint8_t(pixel >> (8 * i));
        if (!alpha_.empty())
            alpha_[size_t(y) * width_ + x] = alpha;
    }
    // The bytes are read back in the same low-first order that Set writes them.
    uint32_t Get(int32_t x, int32_t y) const
    {
        uint32_t v = 0;
        for (uint32_t i = 0; i < bytes_; ++i)
            v |= uint32_t(pixels_[(size_t(y) * width_ + x) * bytes_ + i]) << (8 * i);
        return v;
    }
    // As a Python dict of canvas_formulas' blit.
    std::string ToPython() const
    {
        std::ostringstream out;
        // Pixels are written row by row; the trailing commas are valid in a Python list.
        out << "{'width': " << width_ << ", 'height': " << height_ << ", 'pixels': [";
        for (int32_t y = 0; y < height_; ++y)
            for (int32_t x = 0; x < width_; ++x)
                out << Get(x, y) << ",";
        out << "], 'alpha': ";
        if (alpha_.empty()) {
            // Without an alpha plane, alpha is given as None.
            out << "None";
        } else {
            out << "[";
            for (uint8_t a : alpha_)
                out << int(a) << ",";
            out << "]";
        }
        out << "}";
        return out.str();
    }

    int32_t Load(const char16_t *, int32_t, int32_t, C_fixed, T_image_progress, void *, C_archive *, uint32_t,
                 C_file *) override
    {
        // The picture cannot be loaded from a file; its pixels come only through Set.
        return IMAGE_NO_READER;
    }
    int32_t Create(int32_t, int32_t) override { return 0; }
    int32_t CopyFromDisplay(const S_rect &) override { return 0; }
    void Rotate(const C_image &, int32_t) override {}
    void Free() override {}
    void Draw(int32_t, int32_t, uint32_t) override {}
    int32_t GetWidth() const override { return width_; }
    int32_t GetHeight() const override { return height_; }
    void GetSourceSize(int32_t &w, int32_t &h) const override { w = width_, h = height_; }
    // The vector's storage is handed out as writable through a const method.
    uint8_t *GetPixels() const override { return const_cast<uint8_t *>(pixels_.data()); }
    uint8_t *GetAlpha() const override { return alpha_.empty() ? nullptr : const_cast<uint8_t *>(alpha_.data()); }
    // Rows are packed with no padding between them.
    int32_t GetStride() const override { return width_ * int32_t(bytes_); }

private:
    int32_t width_, height_;
    uint32_t bytes_;
    std::vector<uint8_t> pixels_, alpha_;
};

// Deterministic noise for a surface's starting pixels.
inline uint32_t NoisePixel(uint32_t &state, uint32_t bits)
{
    // The same starting state always yields the same sequence, so the C++ surface and the Python
    // surface can start from identical pixels.
    state = state * 1103515245u + 12345u;
    const uint32_t v = state >> 8 ^ state << 13;
    // Masked to 12 bits for 12, left whole for 32, and masked to 16 bits for any other depth.
    return bits == 32 ? v : bits == 12 ? v & 0xFFF : v & 0xFFFF;
}

struct S_python_surface {
    std::vector<uint32_t> pixels;
    // The same "x y w h" form that RectText produces, so the two can be compared as strings.
    std::string dirty;       // "x y w h"
    std::string presents;    // "x y w h;..."
};

// program: Python statements run with the surface as "s" (module canvas_formulas as "cf"); the
// answer is its pixels, dirty rectangle and presented rectangles.
inline S_python_surface RunPythonSurface(int32_t width, int32_t height, uint32_t bits,
                                         const std::vector<uint32_t> &start, const std::string &program)
{
    std::ostringstream py;
    // The tests folder is put on Python's path so canvas_formulas can be imported, and the surface
    // is built from the start pixels.
    py << "import sys\nsys.path.insert(0, '" << KOVA_SOURCE_DIR << "/System/Apps/KovaPlayer/src/ui/tests')\n"
       << "import canvas_formulas as cf\n"
       << "s = cf.Surface(" << width << ", " << height << ", " << bits << ", [";
    for (uint32_t p : start)
        py << p << ",";
    // The program's output is three lines: the pixels separated by spaces, the dirty rectangle,
    // and the presented rectangles joined by ';'.
    py << "])\n" << program << "\n"
       << "print(' '.join(str(p) for p in s.px))\n"
       << "print('%d %d %d %d' % s.dirty)\n"
       << "print(';'.join('%d %d %d %d' % r for r in s.presents))\n";
    std::istringstream out(run_python::RunPython(py.str()));
    S_python_surface result;
    std::string line;
    // If Python prints less, the missing lines are left empty (no pixels), and ExpectSamePixels
    // then fails on the size.
    std::getline(out, line);
    std::istringstream values(line);
    for (uint32_t v; values >> v;)
        result.pixels.push_back(v);
    std::getline(out, result.dirty);
    std::getline(out, result.presents);
    return result;
}

inline std::string RectText(const S_rect &r)
{
    return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
           std::to_string(r.height);
}

// The first differing pixel, for a readable failure.
inline void ExpectSamePixels(const std::vector<uint32_t> &got, const std::vector<uint32_t> &want, int32_t width,
                             const std::string &what)
{
    // A size mismatch ends the check here, before any pixel is indexed.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i]) {
            // The index is turned into a position: with a width of 4, index 9 is (1, 2). Only the
            // first difference is reported.
            ADD_FAILURE() << what << ": pixel (" << i % width << ", " << i / width << ") is 0x" << std::hex
                          << got[i] << ", the formula gives 0x" << want[i];
            return;
        }
}
