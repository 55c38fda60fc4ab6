// C_media_application: the playback level of the player's application object. Over the
// framework it keeps the overlay ease curve, the Wireless MMX flag, the media settings, the
// display's pixel size and the file list, binds the video decoder library, and adds the media
// operations that the AVI and player levels fill in.
#pragma once

#include <cstdint>

#include "codec_binding.h"
#include "fixed.h"
#include "media_container.h"
#include "player_settings.h"
#include "ui_application.h"
#include "vector.h"

class C_archive;
class C_media_screen;
struct S_packet;

// What a playback step leads to.
enum E_advance_result {
    ADVANCE_GO_ON = 0,
    ADVANCE_ENDED = 1,
    ADVANCE_READ_ERROR = 2,
    ADVANCE_NO_PICTURE = 3,   // the decoder gives no picture of the stream
};

// The four control values of the cubic curve along which overlays slide.
struct S_ease_curve {
    C_fixed p[4];
};

// One file-list entry.
struct S_file_entry {
    Cstr_w path;
    uint32_t size = 0;
    int32_t duration = -1;   // ms; -1 not probed yet
    uint32_t time = 0;       // last write, seconds since 1980 (local); 0 unknown
};

// The extensions the device scan looks for: zero-ended texts, ended by an empty text.
extern const char16_t VIDEO_EXTENSIONS[];

class C_media_application : public C_ui_application {
public:
    C_media_application(S_media_settings *settings_record, const char16_t *data_folder_name,
                        const S_setting_desc *table);
    ~C_media_application() override;

    // A full-screen playback screen that is paused shows its paused picture again on activation.
    void Activate(bool active) override;
    // Plays a file given by path (the command line), adding it to the file list when new.
    void OpenFile(const char16_t *path) override;

    // The decoder library bound for one file; null when it cannot be had (nothing is shown).
    virtual S_codec_library *CreateVideoDecoder(int32_t width, int32_t height, uint32_t fourcc);
    // The new full-screen playback screen, now the top window; null while playback cannot be had.
    virtual C_window *CreatePlaybackScreen() = 0;
    // CreatePlaybackScreen for playing full screen: its cleared screen is shown at once, so that
    // nothing that stood on the display stays in front of the screen that takes the keys.
    C_window *CreateShownPlaybackScreen();
    virtual bool OpenMedia(C_window &screen, const char16_t *path, C_archive *archive, int32_t reserved,
                           bool video_only);
    virtual void ShowPausedFrame(C_window &screen, bool restart_audio, bool update_display, int32_t caption) = 0;
    virtual void ShowBrowser() = 0;

    // The container's operations (the AVI level): opening (false: not playable; told unless
    // quiet), the next chunk (E_read_packet), the index kind (E_index_kind) and seeking (paused
    // on its way, resumed at its end).
    virtual bool OpenContainer(C_window &screen, bool quiet) = 0;
    virtual int32_t ReadPacket(C_window &screen) = 0;
    virtual int32_t GetIndexKind(C_window &screen) = 0;
    virtual void SeekTo(C_window &screen, uint32_t position_ms, S_video_frame &frame) = 0;
    // The picture on the canvas (the renderer's): the video output set up, or its colour tables
    // built again, where it does not fit the screen and the settings; full screen with the
    // overlays, then shown. The engine keeps it as the screen's shown frame.
    virtual void ShowFrame(C_media_screen &screen, S_video_frame &frame);
    // The overlays at a position (-1: the clock's), drawn by the player level.
    virtual void DrawOverlays(C_media_screen &screen, int32_t position_ms) = 0;
    // The overlays' pictures for the canvas and rotation, made while the video output is set up.
    virtual void LayOutControls(C_media_screen &) {}
    // A new audio decoder for the chosen stream (MP3 only), with the volume applied
    // (media_decoders.cpp, with DecodeVideoPacket and OnSeekDone).
    virtual void CreateAudioDecoder(C_window &screen);
    virtual void BeginSeek(C_media_screen &screen);
    virtual void FinishSeek(C_media_screen &screen);
    virtual void OnSeekDone(C_window &screen);
    // The end of the file in each play mode; 0 playback goes on (repeat), 1 the screen is gone.
    virtual int32_t OnPlaybackEnd(C_media_screen &screen, S_video_frame &frame) = 0;
    // The screen's file showed no picture and its playback is left with the no-decoder box.
    virtual void OnNoPicture(C_media_screen &) {}
    // The intro's end (the playback screens').
    virtual void FinishIntro() {}

    // How many video packets from the file's start may give no picture before the decoder is
    // taken to show nothing of the stream: those of 3 s of video here; the player level counts
    // to the index's second key frame.
    virtual int32_t FirstPicturePacketLimit(C_media_screen &screen);

    // The playback engine (playback_engine.cpp).
    uint32_t GetPlaybackClock(C_media_screen &screen);
    // E_advance_result.
    int32_t AdvancePlayback(C_media_screen &screen, uint32_t elapsed_ms, S_video_frame &frame);
    // A playback tick that could not go on: the screens go, the browser comes back with the
    // error box of the result (a read error, or no picture of the stream).
    void LeavePlayback(C_media_screen &screen, int32_t result);
    void DecodeVideoPacket(C_window &screen, S_packet &packet, S_video_frame &frame, bool skip_b);
    void OnPlaybackTick(C_media_screen &screen, uint32_t elapsed_ms, uint8_t &redraw);
    void ApplyVolume(C_media_screen &screen);
    void CountDownOverlays(C_media_screen &screen, uint32_t elapsed_ms);
    void GiveUpAudio(C_media_screen &screen, uint32_t now_ms);
    // The caption text centred on the screen, turned with its rotation, then presented.
    void DrawCentredCaption(C_media_screen &screen, int32_t text_id, bool present);
    // A paused picture's caption, below the control panel's place (the overlay painter's).
    void DrawCaption(C_media_screen &screen, int32_t text_id);

    // The start of the playback layer: the framework's StartUi, then the display's pixel size,
    // the rotation rule of wide screens and the file list. False when StartUi failed.
    bool InitMedia(C_archive *archive);

    // CreateVideoDecoder for a file being opened; when it fails and the open is not for a
    // picture only, the screens are released, the browser shown and the user told which FourCC
    // could not be decoded.
    S_codec_library *BindVideoDecoder(int32_t width, int32_t height, uint32_t fourcc, bool video_only);
    // The no-decoder text: TEXT_NO_DECODER and the FourCC's four characters in double quotes.
    void NoDecoderText(uint32_t fourcc, Cstr_w &out);
    // The screens released, the browser shown and an error box (titled TEXT_ERROR) over it.
    void ShowPlaybackError(const char16_t *text);

    // The pause state of a playback screen (the playback engine's).
    void SetPaused(C_window &screen, bool paused, bool show, int32_t caption);
    bool IsScreenPaused(C_window &screen);
    // A paused screen's picture shown again (the last one, else the next one), with the caption.
    void RedrawPausedFrame(C_media_screen &screen, int32_t caption);

    // The file list (file_list.cpp): "FileList.ini" in the data folder, the device scan.
    bool LoadFileList();
    void SaveFileList();
    bool MergeFolderScan(const char16_t *extensions);
    // MergeFolderScan; when the list changed, the view follows it (total, bar, selection) and true.
    bool RefreshFileList(S_list_view &view, const char16_t *extensions);
    void GetFileListPath(Cstr_w &out) const;

    S_ease_curve ease_curve;
    uint8_t wireless_mmx;
    S_media_settings *media_settings;
    int32_t display_bytes_per_pixel;
    C_vector<S_file_entry> file_list;
    int32_t current_index;
    // The decoder library's name, beside the program (tests bind others).
    const char16_t *decoder_library;
    // The background of the player's message boxes (the player level sets it).
    T_box_painter box_background;
};

class C_file;
// The file-list helpers (file_list.cpp).
// One line of a list file; false at the end, or where reading brings no progress (an odd
// last byte, a read that fails), so that a damaged file cannot hold the reader.
bool ReadListLine(C_file &file, char16_t *buffer, uint32_t size);
// The text's UTF-16 units and a line feed (the list files' lines).
void WriteWideLine(C_file &file, const Cstr_w &text);
bool MatchExtensionList(const char16_t *extension, const char16_t *list);
// Appends every matching file below folder (ending in '\'), depth first; system folders and
// folders whose names begin with '.' are not entered.
void ScanFolder(const Cstr_w &folder, C_vector<S_file_entry> &out, const char16_t *extensions);
