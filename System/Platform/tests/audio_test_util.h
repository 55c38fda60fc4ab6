// Shared by the audio tests: WAV files read back by Python's wave module, files of the build
// folder, a file opener, and waiting on the callback thread.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "file.h"
#include "wav_reader.h"

namespace audio_test {

inline std::string TestFile(const std::string &name)
{
    return std::string(KOVA_BUILD_DIR) + "/audio_test_" + std::to_string(getpid()) + "_" + name;
}

using wav_reader::FileBytes;
using wav_reader::ReadWav;
using wav_reader::S_wav;

inline void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// Polls (generously: the machine may be loaded) until done() holds.
template <class F>
bool WaitUntil(F done, int timeout_ms = 20000)
{
    for (int waited = 0; waited < timeout_ms; waited += 5) {
        if (done())
            return true;
        usleep(5000);
    }
    return done();
}

// Open file descriptors of the process: a stream that the loader forgot to delete stays open.
inline int OpenFdCount()
{
    int n = 0;
    if (DIR *d = opendir("/proc/self/fd")) {
        while (readdir(d))
            n++;
        closedir(d);
    }
    return n;
}

// The opener's user value: what it was asked for, and whether it gives nothing.
struct S_opener_log {
    int calls = 0;
    std::u16string asked;
    bool refuse = false;
};

// Opens the device file path for reading, as the loaders' openers do.
inline C_file *LoggingOpener(const char16_t *path, void *user)
{
    S_opener_log *log = static_cast<S_opener_log *>(user);
    log->calls++;
    log->asked = path;
    if (log->refuse)
        return nullptr;
    C_file *file = new C_file;
    if (!file->Open(path, FILE_READ)) {
        delete file;
        return nullptr;
    }
    return file;
}

}  // namespace audio_test
