// What `tvxpack build` spends per word: a phone's photo made into the exercise's square JPEG, and
// a recording made into the exercise's wave (resampled, trimmed, normalised; and slowed).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/common/TestJpeg.h"
#include "tools/tvxpack/authoring/Picture.h"
#include "tools/tvxpack/authoring/Recording.h"

namespace {

// A 4000 x 3000 photo (12 megapixels) with detail everywhere, so the entropy decoding has work.
const std::string& PhonePhoto() {
    static const std::string photo = [] {
        const std::vector<uint8_t> jpeg = tvxtest::EncodeJpeg(
            4000, 3000, JCS_RGB,
            [](int x, int y, uint8_t* p) {
                p[0] = static_cast<uint8_t>(x * 7 + y);
                p[1] = static_cast<uint8_t>(x ^ y);
                p[2] = static_cast<uint8_t>(y * 3);
            },
            90);
        return std::string(jpeg.begin(), jpeg.end());
    }();
    return photo;
}

// Two seconds of a 48 kHz take: half a second of room noise, a second of "speech", noise again.
Audio Take() {
    Audio a;
    a.rate = 48000;
    for (int i = 0; i < 2 * a.rate; ++i) {
        const double t = static_cast<double>(i) / a.rate;
        const double voice =
            (t > 0.5 && t < 1.5) ? 0.3 * std::sin(2 * M_PI * 180 * t) * (1 + std::sin(2 * M_PI * 4 * t)) : 0;
        a.samples.push_back(static_cast<float>(voice + 0.001 * std::sin(i * 12.9898)));
    }
    return a;
}

void BM_PhonePhotoToTile(benchmark::State& state) {
    const std::string& photo = PhonePhoto();
    for (auto _ : state) {
        std::vector<std::string> notes;
        benchmark::DoNotOptimize(ConvertPicture(photo, notes));
    }
}
BENCHMARK(BM_PhonePhotoToTile)->Unit(benchmark::kMillisecond);

void BM_TakeToWave(benchmark::State& state) {
    const Audio take = Take();
    const double slow = state.range(0) / 100.0;
    for (auto _ : state) {
        std::vector<std::string> notes;
        benchmark::DoNotOptimize(FinishRecording(take, slow, notes));
    }
}
BENCHMARK(BM_TakeToWave)->Arg(100)->Arg(125)->Unit(benchmark::kMillisecond);

}  // namespace
