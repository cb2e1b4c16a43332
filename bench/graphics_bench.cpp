// Speed of picture decoding and text measurement.
//
//   JpegDecode/<display width>: a 1600 x 1200 photograph-like JPEG decoded for a tile of that
//   width (0 = no display size, full size). DCT scaling makes smaller tiles cheaper; entropy
//   decoding is the same at every scale, so the saving stays below the ratio of pixels.
//   MeasureTextWarm: caption fitting as the exercise window does it, every size from 1 to 60
//   points of one caption, with all faces already in the cache.
//   StretchTile: painting a picture decoded for a 380 x 285 tile into that tile.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "tests/common/TestJpeg.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Fonts.h"
#include "toolkit/Graphics.h"
#include "toolkit/Pictures.h"
#include "toolkit/Streams.h"

namespace {

constexpr int kPictureW = 1600, kPictureH = 1200;

// Smooth gradients with fine texture, which compresses about like a photograph.
const std::vector<uint8_t>& Photo() {
    static const std::vector<uint8_t> bytes = tvxtest::EncodeJpeg(
        kPictureW, kPictureH, JCS_RGB,
        [](int x, int y, uint8_t* p) {
            unsigned noise = (static_cast<unsigned>(x * 7919 + y * 104729) * 2654435761u) >> 29;
            double wave = std::sin(x / 37.0) * std::cos(y / 23.0) + std::sin((x + 2 * y) / 91.0);
            p[0] = static_cast<uint8_t>(x * 200 / kPictureW + noise);
            p[1] = static_cast<uint8_t>(y * 200 / kPictureH + noise);
            p[2] = static_cast<uint8_t>(128 + 60 * wave);
        },
        85);
    return bytes;
}

void JpegDecode(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = Photo();
    int displayW = static_cast<int>(state.range(0));
    int scale = 8;
    for (auto _ : state) {
        TJPEGImage img;
        img.SetDisplaySize(displayW, displayW * 3 / 4);
        TBytesStream s(bytes.data(), static_cast<int64_t>(bytes.size()));
        img.LoadFromStream(s);
        scale = img.ScaleNumerator();
        benchmark::DoNotOptimize(img.Image().Pixels().data());
    }
    state.counters["scale_num"] = scale;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(JpegDecode)->Arg(0)->Arg(800)->Arg(400)->Arg(200)->Unit(benchmark::kMillisecond);

void MeasureTextWarm(benchmark::State& state) {
    const std::string caption = Pl("Następne zadania będą trudniejsze.");
    TFont font;
    font.SetName("Arial");
    auto fit = [&] {
        int width = 0;
        for (int size = 1; size <= 60; ++size) {
            font.SetSize(size);
            width += MeasureText(font, caption).cx;
        }
        return width;
    };
    fit();  // opens every face once
    int faces = FontCacheSize();
    for (auto _ : state) benchmark::DoNotOptimize(fit());
    state.counters["faces"] = faces;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 60);
}
BENCHMARK(MeasureTextWarm)->Unit(benchmark::kMicrosecond);

void StretchTile(benchmark::State& state) {
    TJPEGImage img;
    img.SetDisplaySize(380, 285);  // decoded at 2/8, 400 x 300, and shrunk while painting
    TBytesStream s(Photo().data(), static_cast<int64_t>(Photo().size()));
    img.LoadFromStream(s);
    Raster target(380, 285);
    TCanvas canvas(target);
    for (auto _ : state) {
        canvas.StretchDraw({0, 0, 380, 285}, img);
        benchmark::DoNotOptimize(target.Pixels().data());
    }
}
BENCHMARK(StretchTile)->Unit(benchmark::kMicrosecond);

}  // namespace
