/*
 * Describes the player's settings record to the framework's settings reader and writer, pins its
 * byte layout with static asserts, and fills a fresh record with defaults. The descriptor tables
 * are chained: each ends with an entry naming the next table. The player's keys come first, then
 * play_mode, the media keys and the framework's, and that is the order in which they are written.
 */
#include "player_settings.h"

#include <cstddef>

#include "mem_alloc.h"

// The ranges of the numbers that playback indexes or steps with: the volume indexes the gain
// table; the settings screen keeps the picture values at 20-300 % and the pre-roll at
// -2400-2400 ms, and a file gives no more.
static const S_setting_desc media_setting_table[] = {
    {SETTING_INT, offsetof(S_media_settings, volume), "volume", 0, MEDIA_VOLUME_MAX},
    {SETTING_INT, offsetof(S_media_settings, brightness), "brightness", MEDIA_PICTURE_MIN, MEDIA_PICTURE_MAX},
    {SETTING_INT, offsetof(S_media_settings, contrast), "contrast", MEDIA_PICTURE_MIN, MEDIA_PICTURE_MAX},
    {SETTING_INT, offsetof(S_media_settings, saturation), "saturation", MEDIA_PICTURE_MIN, MEDIA_PICTURE_MAX},
    {SETTING_INT, offsetof(S_media_settings, audio_preroll), "audio_preroll", -MEDIA_PREROLL_MAX,
     MEDIA_PREROLL_MAX},
    {SETTING_BYTE, offsetof(S_media_settings, time_remaining), "time_remaining"},
    {SETTING_BYTE, offsetof(S_media_settings, always_show_time), "always_show_time"},
    {SETTING_BYTE, offsetof(S_media_settings, play_rotation), "play_rotation"},
    {SETTING_BYTE, offsetof(S_media_settings, always_show_seek), "always_show_seek"},
    {SETTING_BYTE, offsetof(S_media_settings, zoom_to_fullscreen), "zoom_to_fullscreen"},
    S_setting_desc(app_setting_table),
};

// Sits between the player's own keys and the media table, so play_mode follows show_thumbnails and
// start_in_fullscreen in the chain.
static const S_setting_desc play_mode_setting_table[] = {
    {SETTING_BYTE, offsetof(S_player_settings, play_mode), "play_mode"},
    S_setting_desc(media_setting_table),
};

const S_setting_desc player_setting_table[] = {
    {SETTING_BYTE, offsetof(S_player_settings, show_thumbnails), "show_thumbnails"},
    {SETTING_BYTE, offsetof(S_player_settings, start_in_fullscreen), "start_in_fullscreen"},
    S_setting_desc(play_mode_setting_table),
};

// The layout is the one of "config.bin"; these offsets must not move.
static_assert(offsetof(S_media_settings, volume) == 840, "settings layout");
static_assert(offsetof(S_media_settings, time_remaining) == 844, "settings layout");
static_assert(offsetof(S_media_settings, always_show_time) == 845, "settings layout");
static_assert(offsetof(S_media_settings, play_rotation) == 846, "settings layout");
static_assert(offsetof(S_media_settings, always_show_seek) == 847, "settings layout");
static_assert(offsetof(S_media_settings, zoom_to_fullscreen) == 848, "settings layout");
static_assert(offsetof(S_media_settings, brightness) == 852, "settings layout");
static_assert(offsetof(S_media_settings, contrast) == 856, "settings layout");
static_assert(offsetof(S_media_settings, saturation) == 860, "settings layout");
static_assert(offsetof(S_media_settings, audio_preroll) == 864, "settings layout");
// The media part ends exactly where play_mode begins, so no padding lies between the two parts.
static_assert(sizeof(S_media_settings) == 868, "settings layout");
static_assert(offsetof(S_player_settings, play_mode) == 868, "settings layout");
static_assert(offsetof(S_player_settings, start_in_fullscreen) == 912, "settings layout");
static_assert(offsetof(S_player_settings, show_thumbnails) == 913, "settings layout");
// The whole record, reserved arrays included, is the 1396 bytes Init stores as its size.
static_assert(sizeof(S_player_settings) == 1396, "settings layout");

void S_media_settings::Init(uint16_t version, uint16_t size) {
    // The framework's part is set first; the lines below then set only the media fields.
    app.Init(version, size);
    volume = 15;
    time_remaining = 1;
    always_show_time = 1;
    play_rotation = 1;
    always_show_seek = 1;
    zoom_to_fullscreen = 1;
    // The padding is zeroed so that two records with the same settings compare equal byte for
    // byte.
    MemSet(unused_849, 0, sizeof unused_849);
    // 100 % leaves the picture unchanged and lies within the 20-300 range the table clamps to.
    brightness = contrast = saturation = 100;
    audio_preroll = 0;
}

void S_player_settings::Init() {
    // Hands version 14 and the whole record's size to the framework's part.
    media.Init(PLAYER_SETTINGS_VERSION, sizeof(S_player_settings));
    play_mode = 0;
    MemSet(reserved_869, 0, sizeof reserved_869);
    start_in_fullscreen = 0;
    show_thumbnails = 1;
    // The reserved bytes are zeroed like the media padding, so no byte of the record is left
    // undefined.
    MemSet(reserved_914, 0, sizeof reserved_914);
    MemSet(unused_1394, 0, sizeof unused_1394);
    // Stores the whole record's size again after the member defaults, so app.size holds 1396
    // whatever the framework's Init left there.
    media.app.size = sizeof(S_player_settings);
}
