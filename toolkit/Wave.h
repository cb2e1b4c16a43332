#pragma once
#include <cstddef>
#include <cstdint>

// What a checked wave image holds. The sample pointer refers into the image that was checked, so
// the image must outlive the WaveInfo.
struct WaveInfo {
    int formatTag = 0;  // 1 PCM, 3 IEEE float (an extensible header reports its sub-format)
    int channels = 0, sampleRate = 0, bitsPerSample = 0, blockAlign = 0;
    const uint8_t* samples = nullptr;  // points into the checked image
    size_t sampleBytes = 0;            // whole blocks only
    int64_t DurationMs() const;        // rounded up to whole milliseconds; 0 for an unchecked info
};

// Checks a RIFF/WAVE image: chunks walked with bounds checks (odd chunk sizes padded), "fmt " and
// "data" required, PCM 8/16/24/32-bit or float 32, 1..8 channels, 1000..384000 Hz; a data chunk
// that claims more than the image holds is cut to what is there (whole blocks). Answers false for
// anything else, an empty data chunk included. Never reads outside [data, data+size).
// The RIFF size field is not trusted (streaming writers leave it wrong); the walk ends at the end
// of the image. The first "fmt " and the first "data" chunk count; later ones are ignored.
bool ParseWave(const void* data, size_t size, WaveInfo& out);
