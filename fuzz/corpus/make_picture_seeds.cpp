// Writes the seeds of fuzz_picture into corpus/picture/: small pictures of every kind tvxpack build
// reads, written by the libraries themselves, and pictures whose header lies about their size.
//
//   g++ -std=c++20 -O2 -I. fuzz/corpus/make_picture_seeds.cpp -o /tmp/make_picture_seeds
//       $(pkg-config --cflags --libs libpng libwebp libheif libjpeg zlib)
//   /tmp/make_picture_seeds fuzz/corpus/picture
//
// (from the top of the source tree: it shares the pictures the tests of tvxpack build make).
//
// HEVC encoding goes through libheif's x265 plugin; the file of the picture that decodes far
// larger than its header says takes about a second to encode.
#include <libheif/heif.h>
#include <png.h>
#include <webp/encode.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/common/TestJpeg.h"
#include "tests/tools/BuildTestSupport.h"

namespace fs = std::filesystem;
using buildtest::EncodePng;
using buildtest::HeifClaiming;
using buildtest::JpegClaiming;
using buildtest::PngClaiming;
using buildtest::WithOrientation;

namespace {

std::string Jpeg(int w, int h, J_COLOR_SPACE space, bool progressive, const tvxtest::JpegPixel& pixel) {
    const std::vector<uint8_t> bytes = tvxtest::EncodeJpeg(w, h, space, pixel, 80, progressive);
    return std::string(bytes.begin(), bytes.end());
}

fs::path folder;

void Put(const std::string& name, const std::string& bytes) {
    std::ofstream out(folder / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + name);
}

// RGBA bytes of a w x h picture: a gradient, with a transparent corner when `alpha`.
std::vector<uint8_t> Rgba(int w, int h, bool alpha) {
    std::vector<uint8_t> p(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* q = &p[(static_cast<size_t>(y) * w + x) * 4];
            q[0] = static_cast<uint8_t>(x * 255 / w);
            q[1] = static_cast<uint8_t>(y * 255 / h);
            q[2] = static_cast<uint8_t>((x ^ y) * 16);
            q[3] = alpha && x < w / 3 && y < h / 3 ? static_cast<uint8_t>(x * 40) : 255;
        }
    return p;
}

void Gradient(int x, int y, uint8_t* p) {
    p[0] = static_cast<uint8_t>(x * 9);
    p[1] = static_cast<uint8_t>(y * 5);
    p[2] = static_cast<uint8_t>(x + y);
}

heif_error Append(heif_context*, const void* data, size_t size, void* user) {
    static_cast<std::string*>(user)->append(static_cast<const char*>(data), size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// A HEIC of one grey picture (or the RGBA gradient), through libheif's HEVC encoder.
std::string Heic(int w, int h, bool gradient) {
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder);
    if (!encoder) throw std::runtime_error("libheif has no HEVC encoder");
    heif_encoder_set_lossy_quality(encoder, gradient ? 60 : 10);
    heif_encoder_set_parameter(encoder, "preset", "ultrafast");
    heif_image* image = nullptr;
    if (gradient) {
        heif_image_create(w, h, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, &image);
        heif_image_add_plane(image, heif_channel_interleaved, w, h, 8);
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        const std::vector<uint8_t> rgba = Rgba(w, h, true);
        for (int y = 0; y < h; ++y) std::memcpy(plane + y * stride, &rgba[static_cast<size_t>(y) * w * 4], w * 4);
    } else {
        heif_image_create(w, h, heif_colorspace_YCbCr, heif_chroma_420, &image);
        for (heif_channel c : {heif_channel_Y, heif_channel_Cb, heif_channel_Cr}) {
            const bool luma = c == heif_channel_Y;
            heif_image_add_plane(image, c, luma ? w : (w + 1) / 2, luma ? h : (h + 1) / 2, 8);
            int stride = 0;
            uint8_t* plane = heif_image_get_plane(image, c, &stride);
            std::memset(plane, 128, static_cast<size_t>(stride) * (luma ? h : (h + 1) / 2));
        }
    }
    const heif_error e = heif_context_encode_image(ctx, image, encoder, nullptr, nullptr);
    if (e.code != heif_error_Ok) throw std::runtime_error(e.message);
    std::string bytes;
    heif_writer writer{1, Append};
    heif_context_write(ctx, &writer, &bytes);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(ctx);
    return bytes;
}

uint32_t Get32(const std::string& s, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24 | static_cast<uint8_t>(s[at + 1]) << 16 |
           static_cast<uint8_t>(s[at + 2]) << 8 | static_cast<uint8_t>(s[at + 3]);
}

std::string Be(uint64_t v, int bytes) {
    std::string s;
    for (int i = bytes - 1; i >= 0; --i) s += static_cast<char>(v >> (8 * i));
    return s;
}

std::string Box(const std::string& type, const std::string& payload) {
    return Be(8 + payload.size(), 4) + type + payload;
}
std::string FullBox(const std::string& type, int version, int flags, const std::string& payload) {
    return Box(type, Be(static_cast<uint32_t>(version) << 24 | static_cast<uint32_t>(flags), 4) + payload);
}

// The payload of the first box of `type` found anywhere in `heif` (boxes are searched for by name).
std::string FindBox(const std::string& heif, const std::string& type) {
    const size_t at = heif.find(type);
    if (at == std::string::npos || at < 4) throw std::runtime_error("no " + type + " box");
    return heif.substr(at - 4, Get32(heif, at - 4));
}

// A grid picture whose one tile is the coded picture of `tile` (w x h) and whose grid says it is
// outW x outH, while the grid's header says declaredW x declaredH.
std::string HeifGrid(const std::string& tile, int w, int h, uint32_t outW, uint32_t outH, uint32_t declaredW,
                     uint32_t declaredH) {
    const std::string hvcC = FindBox(tile, "hvcC");
    const std::string mdat = FindBox(tile, "mdat").substr(8);
    const std::string hdlr = FullBox("hdlr", 0, 0, Be(0, 4) + "pict" + std::string(12, '\0') + std::string(1, '\0'));
    const std::string pitm = FullBox("pitm", 0, 0, Be(2, 2));
    const std::string iinf = FullBox("iinf", 0, 0,
                                     Be(2, 2) + FullBox("infe", 2, 1, Be(1, 2) + Be(0, 2) + "hvc1" + '\0') +
                                         FullBox("infe", 2, 0, Be(2, 2) + Be(0, 2) + "grid" + '\0'));
    const std::string iref = FullBox("iref", 0, 0, Box("dimg", Be(2, 2) + Be(1, 2) + Be(1, 2)));
    const std::string grid = std::string("\0\x01\0\0", 4) + Be(outW, 4) + Be(outH, 4);
    const std::string idat = Box("idat", grid);
    const std::string ipco = Box("ipco", hvcC + FullBox("ispe", 0, 0, Be(w, 4) + Be(h, 4)) +
                                             FullBox("ispe", 0, 0, Be(declaredW, 4) + Be(declaredH, 4)));
    const std::string ipma =
        FullBox("ipma", 0, 0, Be(2, 4) + Be(1, 2) + Be(2, 1) + "\x81\x02" + Be(2, 2) + Be(1, 1) + "\x03");
    const std::string iprp = Box("iprp", ipco + ipma);
    const std::string ftyp = Box("ftyp", std::string("heic") + Be(0, 4) + "mif1heic");
    auto meta = [&](uint32_t mdatOffset) {
        const std::string iloc = FullBox("iloc", 1, 0,
                                         "\x44" + std::string(1, '\0') + Be(2, 2) + Be(1, 2) + Be(0, 2) + Be(0, 2) +
                                             Be(1, 2) + Be(mdatOffset, 4) + Be(mdat.size(), 4) + Be(2, 2) + Be(1, 2) +
                                             Be(0, 2) + Be(1, 2) + Be(0, 4) + Be(grid.size(), 4));
        return FullBox("meta", 0, 0, hdlr + pitm + iloc + iinf + iref + idat + iprp);
    };
    const uint32_t offset = static_cast<uint32_t>(ftyp.size() + meta(0).size() + 8);
    return ftyp + meta(offset) + Box("mdat", mdat);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    folder = argv[1];
    fs::create_directories(folder);

    // JPEG: baseline turned by its EXIF orientation, progressive 4:2:0, CMYK, and a header that
    // claims 20000 x 15000 pixels over the data of 16 x 16 (decoded at a reduced scale).
    Put("turned_6.jpg", WithOrientation(Jpeg(24, 16, JCS_RGB, false, Gradient), 6));
    Put("progressive.jpg", Jpeg(40, 24, JCS_RGB, true, Gradient));
    Put("cmyk.jpg", Jpeg(16, 16, JCS_CMYK, false, [](int x, int y, uint8_t* p) {
            p[0] = static_cast<uint8_t>(x * 16);
            p[1] = static_cast<uint8_t>(y * 16);
            p[2] = 40;
            p[3] = 200;
        }));
    Put("claims_300_megapixels.jpg", JpegClaiming(Jpeg(16, 16, JCS_RGB, false, Gradient), 20000, 15000));

    // PNG: RGBA with a transparent corner, grey, a palette, 16 bits, and a header that claims
    // 30000 x 30000 pixels.
    const std::vector<uint8_t> rgba = Rgba(20, 12, true);
    Put("rgba.png", EncodePng(20, 12, PNG_FORMAT_RGBA, rgba.data()));
    std::vector<uint8_t> grey(16 * 16);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>(i);
    Put("grey.png", EncodePng(16, 16, PNG_FORMAT_GRAY, grey.data()));
    const uint8_t palette[] = {255, 0, 0, 255, 0, 0, 255, 128, 0, 255, 0, 0};
    std::vector<uint8_t> indices(9 * 7);
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>(i % 3);
    Put("palette.png", EncodePng(9, 7, PNG_FORMAT_RGBA_COLORMAP, indices.data(), palette, 3));
    std::vector<uint16_t> deep(12 * 8 * 3);
    for (size_t i = 0; i < deep.size(); ++i) deep[i] = static_cast<uint16_t>(i * 601);
    Put("deep_16bit.png", EncodePng(12, 8, PNG_FORMAT_LINEAR_RGB, deep.data()));
    Put("claims_900_megapixels.png", PngClaiming(EncodePng(16, 16, PNG_FORMAT_GRAY, grey.data()), 30000, 30000));

    // WebP: lossy and lossless with alpha.
    uint8_t* out = nullptr;
    size_t size = WebPEncodeRGBA(rgba.data(), 20, 12, 20 * 4, 70, &out);
    Put("lossy.webp", std::string(reinterpret_cast<char*>(out), size));
    WebPFree(out);
    size = WebPEncodeLosslessRGBA(rgba.data(), 20, 12, 20 * 4, &out);
    Put("lossless_alpha.webp", std::string(reinterpret_cast<char*>(out), size));
    WebPFree(out);

    // HEIC: a small picture with alpha (a second, auxiliary picture); a picture whose header says
    // 16 x 16 while its coded data is 11536 x 9198; a grid whose header says 16 x 16 while the grid
    // itself is 60000 x 60000.
    Put("alpha.heic", Heic(24, 16, true));
    const std::string tile = Heic(64, 64, false);
    Put("grey_64.heic", tile);
    Put("coded_larger_than_header.heic", HeifClaiming(Heic(11536, 9198, false), 16, 16));
    Put("grid_larger_than_header.heic", HeifGrid(tile, 64, 64, 60000, 60000, 16, 16));
    Put("grid.heic", HeifGrid(tile, 64, 64, 64, 64, 64, 64));
    return 0;
}
