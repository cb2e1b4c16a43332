#include "toolkit/Pictures.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

// jpeglib.h needs size_t and FILE declared before it, and jerror.h needs jpeglib.h's settings.
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "toolkit/Cp1250.h"
#include "toolkit/Exception.h"

namespace {
// Decoded pictures above this many pixels are refused rather than risk exhausting memory.
constexpr uint64_t kMaxPixels = 64ull * 1024 * 1024;
}  // namespace

bool JpegWarningIsDamage(int messageCode) {
    switch (messageCode) {
        case JWRN_JPEG_EOF:
        case JWRN_HIT_MARKER:
        case JWRN_MUST_RESYNC:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_ARITH_BAD_CODE:
        case JWRN_NOT_SEQUENTIAL:
        case JWRN_BOGUS_PROGRESSION:
            return true;
        default:
            return false;
    }
}

const Raster& TGraphic::Image() const {
    static const Raster none;
    return image_ ? *image_ : none;
}

Raster& TGraphic::OwnImage() {
    if (!image_)
        image_ = std::make_shared<Raster>();
    else if (image_.use_count() > 1)
        image_ = std::make_shared<Raster>(*image_);
    ForgetScaled();
    return *image_;
}

Raster TGraphic::TakeImage() {
    Raster taken;
    if (image_ && image_.use_count() == 1) taken = std::move(*image_);
    image_.reset();
    ForgetScaled();
    return taken;
}

void TGraphic::ForgetScaled() {
    // Made with the pixels, so that copies taken before the first scaling share it too.
    if (scaled_ && scaled_.use_count() == 1)
        scaled_->valid = false;
    else
        scaled_ = std::make_shared<Scaled>();
}

const Raster& TGraphic::ScaledImage(int w, int h, bool* scaled) const {
    if (scaled) *scaled = false;
    if (!scaled_) scaled_ = std::make_shared<Scaled>();
    Scaled& s = *scaled_;
    if (s.valid && s.pixels.Width() == w && s.pixels.Height() == h) return s.pixels;
    // Opaque pixels replace every pixel of memory of the right size: it is used as it is.
    if (s.pixels.Width() != w || s.pixels.Height() != h) s.pixels = Raster(w, h, 0);
    TCanvas scaler(s.pixels);
    scaler.StretchRaster({0, 0, w, h}, Image());
    s.valid = true;
    if (scaled) *scaled = true;
    return s.pixels;
}

// Reads the file into memory and leaves the decoding to the virtual LoadFromStream, so a derived
// class only has to handle streams.
void TGraphic::LoadFromFile(const std::string& cp1250Path) {
    TMemoryStream stream;
    stream.LoadFromFile(Cp1250ToUtf8(cp1250Path));
    LoadFromStream(stream);
}

// ---------------------------------------------------------------------------------------------
// JPEG

namespace {

// libjpeg reports a fatal error through error_exit, which must not return. Ours jumps back to
// DecodeJpeg, the only frame that calls into libjpeg; between the two lie only libjpeg's own C
// frames, so the jump skips no C++ object. DecodeJpeg then turns the failure into EJPEG.
struct JpegSession {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    // format_message needs JMSG_LENGTH_MAX bytes; DecodeJpeg also writes its own texts here.
    char message[JMSG_LENGTH_MAX + 64];
};

JpegSession* SessionOf(j_common_ptr c) {
    // DecodeJpeg points err at the mgr member of a JpegSession, so stepping back by that member's
    // offset gives the session. Any other error manager would break this cast.
    return reinterpret_cast<JpegSession*>(reinterpret_cast<char*>(c->err) - offsetof(JpegSession, mgr));
}

[[noreturn]] void JpegErrorExit(j_common_ptr c) {
    JpegSession* s = SessionOf(c);
    // The text is saved before the jump, because DecodeJpeg destroys the decompressor as soon as
    // it lands.
    c->err->format_message(c, s->message);
    std::longjmp(s->jump, 1);
}

void JpegEmitMessage(j_common_ptr c, int level) {
    if (level >= 0) return;  // trace output
    if (JpegWarningIsDamage(c->err->msg_code)) JpegErrorExit(c);
    c->err->num_warnings++;
}

struct JpegResult {
    // The natural size is that of the file, while image holds the scaled output; scaleNum counts
    // eighths.
    int naturalW = 0, naturalH = 0, scaleNum = 8;
    Raster image;
    std::vector<uint8_t> cmykRow;
};

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr J_COLOR_SPACE kArgbSpace = JCS_EXT_ARGB;
#else
constexpr J_COLOR_SPACE kArgbSpace = JCS_EXT_BGRA;  // bytes B,G,R,A: 0xAARRGGBB on little-endian
#endif

// The picture's rows are written whole by the decoder, so a raster of the right size that the
// result already holds is used as it is.
bool Allocate(JpegResult& out, int w, int h, bool cmyk) noexcept {
    try {
        if (out.image.Width() != w || out.image.Height() != h) out.image = Raster(w, h, 0xFF000000u);
        if (cmyk) out.cmykRow.resize(static_cast<size_t>(w) * 4);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Converts one CMYK row. Files with an Adobe marker store the inks inverted, as most do.
void CmykToArgb(const uint8_t* cmyk, uint32_t* out, int w, bool inverted) {
    for (int x = 0; x < w; ++x, cmyk += 4) {
        uint32_t c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        // After this step 255 means no ink for all four values, so a colour channel is simply its
        // ink value times black.
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        // Adding 127 rounds to the nearest value: c = 200 and k = 100 give 20127 / 255 = 78.
        uint32_t r = (c * k + 127) / 255, g = (m * k + 127) / 255, b = (y * k + 127) / 255;
        out[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
}

// The processor time of decoding to w x h pixels at scale n/8, beyond reading the coded data that
// every scale shares, in the nanoseconds of StretchCost: libjpeg-turbo does the full, half and
// eighth sizes with vector instructions (about 0.85 an output pixel; a quarter 2.4) and every other
// scale in plain C (about 4). Measured on x86-64 over photographs with 4:2:0 colour.
double DecodeCost(unsigned n, int w, int h) {
    const double pixels = static_cast<double>(w) * h;
    switch (n) {
        case 1:
            return 0;  // the DC coefficient alone
        case 2:
            return 2.4 * pixels;
        case 4:
        case 8:
            return 0.85 * pixels;
        default:
            return 4.0 * pixels;
    }
}

// Answers false with s.message set when the picture cannot be decoded. No object with a
// destructor is created in this frame after setjmp; `s` and `out` live in the caller's frame.
bool DecodeJpeg(JpegSession& s, const uint8_t* data, size_t size, int displayW, int displayH, JpegResult& out) {
    std::memset(&s.cinfo, 0, sizeof s.cinfo);
    s.cinfo.err = jpeg_std_error(&s.mgr);
    s.mgr.error_exit = JpegErrorExit;
    s.mgr.emit_message = JpegEmitMessage;
    s.message[0] = '\0';
    if (setjmp(s.jump)) {
        jpeg_destroy_decompress(&s.cinfo);
        return false;
    }
    jpeg_create_decompress(&s.cinfo);
    jpeg_mem_src(&s.cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&s.cinfo, TRUE);

    jpeg_decompress_struct& ci = s.cinfo;
    if (static_cast<uint64_t>(ci.image_width) * ci.image_height > kMaxPixels) {
        std::snprintf(s.message, sizeof s.message, "Picture too large (%ux%u)", ci.image_width, ci.image_height);
        jpeg_destroy_decompress(&ci);
        return false;
    }
    bool cmyk = ci.jpeg_color_space == JCS_CMYK || ci.jpeg_color_space == JCS_YCCK;
    ci.out_color_space = cmyk ? JCS_CMYK : kArgbSpace;
    ci.scale_denom = 8;
    ci.scale_num = 8;
    if (displayW > 0 && displayH > 0) {
        // Of the scales whose output covers the display size, the one whose decoding and scaling
        // to that size take the least work; the full size when none covers it.
        unsigned best = 8;
        double bestCost = -1;
        for (unsigned n = 1; n <= 8; ++n) {
            ci.scale_num = n;
            jpeg_calc_output_dimensions(&ci);
            const int w = static_cast<int>(ci.output_width), h = static_cast<int>(ci.output_height);
            if (w < displayW || h < displayH) continue;
            const double cost = DecodeCost(n, w, h) + StretchCost(w, h, displayW, displayH);
            if (bestCost < 0 || cost < bestCost) {
                best = n;
                bestCost = cost;
            }
        }
        ci.scale_num = best;
    }
    jpeg_start_decompress(&ci);
    if (!Allocate(out, static_cast<int>(ci.output_width), static_cast<int>(ci.output_height), cmyk)) {
        std::snprintf(s.message, sizeof s.message, "Not enough memory for the picture");
        jpeg_destroy_decompress(&ci);
        return false;
    }
    while (ci.output_scanline < ci.output_height) {
        uint32_t* row = out.image.Row(static_cast<int>(ci.output_scanline));
        JSAMPROW target = cmyk ? out.cmykRow.data() : reinterpret_cast<JSAMPROW>(row);
        if (jpeg_read_scanlines(&ci, &target, 1) != 1) break;
        if (cmyk) CmykToArgb(out.cmykRow.data(), row, static_cast<int>(ci.output_width), ci.saw_Adobe_marker);
    }
    // Rows the decoder did not deliver are black, whatever memory they were given.
    for (int y = static_cast<int>(ci.output_scanline); y < out.image.Height(); ++y)
        std::fill(out.image.Row(y), out.image.Row(y) + out.image.Width(), 0xFF000000u);
    out.naturalW = static_cast<int>(ci.image_width);
    out.naturalH = static_cast<int>(ci.image_height);
    out.scaleNum = static_cast<int>(ci.scale_num);
    jpeg_finish_decompress(&ci);
    jpeg_destroy_decompress(&ci);
    return true;
}

}  // namespace

void TJPEGImage::Decode(const uint8_t* data, size_t size, Raster memory) {
    if (size == 0) throw EJPEG("JPEG error: empty picture data");
    JpegSession session;
    JpegResult result;
    result.image = std::move(memory);
    if (!DecodeJpeg(session, data, size, displayW_, displayH_, result))
        throw EJPEG(std::string("JPEG error: ") + session.message);
    SetImage(std::move(result.image));
    width_ = result.naturalW;
    height_ = result.naturalH;
    scaleNum_ = result.scaleNum;
}

void TJPEGImage::LoadFromStream(TStream& stream) {
    const std::vector<uint8_t> bytes = stream.ReadAll();
    Decode(bytes.data(), bytes.size(), Raster());
}

void TJPEGImage::LoadInPlace(const uint8_t* data, size_t size) {
    Raster memory = TakeImage();
    width_ = height_ = 0;
    Decode(data, size, std::move(memory));
}

// ---------------------------------------------------------------------------------------------
// BMP

namespace {

[[noreturn]] void BadBitmap(const char* why) {
    throw EInvalidGraphic(std::string("Bitmap image is not valid: ") + why);
}

// Little-endian reads; the caller has checked that the bytes lie inside the data.
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// One colour channel described by a bit mask, widened to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    explicit Channel(uint32_t m) : mask(m) {
        // An absent channel keeps mask 0 and reads as 0; the loop below needs at least one set bit
        // to end.
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        max = m >> shift;
    }
    uint32_t Get(uint32_t px) const {
        if (!mask) return 0;
        // 64 bits are needed because a wide mask times 255 overflows 32. With mask 0xF800, shift
        // is 11 and max 31, so a raw value of 16 becomes (4080 + 15) / 31 = 132.
        uint64_t v = (px & mask) >> shift;
        return static_cast<uint32_t>((v * 255 + max / 2) / max);
    }
};

}  // namespace

TBitmap::TBitmap(int w, int h, uint32_t argb) {
    SetImage(Raster(w, h, argb));
    width_ = Image().Width();
    height_ = Image().Height();
}

void TBitmap::LoadFromStream(TStream& stream) {
    const std::vector<uint8_t> bytes = stream.ReadAll();
    const uint8_t* d = bytes.data();
    const uint64_t n = bytes.size();
    constexpr uint64_t kFileHeader = 14;
    if (n < kFileHeader + 40) BadBitmap("too short");
    if (d[0] != 'B' || d[1] != 'M') BadBitmap("no BM signature");
    const uint64_t dataOffset = U32(d + 10);
    const uint64_t headerSize = U32(d + 14);
    if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124)
        BadBitmap("unsupported header");
    if (kFileHeader + headerSize > n) BadBitmap("header beyond the data");
    const uint8_t* h = d + kFileHeader;
    const int32_t width = static_cast<int32_t>(U32(h + 4));
    const int32_t rawHeight = static_cast<int32_t>(U32(h + 8));
    const unsigned bpp = U16(h + 14);
    const uint32_t compression = U32(h + 16);
    const uint32_t colorsUsed = U32(h + 32);
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) BadBitmap("bad dimensions");
    const bool topDown = rawHeight < 0;
    const int height = topDown ? -rawHeight : rawHeight;
    if (width > 32768 || height > 32768 || static_cast<uint64_t>(width) * height > kMaxPixels)
        BadBitmap("dimensions too large");
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) BadBitmap("unsupported bit depth");
    constexpr uint32_t kRgb = 0, kBitfields = 3;
    if (compression != kRgb && !(compression == kBitfields && bpp == 32)) BadBitmap("unsupported compression");

    uint64_t tablesEnd = kFileHeader + headerSize;
    uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
    if (compression == kBitfields) {
        const uint8_t* m = h + 40;
        if (headerSize == 40) {
            tablesEnd += 12;  // the three masks follow a plain info header
            if (tablesEnd > n) BadBitmap("colour masks beyond the data");
        }
        masks[0] = U32(m);
        masks[1] = U32(m + 4);
        masks[2] = U32(m + 8);
        if (headerSize >= 56) masks[3] = U32(m + 12);
    }
    std::vector<uint32_t> palette;
    if (bpp <= 8) {
        uint64_t count = colorsUsed ? colorsUsed : (1u << bpp);
        if (count > (1u << bpp)) BadBitmap("palette too large");
        if (tablesEnd + count * 4 > n) BadBitmap("palette beyond the data");
        for (uint64_t i = 0; i < count; ++i) {
            const uint8_t* e = d + tablesEnd + i * 4;
            palette.push_back(0xFF000000u | (static_cast<uint32_t>(e[2]) << 16) | (static_cast<uint32_t>(e[1]) << 8) |
                              e[0]);
        }
        tablesEnd += count * 4;
    }
    if (dataOffset < tablesEnd) BadBitmap("pixel data overlaps the header");
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * bpp + 7) / 8;
    const uint64_t stride = (static_cast<uint64_t>(width) * bpp + 31) / 32 * 4;
    // The last row may lack its padding; everything else must be there.
    if (dataOffset > n || n - dataOffset < stride * (height - 1) + rowBytes) BadBitmap("pixel data beyond the data");

    Raster out(width, height, 0xFF000000u);
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
    bool anyAlpha = false;
    for (int fileRow = 0; fileRow < height; ++fileRow) {
        const uint8_t* src = d + dataOffset + stride * fileRow;
        uint32_t* dst = out.Row(topDown ? fileRow : height - 1 - fileRow);
        for (int x = 0; x < width; ++x) {
            switch (bpp) {
                case 1:
                case 4:
                case 8: {
                    unsigned bitPos = static_cast<unsigned>(x) * bpp;
                    unsigned index = (src[bitPos / 8] >> (8 - bpp - bitPos % 8)) & ((1u << bpp) - 1);
                    dst[x] = index < palette.size() ? palette[index] : 0xFF000000u;
                    break;
                }
                case 24: {
                    const uint8_t* p = src + x * 3;
                    dst[x] =
                        0xFF000000u | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
                    break;
                }
                default: {
                    uint32_t px = U32(src + x * 4);
                    uint32_t a = alpha.Get(px);
                    anyAlpha = anyAlpha || a != 0;
                    dst[x] = (a << 24) | (red.Get(px) << 16) | (green.Get(px) << 8) | blue.Get(px);
                }
            }
        }
    }
    // 32-bit pixels without an alpha mask, or whose alpha is zero throughout, are opaque.
    if (bpp == 32 && !anyAlpha)
        for (uint32_t& p : out.Pixels()) p |= 0xFF000000u;

    width_ = out.Width();
    height_ = out.Height();
    SetImage(std::move(out));
}

// ---------------------------------------------------------------------------------------------
// Picture

void TPicture::SetGraphic(std::unique_ptr<TGraphic> g) {
    // With no size stored, the graphic keeps the one it already has.
    if (g && (displayW_ || displayH_)) g->SetDisplaySize(displayW_, displayH_);
    graphic_ = std::move(g);
    // Fires after the swap, so a handler sees the new graphic, or none after Clear.
    Changed();
}

void TPicture::SetDisplaySize(int w, int h) {
    displayW_ = w;
    displayH_ = h;
    // Pixels already decoded stay as they are; the new size takes effect at the next load.
    if (graphic_) graphic_->SetDisplaySize(w, h);
}

void TPicture::LoadFromFile(const std::string& cp1250Path) {
    size_t slash = cp1250Path.find_last_of("/\\");
    size_t dot = cp1250Path.rfind('.');
    // A dot before the last separator belongs to a folder name, so "a.b/photo" has no extension
    // and is refused.
    std::string ext = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                          ? Cp1250LowerCase(cp1250Path.substr(dot))
                          : std::string();
    std::unique_ptr<TGraphic> g;
    if (ext == ".jpg" || ext == ".jpeg")
        g = std::make_unique<TJPEGImage>();
    else if (ext == ".bmp")
        g = std::make_unique<TBitmap>();
    else
        throw EInvalidGraphic("Unknown picture file extension (" + ext + ")");
    // Must precede the load, because the JPEG decoder chooses its scale from this size.
    g->SetDisplaySize(displayW_, displayH_);
    g->LoadFromFile(cp1250Path);
    graphic_ = std::move(g);
    Changed();
}
