// The sound clip tests' files: reference WAV files made by Python's wave module and by sox (with
// what wave reads from each), clip files written from bytes, and an output whose voices are mixed
// by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "audio_out.h"
#include "audio_test_util.h"
#include "cehost.h"
#include "sound_clip.h"
#include "sound_voice.h"

namespace {

using namespace audio_test;

const std::string &g_root = cehost::UseFreshDevice("platform_sound_clip");

const char *const REFERENCE_FILES[] = {"mono16.wav", "mono8.wav", "loud.wav", "stereo.wav", "sox.wav", "sox8.wav"};

// Reference files made by Python's wave module and by sox, once per build folder (made aside
// and renamed, as the test programs run side by side), copied into the device's "\clips".
inline const std::string &ClipFolder()
{
    static std::string folder;
    if (!folder.empty())
        return folder;
    std::string made = std::string(KOVA_BUILD_DIR) + "/sound_clip_fixtures.v1";
    if (FileBytes(made + "/sox8.wav.frames").empty()) {
        std::string aside = made + ".tmp." + std::to_string(getpid());
        std::string program =
            "import random, struct, sys, wave\n"
            "d = sys.argv[1]\n"
            "r = random.Random(7)\n"
            "def make(name, rate, width, channels, frames):\n"
            "    w = wave.open(d + '/' + name, 'wb')\n"
            "    w.setnchannels(channels); w.setsampwidth(width); w.setframerate(rate)\n"
            "    w.writeframes(frames); w.close()\n"
            "make('mono16.wav', 8000, 2, 1, b''.join(struct.pack('<h', r.randint(-32768, 32767)) for _ in range(1000)))\n"
            "make('mono8.wav', 11025, 1, 1, bytes(r.randint(0, 255) for _ in range(777)))\n"
            "make('loud.wav', 22050, 2, 1, b''.join(struct.pack('<h', r.randint(1000, 32767)) for _ in range(3000)))\n"
            "make('stereo.wav', 22050, 2, 2, bytes(400))\n";
        // What Python's wave module reads from each: "NAME.params" and the frames in "NAME.frames".
        std::string read_back =
            "import os, sys, wave\n"
            "d = sys.argv[1]\n"
            "for name in os.listdir(d):\n"
            "    w = wave.open(d + '/' + name)\n"
            "    open(d + '/' + name + '.params', 'w').write('%d %d %d %d' % (w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()))\n"
            "    open(d + '/' + name + '.frames', 'wb').write(w.readframes(w.getnframes()))\n";
        std::string command = "rm -rf '" + aside + "' && mkdir -p '" + aside + "' && python3 - '" + aside +
                              "' <<'PYTHON_END'\n" + program +
                              "PYTHON_END\n"
                              "sox -n -r 16000 -b 16 -c 1 '" + aside + "/sox.wav' synth 0.1 sine 440 && "
                              "sox -n -r 8000 -b 8 -c 1 '" + aside + "/sox8.wav' synth 0.1 square 300 && "
                              "python3 - '" + aside + "' <<'PYTHON_END'\n" + read_back +
                              "PYTHON_END\n"
                              "{ mv -T '" + aside + "' '" + made + "' 2>/dev/null || rm -rf '" + aside + "'; }";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    folder = g_root + "/clips";
    std::system(("mkdir -p '" + folder + "'").c_str());
    for (const char *name : REFERENCE_FILES)
        WriteBytes(folder + "/" + name, FileBytes(made + "/" + name));
    return folder;
}

// The reference file as Python's wave module read it.
inline S_wav Reference(const std::string &name)
{
    ClipFolder();
    std::string made = std::string(KOVA_BUILD_DIR) + "/sound_clip_fixtures.v1/" + name;
    S_wav w;
    std::vector<uint8_t> params = FileBytes(made + ".params");
    if (std::sscanf(std::string(params.begin(), params.end()).c_str(), "%d %d %d %d", &w.channels, &w.width,
                    &w.rate, &w.frames) != 4)
        w.frames = -1;
    w.data = FileBytes(made + ".frames");
    return w;
}

inline std::u16string DevicePath(const std::string &name)
{
    ClipFolder();
    return u"\\clips\\" + cehost::Utf16(name);
}

// A clip file written from bytes, loaded from its device path.
inline bool LoadBytes(C_sound_clip &clip, const std::vector<uint8_t> &bytes, const char *name = "made.bin")
{
    WriteBytes(ClipFolder() + "/" + name, bytes);
    return clip.Load(DevicePath(name).c_str(), nullptr, nullptr);
}

inline void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    if (at > b.size() || b.size() - at < 4)
        return;
    for (int i = 0; i < 4; i++)
        b[at + i] = uint8_t(v >> (8 * i));
}

// An ISND file: rate, sample count, then the codes two a byte, the low nibble first.
inline std::vector<uint8_t> Isnd(uint32_t rate, const std::vector<int> &codes, uint32_t count = 0xFFFFFFFFu)
{
    std::vector<uint8_t> b(16 + (codes.size() + 1) / 2);
    std::memcpy(&b[0], "ISND", 4);
    Put32(b, 4, rate);
    Put32(b, 8, count == 0xFFFFFFFFu ? uint32_t(codes.size()) : count);
    for (size_t i = 0; i < codes.size(); i++)
        b[16 + i / 2] |= uint8_t(codes[i] << (i % 2 ? 4 : 0));
    return b;
}

// A minimal mono WAV of 16-bit samples.
inline std::vector<uint8_t> Wav16(uint32_t rate, const std::vector<int16_t> &samples)
{
    std::vector<uint8_t> b(44);
    std::memcpy(&b[0], "RIFF", 4);
    Put32(b, 4, uint32_t(36 + samples.size() * 2));
    std::memcpy(&b[8], "WAVEfmt ", 8);
    Put32(b, 16, 16);
    b[20] = 1;
    b[22] = 1;
    Put32(b, 24, rate);
    Put32(b, 28, rate * 2);
    b[32] = 2;
    b[34] = 16;
    std::memcpy(&b[36], "data", 4);
    Put32(b, 40, uint32_t(samples.size() * 2));
    for (int16_t s : samples) {
        b.push_back(uint8_t(s));
        b.push_back(uint8_t(uint16_t(s) >> 8));
    }
    return b;
}

struct S_fault {
    const char *name;
    explicit S_fault(const char *n, const char *arg = "") : name(n) { cehost::SetFault(name, arg); }
    ~S_fault() { cehost::SetFault(name, nullptr); }
};

// An output without a device: its voices are mixed by hand, sample for sample.
inline C_audio_out *QuietOutput(uint32_t rate, uint32_t channels)
{
    S_fault missing("wave-out-missing");
    return CreateAudioOut(rate, channels, 0);
}

// Mixes count values of voice into a buffer that starts at base; the buffer comes back.
inline std::vector<int16_t> MixBy(C_sound_voice *voice, uint32_t count, int16_t base = 0)
{
    std::vector<int16_t> buffer(count, base);
    voice->Mix(buffer.data(), count, C_audio_out::MIX_GAIN);
    return buffer;
}

}  // namespace
