// A test screen of the drawing layer on the emulated device: the skin's background with its
// fade, corners and logo, skin panels with gradients, the canvas's classic panels, bars, marks
// and frames, and the pictures of the resource archive "\QMT.dta" (menu icons, message icons,
// slider, thumbnail, a piece of a font sheet) with their alpha. Drawn for any screen size and
// depth; skin_screen_test.cpp takes snapshots of it.
#include "archive_file.h"
#include "bitmap.h"
#include "image.h"
#include "rect_ops.h"
#include "skin.h"
#include "test_screen.h"
#include "ui_canvas.h"

namespace {

class C_skin_screen : public C_test_screen {
public:
    ~C_skin_screen() override
    {
        for (C_image *&image : images_)
            if (image)
                image->Release();
    }

private:
    enum { LOGO, BUTTONS, ICONS, SLIDER, THUMBNAIL, PICTURES };

    void Setup() override
    {
        canvas_.AttachDisplay(display);
        S_font_metrics large = {};   // the larger font's size (7 x 10 cells, lines of 13)
        large.cell_width = 7;
        large.cell_height = 10;
        large.line_height = 13;
        canvas_.SetMetrics(1, large);
        static const char16_t *const NAMES[PICTURES] = {u"logo_mini.png", u"Buttons.png", u"info_icons.png",
                                                        u"slider.png", u"thumbnail.png"};
        const int32_t w = canvas_.GetWidth(), u = Unit();
        // Every picture is fitted to the screen (on a 240 x 320 screen the menu icons keep their
        // size).
        const int32_t boxes[PICTURES][2] = {{w - 8, 4 * u}, {0, 3 * u + 2}, {12 * u, 4 * u}, {2 * u, 2 * u}, {8 * u, 6 * u}};
        for (int i = 0; i < PICTURES; ++i) {
            if (images_[i])
                images_[i]->Release();
            images_[i] = CreateImage(display);
            LoadImageFile(*images_[i], NAMES[i], boxes[i][0], boxes[i][1], archive_);
        }
    }

    // One grid unit: 10 pixels on a 240 x 320 screen; the layout fits upright and turned screens.
    int32_t Unit() const
    {
        const int32_t across = canvas_.GetWidth() / 24, down = canvas_.GetHeight() / 32;
        return across < down ? across : down;
    }

    void Paint() override
    {
        const int32_t w = canvas_.GetWidth(), h = canvas_.GetHeight();
        const int32_t u = Unit();
        canvas_.ResetClip();
        DrawScreenBackground(canvas_, images_[LOGO]);

        // A skin panel with a title bar: the menu icons on it.
        const S_rect menu = MakeRect(2 * u, 5 * u, w - 4 * u, 5 * u);
        DrawSkinPanel(canvas_, menu, true, true);
        C_image *buttons = images_[BUTTONS];
        const int32_t button = buttons->GetHeight();
        for (int32_t i = 0; i < 6 && buttons->GetPixels(); ++i) {
            const S_rect icon = MakeRect(i * button, 0, button, button);
            canvas_.BlitAlpha(*buttons, menu.x + 4 + i * (menu.width - 8) / 6, menu.y + 14, &icon);
        }

        // Message icons on a classic panel with a title and a shadow.
        const S_rect box = MakeRect(2 * u, 12 * u, w / 2 - 3 * u, 9 * u);
        canvas_.DrawShadow(box);
        canvas_.DrawPanel(box, 0xFFE8E8E8u, 0xFF4060A0u);
        C_image *icons = images_[ICONS];
        const int32_t side = icons->GetHeight();
        for (int32_t i = 0; i < 2 && icons->GetPixels(); ++i) {
            const S_rect icon = MakeRect(i * side, 0, side, side);
            canvas_.BlitAlpha(*icons, box.x + (box.width - 2 * side) / 3 * (i + 1) + i * side, box.y + 18, &icon);
        }

        // The thumbnail on a thin skin panel, drawn in a quarter turn beside it.
        C_image *thumb = images_[THUMBNAIL];
        const S_rect frame = MakeRect(w / 2 + u, 12 * u, thumb->GetWidth(), thumb->GetHeight());
        DrawSkinPanel(canvas_, frame, false, false);
        thumb->Draw(frame.x, frame.y, 0);
        if (frame.Right() + u + thumb->GetHeight() <= w - 2 * u)
            thumb->Draw(frame.Right() + u, frame.y, 1);   // beside it, where there is room
        else
            thumb->Draw(frame.x + 2, frame.y + frame.height + u, 1);

        // Bars, marks and a gradient strip.
        S_level_bar level = {MakeRect(2 * u, 23 * u, w - 4 * u, u), 100, 70};
        canvas_.DrawLevelBar(level, 0, true, 0);
        S_level_bar filled = {MakeRect(2 * u, 25 * u, w / 2, u - 2), 1000, 400};
        canvas_.DrawLevelBar(filled, 0xFF40C040u, true, 0xFF203020u);
        S_scroll_bar scroll = {1, MakeRect(w - 2 * u, 5 * u, u - 2, 5 * u), 50, 10, 20, 2};
        canvas_.DrawScrollBar(scroll);
        C_image *slider = images_[SLIDER];
        slider->Draw(filled.area.x + filled.area.width * 4 / 10 - slider->GetWidth() / 2,
                     filled.area.y + filled.area.height / 2 - slider->GetHeight() / 2, 0);
        canvas_.DrawCheckBox(2 * u, 27 * u, u);
        canvas_.DrawCheckMark(2 * u + u / 2, 27 * u + u / 3, u);
        canvas_.DrawTriangle(4 * u, 27 * u, u, 0xFFFFFFFFu, true);
        canvas_.DrawTriangle(6 * u, 27 * u, u, 0xFFFFC040u, false);
        canvas_.DrawSeparator(8 * u, 6 * u, 27 * u + u / 2);
        FillGradient(canvas_, MakeRect(15 * u, 27 * u - 2, 7 * u, u + 4), 0xFFFF4000u, 0xFF0040FFu);
        canvas_.InvertRect(MakeRect(15 * u, 27 * u + u / 2, 2 * u, 2));

        // A piece of a font sheet (a bitmap), inside a clip.
        C_bitmap *sheet = CreateBitmap(display);
        if (sheet->Load(u"Font\\09x12.pcx", 0, nullptr, OpenArchiveFile, archive_)) {
            canvas_.SetClip(MakeRect(2 * u, 29 * u, w - 4 * u, h - 29 * u - u));
            sheet->Draw(2 * u, 29 * u);
            canvas_.DrawFocusRect(MakeRect(2 * u, 29 * u, w - 4 * u, 2 * u), 0xFFFFFFFFu, 0xFF000000u);
            canvas_.ResetClip();
        }
        sheet->Release();
        canvas_.InvalidateAll();
        canvas_.Flush();
    }

    C_ui_canvas canvas_;
    C_image *images_[PICTURES] = {};
};

}  // namespace

C_application *CreateApplication()
{
    return new C_skin_screen;
}
