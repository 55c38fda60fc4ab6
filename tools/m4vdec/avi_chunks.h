// A minimal AVI reader for the developer tools, benchmarks and tests: the first video stream's
// format and its chunks, or the first audio stream's format and its chunks, in file order (until
// the player's own AVI layer exists).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct S_avi_video {
    int32_t width;
    int32_t height;
    uint32_t fourcc;                        // biCompression, first character in the low byte
    std::vector<std::vector<uint8_t>> chunks;
};

struct S_avi_audio {
    uint16_t format_tag;                    // 85: MPEG Layer 3
    uint16_t channels;
    uint32_t sample_rate;
    uint32_t bytes_per_second;
    std::vector<std::vector<uint8_t>> chunks;
};

// False (with a reason) when the file cannot be read or has no video stream.
bool ReadAviVideo(const std::string &path, S_avi_video &video, std::string &error);
// False (with a reason) when the file cannot be read or has no audio stream.
bool ReadAviAudio(const std::string &path, S_avi_audio &audio, std::string &error);
