// The player level: construction, start-up, activation, the saving order at exit, the resource
// archive, the logo and the scheme of the user interface.
#include "player_application.h"

#include "char_case.h"
#include "dir_list.h"
#include "fatal_error.h"
#include "file.h"
#include "image.h"
#include "language_text_ids.h"
#include "player_window.h"
#include "skin.h"
#include "zip_archive.h"

namespace {

const char16_t DATA_FOLDER[] = u"Kova\\";
const char16_t TEMP_FOLDER[] = u"Kova\\tmp\\";
const char16_t RESOURCE_ARCHIVE[] = u"QMT.dta";
const char16_t LOGO_PICTURE[] = u"logo_mini.png";

// The player's colours of the scheme; the other ids are the canvas's.
struct S_scheme_colour {
    uint32_t id, argb;
};
const S_scheme_colour PLAYER_COLOURS[] = {
    {0, 0xff80b0d0}, {1, 0xff4040ff}, {3, 0xffffffff}, {4, 0xff78a8c0}, {15, 0xff000000},
};

// A "\.\" or "\..\" in a folder path that ends in '\'.
bool HasDotComponent(const Cstr_w &folder)
{
    const char16_t *p = folder.Chars();
    for (uint32_t i = 0; p[i]; i++) {
        if (p[i] != '\\')
            continue;
        uint32_t dots = 0;
        while (p[i + 1 + dots] == '.')
            dots++;
        if ((dots == 1 || dots == 2) && p[i + 1 + dots] == '\\')
            return true;
    }
    return false;
}

}  // namespace

C_player_application::C_player_application()
    : C_avi_reader(&settings_record.media, DATA_FOLDER, player_setting_table),
      temp_folder(TEMP_FOLDER)
{
    settings_record.Init();
    box_background = [this](const S_rect &rect) { PaintBoxBackground(rect); };
}

C_player_application::~C_player_application()
{
    // The sound stops before anything is saved: the output would otherwise play on from what
    // the decoder made ahead (most of a second) while the files are written, and the position
    // kept below would fall that far behind what was heard.
    C_media_screen *screen = FindPlaybackScreen();
    if (screen && !screen->audio_decoder.IsNull())
        screen->audio_decoder->Stop();
    SaveFileList();
    // Also a file that waits, paused, under the browser or the settings.
    if (screen)
        SaveScreenPosition(*screen, false);
    SaveRecentList();
    Cstr_w path;
    GetSettingsPath(path);
    WriteSettingsFile(path.Chars(), player_setting_table, &settings_record);
    RemoveTemporaryFolder();
    resume_list.Save();
    logo = nullptr;
    recent_list.Clear();
    change_hook.Finish();
    // Then the media level releases the windows and the file list, and the framework deletes
    // the display last.
}

bool C_player_application::Init()
{
    FinishStateFiles();
    C_smart_ptr<C_archive> archive;
    GetResourceArchive(archive);
    if (!InitMedia(archive.Get()))
        return false;
    LoadLogo(archive.Get());
    change_hook.Start();
    if (file_list.Size() == 0)
        MergeFolderScan(VIDEO_EXTENSIONS);
    SortFileList();
    LoadRecentList();
    OpenBrowser();
    return true;
}

void C_player_application::FinishStateFiles()
{
    Cstr_w settings_path, list_path;
    GetSettingsPath(settings_path);
    GetFileListPath(list_path);
    for (const char16_t *name : {settings_path.Chars(), list_path.Chars(), RECENT_FILE, RESUME_FILE})
        C_file::FinishStateFile(name);
}

void C_player_application::Activate(bool is_active)
{
    C_smart_ptr<C_window> top = top_window;
    if (!top.IsNull() && top->kind == WINDOW_INTRO_PLAYBACK)
        SetPaused(*top.Get(), !is_active, is_active, TEXT_PAUSED);
    if (C_player_window *w = TopPlayerWindow()) {
        // Left: the clock and the sound stop where they are; back: the paused window again.
        if (!is_active) {
            SetPlayerWindowPaused(*w, true);
            w->needs_full_repaint = 1;
        } else if (!w->screen.IsNull() && w->screen->paused) {
            Paint();
            Flush();
        }
    }
    C_avi_reader::Activate(is_active);
}

bool C_player_application::LoadSettings()
{
    Cstr_w path;
    GetSettingsPath(path);
    return ReadSettingsFile(path.Chars(), player_setting_table, &settings_record);
}

void C_player_application::SaveSettings()
{
    Cstr_w path;
    GetSettingsPath(path);
    WriteSettingsFile(path.Chars(), player_setting_table, &settings_record);
}

C_archive *C_player_application::OpenResourceArchive()
{
    C_archive *archive = C_zip_archive::OpenFile(RESOURCE_ARCHIVE);
    if (!archive)
        FatalError("cannot open data file", 0);
    return archive;
}

void C_player_application::LoadLogo(C_archive *archive)
{
    C_image *image = CreateImage(C_application::display);
    logo = image;
    if (!image)
        return;
    image->Release();
    // A missing logo leaves an empty image.
    LoadImageFile(*image, LOGO_PICTURE, 0, GetMetrics(1).line_height * 10 / 8, archive);
}

uint32_t C_player_application::GetColour(uint32_t id)
{
    for (const S_scheme_colour &c : PLAYER_COLOURS)
        if (c.id == id)
            return c.argb;
    return C_canvas::GetColour(id);
}

void C_player_application::LayoutSoftKeys()
{
    int32_t W = GetWidth(), H = GetHeight(), B = GetMetrics(1).line_height;
    int32_t T = ((W + H) * 410 >> 16) + 1;
    S_rect &left = soft_keys_[0].area, &right = soft_keys_[1].area;
    left = {1 + T, H - B - T, W / 3, B - 1};
    right = {W - W / 3 - 1 - T, H - B - T, W / 3, B - 1};
    int32_t rotation = C_application::display ? C_application::display->GetRotation() : 0;
    if (rotation == 3) {
        left = right;
        left.y = H - (B - 1) - 1;
        right.y = 1;
    } else if (rotation == 1) {
        left.y = 1;
        right.x = left.x;
    }
}

void C_player_application::DrawButtonFace(const S_button &button)
{
    PaintSkinPanel(button.area);
}

void C_player_application::DrawMenuPanel(C_menu &menu)
{
    PaintSkinPanel(menu.area);
}

void C_player_application::PaintBoxBackground(const S_rect &rect)
{
    PaintSkinPanel(rect);
}

// The skin's thin-bordered panel without title bar.
void C_player_application::PaintSkinPanel(const S_rect &rect)
{
    ::DrawSkinPanel(*this, rect, false, false);
}

void C_player_application::DrawScreenBackground(C_window *, bool)
{
    ::DrawScreenBackground(*this, logo.Get());
}

void C_player_application::AddCommonMenuItems(C_menu &menu)
{
    menu.AddItem(COMMAND_SETTINGS, 0, nullptr, -1);
    menu.AddItem(COMMAND_ABOUT, 0, nullptr, -1);
    menu.AddItem(TEXT_NONE, 0, nullptr, -1);
}

void C_player_application::HandleCommand(int32_t command)
{
    if (command == COMMAND_SETTINGS) {
        OpenSettings();
        return;
    }
    if (command == COMMAND_ABOUT) {
        ShowAbout();
        return;
    }
    uint32_t recent = uint32_t(command) - COMMAND_RECENT;
    if (command < COMMAND_RECENT || recent >= recent_list.Size())
        return;
    for (int32_t i = int32_t(file_list.Size()) - 1; i >= 0; --i) {
        if (file_list[uint32_t(i)].path.Equals(recent_list[recent])) {
            current_index = i;
            PlayListEntry(false);
            return;
        }
    }
}

void C_player_application::RemoveTemporaryFolder()
{
    if (!temp_folder || !temp_folder[0])
        return;
    Cstr_w folder;
    C_file::GetFullPath(temp_folder, folder);
    if (folder.Length() == 0 || folder[folder.Length() - 1] != '\\')
        folder.AppendFormat(u"\\");
    // The program folder and every folder above it hold the program itself: never emptied. A
    // "." or ".." inside the name could lead back there, so such a name removes nothing either.
    const char16_t *program = g_program_folder;
    uint32_t n = folder.Length(), k = 0;
    while (k < n && program[k] && ToLowerChar(program[k]) == ToLowerChar(folder[k]))
        k++;
    if (k == n || HasDotComponent(folder))
        return;
    C_dir_list listing;
    if (listing.Open(folder.Chars())) {
        uint32_t attributes = 0;
        while (const char16_t *name = listing.Next(attributes)) {
            if (name[0] == '.')
                continue;
            Cstr_w path(folder);
            path.AppendFormat(u"%").AddWideTextParam(name);
            C_file::Delete(path.Chars());
        }
        listing.Close();
    }
    RemoveFolder(folder.Chars());
}

C_application *CreateApplication()
{
    return new C_player_application;
}
