// The settings screen: its twelve items, their values and arrows, keys and pen, and the effects
// of a change (saved at once; picture settings and the rotation reach the playing screen; the
// language reloads the texts).
#include "settings_screen.h"

#include <cstddef>
#include <cstdio>

#include "archive.h"
#include "display_keys.h"
#include "language_text_ids.h"
#include "media_screen.h"
#include "player_application.h"
#include "rich_text_codes.h"
#include "skin.h"

namespace {

// Decides how an item's value is read (a byte, an int32 or the language's characters), how it is
// shown and how it changes.
enum E_item_kind {
    ITEM_CHECK,        // a check box, toggled
    ITEM_TIME,         // elapsed or remaining, toggled
    ITEM_ROTATION,     // 0 -> 1 -> -1 -> 0
    ITEM_PLAY_MODE,    // 0 -> 1 -> 2 -> 0
    ITEM_LANGUAGE,     // the languages of the archive
    ITEM_PERCENT,      // brightness, contrast, saturation
    ITEM_PREROLL,      // the audio shift in ms
};

// SetSettingsDescription shows the text Text(id + 1) for the selected row.
struct S_settings_item {
    int32_t id;        // label; the description is id + 1
    E_item_kind kind;
    size_t offset;     // of the value in S_player_settings
};

// The rows appear in this order. Check, time, rotation and play-mode items are read as one byte at
// the offset, percent and preroll items as an int32.
const S_settings_item SETTINGS_ITEMS[] = {
    {TEXT_SHOW_THUMBNAILS, ITEM_CHECK, offsetof(S_player_settings, show_thumbnails)},
    {TEXT_ALWAYS_SHOW_TIME, ITEM_CHECK, offsetof(S_player_settings, media.always_show_time)},
    {TEXT_ALWAYS_SHOW_POSITION, ITEM_CHECK, offsetof(S_player_settings, media.always_show_seek)},
    {TEXT_TIME, ITEM_TIME, offsetof(S_player_settings, media.time_remaining)},
    {TEXT_ROTATION, ITEM_ROTATION, offsetof(S_player_settings, media.play_rotation)},
    {TEXT_START_IN_FULL_SCREEN, ITEM_CHECK, offsetof(S_player_settings, start_in_fullscreen)},
    {TEXT_AFTER_PLAYING, ITEM_PLAY_MODE, offsetof(S_player_settings, play_mode)},
    {TEXT_LANGUAGE, ITEM_LANGUAGE, offsetof(S_player_settings, media.app.app_language)},
    {TEXT_BRIGHTNESS, ITEM_PERCENT, offsetof(S_player_settings, media.brightness)},
    {TEXT_CONTRAST, ITEM_PERCENT, offsetof(S_player_settings, media.contrast)},
    {TEXT_SATURATION, ITEM_PERCENT, offsetof(S_player_settings, media.saturation)},
    {TEXT_AUDIO_SHIFT, ITEM_PREROLL, offsetof(S_player_settings, media.audio_preroll)},
};

const uint32_t ARROW_COLOUR = 0x80000000;

// Looks through the table in order. It returns null for an id not in the table, and callers then
// treat the row as a plain label.
const S_settings_item *FindItem(int32_t id)
{
    for (const S_settings_item &item : SETTINGS_ITEMS)
        if (item.id == id)
            return &item;
    return nullptr;
}

// Rotation is stored signed in this byte, so callers cast it to int8_t: 0xFF reads as -1.
uint8_t &Byte(S_player_settings &s, const S_settings_item &item)
{
    return *(reinterpret_cast<uint8_t *>(&s) + item.offset);
}

int32_t &Word(S_player_settings &s, const S_settings_item &item)
{
    return *reinterpret_cast<int32_t *>(reinterpret_cast<uint8_t *>(&s) + item.offset);
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

bool HasArrows(E_item_kind kind)
{
    return kind == ITEM_PERCENT || kind == ITEM_PREROLL;
}

// Items that take left and right (also from a tap on either half of the panel).
bool TakesLeftRight(E_item_kind kind)
{
    return HasArrows(kind) || kind == ITEM_LANGUAGE;
}

// Each byte is widened to one UTF-16 unit and appended on its own.
void AppendAscii(Cstr_w &out, const char *text)
{
    for (; *text; text++) {
        char16_t unit[2] = {char16_t(uint8_t(*text)), 0};
        out.AppendFormat(u"%").AddWideTextParam(unit);
        out.Chars();
    }
}

}  // namespace

void C_player_application::SetSettingsDescription(C_settings_screen &screen)
{
    screen.description.ResetView();
    screen.description.wide = 1;
    // A selection out of range gives id -1 and an empty description.
    int32_t id = screen.view.selected >= 0 && uint32_t(screen.view.selected) < screen.items.Size()
                     ? screen.items[uint32_t(screen.view.selected)]
                     : -1;
    screen.description.wide_text = id >= 0 ? Text(id + 1) : u"";
    LayoutDocument(screen.description, screen.description.area);
}

void C_player_application::OpenSettings()
{
    // Each callback casts the window back and forwards it to this class's layout, paint and input
    // methods. The parent is the current top window.
    C_settings_screen *screen = new C_settings_screen(
        top_window.Get(), [this](C_window &w) { LayOutSettings(static_cast<C_settings_screen &>(w)); },
        [this](C_window &w) { PaintSettings(static_cast<C_settings_screen &>(w)); },
        [this](C_window &w, S_input_event &e, uint8_t &redraw) {
            return OnSettingsInput(static_cast<C_settings_screen &>(w), e, redraw);
        },
        nullptr, nullptr);
    screen->kind = WINDOW_SETTINGS;
    for (const S_settings_item &item : SETTINGS_ITEMS)
        screen->items.PushBack(item.id);
    screen->view.selected = 0;
    screen->view.bar.total = int32_t(screen->items.Size());
    LayOutSettings(*screen);
    PushWindow(screen, true);
}

void C_player_application::LayOutSettings(C_settings_screen &screen)
{
    const S_font_metrics &f0 = GetMetrics(0), &f1 = GetMetrics(1);
    int32_t W = GetWidth(), H = GetHeight();
    int32_t count = int32_t(screen.items.Size());
    // The height fits whole rows. d is the title line plus four font-0 lines, three of them for
    // the description. For example, H 320, f1 16, f0 12: tentative 260, d 64, rows (260-64)/16 =
    // 12, then clamped to 1..count, and height 64 + 192 = 256.
    int32_t width = W * 15 / 16, tentative = H * 13 / 16;
    int32_t d = f1.line_height + 4 * f0.line_height;
    int32_t rows = (tentative - d) / f1.line_height;
    rows = Clamp(rows, 1, count);
    int32_t height = d + f1.line_height * rows;
    S_scroll_bar &bar = screen.view.bar;
    bar.total = count;
    bar.page = rows;
    UpdateShown(bar);
    KeepSelectionVisible(screen.view);
    screen.panel = {(W - width) / 2, (H - height) / 2, width, height};
    screen.description.area = {screen.panel.x + f0.cell_width / 2, screen.panel.y + height - 3 * f0.line_height,
                               width - f0.cell_width, 3 * f0.line_height};
    // The scroll bar is half a cell wide, inside the panel's right edge, starting under the title
    // and as tall as the rows.
    bar.area = {screen.panel.x + width - 2 * (f1.cell_width / 2), screen.panel.y + f1.line_height + f0.line_height / 2,
                f1.cell_width / 2, rows * f1.line_height};
    SetSettingsDescription(screen);
}

void C_player_application::SettingsRowText(int32_t id, Cstr_w &out)
{
    const S_settings_item *item = FindItem(id);
    out = Text(id);
    if (!item)
        return;
    S_player_settings &s = settings_record;
    auto blank_and = [&](int32_t text) {
        out.AppendFormat(u" %").AddWideTextParam(Text(text));
        out.Chars();
    };
    char number[48];
    switch (item->kind) {
    case ITEM_CHECK:
        break;
    case ITEM_TIME:
        blank_and(Byte(s, *item) ? TEXT_REMAINING : TEXT_ELAPSED);
        break;
    case ITEM_ROTATION: {
        // Values other than 0, 1 and -1 show the label alone.
        int8_t r = int8_t(Byte(s, *item));
        if (r == 0 || r == 1 || r == -1)
            blank_and(r == 0 ? TEXT_ROTATION_NONE : (r == 1 ? TEXT_ROTATION_LEFT : TEXT_ROTATION_RIGHT));
        break;
    }
    case ITEM_PLAY_MODE:
        // Modes 0 to 2 pick one of three consecutive text ids starting at TEXT_BACK_TO_LIST.
        // Larger values show the label alone.
        if (Byte(s, *item) <= 2)
            blank_and(TEXT_BACK_TO_LIST + Byte(s, *item));
        break;
    case ITEM_LANGUAGE: {
        // At most 32 characters are copied, so name[32] stays the terminator.
        char name[33] = {};
        for (uint32_t i = 0; i < 32 && s.media.app.app_language[i]; i++)
            name[i] = s.media.app.app_language[i];
        AppendAscii(out, " ");
        AppendAscii(out, name);
        break;
    }
    case ITEM_PERCENT:
        snprintf(number, sizeof number, " %d%%", int(Word(s, *item)));
        AppendAscii(out, number);
        break;
    case ITEM_PREROLL: {
        int32_t v = Word(s, *item), a = v < 0 ? -v : v;
        // Example: -1250 ms gives " -1.25 sec", and 1250 gives "  1.25 sec" with a space where the
        // sign would be.
        snprintf(number, sizeof number, " %c%d.%02d sec", v < 0 ? '-' : ' ', int(a / 1000), int(a % 1000 / 10));
        AppendAscii(out, number);
        break;
    }
    }
}

void C_player_application::PaintSettings(C_settings_screen &screen)
{
    const S_font_metrics &f0 = GetMetrics(0), &f1 = GetMetrics(1);
    const S_rect &p = screen.panel;
    const uint32_t colour = GetColour(13);
    DrawScreenBackground(&screen, false);
    DrawSkinPanel(*this, p, true, true);
    DrawUiText(Text(TEXT_SETTINGS_TITLE), p.x + p.width / 2, p.y + 2, 1, TEXT_CENTRE, colour, 0);
    const S_scroll_bar &bar = screen.view.bar;
    DrawScrollBar(bar);
    // Row text stops short of the scroll bar while the bar is shown.
    int32_t right = bar.shown ? bar.area.x - 1 : p.x + p.width;
    int32_t x0 = p.x + f1.cell_width / 2;
    int32_t y = p.y + f1.line_height + f0.line_height / 2;
    Cstr_w row;
    // One page of rows is drawn, starting at the scroll position, and y ends below the last row.
    for (int32_t i = 0; i < bar.page && bar.position + i < bar.total; i++, y += f1.line_height) {
        int32_t k = bar.position + i;
        int32_t id = screen.items[uint32_t(k)];
        const S_settings_item *item = FindItem(id);
        if (k == screen.view.selected)
            FillRect({p.x, y - 1, right - p.x, f1.cell_height + 2}, 0xffffffff);
        SettingsRowText(id, row);
        if (item && HasArrows(item->kind)) {
            int32_t v = Word(settings_record, *item);
            bool percent = item->kind == ITEM_PERCENT;
            int32_t lo = percent ? MEDIA_PICTURE_MIN : -MEDIA_PREROLL_MAX;
            int32_t hi = percent ? MEDIA_PICTURE_MAX : MEDIA_PREROLL_MAX;
            // The arrow size is forced odd: a cell height of 13 gives 7.
            int32_t size = (f1.cell_height / 2) | 1;
            int32_t ty = y + (f1.line_height - size) / 2;
            DrawUiText(row.Chars(), (x0 + right) / 2, y, 1, TEXT_CENTRE, colour, 0);
            // An arrow is shown only where a step that way can still change the value.
            if (v > lo)
                DrawTriangle(p.x + 1, ty, size, ARROW_COLOUR, false);
            if (v < hi)
                DrawTriangle(right - size - 2, ty, size, ARROW_COLOUR, true);
            continue;
        }
        // w is the drawn width of the label, so the check box follows right after the text.
        int32_t w = DrawUiText(row.Chars(), x0, y, 1, 0, colour, right - x0);
        if (item && item->kind == ITEM_CHECK) {
            int32_t size = f1.cell_height - 1;
            int32_t bx = x0 + w + f1.cell_width / 2;
            DrawCheckBox(bx, y, size);
            // The mark is drawn around its point (left of it and above), so give it the
            // box's vertical middle and a point a little inside the box's left edge.
            if (Byte(settings_record, *item))
                DrawCheckMark(bx + size / 6, y + size / 2, size);
        }
    }
    // The separator sits just below the last row drawn, above the description.
    DrawSeparator(p.x + 3 * f1.cell_width, p.width - 6 * f1.cell_width, y + f0.line_height / 4);
    DrawDocument(screen.description);
    DrawSoftKeys(screen, TEXT_NONE, TEXT_BACK);
    InvalidateAll();
}

// Select (0), left (-1) or right (1) on an item; true when a setting changed.
bool C_player_application::ChangeSetting(int32_t id, int32_t direction)
{
    // Toggling kinds refuse left and right, so only select changes them.
    const S_settings_item *item = FindItem(id);
    if (!item)
        return false;
    S_player_settings &s = settings_record;
    switch (item->kind) {
    case ITEM_CHECK:
    case ITEM_TIME:
        if (direction)
            return false;
        Byte(s, *item) = Byte(s, *item) ? 0 : 1;
        return true;
    case ITEM_ROTATION: {
        if (direction)
            return false;
        int8_t r = int8_t(Byte(s, *item));
        // The cycle is 0, 1, -1, 0. Any other stored value goes to 1, except 1, which goes to -1.
        Byte(s, *item) = uint8_t(int8_t(r == 0 ? 1 : (r == 1 ? -1 : 0)));
        return true;
    }
    case ITEM_PLAY_MODE:
        if (direction)
            return false;
        Byte(s, *item) = Byte(s, *item) < 2 ? uint8_t(Byte(s, *item) + 1) : 0;
        return true;
    case ITEM_LANGUAGE: {
        C_smart_ptr<C_archive> archive;
        GetResourceArchive(archive);
        if (archive.IsNull())
            return false;
        // Select and right move to the next language, left to the previous one. The change is
        // reported whenever the archive is there.
        SwitchLanguage(texts, s.media.app, archive.Get(), direction >= 0);
        return true;
    }
    case ITEM_PERCENT:
    case ITEM_PREROLL: {
        bool percent = item->kind == ITEM_PERCENT;
        int32_t step = percent ? 10 : 50;
        int32_t lo = percent ? MEDIA_PICTURE_MIN : -MEDIA_PREROLL_MAX;
        int32_t hi = percent ? MEDIA_PICTURE_MAX : MEDIA_PREROLL_MAX;
        // Steps are 10 for percent items and 50 ms for the audio shift. Left and right stop at the
        // bounds, and a value already past a bound stays. Select cycles instead: a percent value
        // wraps to 50 once +10 reaches 200 (190 becomes 50), and the shift wraps past hi to lo.
        int32_t &v = Word(s, *item), before = v;
        if (direction < 0)
            v = v - step < lo ? (v < lo ? v : lo) : v - step;
        else if (direction > 0)
            v = v + step > hi ? (v > hi ? v : hi) : v + step;
        else if (percent)
            v = v + step >= 200 ? 50 : v + step;
        else
            v = v + step > hi ? lo : v + step;
        return v != before;
    }
    }
    return false;
}

void C_player_application::ApplySetting(C_settings_screen &screen, int32_t id)
{
    const S_settings_item *item = FindItem(id);
    if (!item)
        return;
    if (item->kind == ITEM_LANGUAGE) {
        // The texts changed: soft keys and the description take the new language.
        LayoutSoftKeys();
        SetSettingsDescription(screen);
        return;
    }
    SaveSettings();
    if (item->kind == ITEM_ROTATION) {
        C_window *under = screen.parent.Get();
        // The rotation reaches a full-screen playback screen under the settings, which is then
        // laid out again.
        if (under && under->kind == WINDOW_FULL_SCREEN_PLAYBACK) {
            static_cast<C_media_screen *>(under)->rotation = settings_record.media.play_rotation;
            if (under->layout)
                under->layout(*under);
        }
    }
}

int32_t C_player_application::OnSettingsInput(C_settings_screen &screen, S_input_event &event, uint8_t &redraw)
{
    const S_font_metrics &f0 = GetMetrics(0), &f1 = GetMetrics(1);
    S_list_view &view = screen.view;
    if (!HandleSoftKeys(event, redraw) && event.IsPen()) {
        E_track_result track = TrackScrollBar(view.bar, event);
        if (track == TRACK_HANDLED)
            return 1;
        if (track == TRACK_MOVED) {
            ClampSelectionToView(view);
            SetSettingsDescription(screen);
            redraw = 1;
            return 1;
        }
        // dy is measured from the first row's top: panel.y, plus the title line, plus half a
        // font-0 line, the same start PaintSettings uses. Taps outside the shown rows return 0.
        int32_t dy = event.y - f0.line_height / 2 - f1.line_height - screen.panel.y;
        if (!event.IsPenDown() || dy < 0 || dy / f1.line_height >= view.bar.page ||
            view.First() + dy / f1.line_height >= int32_t(screen.items.Size()))
            return 0;
        int32_t k = view.First() + dy / f1.line_height;
        if (k != view.selected) {
            view.selected = k;
            SetSettingsDescription(screen);
            redraw = 1;
        }
        const S_settings_item *item = FindItem(screen.items[uint32_t(k)]);
        // On items that step, a tap on the left half of the panel acts as left and a tap on the
        // right half as right. Any other row acts as select.
        if (item && TakesLeftRight(item->kind))
            event.key = event.x < screen.panel.x + screen.panel.width / 2 ? KEY_LEFT : KEY_RIGHT;
        else
            event.key = KEY_ENTER;
    }
    int32_t count = int32_t(screen.items.Size());
    switch (event.key) {
    case KEY_SOFT_RIGHT:
    case KEY_END:
    case KEY_ESCAPE:
        CloseWindow(&screen, true);
        return 1;
    case KEY_UP:
    case KEY_DOWN:
        if (count) {
            StepSelection(view, count, event.key == KEY_UP);
            SetSettingsDescription(screen);
            redraw = 1;
        }
        return 1;
    case KEY_ENTER:
    case KEY_SPACE:
    case KEY_LEFT:
    case KEY_RIGHT: {
        // With no valid selection the key is still consumed.
        if (view.selected < 0 || view.selected >= count)
            return 1;
        int32_t id = screen.items[uint32_t(view.selected)];
        int32_t direction = event.key == KEY_LEFT ? -1 : (event.key == KEY_RIGHT ? 1 : 0);
        if (ChangeSetting(id, direction)) {
            ApplySetting(screen, id);
            redraw = 1;
        }
        return 1;
    }
    default:
        return 0;
    }
}

// When the scroll bar shows, the text's frame is widened to reach the bar's right edge. The frame
// has a margin of half a font-1 cell all round.
void C_player_application::PaintInfoWindow(C_info_window &window)
{
    const S_font_metrics &f1 = GetMetrics(1);
    DrawScreenBackground(&window, false);
    DrawSkinPanel(*this, window.panel, true, true);
    DrawUiText(Text(TEXT_ABOUT), window.panel.x + window.panel.width / 2, window.panel.y + 2, 1, TEXT_CENTRE,
               0xff000000, 0);
    S_rect framed = window.text.area;
    if (window.bar.shown) {
        int32_t right = window.bar.area.x + window.bar.area.width;
        framed.width = right > framed.x + framed.width ? right - framed.x : framed.width;
    }
    int32_t g = f1.cell_width / 2;
    DrawFrame({framed.x - g, framed.y - g, framed.width + 2 * g, framed.height + 2 * g}, 0x80000000, 0x80ffffff);
    DrawDocument(window.text);
    DrawScrollBar(window.bar);
    DrawSoftKeys(window, TEXT_NONE, TEXT_BACK);
    InvalidateAll();
}
