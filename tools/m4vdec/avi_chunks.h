// The AVI files of the developer tools, benchmarks and tests, read through the player's AVI
// layer (avi_container.h): the video stream's format and its chunks (the stream's global
// header in front of the first one, as the player hands it to the decoder), or the first audio
// stream's format and its chunks, in file order. Host paths are accepted anywhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct S_avi_video {
    int32_t width;
    int32_t height;
    uint32_t fourcc;                        // first character in the low byte
    std::vector<std::vector<uint8_t>> chunks;
};

struct S_avi_audio {
    uint16_t format_tag;                    // 85: MPEG Layer 3
    uint16_t channels;
    uint32_t sample_rate;
    uint32_t bytes_per_second;
    std::vector<std::vector<uint8_t>> chunks;
};

// False (with a reason) when the file cannot be read or the player would not play it.
bool ReadAviVideo(const std::string &path, S_avi_video &video, std::string &error);
// False (with a reason) when the file cannot be read or has no audio stream (audio-only files,
// which the player refuses, are read too).
bool ReadAviAudio(const std::string &path, S_avi_audio &audio, std::string &error);
