// A minimal AVI reader for the developer tools: the first video stream's format and its chunks in
// file order (until the player's own AVI layer exists).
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

// False (with a reason) when the file cannot be read or has no video stream.
bool ReadAviVideo(const std::string &path, S_avi_video &video, std::string &error);
