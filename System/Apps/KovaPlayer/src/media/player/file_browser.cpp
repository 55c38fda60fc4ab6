// The file browser: opening it, its layout, painting, keys and pen, the menu with play, delete,
// refresh and the sort orders, deleting the selected file, and the tick that makes thumbnails.
#include "file_browser.h"

#include "archive.h"
#include "date_time.h"
#include "display.h"
#include "display_format.h"
#include "display_keys.h"
#include "file.h"
#include "language_text_ids.h"
#include "player_application.h"
#include "rich_text_codes.h"
#include "skin.h"

namespace {

// Period of the browser's window timer, whose ticks make the thumbnails one at a time.
const int32_t BROWSER_TICK_MS = 50;
const int32_t KEY_MENU = 132;
// The sort order is kept in bits 16..18 of settings->flags as an offset from TEXT_BY_NAME; order 2
// is re-sorted on every opening.
const uint32_t SORT_SHIFT = 16, SORT_MASK = 7u << 16;
const uint32_t DISPLAY_FLAG_TOGGLED = 0x80;

// The text after the last '\'.
const char16_t *NameOf(const Cstr_w &path)
{
    // Adding 1 skips the backslash itself, so the result begins with the name.
    return path.Chars() + (path.FindLast('\\') + 1);
}

// The name without its extension (the whole name when it has no '.').
Cstr_w ShownName(const Cstr_w &path)
{
    Cstr_w name(NameOf(path));
    int32_t dot = name.FindLast('.');
    // Requiring dot > 0 keeps a name that starts with its only dot, such as ".avi", whole instead
    // of leaving it empty.
    if (dot > 0)
        name = name.Left(uint32_t(dot));
    return name;
}

}  // namespace

// Moves the selection one row and wraps: up from 0 goes to count - 1, and down from the last row
// goes to 0. The count must be positive, which every caller checks.
void StepSelection(S_list_view &view, int32_t count, bool up)
{
    view.selected = up ? (view.selected > 0 ? view.selected - 1 : count - 1)
                       : (view.selected + 1 < count ? view.selected + 1 : 0);
    KeepSelectionVisible(view);
}

void C_player_application::OpenBrowser()
{
    C_file_browser *browser_window = new C_file_browser(
        top_window.Get(), [this](C_window &w) { LayOutBrowser(static_cast<C_file_browser &>(w)); },
        [this](C_window &w) { PaintBrowser(static_cast<C_file_browser &>(w)); },
        [this](C_window &w, S_input_event &e, uint8_t &redraw) {
            return OnBrowserInput(static_cast<C_file_browser &>(w), e, redraw);
        },
        [this](C_window &w, int32_t command, int32_t) { OnBrowserCommand(static_cast<C_file_browser &>(w), command); },
        [this](C_window &w, uint32_t elapsed, uint8_t &redraw) {
            OnBrowserTick(static_cast<C_file_browser &>(w), elapsed, redraw);
        });
    int32_t count = int32_t(file_list.Size());
    // With no current file and a non-empty list the first row is selected; otherwise the current
    // index is kept.
    browser_window->view.selected = current_index < 0 && count ? 0 : current_index;
    browser_window->view.bar.total = count;
    browser_window->change_hook = &change_hook;
    change_hook.Register(nullptr, this, browser_window);
    // The list is read again only when the change hook reports a change, and it is re-sorted only
    // if the refresh found a difference.
    if (change_hook.HasChanged() && RefreshFileList(browser_window->view, VIDEO_EXTENSIONS))
        SortFileList();
    if ((uint32_t(settings->flags) & SORT_MASK) >> SORT_SHIFT == 2) {
        // The recent list has changed since the last sort.
        SortFileList();
        browser_window->view.First() = 0;
        browser_window->view.selected = 0;
    }
    // LayOutBrowser already makes the timer, but it stops it because the browser is not yet the
    // top window; starting the timer again after PushWindow lets it run.
    LayOutBrowser(*browser_window);
    PushWindow(browser_window, true);
    StartBrowserTimer(*browser_window);
}

void C_player_application::LayOutBrowser(C_file_browser &b)
{
    const S_font_metrics &large = GetMetrics(1), &text = GetMetrics(0);
    int32_t W = GetWidth(), H = GetHeight();
    int32_t cw = large.cell_width, lh = large.line_height;
    // The list is 28 large cells wide, or 14/16 of the screen if that is narrower. For example,
    // with H 320 and lh 16: bottom 260, rows = 244 / 48 = 5, row_height = 48, list_height = 256.
    int32_t list_width = 28 * cw < W * 14 / 16 ? 28 * cw : W * 14 / 16;
    int32_t bottom = H * 13 / 16;
    int32_t rows = (bottom - lh) / (3 * lh);
    if (rows < 1)
        rows = 1;
    b.row_height = (bottom - lh) / rows;
    int32_t list_height = lh + rows * b.row_height;
    b.inset_x = b.inset_y = text.cell_width / 2;
    b.thumbnail_height = b.row_height - 2 * b.inset_y;
    // The thumbnail is 4:3 of the row's inner height, with the width rounded down to an even
    // number.
    b.thumbnail_width = (b.thumbnail_height * 4 / 3) & ~1;
    C_image *placeholder = CreateImage(C_application::display);
    C_smart_ptr<C_archive> archive;
    GetResourceArchive(archive);
    if (!archive.IsNull())
        LoadImageFile(*placeholder, u"thumbnail.png", b.thumbnail_width * 3 / 4, b.thumbnail_height * 3 / 4,
                      archive.Get());
    b.placeholder = placeholder;
    // The local creation reference is released once b.placeholder holds the image.
    placeholder->Release();
    b.ResetThumbnails(file_list.Size());
    StartBrowserTimer(b);
    S_scroll_bar &bar = b.view.bar;
    bar.total = int32_t(file_list.Size());
    bar.page = rows;
    UpdateShown(bar);
    KeepSelectionVisible(b.view);
    b.list_area = {(W - list_width) / 2, (H - list_height) / 2, list_width, list_height};
    // The scroll bar is half a cell wide, along the list's right edge and below the title line.
    bar.area = {list_width + b.list_area.x - cw / 2 - 1, b.list_area.y + lh + 1, cw / 2, rows * b.row_height - 2};
}

void C_player_application::PaintBrowser(C_file_browser &b)
{
    const S_font_metrics &large = GetMetrics(1), &text = GetMetrics(0);
    const int32_t cw = large.cell_width, lh = large.line_height, sw = text.cell_width;
    const uint32_t c = GetColour(13);
    const S_rect &area = b.list_area;
    const S_scroll_bar &bar = b.view.bar;
    const int32_t count = int32_t(file_list.Size());
    // When the scroll bar is shown, rows end at its left edge so the selection fill does not cover
    // it.
    const int32_t row_end = bar.shown ? bar.area.x : area.x + area.width;
    const int32_t R = row_end - sw / 2;
    DrawScreenBackground(&b, false);
    DrawSkinPanel(*this, area, true, false);
    const int32_t centre = area.x + area.width / 2;
    if (!count) {
        DrawUiText(Text(TEXT_VIDEOS), centre, area.y + 2, 1, TEXT_CENTRE | TEXT_BOLD, c, 0);
        DrawUiText(Text(TEXT_NO_VIDEOS_FOUND), centre, area.y + 2 * lh, 1, TEXT_CENTRE, c, 0);
    } else {
        Cstr_w title;
        title.Format(u"% (%/%)").AddWideTextParam(Text(TEXT_VIDEOS)) << int32_t(b.view.selected + 1) << count;
        DrawUiText(title.Chars(), centre, area.y, 1, TEXT_CENTRE | TEXT_BOLD, c, 0);
        for (int32_t i = 0; i < bar.page && bar.position + i < count; i++) {
            const int32_t k = bar.position + i;
            const int32_t y = area.y + lh + i * b.row_height;
            const S_file_entry &entry = file_list[uint32_t(k)];
            // The selected row gets a gradient. Every other row gets a separator line at its top,
            // except the row just below the selection, whose top edge touches the gradient.
            if (k == b.view.selected)
                FillGradient(*this, {area.x, y, row_end - area.x - 1, b.row_height}, 0xffffffff, 0xffc0c0c0);
            else if (k != b.view.selected + 1)
                DrawLine(area.x, y, R, y, 0x40000000);
            int32_t x = area.x + b.inset_x;
            if (settings_record.show_thumbnails) {
                S_rect cell = {area.x + b.inset_x, y + b.inset_y, b.thumbnail_width, b.thumbnail_height};
                // A row without a slot or with an empty slot shows the placeholder, and an image
                // of zero width draws nothing. The picture is centred in its cell and framed.
                C_image *image = uint32_t(k) < b.thumbnails.Size() && !b.thumbnails[uint32_t(k)].image.IsNull()
                                     ? b.thumbnails[uint32_t(k)].image.Get()
                                     : b.placeholder.Get();
                if (image && image->GetWidth() > 0) {
                    S_rect own = {cell.x + (cell.width - image->GetWidth()) / 2,
                                  cell.y + (cell.height - image->GetHeight()) / 2, image->GetWidth(), image->GetHeight()};
                    image->Draw(own.x, own.y, 0);
                    DrawFrame(own, 0xc0000000, 0xc0000000);
                }
                x = cell.x + b.thumbnail_width + cw / 2;
            }
            // The three text lines (name, size, length) are centred vertically in the row.
            const int32_t y0 = y + (b.row_height - 3 * lh) / 2;
            DrawUiText(ShownName(entry.path).Chars(), x, y0, 0, 0, c, R - x);
            Cstr_w size;
            FormatByteSize(entry.size, size, true, false);
            DrawUiText(size.Chars(), x, y0 + lh, 0, TEXT_ITALIC, ScaleAlpha(c, 0x8000), 0);
            // A duration of -1, or a row without a slot, shows no length line.
            int32_t seconds = uint32_t(k) < b.thumbnails.Size() ? b.thumbnails[uint32_t(k)].duration : -1;
            if (seconds != -1) {
                S_date_time time;
                time.SetSeconds(uint32_t(seconds));
                Cstr_w clock_text;
                FormatClock(time, clock_text, true);
                DrawUiText(clock_text.Chars(), x, y0 + 2 * lh, 0, TEXT_ITALIC, ScaleAlpha(c, 0x8000), 0);
            }
        }
    }
    DrawScrollBar(bar);
    DrawSoftKeys(b, TEXT_PLAY, TEXT_MENU);
    InvalidateAll();
}

// Makes the timer if the browser has none, and lets it run only while the browser is the top
// window. A timer just made under another window is stopped; an existing one is left as it was.
void C_player_application::StartBrowserTimer(C_file_browser &b)
{
    bool created = false;
    if (!b.periodic_timer) {
        StartWindowTimer(b, BROWSER_TICK_MS);
        created = true;
    }
    if (!b.periodic_timer)
        return;
    if (top_window.Get() == &b)
        b.periodic_timer->Start();
    else if (created)
        b.periodic_timer->Stop();
}

void C_player_application::RefreshBrowserList(C_file_browser &b)
{
    // Nothing is reset when the file list is unchanged, so the selection and the thumbnails made
    // so far survive a refresh.
    if (!RefreshFileList(b.view, VIDEO_EXTENSIONS))
        return;
    SortFileList();
    b.view.First() = 0;
    b.view.selected = 0;
    b.ResetThumbnails(file_list.Size());
    StartBrowserTimer(b);
}

void C_player_application::OnBrowserChanged(C_file_browser &b)
{
    RefreshBrowserList(b);
    Paint();
    Flush();
}

void C_player_application::PlayBrowserSelection(C_file_browser &b)
{
    // The index must be taken before top_window changes, because that assignment releases the
    // browser and b must not be touched afterwards.
    current_index = b.view.selected;
    // The browser's parent becomes the top window, which releases the browser.
    top_window = b.parent;
    PlayListEntry(false);
}

void C_player_application::AskDeleteSelection(C_file_browser &b)
{
    // Expects a valid selection; the callers check that the list is not empty.
    const Cstr_w &path = file_list[uint32_t(b.view.selected)].path;
    AskQuestion(TEXT_DELETE_FILE, NameOf(path), [this] { DeleteSelectedFile(); }, nullptr, TEXT_YES, TEXT_NO,
                box_background);
}

void C_player_application::OpenBrowserMenu(C_file_browser &b)
{
    C_menu *menu = CreateMenu(b.menu, nullptr);
    if (file_list.Size()) {
        menu->AddItem(TEXT_PLAY, 0, "[OK]", -1);
        menu->AddItem(TEXT_DELETE, 0, "[Del]", -1);
    }
    menu->AddItem(TEXT_REFRESH, 0, nullptr, -1);
    menu->AddItem(TEXT_SORT_BY, MENU_ITEM_SUBMENU, nullptr, -1);
    menu->AddItem(TEXT_NONE, 0, nullptr, -1);   // a separator
    AddCommonMenuItems(*menu);
    // A browser with no parent offers Exit, and one over another window offers Back.
    menu->AddItem(b.parent.IsNull() ? int32_t(TEXT_EXIT) : int32_t(TEXT_BACK), 0, nullptr, -1);
    LayoutMenu(*menu, 0, true);
}

void C_player_application::OnBrowserCommand(C_file_browser &b, int32_t command)
{
    // The hold keeps the browser alive while a command closes it or replaces the top window.
    C_smart_ptr<C_window> hold(&b);
    Paint();
    switch (command) {
    case TEXT_EXIT:
    case TEXT_BACK:
        CloseWindow(&b, true);
        return;
    case TEXT_REFRESH:
        RefreshBrowserList(b);
        Paint();
        return;
    case TEXT_SORT_BY: {
        C_menu *sub = CreateMenu(b.menu, b.menu.Get());
        uint32_t mode = (uint32_t(settings->flags) & SORT_MASK) >> SORT_SHIFT;
        for (int32_t id = TEXT_BY_NAME; id <= TEXT_BY_DATE; id++)
            sub->AddItem(id, uint32_t(id - TEXT_BY_NAME) == mode ? uint32_t(MENU_ITEM_CHECKED) : 0u, nullptr, -1);
        LayoutMenu(*sub, int32_t(mode <= 4 ? mode : 0), true);
        return;
    }
    case TEXT_PLAY:
        if (file_list.Size())
            PlayBrowserSelection(b);
        return;
    case TEXT_DELETE:
        if (file_list.Size())
            AskDeleteSelection(b);
        return;
    default:
        break;
    }
    if (command >= TEXT_BY_NAME && command <= TEXT_BY_DATE) {
        // Clears bits 16..18 and writes the chosen order's offset there, leaving the other flags
        // intact.
        settings->flags = int32_t((uint32_t(settings->flags) & ~SORT_MASK) | uint32_t(command - TEXT_BY_NAME) << SORT_SHIFT);
        SortFileList();
        b.view.First() = 0;
        b.view.selected = 0;
        b.ResetThumbnails(file_list.Size());
        StartBrowserTimer(b);
        Paint();
        return;
    }
    // Anything not handled here, such as the common menu items, goes to the application's general
    // handler.
    HandleCommand(command);
}

int32_t C_player_application::OnBrowserInput(C_file_browser &b, S_input_event &event, uint8_t &redraw)
{
    C_smart_ptr<C_window> hold(&b);
    const int32_t count = int32_t(file_list.Size());
    S_list_view &view = b.view;
    if (!HandleSoftKeys(event, redraw) && event.IsPen()) {
        // A pen event goes first to the scroll bar; dragging it moves the view, and the selection
        // is pulled back into the view.
        E_track_result track = TrackScrollBar(view.bar, event);
        if (track == TRACK_MOVED) {
            ClampSelectionToView(view);
            StartBrowserTimer(b);
            redraw = 1;
            return 1;
        }
        const int32_t lh = GetMetrics(1).line_height;
        if (track != TRACK_NOT_MINE || !event.IsPenDown() || !PointInRect(event, b.list_area) ||
            event.y < b.list_area.y + lh)
            return 0;
        // For example, with lh 16 and row_height 48, a tap 116 pixels below the list top falls in
        // row (116 - 16) / 48 = 2.
        int32_t row = (event.y - b.list_area.y - lh) / b.row_height;
        if (row >= view.bar.page || view.First() + row >= count)
            return 0;
        if (view.First() + row != view.selected) {
            view.selected = view.First() + row;
            StartBrowserTimer(b);
            redraw = 1;
            return 1;
        }
        // Tapping the row that is already selected becomes Enter, which plays it.
        event.key = KEY_ENTER;
    }
    switch (event.key) {
    case KEY_SOFT_LEFT:
    case KEY_ENTER:
    case KEY_SPACE:
        if (count)
            PlayBrowserSelection(b);
        return 1;
    case KEY_SOFT_RIGHT:
    case KEY_MENU:
        OpenBrowserMenu(b);
        redraw = 1;
        return 1;
    case KEY_DELETE:
        if (count)
            AskDeleteSelection(b);
        return 1;
    case KEY_UP:
    case KEY_DOWN:
        if (count) {
            StepSelection(view, count, event.key == KEY_UP);
            StartBrowserTimer(b);
            redraw = 1;
        }
        return 1;
    case KEY_END:
    case KEY_ESCAPE:
        CloseWindow(&b, true);
        return 1;
    case KEY_STAR:
        if (C_application::display)
            C_application::display->ChangeFlags(C_application::display->GetFlags() ^ DISPLAY_FLAG_TOGGLED,
                                                 DISPLAY_FLAG_TOGGLED);
        return 1;
    case KEY_0:
        OpenSettings();
        return 1;
    default:
        return 0;
    }
}

void C_player_application::DeleteSelectedFile()
{
    C_window *top = top_window.Get();
    // Called back from the question box, so the browser must still be the top window. The check
    // takes a plain window with a tick function as the browser.
    if (!top || top->kind != WINDOW_PLAIN || !top->tick)
        return;
    C_file_browser &b = *static_cast<C_file_browser *>(top);
    const int32_t selected = b.view.selected;
    if (selected < 0 || uint32_t(selected) >= file_list.Size())
        return;
    // The thumbnails are reset and the timer restarted before the row is removed, so the slots are
    // made again for the shifted rows.
    b.ResetThumbnails(file_list.Size());
    StartBrowserTimer(b);
    if (current_index == selected) {
        // The file may be open in the playback window under the browser: close it first.
        C_window *parent = b.parent.Get();
        // Playback may sit under a settings window: only the settings window's link to it is
        // dropped. Otherwise the browser's own parent is dropped.
        if (parent && parent->kind == WINDOW_SETTINGS && !parent->parent.IsNull() &&
            parent->parent->kind == WINDOW_FULL_SCREEN_PLAYBACK)
            parent->parent = nullptr;
        else if (parent)
            b.parent = nullptr;
    }
    Cstr_w path = file_list[uint32_t(selected)].path;
    if (!C_file::Delete(path.Chars())) {
        // If deletion fails, the list is read again from disk before the error is shown.
        RefreshBrowserList(b);
        ShowError(TEXT_CANNOT_DELETE_FILE, NameOf(path));
        return;
    }
    // This also moves a current index that equals the deleted row to the row above it.
    if (current_index >= selected)
        current_index--;
    file_list.Erase(uint32_t(selected), 1);
    b.thumbnails.Erase(uint32_t(selected), 1);
    S_scroll_bar &bar = b.view.bar;
    bar.total--;
    UpdateShown(bar);
    // The selection keeps its index and moves back only when it was the last row.
    if (b.view.selected >= bar.total)
        b.view.selected--;
    KeepSelectionVisible(b.view);
}

void C_player_application::OnBrowserTick(C_file_browser &b, uint32_t, uint8_t &redraw)
{
    const S_scroll_bar &bar = b.view.bar;
    if (!settings_record.show_thumbnails)
        return;   // nothing to make and nothing changed: no repaint
    // Using <= includes one row below the page. Each tick makes at most one thumbnail and then
    // returns, so the interface stays responsive between extractions.
    for (int32_t i = 0; i <= bar.page; i++) {
        uint32_t k = uint32_t(bar.position + i);
        if (k >= file_list.Size() || k >= b.thumbnails.Size())
            break;
        S_thumbnail_slot &slot = b.thumbnails[k];
        if (!slot.image.IsNull())
            continue;
        // Saved as off while a file is opened: a program that dies inside an extraction starts
        // next time without thumbnails. Saved once per run of extractions, not twice per picture.
        if (!thumbnail_guard_saved) {
            settings_record.show_thumbnails = 0;
            SaveSettings();
            settings_record.show_thumbnails = 1;
            thumbnail_guard_saved = 1;
        }
        Cstr_w path = file_list[k].path;
        C_image *image = MakeThumbnail(path.Chars(), b.thumbnail_width, b.thumbnail_height, slot.duration);
        if (image) {
            slot.image = image;
            image->Release();
        } else {
            // A failed extraction stores the placeholder, so the slot counts as done and is not
            // tried again.
            slot.image = b.placeholder;
        }
        redraw = 1;
        return;
    }
    // Every visible row (and the one below) has its picture.
    EndThumbnailRun();
    // Once every covered row has a picture, the guard is undone and the timer is dropped.
    // Scrolling or selecting later starts it again through StartBrowserTimer.
    b.periodic_timer.reset();
}

void C_player_application::EndThumbnailRun()
{
    // Saves the settings again, with thumbnails on, only if a run had saved the guard that turned
    // them off.
    if (!thumbnail_guard_saved)
        return;
    thumbnail_guard_saved = 0;
    SaveSettings();
}
