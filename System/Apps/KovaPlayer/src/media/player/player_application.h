// C_player_application: the final level of the player's application object. It owns the
// settings record, the resource archive's use, the logo, the recent and resume lists and the
// temporary folder; it starts the player (Init), saves its state when it ends, and gives the
// user interface its colours, soft-key layout and panel painting.
#pragma once

#include <cstdint>

#include "avi_reader.h"
#include "language_text_ids.h"
#include "overlay_painter.h"
#include "playback_overlays.h"
#include "resume_list.h"

class C_avi_index;
class C_image;
class C_file_browser;
class C_playback_screen;
class C_player_window;
class C_settings_screen;

// The file offset of the thumbnail's key frame: within the first half of the playing time, the
// largest size times closeness to a quarter of it (the first of equal scores; the index's first
// entry when none scores).
// One row up or down in a list of count rows, wrapping at both ends, kept visible.
void StepSelection(S_list_view &view, int32_t count, bool up);

uint32_t ChooseThumbnailFrame(C_avi_index &index, uint32_t duration_ms, uint32_t frame_time);
// The packets with a body from the stream's first entry up to and including its second key frame
// (empty entries are not counted); most when the index lists no second one among the first most.
int32_t CountToSecondKeyFrame(C_avi_index &index, int32_t most);

// Where the file browser would hear of changes of the device's files: this system keeps none.
struct S_change_hook {
    void Start() {}
    void Finish() {}
    void Register(void *callback, void *application, C_window *window) { (void)callback, (void)application, (void)window; }
    bool HasChanged() const { return false; }
};

// What the file browser keeps in the application (its own fields come with it).
struct S_browser_state {
};

// Commands of the browser's and the player window's menus (an item's command is its text).
enum {
    COMMAND_SETTINGS = TEXT_SETTINGS,
    COMMAND_ABOUT = TEXT_ABOUT,
    COMMAND_RECENT = 0x10000,   // + the recent entry's index
};

extern const char16_t RECENT_FILE[];

class C_player_application : public C_avi_reader {
public:
    C_player_application();
    ~C_player_application() override;

    bool Init() override;
    // Before anything is read or shown: each state file's stopped replacement is finished and
    // nothing that a write left is kept beside it (C_file::FinishStateFile), also for the
    // resume positions, which this run reads only if it plays a file.
    void FinishStateFiles();
    void Activate(bool active) override;
    bool LoadSettings() override;
    void SaveSettings() override;
    void DrawMenuPanel(C_menu &menu) override;
    // A new reference to "QMT.dta"; a missing or damaged archive is fatal.
    C_archive *OpenResourceArchive() override;

    // The canvas part: the player's scheme, soft keys and button faces.
    uint32_t GetColour(uint32_t id) override;
    void LayoutSoftKeys() override;
    void DrawButtonFace(const S_button &button) override;

    C_window *CreatePlaybackScreen() override;
    // Up to the index's second key frame, at most 3 s of video (playback_picture_watch.cpp).
    int32_t FirstPicturePacketLimit(C_media_screen &screen) override;
    void ShowBrowser() override { OpenBrowser(); }
    void DrawScreenBackground(C_window *window, bool flag) override;
    // The about window in the player's panel style.
    void PaintInfoWindow(C_info_window &window) override;

    // The background of the player's message and question boxes.
    void PaintBoxBackground(const S_rect &rect);
    // Settings, about and a separator, after a menu's own items.
    void AddCommonMenuItems(C_menu &menu);
    // The list commands shared by the browser and the player window.
    void HandleCommand(int32_t command);
    void LoadLogo(C_archive *archive);

    // The settings screen (settings_screen.cpp).
    void OpenSettings();
    void LayOutSettings(C_settings_screen &screen);
    void PaintSettings(C_settings_screen &screen);
    int32_t OnSettingsInput(C_settings_screen &screen, S_input_event &event, uint8_t &redraw);
    // A row's label and value as shown.
    void SettingsRowText(int32_t id, Cstr_w &out);
    // Select (0), left (-1) or right (1) on the item; true when its setting changed.
    bool ChangeSetting(int32_t id, int32_t direction);
    // What follows a change: saved at once (the language reloads its texts instead), and a
    // full-screen screen under the settings takes the rotation. The picture settings reach the
    // playing screen with its next picture, which is converted with tables built for them.
    void ApplySetting(C_settings_screen &screen, int32_t id);
    void SetSettingsDescription(C_settings_screen &screen);

    // The file browser (file_browser.cpp, thumbnail.cpp).
    void OpenBrowser();
    void LayOutBrowser(C_file_browser &browser);
    void PaintBrowser(C_file_browser &browser);
    int32_t OnBrowserInput(C_file_browser &browser, S_input_event &event, uint8_t &redraw);
    void OnBrowserCommand(C_file_browser &browser, int32_t command);
    void OnBrowserTick(C_file_browser &browser, uint32_t elapsed, uint8_t &redraw);
    // Creates the 50 ms timer when there is none; runs it only while the browser is on top.
    void StartBrowserTimer(C_file_browser &browser);
    void RefreshBrowserList(C_file_browser &browser);
    void OnBrowserChanged(C_file_browser &browser);
    void OpenBrowserMenu(C_file_browser &browser);
    void PlayBrowserSelection(C_file_browser &browser);
    void AskDeleteSelection(C_file_browser &browser);
    // The yes answer of the delete question.
    void DeleteSelectedFile();
    // A new image of the video's chosen key frame at most width x height, and its playing time
    // in whole seconds; null when the file gives none.
    C_image *MakeThumbnail(const char16_t *path, int32_t width, int32_t height, int32_t &seconds);
    C_image *ThumbnailOfScreen(C_playback_screen &screen, int32_t width, int32_t height);
    // Saves the real show_thumbnails value again after a run of extractions.
    void EndThumbnailRun();
    void SortFileList();
    // The recent list: RECENT_FILE, "recent.txt" in the program folder.
    void LoadRecentList();
    void SaveRecentList();
    // Puts a path at the front of the recent list (at most 8 entries, each path once).
    void AddRecent(const Cstr_w &path);
    // Takes a path off the recent list.
    void RemoveRecent(const Cstr_w &path);
    // Plays the current entry; continuing: playback moves on by itself after a file's end.
    void PlayListEntry(bool continuing);
    // Stores the playing file's position in the resume list (at the end: drops it).
    void SavePlayPosition(bool at_end);
    void SaveScreenPosition(C_media_screen &screen, bool at_end);
    // The screen of the file playing: the top window of kind 4 or a top player window's screen.
    C_media_screen *FindPlayingScreen();
    // From the top window down its parents: the first full-screen (or intro) screen, or the screen
    // of the first player window; null when nothing plays.
    C_media_screen *FindPlaybackScreen();
    // From the top window down its parents: the first full-screen (or intro) screen.
    C_media_screen *FindFullscreenScreen();
    int32_t OnPlaybackEnd(C_media_screen &screen, S_video_frame &frame) override;
    // A file that showed no picture could not be played: it leaves the recent list again.
    void OnNoPicture(C_media_screen &screen) override;
    // The answers to the resume question.
    void OnResumeYes();
    void OnResumeNo();
    void DrawOverlays(C_media_screen &screen, int32_t position_ms) override;
    void LayOutControls(C_media_screen &screen) override;
    // What the overlays show at a position (-1: the clock's), from the screen and the settings.
    S_overlay_state OverlayState(C_media_screen &screen, int32_t position_ms);
    // The full-screen screen's keys.
    int32_t OnPlaybackInput(C_media_screen &screen, S_input_event &event, uint8_t &redraw);
    // The volume keys of the screen's rotation; false for any other key.
    bool HandleVolumeKeys(C_media_screen &screen, const S_input_event &event);
    // The digit keys that change a picture or overlay setting (saved at once) and '#' with '0'
    // held (the frame rate); false for any other key.
    bool HandlePlaybackSettingKey(C_media_screen &screen, int32_t key, uint32_t key_state);
    void OnPlaybackPenDown(C_media_screen &screen, const S_input_event &event);
    void OnPlaybackDrag(C_media_screen &screen, const S_input_event &event);
    // The overlays' geometry for the screen's canvas and rotation, and the knob picture's size.
    S_overlay_layout PlaybackOverlayLayout(const C_media_screen &screen, int32_t &knob_w, int32_t &knob_h);
    // The soft keys, escape, '*' and a second tap leave full screen for the player window.
    void LeaveFullScreen(C_media_screen &screen);

    // The player window (player_window.cpp, player_window_input.cpp): pushed over nothing (the
    // window stack goes), laid out, with its 10 ms timer.
    C_player_window *OpenPlayerWindow(bool paint);
    void LayOutPlayerWindow(C_player_window &window);
    void PaintPlayerWindow(C_player_window &window);
    // The time text and the slider at p ms (-1: the clock); drawn only when they changed.
    void DrawPlayerWindowTime(C_player_window &window, int32_t p);
    void DrawPlayerWindowSlider(C_player_window &window, int32_t p);
    // The slider's knob (null until it is loaded).
    C_image *PlayerWindowKnob(C_player_window &window);
    // The volume bar over the window while its overlay time runs.
    void DrawPlayerWindowVolume(C_player_window &window);
    void OnPlayerWindowTick(C_player_window &window, uint32_t elapsed, uint8_t &redraw);
    int32_t OnPlayerWindowInput(C_player_window &window, S_input_event &event, uint8_t &redraw);
    void OnPlayerWindowMenu(C_player_window &window, int32_t command);
    void OpenPlayerWindowMenu(C_player_window &window);
    void OnPlayerWindowPen(C_player_window &window, S_input_event &event, uint8_t &redraw);
    // Pause without the paused picture: the screen and its sound, then the window's timer runs
    // while playing or while a held-key seek runs.
    void SetPlayerWindowPaused(C_player_window &window, bool paused);
    // Moves the playing screen into a player window, or out of it to full screen.
    void SwitchToWindow(C_media_screen &screen);
    void SwitchToFullscreen(C_player_window &window);
    // The top window as a player window, or null.
    C_player_window *TopPlayerWindow();
    // Empties and removes the temporary folder; a name that is empty or names the program folder
    // itself removes nothing.
    void RemoveTemporaryFolder();

    const char16_t *temp_folder;
    S_change_hook change_hook;
    S_browser_state browser;
    C_vector<Cstr_w> recent_list;
    S_player_settings settings_record;
    C_smart_ptr<C_image_base> logo;
    S_resume_list resume_list;
    // "config.txt" holds show_thumbnails off while thumbnails are being made.
    uint8_t thumbnail_guard_saved = 0;

private:
    void PaintSkinPanel(const S_rect &rect);
};
