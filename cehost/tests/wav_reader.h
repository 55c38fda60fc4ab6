// Shared by the tests that check written WAV files: a file's bytes, and a WAV file as Python's
// wave module reads it (an independent reader of the format).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace wav_reader {

inline std::vector<uint8_t> FileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A WAV file's parameters and its frames; frames is -1 when Python could not read it.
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

// The samples without their runs of digital silence (at least min_run zeros): what a sound output
// plays while its source has nothing for it (before the sound starts, after it ends, and where a
// busy host starved it), so that a capture lines up with the soundtrack it played.
inline std::vector<int16_t> WithoutSilence(const std::vector<int16_t> &samples, size_t min_run = 32)
{
    std::vector<int16_t> out;
    out.reserve(samples.size());
    for (size_t i = 0; i < samples.size();) {
        size_t run = 0;
        while (i + run < samples.size() && samples[i + run] == 0)
            run++;
        if (run >= min_run) {
            i += run;
            continue;
        }
        out.insert(out.end(), samples.begin() + long(i), samples.begin() + long(i + (run ? run : 1)));
        i += run ? run : 1;
    }
    return out;
}

}  // namespace wav_reader
