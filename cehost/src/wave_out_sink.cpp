// The host side of wave-out: nothing, a WAV file, or a pipe into a host player command.
#include "wave_out_sink.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include "internal.h"

extern char **environ;

namespace cehost {

namespace {

std::mutex g_setting_lock;
std::string g_setting;   // SetWaveOutSink; empty: the environment's

class NoSink : public WaveSink {
public:
    void Write(const uint8_t *, size_t) override {}
};

void PutLe(uint8_t *p, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++)
        p[i] = uint8_t(v >> (8 * i));
}

// A RIFF WAVE file whose header is brought up to date after every buffer, so that the file is
// whole even when the program ends without closing the device.
class WavSink : public WaveSink {
public:
    WavSink(FILE *file, const WAVEFORMATEX &format) : file_(file), format_(format) { WriteHeader(); }
    ~WavSink() override { std::fclose(file_); }

    void Write(const uint8_t *data, size_t bytes) override
    {
        if (bytes == 0)
            return;
        std::fseek(file_, 0, SEEK_END);
        std::fwrite(data, 1, bytes, file_);
        data_bytes_ += uint32_t(bytes);
        WriteHeader();
    }

private:
    void WriteHeader()
    {
        uint8_t h[44];
        std::memcpy(h, "RIFF", 4);
        PutLe(h + 4, 36 + data_bytes_, 4);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        PutLe(h + 16, 16, 4);
        PutLe(h + 20, WAVE_FORMAT_PCM, 2);
        PutLe(h + 22, format_.nChannels, 2);
        PutLe(h + 24, format_.nSamplesPerSec, 4);
        PutLe(h + 28, format_.nAvgBytesPerSec, 4);
        PutLe(h + 32, format_.nBlockAlign, 2);
        PutLe(h + 34, format_.wBitsPerSample, 2);
        std::memcpy(h + 36, "data", 4);
        PutLe(h + 40, data_bytes_, 4);
        std::fseek(file_, 0, SEEK_SET);
        std::fwrite(h, 1, sizeof h, file_);
        std::fflush(file_);
    }

    FILE *file_;
    WAVEFORMATEX format_;
    uint32_t data_bytes_ = 0;
};

// Raw PCM into a host command's stdin. The pipe does not block: what the command has not taken
// is dropped (a real device does not wait for a listener either).
class PipeSink : public WaveSink {
public:
    PipeSink(int fd, pid_t pid) : fd_(fd), pid_(pid) {}
    ~PipeSink() override
    {
        close(fd_);
        // The player drains what it holds and ends at end of input; one that does not is ended.
        for (int i = 0; i < 300; i++) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_)
                return;
            usleep(10000);
        }
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

    void Write(const uint8_t *data, size_t bytes) override
    {
        while (bytes > 0 && !broken_) {
            ssize_t n = write(fd_, data, bytes);
            if (n > 0) {
                data += n;
                bytes -= size_t(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                // EAGAIN: the command is behind, drop the rest; EPIPE: it has gone.
                if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                    broken_ = true;
                    Log("wave-out: the sink command has gone; samples are dropped");
                }
                return;
            }
        }
    }

private:
    int fd_;
    pid_t pid_;
    bool broken_ = false;
};

std::string Replace(const std::string &command, const WAVEFORMATEX &format)
{
    std::string out;
    for (size_t i = 0; i < command.size(); i++) {
        char c = command[i];
        if (c != '%' || i + 1 == command.size()) {
            out += c;
            continue;
        }
        char k = command[++i];
        if (k == 'r')
            out += std::to_string(format.nSamplesPerSec);
        else if (k == 'c')
            out += std::to_string(format.nChannels);
        else if (k == 'b')
            out += std::to_string(format.wBitsPerSample);
        else if (k == '%')
            out += '%';
        else
            out += std::string("%") + k;
    }
    return out;
}

bool OnPath(const char *program)
{
    const char *path = std::getenv("PATH");
    std::string all = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos)
            end = all.size();
        std::string dir = all.substr(start, end - start);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// The host's sound player for this format, or "" when it has none.
std::string HostPlayer(const WAVEFORMATEX &format)
{
    bool eight = format.wBitsPerSample == 8;
    if (OnPath("pacat"))
        return std::string("pacat --raw --format=") + (eight ? "u8" : "s16le") + " --rate=%r --channels=%c";
    if (OnPath("aplay"))
        return std::string("aplay -q -t raw -f ") + (eight ? "U8" : "S16_LE") + " -r %r -c %c";
    return "";
}

std::unique_ptr<WaveSink> OpenPipe(const std::string &command)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    const char *argv[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t pid;
    int err = posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char **>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (err != 0) {
        close(fds[1]);
        return nullptr;
    }
    fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    return std::unique_ptr<WaveSink>(new PipeSink(fds[1], pid));
}

std::string Setting()
{
    std::lock_guard<std::mutex> hold(g_setting_lock);
    if (!g_setting.empty())
        return g_setting;
    const char *env = std::getenv("KOVA_AUDIO_SINK");
    return env ? env : "";
}

}  // namespace

void SetWaveOutSink(const std::string &sink)
{
    std::lock_guard<std::mutex> hold(g_setting_lock);
    g_setting = sink;
}

std::unique_ptr<WaveSink> OpenWaveSink(const WAVEFORMATEX &format)
{
    std::string setting = Setting();
    std::unique_ptr<WaveSink> sink;
    if (setting.empty() || setting == "none") {
        return std::unique_ptr<WaveSink>(new NoSink);
    } else if (setting.compare(0, 4, "wav:") == 0) {
        if (FILE *f = std::fopen(setting.c_str() + 4, "w+b"))
            sink.reset(new WavSink(f, format));
    } else if (setting == "pipe" || setting.compare(0, 5, "pipe:") == 0) {
        std::string command = setting == "pipe" ? HostPlayer(format) : setting.substr(5);
        if (!command.empty())
            sink = OpenPipe(Replace(command, format));
    }
    if (!sink) {
        Log("wave-out: sink \"" + setting + "\" cannot be used; playing to none");
        sink.reset(new NoSink);
    }
    return sink;
}

}  // namespace cehost
