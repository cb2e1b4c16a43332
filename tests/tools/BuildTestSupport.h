#pragma once
// Inputs for the tests of `tvxpack build`: pictures and sounds in the formats a therapist's folder
// holds, written by the libraries themselves, and the measures the tests judge the results by.
#include <ebur128.h>
#include <libheif/heif.h>
#include <png.h>
#include <sndfile.h>
#include <webp/encode.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/common/TestJpeg.h"
#include "tests/tools/ToolsTestSupport.h"
#include "toolkit/Graphics.h"

namespace buildtest {

// A w x h PNG of `pixels` in one of libpng's simplified formats (a palette of
// `colormapEntries` when the format has one).
inline std::string EncodePng(int w, int h, png_uint_32 format, const void* pixels, const void* colormap = nullptr,
                             int colormapEntries = 0) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = format;
    image.colormap_entries = static_cast<png_uint_32>(colormapEntries);
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, colormap))
        throw std::runtime_error("cannot size the PNG");
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, colormap))
        throw std::runtime_error("cannot write the PNG");
    out.resize(size);
    return out;
}

// A w x h PNG whose left half is `left` and right half `right` (0xRRGGBB), fully opaque.
inline std::string TwoHalvesPng(int w, int h, uint32_t left, uint32_t right) {
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = x < w / 2 ? left : right;
            uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = c >> 16;
            p[1] = (c >> 8) & 0xFF;
            p[2] = c & 0xFF;
            p[3] = 255;
        }
    return EncodePng(w, h, PNG_FORMAT_RGBA, rgba.data());
}

// Pictures whose header lies about their size.
// The PNG with other dimensions in its header (and the header's checksum made right, by zlib).
inline std::string PngClaiming(std::string png, uint32_t w, uint32_t h) {
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) png[at + static_cast<size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
    };
    put32(16, w);
    put32(20, h);
    put32(29, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17)));
    return png;
}

// The JPEG with other dimensions in its frame header.
inline std::string JpegClaiming(std::string jpeg, int w, int h) {
    const size_t sof = jpeg.find("\xFF\xC0");
    jpeg[sof + 5] = static_cast<char>(h >> 8);
    jpeg[sof + 6] = static_cast<char>(h & 0xFF);
    jpeg[sof + 7] = static_cast<char>(w >> 8);
    jpeg[sof + 8] = static_cast<char>(w & 0xFF);
    return jpeg;
}

// Every size property of the HEIF set to w x h: the header then says w x h whatever the coded
// data holds.
inline std::string HeifClaiming(std::string heif, uint32_t w, uint32_t h) {
    for (size_t at = heif.find("ispe"); at != std::string::npos; at = heif.find("ispe", at + 4))
        for (int i = 0; i < 4; ++i) {
            heif[at + 8 + static_cast<size_t>(i)] = static_cast<char>(w >> (24 - 8 * i));
            heif[at + 12 + static_cast<size_t>(i)] = static_cast<char>(h >> (24 - 8 * i));
        }
    return heif;
}

// The same as a lossless WebP.
inline std::string TwoHalvesWebp(int w, int h, uint32_t left, uint32_t right) {
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = x < w / 2 ? left : right;
            uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = c >> 16;
            p[1] = (c >> 8) & 0xFF;
            p[2] = c & 0xFF;
        }
    uint8_t* out = nullptr;
    const size_t size = WebPEncodeLosslessRGB(rgb.data(), w, h, w * 3, &out);
    std::string bytes(reinterpret_cast<char*>(out), size);
    WebPFree(out);
    return bytes;
}

// The same as a HEIC (HEVC in HEIF), as a phone writes it; empty when libheif has no HEVC encoder.
inline std::string TwoHalvesHeic(int w, int h, uint32_t left, uint32_t right) {
    if (!heif_have_encoder_for_format(heif_compression_HEVC)) return {};
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder);
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_image* image = nullptr;
    heif_image_create(w, h, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, w, h, 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = x < w / 2 ? left : right;
            uint8_t* p = plane + static_cast<ptrdiff_t>(y) * stride + x * 3;
            p[0] = c >> 16;
            p[1] = (c >> 8) & 0xFF;
            p[2] = c & 0xFF;
        }
    heif_context_encode_image(ctx, image, encoder, nullptr, nullptr);
    std::string bytes;
    heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* user) {
                           static_cast<std::string*>(user)->append(static_cast<const char*>(data), size);
                           return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
                       }};
    heif_context_write(ctx, &writer, &bytes);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(ctx);
    return bytes;
}

// The JPEG with an EXIF segment saying how a viewer must turn it (6: a quarter turn clockwise,
// as a phone held upright writes it), right after its start-of-image marker.
inline std::string WithOrientation(std::string jpeg, int orientation) {
    // APP1: "Exif\0\0", a little-endian TIFF header and IFD0 with the one orientation entry.
    std::string tiff = std::string("II*\0", 4) + std::string("\x08\0\0\0", 4);
    tiff += std::string("\x01\0", 2);                                   // one entry
    tiff += std::string("\x12\x01\x03\0\x01\0\0\0", 8);                 // tag 0x0112, SHORT, count 1
    tiff += static_cast<char>(orientation) + std::string("\0\0\0", 3);  // value, padded
    tiff += std::string("\0\0\0\0", 4);                                 // no next IFD
    const std::string body = std::string("Exif\0\0", 6) + tiff;
    const size_t length = body.size() + 2;
    std::string app1 = "\xFF\xE1";
    app1 += static_cast<char>(length >> 8);
    app1 += static_cast<char>(length & 0xFF);
    app1 += body;
    jpeg.insert(2, app1);
    return jpeg;
}

// A JPEG whose stored left half is `left` and right half `right`, turned by `orientation`.
inline std::string TwoHalvesJpegWithOrientation(int w, int h, uint32_t left, uint32_t right, int orientation) {
    std::vector<uint8_t> jpeg = tvxtest::EncodeJpeg(
        w, h, JCS_RGB,
        [=](int x, int, uint8_t* p) {
            const uint32_t c = x < w / 2 ? left : right;
            p[0] = c >> 16;
            p[1] = (c >> 8) & 0xFF;
            p[2] = c & 0xFF;
        },
        92);
    return WithOrientation(std::string(jpeg.begin(), jpeg.end()), orientation);
}

// `seconds` of silence, a tone, and silence again, at `rate` with `channels` equal channels.
struct ToneShape {
    double leadSeconds = 0.3, toneSeconds = 0.8, tailSeconds = 0.3;
    double frequency = 440.0, amplitude = 0.3;
    int rate = 44100, channels = 1;
};

inline std::vector<float> ToneSamples(const ToneShape& t) {
    const size_t lead = static_cast<size_t>(t.leadSeconds * t.rate), tone = static_cast<size_t>(t.toneSeconds * t.rate),
                 tail = static_cast<size_t>(t.tailSeconds * t.rate);
    std::vector<float> s;
    for (size_t i = 0; i < lead + tone + tail; ++i) {
        float v = 0;
        if (i >= lead && i < lead + tone)
            v = static_cast<float>(t.amplitude *
                                   std::sin(2 * M_PI * t.frequency * static_cast<double>(i - lead) / t.rate));
        for (int c = 0; c < t.channels; ++c) s.push_back(v);
    }
    return s;
}

// Writes the tone with libsndfile in `format` (SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_FLAC |
// SF_FORMAT_PCM_16, SF_FORMAT_OGG | SF_FORMAT_VORBIS, ...).
inline void WriteTone(const std::filesystem::path& file, const ToneShape& t, int format) {
    std::filesystem::create_directories(file.parent_path());
    SF_INFO info{};
    info.samplerate = t.rate;
    info.channels = t.channels;
    info.format = format;
    SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!f) throw std::runtime_error("cannot write " + file.string() + ": " + sf_strerror(nullptr));
    const std::vector<float> s = ToneSamples(t);
    sf_writef_float(f, s.data(), static_cast<sf_count_t>(s.size() / t.channels));
    sf_close(f);
}

// A decoded wave: its format and its samples (first channel).
struct Decoded {
    int rate = 0, channels = 0, format = 0;
    std::vector<float> samples;
    double Seconds() const { return static_cast<double>(samples.size()) / rate; }
};

// Read back through libsndfile from a file of its own.
inline Decoded DecodeWave(const std::string& bytes) {
    tvxtest::TempDir dir("tvx_build_wave");
    const std::string path = dir.Write("w.wav", bytes);
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) throw std::runtime_error("the wave cannot be read");
    Decoded d{info.samplerate, info.channels, info.format, {}};
    std::vector<float> all(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(f, all.data(), info.frames);
    sf_close(f);
    for (size_t i = 0; i < all.size(); i += static_cast<size_t>(info.channels)) d.samples.push_back(all[i]);
    return d;
}

// Integrated loudness in LUFS, measured by libebur128.
inline double MeasuredLoudness(const Decoded& d) {
    ebur128_state* st = ebur128_init(1, static_cast<unsigned long>(d.rate), EBUR128_MODE_I);
    ebur128_add_frames_float(st, d.samples.data(), d.samples.size());
    double l = -HUGE_VAL;
    ebur128_loudness_global(st, &l);
    ebur128_destroy(&st);
    return l;
}

// The frequency (Hz, in `step` steps between lo and hi) where the samples have the most energy,
// by the Goertzel filter.
inline double DominantFrequency(const Decoded& d, double lo = 100, double hi = 2000, double step = 1) {
    double best = lo, bestPower = -1;
    for (double f = lo; f <= hi; f += step) {
        const double w = 2 * M_PI * f / d.rate, coeff = 2 * std::cos(w);
        double s1 = 0, s2 = 0;
        for (float x : d.samples) {
            const double s0 = x + coeff * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
        if (power > bestPower) {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

}  // namespace buildtest
