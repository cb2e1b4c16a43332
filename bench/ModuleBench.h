#pragma once
// Shared pieces of the module benchmarks: processor clocks, settings put through the settings
// form's own controls, the pictures a task shows and their plain libjpeg-turbo decode (the floor a
// new task is measured against). The module reads its archive beside the running program, so
// bench/run.sh runs each program from a folder of its own holding the archive it needs.
#include <jpeglib.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "settings/Panelcont.h"
#include "tests/window/WindowProbe.h"
#include "toolkit/ComCtrls.h"
#include "toolkit/Graphics.h"
#include "toolkit/Pictures.h"
#include "toolkit/StdCtrls.h"

namespace tvxbench {

inline double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

inline double WallMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

inline double PeakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

// Sets mode on a material kind (0 pairs, 1 collections) from a 1-based level of that kind, without
// a reaction-time limit, so a task waits for its answer as long as it takes.
inline void SetsMode(TTolvamirPanelForm& panel, int kind, int level) {
    panel.CkZestawy->SetChecked(true);
    (kind == 0 ? panel.RBPary : panel.RBKolekcje)->SetChecked(true);
    panel.UDPoziomMaterial->SetPosition(level);
    panel.EPoziomMaterial->SetText(std::to_string(level));
    panel.CkCzasReakcji->SetChecked(false);
}

// A picture the window shows: its archive entry's bytes, the DCT scale it was decoded at and the
// size it is drawn at.
struct ShownPicture {
    std::vector<uint8_t> bytes;
    int scaleNum = 8;
    int width = 0, height = 0;
};

// The pictures the window shows now, in tile order.
inline std::vector<ShownPicture> ShownPictures(TTolvamirMainForm& w) {
    std::vector<ShownPicture> out;
    RESDATFILE& archive = Inside(w).engine.archive;
    for (int k = 0; k < 6; ++k) {
        if (!Inside(w).Image[static_cast<size_t>(k)]->Visible()) continue;
        const auto* jpeg =
            dynamic_cast<const TJPEGImage*>(Inside(w).Image[static_cast<size_t>(k)]->Picture()->Graphic());
        if (!jpeg) continue;
        std::string name = "pic\\" + Inside(w).engine.exercise.pictures[static_cast<size_t>(k)] + ".jpg";
        int32_t index = archive.FindEntry(name);
        if (index < 0) index = archive.FindEntry("not_found (default).jpg");
        if (index < 0) continue;
        ShownPicture shown;
        shown.bytes.resize(static_cast<size_t>(archive.DeliverableSize(index)));
        archive.ReadEntryData(index, shown.bytes.data(), static_cast<int64_t>(shown.bytes.size()));
        shown.scaleNum = jpeg->ScaleNumerator();
        const TRect drawn = Inside(w).Image[static_cast<size_t>(k)]->DestRect();
        shown.width = drawn.Width();
        shown.height = drawn.Height();
        out.push_back(std::move(shown));
    }
    return out;
}

// The floor: libjpeg-turbo decoding the bytes at scale_num/8 into 32-bit pixels, nothing else.
// Answers the size of the output.
inline std::pair<int, int> DecodeAtScale(const std::vector<uint8_t>& bytes, int scaleNum,
                                         std::vector<uint8_t>& pixels) {
    jpeg_decompress_struct ci{};
    jpeg_error_mgr err{};
    ci.err = jpeg_std_error(&err);
    jpeg_create_decompress(&ci);
    jpeg_mem_src(&ci, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&ci, TRUE);
    ci.out_color_space = JCS_EXT_BGRA;
    ci.scale_num = static_cast<unsigned>(scaleNum);
    ci.scale_denom = 8;
    jpeg_start_decompress(&ci);
    const size_t stride = static_cast<size_t>(ci.output_width) * 4;
    pixels.resize(stride * ci.output_height);
    while (ci.output_scanline < ci.output_height) {
        JSAMPROW row = pixels.data() + stride * ci.output_scanline;
        jpeg_read_scanlines(&ci, &row, 1);
    }
    const std::pair<int, int> size{static_cast<int>(ci.output_width), static_cast<int>(ci.output_height)};
    jpeg_finish_decompress(&ci);
    jpeg_destroy_decompress(&ci);
    return size;
}

// Decoding at scale n/8 and scaling the result to width x height with the toolkit's own scaling
// (none when the decode has that size already), as a tile must show it.
inline void DecodeAndScale(const std::vector<uint8_t>& bytes, int scaleNum, int width, int height,
                           std::vector<uint8_t>& pixels, Raster& scaled) {
    const auto [w, h] = DecodeAtScale(bytes, scaleNum, pixels);
    if (w == width && h == height) return;
    Raster decoded(w, h);
    std::memcpy(decoded.Pixels().data(), pixels.data(), static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    if (scaled.Width() != width || scaled.Height() != height) scaled = Raster(width, height);
    TCanvas canvas(scaled);
    canvas.StretchRaster({0, 0, width, height}, decoded);
}

// The DCT scale whose decode plus scaling to width x height takes the least processor time, among
// the scales whose output covers that size (a smaller one would show the picture blurred), each
// timed three times.
inline int FastestScale(const std::vector<uint8_t>& bytes, int width, int height) {
    std::vector<uint8_t> pixels;
    Raster scaled;
    int best = 8;
    double bestMs = 0;
    for (int n = 1; n <= 8; ++n) {
        const auto [w, h] = DecodeAtScale(bytes, n, pixels);
        if (w < width || h < height) continue;
        double ms = 1e300;
        for (int round = 0; round < 3; ++round) {
            const double t0 = ThreadCpuMs();
            DecodeAndScale(bytes, n, width, height, pixels, scaled);
            ms = std::min(ms, ThreadCpuMs() - t0);
        }
        if (bestMs == 0 || ms < bestMs) {
            best = n;
            bestMs = ms;
        }
    }
    return best;
}

}  // namespace tvxbench
