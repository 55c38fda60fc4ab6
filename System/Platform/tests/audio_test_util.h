// Shared by the audio tests: WAV files read back by Python's wave module, files of the build
// folder, a file opener, and waiting on the callback thread.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "file.h"

namespace audio_test {

inline std::string TestFile(const std::string &name)
{
    return std::string(KOVA_BUILD_DIR) + "/audio_test_" + std::to_string(getpid()) + "_" + name;
}

inline std::vector<uint8_t> FileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// A WAV file as Python's wave module reads it.
struct S_wav {
    int channels = 0, width = 0, rate = 0, frames = -1;
    std::vector<uint8_t> data;
    std::vector<int16_t> Samples16() const
    {
        std::vector<int16_t> s(data.size() / 2);
        if (!s.empty())
            std::memcpy(s.data(), data.data(), s.size() * 2);
        return s;
    }
};

inline S_wav ReadWav(const std::string &path)
{
    S_wav w;
    std::string raw = path + ".frames";
    std::string command = "python3 -c \"import wave,sys; w=wave.open(sys.argv[1]); "
                          "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()); "
                          "open(sys.argv[2],'wb').write(w.readframes(w.getnframes()))\" '" +
                          path + "' '" + raw + "'";
    FILE *p = popen(command.c_str(), "r");
    if (!p)
        return w;
    if (std::fscanf(p, "%d %d %d %d", &w.channels, &w.width, &w.rate, &w.frames) != 4)
        w.frames = -1;
    pclose(p);
    w.data = FileBytes(raw);
    std::remove(raw.c_str());
    return w;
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
