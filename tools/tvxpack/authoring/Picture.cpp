#include "tools/tvxpack/authoring/Picture.h"

#include <png.h>
#include <webp/decode.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <jpeglib.h>
// clang-format on
#include <libexif/exif-data.h>
#include <libheif/heif.h>
#include <pixman.h>

#include "toolkit/Pictures.h"
#include "toolkit/Streams.h"

namespace {

// The toolkit's JPEG decoder refuses more; the other readers get the same bound.
constexpr uint64_t kMaxPixels = 64ull * 1024 * 1024;

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr J_COLOR_SPACE kXrgbSpace = JCS_EXT_XRGB;
#else
constexpr J_COLOR_SPACE kXrgbSpace = JCS_EXT_BGRX;  // bytes B,G,R,X: 0xXXRRGGBB on little-endian
#endif

[[noreturn]] void Fail(const std::string& why) {
    throw std::runtime_error(why);
}

void CheckSize(uint64_t w, uint64_t h) {
    if (w == 0 || h == 0) Fail("the picture has no pixels");
    if (w * h > kMaxPixels)
        Fail("the picture has " + std::to_string(w) + " x " + std::to_string(h) +
             " pixels, more than this tool reads (64 megapixels)");
}

// Straight (not premultiplied) alpha laid on white.
uint32_t OnWhite(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    auto mix = [a](uint8_t c) { return static_cast<uint32_t>((c * a + 255 * (255 - a) + 127) / 255); };
    return 0xFF000000u | mix(r) << 16 | mix(g) << 8 | mix(b);
}

// Rows of straight-alpha RGBA bytes, `stride` bytes apart, laid on white.
Raster FromRgba(const uint8_t* rgba, int w, int h, ptrdiff_t stride) {
    Raster r(w, h);
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = rgba + static_cast<ptrdiff_t>(y) * stride;
        uint32_t* row = r.Row(y);
        for (int x = 0; x < w; ++x, p += 4) row[x] = OnWhite(p[0], p[1], p[2], p[3]);
    }
    return r;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

Raster DecodeJpeg(std::string_view bytes, int minSide) {
    TJPEGImage probe;
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.Seek(0, TSeekOrigin::soBeginning);
    TJPEGImage jpeg;
    try {
        if (minSide > 0) {
            // The decoder scales so that both sides cover its display size; asking for the
            // picture's proportions keeps the shorter side at minSide or above.
            probe.SetDisplaySize(1, 1);
            probe.LoadFromStream(stream);
            stream.Seek(0, TSeekOrigin::soBeginning);
            const int w = probe.Width(), h = probe.Height(), shorter = std::min(w, h);
            if (shorter > minSide)
                jpeg.SetDisplaySize(static_cast<int>((static_cast<int64_t>(w) * minSide + shorter - 1) / shorter),
                                    static_cast<int>((static_cast<int64_t>(h) * minSide + shorter - 1) / shorter));
        }
        jpeg.LoadFromStream(stream);
    } catch (const std::exception& e) {
        Fail(std::string("the JPEG picture cannot be decoded: ") + e.what());
    }
    Raster r = jpeg.Image();
    for (uint32_t& p : r.Pixels()) p |= 0xFF000000u;
    return Oriented(r, JpegOrientation(bytes));
}

Raster DecodePng(std::string_view bytes) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        Fail(std::string("the PNG picture cannot be read: ") + image.message);
    CheckSize(image.width, image.height);
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        std::string why = image.message;
        png_image_free(&image);
        Fail("the PNG picture cannot be decoded: " + why);
    }
    return FromRgba(rgba.data(), static_cast<int>(image.width), static_cast<int>(image.height),
                    static_cast<ptrdiff_t>(image.width) * 4);
}

Raster DecodeWebp(std::string_view bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    int w = 0, h = 0;
    if (!WebPGetInfo(data, bytes.size(), &w, &h)) Fail("the WebP picture cannot be read");
    CheckSize(static_cast<uint64_t>(w), static_cast<uint64_t>(h));
    std::unique_ptr<uint8_t, void (*)(void*)> rgba(WebPDecodeRGBA(data, bytes.size(), &w, &h), WebPFree);
    if (!rgba) Fail("the WebP picture cannot be decoded");
    return FromRgba(rgba.get(), w, h, static_cast<ptrdiff_t>(w) * 4);
}

Raster DecodeHeif(std::string_view bytes) {
    std::unique_ptr<heif_context, void (*)(heif_context*)> ctx(heif_context_alloc(), heif_context_free);
    auto check = [](heif_error e, const char* what) {
        if (e.code != heif_error_Ok) Fail(std::string("the HEIF picture cannot be ") + what + ": " + e.message);
    };
    check(heif_context_read_from_memory_without_copy(ctx.get(), bytes.data(), bytes.size(), nullptr), "read");
    heif_image_handle* rawHandle = nullptr;
    check(heif_context_get_primary_image_handle(ctx.get(), &rawHandle), "read");
    std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> handle(rawHandle, heif_image_handle_release);
    CheckSize(static_cast<uint64_t>(heif_image_handle_get_width(handle.get())),
              static_cast<uint64_t>(heif_image_handle_get_height(handle.get())));
    heif_image* rawImage = nullptr;
    // The default decoding options apply the picture's rotation and mirroring.
    check(heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr),
          "decoded");
    std::unique_ptr<heif_image, void (*)(const heif_image*)> image(rawImage, heif_image_release);
    const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!plane || w <= 0 || h <= 0) Fail("the HEIF picture cannot be decoded");
    return FromRgba(plane, w, h, stride);
}

// libjpeg's fatal errors jump back to EncodeJpegInto, the only frame that calls libjpeg; between
// the two lie only libjpeg's C frames.
struct EncodeSession {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

[[noreturn]] void EncodeErrorExit(j_common_ptr c) {
    auto* s = reinterpret_cast<EncodeSession*>(reinterpret_cast<char*>(c->err) - offsetof(EncodeSession, mgr));
    std::longjmp(s->jump, 1);
}

bool EncodeJpegInto(EncodeSession& s, const Raster& picture, int quality, unsigned char** out, unsigned long* size) {
    s.cinfo.err = jpeg_std_error(&s.mgr);
    s.mgr.error_exit = EncodeErrorExit;
    if (setjmp(s.jump)) {
        jpeg_destroy_compress(&s.cinfo);
        return false;
    }
    jpeg_create_compress(&s.cinfo);
    jpeg_mem_dest(&s.cinfo, out, size);
    s.cinfo.image_width = static_cast<JDIMENSION>(picture.Width());
    s.cinfo.image_height = static_cast<JDIMENSION>(picture.Height());
    s.cinfo.input_components = 4;
    s.cinfo.in_color_space = kXrgbSpace;
    jpeg_set_defaults(&s.cinfo);  // baseline: one sequential scan, Huffman coding
    jpeg_set_quality(&s.cinfo, quality, TRUE);
    s.cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&s.cinfo, TRUE);
    while (s.cinfo.next_scanline < s.cinfo.image_height) {
        JSAMPROW row =
            reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(picture.Row(static_cast<int>(s.cinfo.next_scanline))));
        jpeg_write_scanlines(&s.cinfo, &row, 1);
    }
    jpeg_finish_compress(&s.cinfo);
    jpeg_destroy_compress(&s.cinfo);
    return true;
}

}  // namespace

int JpegOrientation(std::string_view jpeg) {
    ExifData* exif = exif_data_new_from_data(reinterpret_cast<const unsigned char*>(jpeg.data()),
                                             static_cast<unsigned int>(jpeg.size()));
    if (!exif) return 1;
    int orientation = 1;
    if (ExifEntry* e = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
        e && e->format == EXIF_FORMAT_SHORT && e->components >= 1 && e->size >= 2)
        orientation = exif_get_short(e->data, exif_data_get_byte_order(exif));
    exif_data_unref(exif);
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

Raster Oriented(const Raster& picture, int orientation) {
    if (orientation <= 1 || orientation > 8) return picture;
    const int w = picture.Width(), h = picture.Height();
    const bool turned = orientation >= 5;  // 5..8 swap the sides
    Raster out(turned ? h : w, turned ? w : h);
    for (int y = 0; y < out.Height(); ++y) {
        uint32_t* row = out.Row(y);
        for (int x = 0; x < out.Width(); ++x) {
            int sx = x, sy = y;
            switch (orientation) {
                case 2:
                    sx = w - 1 - x;
                    break;
                case 3:
                    sx = w - 1 - x;
                    sy = h - 1 - y;
                    break;
                case 4:
                    sy = h - 1 - y;
                    break;
                case 5:
                    sx = y;
                    sy = x;
                    break;
                case 6:
                    sx = y;
                    sy = h - 1 - x;
                    break;
                case 7:
                    sx = w - 1 - y;
                    sy = h - 1 - x;
                    break;
                case 8:
                    sx = w - 1 - y;
                    sy = x;
                    break;
            }
            row[x] = picture.Row(sy)[sx];
        }
    }
    return out;
}

Raster DecodePicture(std::string_view bytes, int minSide) {
    if (StartsWith(bytes, "\xFF\xD8\xFF")) return DecodeJpeg(bytes, minSide);
    if (StartsWith(bytes, "\x89PNG\r\n\x1A\n")) return DecodePng(bytes);
    if (StartsWith(bytes, "RIFF") && bytes.size() >= 12 && bytes.substr(8, 4) == "WEBP") return DecodeWebp(bytes);
    if (bytes.size() >= 12 && bytes.substr(4, 4) == "ftyp") return DecodeHeif(bytes);
    Fail("the file is not a JPEG, PNG, WebP or HEIF/HEIC picture");
}

Raster MiddleSquare(const Raster& picture, int side) {
    const int w = picture.Width(), h = picture.Height();
    const int square = std::min(w, h);
    const int ox = (w - square) / 2, oy = (h - square) / 2;
    Raster out(side, side);
    pixman_image_t* src =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, const_cast<uint32_t*>(picture.Pixels().data()), w * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, side, side, out.Pixels().data(), side * 4);
    const double scale = static_cast<double>(square) / side;
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    t.matrix[0][0] = pixman_double_to_fixed(scale);
    t.matrix[1][1] = pixman_double_to_fixed(scale);
    t.matrix[0][2] = pixman_int_to_fixed(ox);
    t.matrix[1][2] = pixman_int_to_fixed(oy);
    pixman_image_set_transform(src, &t);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
    if (scale > 1.0) {
        // Every output pixel averages the source pixels it covers, so a photo shrunk tenfold
        // does not flicker into a grid of single samples.
        int n = 0;
        pixman_fixed_t* params = pixman_filter_create_separable_convolution(
            &n, pixman_double_to_fixed(scale), pixman_double_to_fixed(scale), PIXMAN_KERNEL_LINEAR,
            PIXMAN_KERNEL_LINEAR, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 4, 4);
        pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
        std::free(params);
    } else {
        pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    }
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, side, side);
    pixman_image_unref(src);
    pixman_image_unref(dst);
    for (uint32_t& p : out.Pixels()) p |= 0xFF000000u;
    return out;
}

std::string EncodeBaselineJpeg(const Raster& picture, int quality) {
    EncodeSession session;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const bool ok = EncodeJpegInto(session, picture, quality, &out, &size);
    std::string bytes = ok ? std::string(reinterpret_cast<char*>(out), size) : std::string();
    std::free(out);
    if (!ok) Fail("the picture cannot be encoded as JPEG");
    return bytes;
}

std::string ConvertPicture(std::string_view bytes, std::vector<std::string>& notes) {
    const Raster picture = DecodePicture(bytes, kPictureSide);
    const int square = std::min(picture.Width(), picture.Height());
    const int side = std::min(square, kPictureSide);
    if (side < kSmallPictureSide)
        notes.push_back("the picture is small (" + std::to_string(picture.Width()) + " x " +
                        std::to_string(picture.Height()) + " pixels) and will look blurred on a tile");
    return EncodeBaselineJpeg(MiddleSquare(picture, side));
}
