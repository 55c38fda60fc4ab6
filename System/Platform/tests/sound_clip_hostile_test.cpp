// Damaged sound clip files, loaded and mixed.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "sound_clip_fixtures.h"

namespace {

// Random damage to good files: every load either fails or gives a clip whose samples lie
// inside what was read, and mixing it reads nothing beyond them (the sanitizer build checks).
TEST(SoundClipHostile, RandomDamage)
{
    std::vector<uint8_t> wav = FileBytes(ClipFolder() + "/mono8.wav");
    std::vector<uint8_t> isnd = Isnd(8000, std::vector<int>(300, 11));
    C_audio_out *out = QuietOutput(22050, 2);
    std::mt19937 random(1234);
    int loaded = 0;
    for (int round = 0; round < 1500; round++) {
        std::vector<uint8_t> bytes = round % 2 ? wav : isnd;
        int changes = 1 + int(random() % 4);
        for (int k = 0; k < changes; k++) {
            switch (random() % 4) {
            case 0:   // any byte of the header
                bytes[random() % 48 % bytes.size()] = uint8_t(random());
                break;
            case 1:   // a header field to an extreme
                Put32(bytes, 4 * (random() % 11) % (bytes.size() - 3),
                      random() % 2 ? 0xFFFFFFFFu - random() % 64 : random() % 64);
                break;
            case 2:
                bytes.resize(random() % bytes.size());
                break;
            default:
                bytes[random() % bytes.size()] ^= uint8_t(1 << (random() % 8));
                break;
            }
            if (bytes.size() < 8)
                break;
        }
        C_sound_clip *clip = out->CreateClip();
        if (LoadBytes(*clip, bytes, "damaged.bin")) {
            loaded++;
            uint32_t width = clip->GetFormat() == C_sound_clip::FORMAT_16BIT ? 2 : 1;
            uint64_t data_bytes = clip->GetFormat() == C_sound_clip::FORMAT_ISND ? clip->GetSampleCount() / 2
                                                                                : uint64_t(clip->GetSampleCount()) * width;
            ASSERT_LE(data_bytes, bytes.size()) << round;
            EXPECT_GT(clip->GetSampleRate(), 0u);
            C_sound_voice *voice = out->CreateVoice();
            voice->SetClip(clip);
            voice->Play();
            MixBy(voice, 512);
            voice->SetPositionMs(voice->GetClipLengthMs());
            MixBy(voice, 64);
            voice->Release();
        }
        clip->Release();
    }
    EXPECT_GT(loaded, 50);
    out->Release();
}

}  // namespace
