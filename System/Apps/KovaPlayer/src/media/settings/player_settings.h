// The player's settings record: the framework's part, the media level's, then the player's own,
// in the fixed layout of "config.bin" (version 14, 1396 bytes).
#pragma once

#include <cstdint>

#include "settings.h"

struct S_media_settings {
    S_app_settings app;
    int32_t volume;                // 0-30 (MEDIA_VOLUME_MAX)
    uint8_t time_remaining;
    uint8_t always_show_time;
    int8_t play_rotation;          // quarter turns: -1, 0 or 1 (stored as a byte: -1 is 255)
    uint8_t always_show_seek;
    uint8_t zoom_to_fullscreen;
    uint8_t unused_849[3];
    int32_t brightness;            // percent, 100 = unchanged
    int32_t contrast;
    int32_t saturation;
    int32_t audio_preroll;

    // The framework's Init, then the media defaults.
    void Init(uint16_t version, uint16_t size);
};

struct S_player_settings {
    S_media_settings media;
    uint8_t play_mode;             // 0 back to the browser, 1 next entry, 2 repeat
    uint8_t reserved_869[43];
    uint8_t start_in_fullscreen;
    uint8_t show_thumbnails;
    uint8_t reserved_914[480];
    uint8_t unused_1394[2];

    // Version 14, 1396 bytes, every default.
    void Init();
};

const uint16_t PLAYER_SETTINGS_VERSION = 14;

// The ranges a settings file is clamped to.
const int32_t MEDIA_VOLUME_MAX = 30;        // volume 0-30
const int32_t MEDIA_PICTURE_MIN = 20;       // brightness, contrast, saturation in percent
const int32_t MEDIA_PICTURE_MAX = 300;
const int32_t MEDIA_PREROLL_MAX = 2400;     // audio_preroll -2400 to 2400 ms

// The player's descriptor chain: its own keys, play_mode, the media keys, the framework's.
extern const S_setting_desc player_setting_table[];
