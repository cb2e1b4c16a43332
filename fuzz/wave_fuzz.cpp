// The wave checker on the input. Every sample byte it hands out is read, so a pointer or a length
// that reaches outside the input is caught by the address sanitizer.
#include <cstdlib>

#include "fuzz/FuzzSupport.h"
#include "toolkit/Wave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WaveInfo info;
    if (!ParseWave(data, size, info)) return 0;
    if (info.samples < data || info.sampleBytes == 0 || info.sampleBytes > size ||
        static_cast<size_t>(info.samples - data) > size - info.sampleBytes)
        std::abort();
    if (info.blockAlign <= 0 || info.sampleBytes % static_cast<size_t>(info.blockAlign) != 0) std::abort();
    if (info.channels < 1 || info.channels > 8 || info.sampleRate < 1000 || info.sampleRate > 384000) std::abort();
    if (info.DurationMs() <= 0) std::abort();
    volatile uint8_t sum = 0;
    for (size_t i = 0; i < info.sampleBytes; ++i) sum = static_cast<uint8_t>(sum + info.samples[i]);
    return 0;
}
