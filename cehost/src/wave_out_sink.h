// Where the samples of an open wave-out device go on the host (see ce_wave_out.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include "ce_wave_out.h"

namespace cehost {

class WaveSink {
public:
    virtual ~WaveSink() {}
    // The samples of one buffer as they start to play (volume already applied). Called on the
    // device's thread only.
    virtual void Write(const uint8_t *data, size_t bytes) = 0;
};

// The sink of the current setting for this format; never null (none when the setting fails).
std::unique_ptr<WaveSink> OpenWaveSink(const WAVEFORMATEX &format);

}  // namespace cehost
