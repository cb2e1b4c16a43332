#pragma once
// JPEG pictures compressed in memory by libjpeg, for tests and benchmarks of the readers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <jpeglib.h>
// clang-format on

namespace tvxtest {

// Writes the samples of the pixel at (x, y) in the input colour space: 3 for RGB, 1 for grey,
// 4 for CMYK.
using JpegPixel = std::function<void(int x, int y, uint8_t* samples)>;

// Writes the samples of row y, w pixels in the input colour space.
using JpegRow = std::function<void(int y, uint8_t* samples)>;

// Compresses a w x h picture a row at a time. Quality 75 is the compressor's own default; a
// progressive picture uses the compressor's simple progression.
inline std::vector<uint8_t> EncodeJpegRows(int w, int h, J_COLOR_SPACE space, const JpegRow& fill, int quality = 75,
                                           bool progressive = false) {
    jpeg_compress_struct ci;
    jpeg_error_mgr err;
    ci.err = jpeg_std_error(&err);
    jpeg_create_compress(&ci);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&ci, &out, &size);
    ci.image_width = static_cast<JDIMENSION>(w);
    ci.image_height = static_cast<JDIMENSION>(h);
    ci.input_components = space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
    ci.in_color_space = space;
    jpeg_set_defaults(&ci);
    jpeg_set_quality(&ci, quality, TRUE);
    if (progressive) jpeg_simple_progression(&ci);
    jpeg_start_compress(&ci, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(w) * ci.input_components);
    while (ci.next_scanline < ci.image_height) {
        fill(static_cast<int>(ci.next_scanline), row.data());
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&ci, &p, 1);
    }
    jpeg_finish_compress(&ci);
    jpeg_destroy_compress(&ci);
    std::vector<uint8_t> bytes(out, out + size);
    std::free(out);
    return bytes;
}

// The same, a pixel at a time.
inline std::vector<uint8_t> EncodeJpeg(int w, int h, J_COLOR_SPACE space, const JpegPixel& pixel, int quality = 75,
                                       bool progressive = false) {
    const int components = space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
    return EncodeJpegRows(
        w, h, space,
        [&](int y, uint8_t* samples) {
            for (int x = 0; x < w; ++x) pixel(x, y, samples + x * components);
        },
        quality, progressive);
}

// A w x h RGB picture of one colour.
inline std::vector<uint8_t> SolidJpeg(int w, int h, uint8_t r, uint8_t g, uint8_t b, int quality = 75,
                                      bool progressive = false) {
    return EncodeJpeg(
        w, h, JCS_RGB,
        [=](int, int, uint8_t* p) {
            p[0] = r;
            p[1] = g;
            p[2] = b;
        },
        quality, progressive);
}

}  // namespace tvxtest
