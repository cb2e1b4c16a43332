/*
 * Decodes JPEG, PNG, WebP and HEIF bytes into opaque 0xAARRGGBB rasters, cuts and scales the
 * middle square, and encodes it as a baseline JPEG. KindOf picks the format from the first bytes
 * and Decode passes them to that format's decoder, which checks the size before it allocates
 * pixels. Failures reach the caller as std::runtime_error; libjpeg's errors first jump back to the
 * frame that called it, and the function around that frame throws. ConvertPicture runs the whole
 * path. ReadPictureHeader reads the sides without decoding pixels, so that ConversionBytes can
 * estimate the memory beforehand.
 */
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
#include <new>
#include <stdexcept>

// jpeglib.h needs size_t and FILE declared before it, and jerror.h needs jpeglib.h's settings.
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on
#include <libexif/exif-data.h>
#include <libheif/heif.h>
#include <pixman.h>

#include "toolkit/Pictures.h"
#include "toolkit/Translate.h"

namespace {

// libjpeg's working memory for one picture. A progressive JPEG keeps all its coefficients until
// the last scan, about two bytes a sample: a 100-megapixel 4:2:0 photo needs some 300 MB.
constexpr long kMaxJpegMemory = 512l * 1024 * 1024;

// libheif's own limit on either side of a picture, checked as it reads the header. Before it
// decodes, the limit is brought down to the sides the header gives (and a little margin for the
// coded data's alignment): libheif then refuses coded data, or a grid of tiles, larger than what
// the header said, before it allocates anything for it.
constexpr int kMaxHeifSide = 16384;
constexpr int kHeifCodedMargin = 64;

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
// Both branches name the byte order that reads as 0xAARRGGBB in a uint32_t on the machine, so the
// libraries can work directly on a Raster's pixels.
constexpr J_COLOR_SPACE kXrgbSpace = JCS_EXT_XRGB;
constexpr png_uint_32 kPngArgb = PNG_FORMAT_ARGB;
#else
constexpr J_COLOR_SPACE kXrgbSpace = JCS_EXT_BGRX;  // bytes B,G,R,X: 0xXXRRGGBB on little-endian
constexpr png_uint_32 kPngArgb = PNG_FORMAT_BGRA;
#endif

// Not for use inside the functions that call setjmp: those return false, and their callers come
// here once libjpeg's frames are gone.
[[noreturn]] void Fail(const std::string& why) {
    throw std::runtime_error(why);
}

std::string TooLarge(uint64_t w, uint64_t h) {
    return Fmt(Tr("the picture would decode at %llu x %llu pixels, more than this tool reads (%llu megapixels)"),
               static_cast<unsigned long long>(w), static_cast<unsigned long long>(h),
               static_cast<unsigned long long>(kMaxDecodedPixels / (1024 * 1024)));
}

// What a picture library says, which it says in English only.
std::string LibraryReason(const std::string& english) {
    return ForeignText(english, TrMark("the picture is damaged or of a kind the picture library cannot read"));
}

// The sides come from fields of 32 bits or fewer, so their product fits in 64.
void CheckDecodedSize(uint64_t w, uint64_t h) {
    if (w == 0 || h == 0) Fail(Tr("the picture has no pixels"));
    if (w * h > kMaxDecodedPixels) Fail(TooLarge(w, h));
}

// Straight (not premultiplied) alpha laid on white, in place.
void LayOnWhite(Raster& r) {
    for (uint32_t& p : r.Pixels()) {
        const uint32_t a = p >> 24;
        if (a == 255) continue;
        // A weighted mean of the colour and white, where the 127 rounds to the nearest value.
        // Black at alpha 128 gives (0 + 255 * 127 + 127) / 255 = 127, and alpha 0 gives plain
        // white.
        auto mix = [a](uint32_t c) { return (c * a + 255 * (255 - a) + 127) / 255; };
        p = 0xFF000000u | mix((p >> 16) & 0xFF) << 16 | mix((p >> 8) & 0xFF) << 8 | mix(p & 0xFF);
    }
}

// The middle square of a raster.
Raster CropMiddle(Raster r) {
    // Used for PNG and WebP, which are decoded whole; the JPEG and HEIF decoders cut the square
    // themselves.
    const int side = std::min(r.Width(), r.Height());
    if (side == r.Width() && side == r.Height()) return r;
    // An odd surplus leaves the extra column or row at the right or bottom: width 7 with side 4
    // starts at 1 and leaves two columns on the right.
    const int ox = (r.Width() - side) / 2, oy = (r.Height() - side) / 2;
    Raster out(side, side);
    for (int y = 0; y < side; ++y) std::copy_n(r.Row(oy + y) + ox, side, out.Row(y));
    return out;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// Goes by the content, so a wrong file extension does no harm.
PictureKind KindOf(std::string_view b) {
    if (StartsWith(b, "\xFF\xD8\xFF")) return PictureKind::Jpeg;
    if (StartsWith(b, "\x89PNG\r\n\x1A\n")) return PictureKind::Png;
    // The four bytes between "RIFF" and "WEBP" hold a length and are not compared.
    if (StartsWith(b, "RIFF") && b.size() >= 12 && b.substr(8, 4) == "WEBP") return PictureKind::Webp;
    // Any file of this container family passes here, films included; libheif then decides whether
    // it holds a picture it can read.
    if (b.size() >= 12 && b.substr(4, 4) == "ftyp") return PictureKind::Heif;
    Fail(Tr("the file is not a JPEG, PNG, WebP or HEIF/HEIC picture"));
}

// ---- JPEG ---------------------------------------------------------------------------------------

// libjpeg's fatal errors jump back to the one frame that called into libjpeg; between the two lie
// only libjpeg's C frames, and that frame makes no object with a destructor after its setjmp.
template <class Info>
struct JpegSession {
    Info cinfo;
    // cinfo.err points at this member and JpegErrorExit counts back from it to the session, so a
    // session must stay where it is once it has been started.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    // Keeps libjpeg's words past the jump, after which cinfo is destroyed.
    char message[JMSG_LENGTH_MAX];
};
using DecodeSession = JpegSession<jpeg_decompress_struct>;
using EncodeSession = JpegSession<jpeg_compress_struct>;

// Info has to be the type of the running session: the place of mgr depends on the size of the
// cinfo before it, and a wrong type would lead to a wrong address.
template <class Info>
[[noreturn]] void JpegErrorExit(j_common_ptr c) {
    auto* s = reinterpret_cast<JpegSession<Info>*>(reinterpret_cast<char*>(c->err) - offsetof(JpegSession<Info>, mgr));
    c->err->format_message(c, s->message);
    std::longjmp(s->jump, 1);
}

// A picture the module's decoder would call damaged is damaged here too.
void JpegEmitMessage(j_common_ptr c, int level) {
    // libjpeg gives warnings the level -1; zero and above are trace messages.
    if (level >= 0) return;
    if (JpegWarningIsDamage(c->err->msg_code)) JpegErrorExit<jpeg_decompress_struct>(c);
    // Other warnings are counted, as libjpeg's own handler does, but not printed.
    c->err->num_warnings++;
}

// Call only after setjmp has filled s.jump, since each libjpeg call in here may jump to it. The
// bytes are not copied and must outlive the session.
void StartJpeg(DecodeSession& s, std::string_view bytes) {
    // An empty message tells nothing of an earlier use, should the decode fail without an error
    // from libjpeg.
    s.message[0] = '\0';
    // The error handlers go in before the decompressor is created, as creating it can fail too.
    s.cinfo.err = jpeg_std_error(&s.mgr);
    s.mgr.error_exit = JpegErrorExit<jpeg_decompress_struct>;
    s.mgr.emit_message = JpegEmitMessage;
    jpeg_create_decompress(&s.cinfo);
    // Possible only now: the memory manager is made by jpeg_create_decompress.
    s.cinfo.mem->max_memory_to_use = kMaxJpegMemory;
    jpeg_mem_src(&s.cinfo, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&s.cinfo, TRUE);
}

// The side of an n/8 scaled output, as libjpeg rounds it.
uint64_t ScaledSide(uint64_t side, unsigned n) {
    // Rounds up: 1001 at 1/8 gives (1001 + 7) / 8 = 126.
    return (side * n + 7) / 8;
}

// The smallest n of the scales n/8 whose shorter output side reaches minSide; 8 when none does
// or minSide is 0.
unsigned JpegScale(uint64_t w, uint64_t h, int minSide) {
    // For 4000 x 3000 and minSide 600, 1/8 gives a shorter side of 375, too small, and 2/8 gives
    // 750, so the answer is 2. Decoding at a small scale saves time and memory, and the picture is
    // never enlarged.
    if (minSide <= 0) return 8;
    for (unsigned n = 1; n < 8; ++n)
        if (std::min(ScaledSide(w, n), ScaledSide(h, n)) >= static_cast<uint64_t>(minSide)) return n;
    return 8;
}

// Converts one CMYK row. Files with an Adobe marker store the inks inverted, as most do.
void CmykToXrgb(const uint8_t* cmyk, uint32_t* out, int w, bool inverted) {
    for (int x = 0; x < w; ++x, cmyk += 4) {
        uint32_t c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        // Brings both forms to 255 for no ink. Each colour is then its ink value times black's:
        // 200 with 128 gives (25600 + 127) / 255 = 100.
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        out[x] = 0xFF000000u | ((c * k + 127) / 255) << 16 | ((m * k + 127) / 255) << 8 | ((y * k + 127) / 255);
    }
}

// What the decode frame fills in; it lives in the caller's frame.
struct JpegOutput {
    Raster image;
    std::vector<uint32_t> row;     // one delivered scanline when the square is cut from it
    std::vector<uint8_t> cmykRow;  // one CMYK scanline
    std::string failure;           // a failure of ours rather than of libjpeg
};

// Runs after setjmp in the decode frame, so an exception for lack of memory is turned into a
// return value; the frame can then destroy the decompressor. rowPixels is the delivered width,
// which may be more than w.
bool Allocate(JpegOutput& out, int w, int h, size_t rowPixels, bool cmyk) noexcept {
    try {
        out.image = Raster(w, h, 0xFF000000u);
        out.row.resize(rowPixels);
        if (cmyk) out.cmykRow.resize(rowPixels * 4);
        return true;
    } catch (const std::bad_alloc&) {
        out.failure = Tr("there is not enough memory for the picture");
        return false;
    }
}

// Decodes at the scale whose shorter side reaches minSide; with `square` only the middle square's
// rows and columns. False with the reason in s.message or out.failure.
bool DecodeJpegInto(DecodeSession& s, std::string_view bytes, int minSide, bool square, JpegOutput& out) {
    // A libjpeg error comes back here as a second return from setjmp. This branch uses nothing but
    // s, because locals changed after setjmp have no dependable value then.
    if (setjmp(s.jump)) {
        jpeg_destroy_decompress(&s.cinfo);
        return false;
    }
    StartJpeg(s, bytes);
    jpeg_decompress_struct& ci = s.cinfo;
    // libjpeg turns YCCK into CMYK but neither of them into RGB, so these two go through
    // CmykToXrgb.
    const bool cmyk = ci.jpeg_color_space == JCS_CMYK || ci.jpeg_color_space == JCS_YCCK;
    ci.out_color_space = cmyk ? JCS_CMYK : kXrgbSpace;
    ci.scale_num = JpegScale(ci.image_width, ci.image_height, minSide);
    ci.scale_denom = 8;
    // Gives the scaled sides before decoding starts, so a picture that is too large is refused
    // before its pixels are allocated.
    jpeg_calc_output_dimensions(&ci);
    const JDIMENSION side = std::min(ci.output_width, ci.output_height);
    const JDIMENSION w = square ? side : ci.output_width, h = square ? side : ci.output_height;
    // Counts the pixels that are kept, which for a square is the square alone.
    if (w == 0 || h == 0 || static_cast<uint64_t>(w) * h > kMaxDecodedPixels) {
        out.failure = TooLarge(w, h);
        jpeg_destroy_decompress(&ci);
        return false;
    }
    jpeg_start_decompress(&ci);
    // The decoder delivers whole iMCU columns: from a boundary at or left of the square's first
    // column, at least as wide as the square.
    const JDIMENSION x0 = (ci.output_width - w) / 2;
    // jpeg_crop_scanline moves left back to a boundary, widens width and sets ci.output_width to
    // the new width, so x0 has to be worked out first. With columns of 16 and x0 = 100, left
    // becomes 96 and each row starts with 4 pixels too many. The call belongs between the start
    // and the first scanline.
    JDIMENSION left = x0, width = ci.output_width;
    if (w < ci.output_width) {
        width = w;
        jpeg_crop_scanline(&ci, &left, &width);
    }
    if (!Allocate(out, static_cast<int>(w), static_cast<int>(h), width, cmyk)) {
        jpeg_destroy_decompress(&ci);
        return false;
    }
    const JDIMENSION y0 = (ci.output_height - h) / 2;
    // Skipped rows need no buffer. ERREXIT goes through error_exit and so ends in the setjmp
    // branch above.
    if (y0 > 0 && jpeg_skip_scanlines(&ci, y0) != y0) ERREXIT(&ci, JERR_TOO_LITTLE_DATA);
    for (JDIMENSION y = 0; y < h; ++y) {
        uint32_t* target = out.image.Row(static_cast<int>(y));
        // Rows go straight into the raster when they have its width and format; otherwise they
        // pass through a buffer from which the square's columns are copied.
        JSAMPROW row = cmyk         ? out.cmykRow.data()
                       : width == w ? reinterpret_cast<JSAMPROW>(target)
                                    : reinterpret_cast<JSAMPROW>(out.row.data());
        if (jpeg_read_scanlines(&ci, &row, 1) != 1) ERREXIT(&ci, JERR_TOO_LITTLE_DATA);
        if (cmyk)
            CmykToXrgb(out.cmykRow.data() + static_cast<size_t>(x0 - left) * 4, target, static_cast<int>(w),
                       ci.saw_Adobe_marker);
        else if (width != w)
            std::copy_n(out.row.data() + (x0 - left), w, target);
    }
    // The rows below a square are not needed; the whole picture is read to its end.
    if (ci.output_scanline == ci.output_height) jpeg_finish_decompress(&ci);
    // Also ends a square whose lower rows were not read; jpeg_finish_decompress would take the
    // unread rows for an error.
    jpeg_destroy_decompress(&ci);
    return true;
}

// The session and the output live here, outside the frame with the setjmp, so no jump passes over
// their destructors.
Raster DecodeJpeg(std::string_view bytes, int minSide, bool square) {
    DecodeSession session;
    JpegOutput out;
    if (!DecodeJpegInto(session, bytes, minSide, square, out))
        Fail(out.failure.empty() ? Fmt(Tr("the JPEG picture cannot be decoded: %s"), LibraryReason(session.message))
                                 : out.failure);
    // libjpeg leaves the value of the fourth byte open, and a Raster's pixels are to be opaque.
    for (uint32_t& p : out.image.Pixels()) p |= 0xFF000000u;
    // Turning after the cut is enough: the middle square stays in the middle, and JpegScale looked
    // at the shorter side, which a turn does not change.
    return Oriented(out.image, JpegOrientation(bytes));
}

// Gives the sides as stored, before any scaling or turning by the orientation tag.
bool ReadJpegHeader(DecodeSession& s, std::string_view bytes, PictureHeader& h) {
    if (setjmp(s.jump)) {
        jpeg_destroy_decompress(&s.cinfo);
        return false;
    }
    StartJpeg(s, bytes);
    h.width = static_cast<int>(s.cinfo.image_width);
    h.height = static_cast<int>(s.cinfo.image_height);
    h.progressive = s.cinfo.progressive_mode != 0;
    h.components = s.cinfo.num_components;
    jpeg_destroy_decompress(&s.cinfo);
    return true;
}

// ---- PNG, WebP ----------------------------------------------------------------------------------

struct PngImage {
    // libpng's simplified interface wants the structure zeroed and its version set before the
    // first call. The destructor frees what libpng holds, also when Fail throws halfway.
    png_image image;
    PngImage() {
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
    }
    ~PngImage() { png_image_free(&image); }
};

void BeginPng(PngImage& png, std::string_view bytes) {
    if (!png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size()))
        Fail(Fmt(Tr("the PNG picture cannot be read: %s"), LibraryReason(png.image.message)));
}

Raster DecodePng(std::string_view bytes) {
    PngImage png;
    BeginPng(png, bytes);
    CheckDecodedSize(png.image.width, png.image.height);
    // Set between the two calls: libpng then converts palette, grey and 16-bit pictures to this
    // one layout, with straight alpha as LayOnWhite needs it.
    png.image.format = kPngArgb;
    Raster r(static_cast<int>(png.image.width), static_cast<int>(png.image.height));
    // A row stride of 0 means rows without gaps, which is how the Raster's pixels have to lie.
    if (!png_image_finish_read(&png.image, nullptr, r.Pixels().data(), 0, nullptr))
        Fail(Fmt(Tr("the PNG picture cannot be decoded: %s"), LibraryReason(png.image.message)));
    LayOnWhite(r);
    return r;
}

void WebpSize(std::string_view bytes, int& w, int& h) {
    if (!WebPGetInfo(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &w, &h))
        Fail(Tr("the WebP picture cannot be read"));
}

Raster DecodeWebp(std::string_view bytes) {
    int w = 0, h = 0;
    WebpSize(bytes, w, h);
    CheckDecodedSize(static_cast<uint64_t>(w), static_cast<uint64_t>(h));
    // libwebp writes straight into the raster. It is told the size of the buffer and refuses to
    // write when the picture would not fit.
    Raster r(w, h);
    auto* pixels = reinterpret_cast<uint8_t*>(r.Pixels().data());
    const size_t size = r.Pixels().size() * 4;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    const bool decoded = WebPDecodeARGBInto(data, bytes.size(), pixels, size, w * 4) != nullptr;
#else
    const bool decoded = WebPDecodeBGRAInto(data, bytes.size(), pixels, size, w * 4) != nullptr;
#endif
    if (!decoded) Fail(Tr("the WebP picture cannot be decoded"));
    LayOnWhite(r);
    return r;
}

// ---- HEIF ---------------------------------------------------------------------------------------

struct HeifPicture {
    // The order matters: members are destroyed from the last to the first, so the handle is
    // released before its context.
    std::unique_ptr<heif_context, void (*)(heif_context*)> ctx{heif_context_alloc(), heif_context_free};
    std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> handle{nullptr, heif_image_handle_release};
};

// `failed`: the message (a format with the library's reason as %s).
void CheckHeif(heif_error e, const char* failed) {
    if (e.code == heif_error_Ok) return;
    // The limit has a message of its own, which names the number of pixels; other errors pass on
    // the library's text.
    if (e.subcode == heif_suberror_Security_limit_exceeded)
        Fail(Fmt(Tr("the HEIF picture is larger than this tool reads (more than %d pixels a side)"), kMaxHeifSide));
    // The message may be null. Blanks and line ends at its end would spoil the sentence it is put
    // into.
    std::string why = e.message ? e.message : "";
    while (!why.empty() && static_cast<unsigned char>(why.back()) <= ' ') why.pop_back();
    Fail(Fmt(Tr(failed), LibraryReason(why)));
}

void OpenHeif(HeifPicture& p, std::string_view bytes) {
    if (!p.ctx) Fail(Tr("the HEIF reader cannot be started"));
    // Has to be set before the read, since the header's sides are tested against it there.
    heif_context_set_maximum_image_size_limit(p.ctx.get(), kMaxHeifSide);
    // The context keeps pointing into the bytes, so they must outlive p, through the decoding as
    // well.
    CheckHeif(heif_context_read_from_memory_without_copy(p.ctx.get(), bytes.data(), bytes.size(), nullptr),
              TrMark("the HEIF picture cannot be read: %s"));
    heif_image_handle* raw = nullptr;
    CheckHeif(heif_context_get_primary_image_handle(p.ctx.get(), &raw), TrMark("the HEIF picture cannot be read: %s"));
    p.handle.reset(raw);
}

// The sides the header gives: the stored (coded) picture's, and the shown one's after its turn
// and cut.
int HeifDeclaredSide(const heif_image_handle* h) {
    // A turn swaps the sides and a cut makes them smaller, so the largest of all four is taken:
    // 4032 x 3024 stored and shown as 3024 x 4032 gives 4032.
    return std::max({heif_image_handle_get_ispe_width(h), heif_image_handle_get_ispe_height(h),
                     heif_image_handle_get_width(h), heif_image_handle_get_height(h)});
}

// Decodes the whole picture even for a square and takes only the square's pixels over into the
// raster.
Raster DecodeHeif(std::string_view bytes, bool square) {
    HeifPicture p;
    OpenHeif(p, bytes);
    CheckDecodedSize(static_cast<uint64_t>(heif_image_handle_get_width(p.handle.get())),
                     static_cast<uint64_t>(heif_image_handle_get_height(p.handle.get())));
    const int declared = HeifDeclaredSide(p.handle.get());
    // For a declared side of 4032 the limit falls from 16384 to 4096.
    heif_context_set_maximum_image_size_limit(p.ctx.get(), std::min(kMaxHeifSide, declared + kHeifCodedMargin));
    heif_image* raw = nullptr;
    // The default decoding options apply the picture's rotation and mirroring.
    const heif_error e =
        heif_decode_image(p.handle.get(), &raw, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr);
    // Tested before CheckHeif, whose message for the same error names the general limit; here the
    // lowered one was passed.
    if (e.code != heif_error_Ok && e.subcode == heif_suberror_Security_limit_exceeded)
        Fail(Fmt(Tr("the HEIF picture's coded data is larger than its header says (%d x %d pixels); it is not read"),
                 heif_image_handle_get_width(p.handle.get()), heif_image_handle_get_height(p.handle.get())));
    CheckHeif(e, TrMark("the HEIF picture cannot be decoded: %s"));
    // Takes ownership once the decode is known to have worked; the image is then released on each
    // way out.
    std::unique_ptr<heif_image, void (*)(const heif_image*)> image(raw, heif_image_release);
    const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!plane || w <= 0 || h <= 0) Fail(Tr("the HEIF picture cannot be decoded"));
    // Checked a second time because these are the sides of the decoded image, and the first check
    // saw only the header's.
    CheckDecodedSize(static_cast<uint64_t>(w), static_cast<uint64_t>(h));
    const int side = std::min(w, h);
    const int outW = square ? side : w, outH = square ? side : h;
    const int ox = (w - outW) / 2, oy = (h - outH) / 2;
    Raster r(outW, outH);
    for (int y = 0; y < outH; ++y) {
        // Rows are reached by the stride and not by w * 4, since libheif may pad them.
        const uint8_t* q = plane + static_cast<ptrdiff_t>(y + oy) * stride + static_cast<ptrdiff_t>(ox) * 4;
        uint32_t* row = r.Row(y);
        // Shifts put the R, G, B, A bytes in place by value, so this needs no branch for the
        // machine's byte order.
        for (int x = 0; x < outW; ++x, q += 4)
            row[x] = static_cast<uint32_t>(q[3]) << 24 | static_cast<uint32_t>(q[0]) << 16 |
                     static_cast<uint32_t>(q[1]) << 8 | q[2];
    }
    LayOnWhite(r);
    return r;
}

// minSide has an effect on JPEG alone; the other formats come at full size and may be much larger.
Raster Decode(std::string_view bytes, int minSide, bool square) {
    switch (KindOf(bytes)) {
        case PictureKind::Jpeg:
            return DecodeJpeg(bytes, minSide, square);
        case PictureKind::Png:
            return square ? CropMiddle(DecodePng(bytes)) : DecodePng(bytes);
        case PictureKind::Webp:
            return square ? CropMiddle(DecodeWebp(bytes)) : DecodeWebp(bytes);
        case PictureKind::Heif:
            return DecodeHeif(bytes, square);
    }
    // KindOf has already refused everything else; this gives the function an end for values
    // outside the four cases.
    Fail(Tr("the file is not a JPEG, PNG, WebP or HEIF/HEIC picture"));
}

// Like the decode frame, it makes no object with a destructor, and it reports failure by its
// return value.
bool EncodeJpegInto(EncodeSession& s, const Raster& picture, int quality, unsigned char** out, unsigned long* size) {
    s.cinfo.err = jpeg_std_error(&s.mgr);
    s.mgr.error_exit = JpegErrorExit<jpeg_compress_struct>;
    if (setjmp(s.jump)) {
        jpeg_destroy_compress(&s.cinfo);
        return false;
    }
    jpeg_create_compress(&s.cinfo);
    // The buffer is null at the start, so libjpeg allocates one and makes it larger as needed.
    jpeg_mem_dest(&s.cinfo, out, size);
    s.cinfo.image_width = static_cast<JDIMENSION>(picture.Width());
    s.cinfo.image_height = static_cast<JDIMENSION>(picture.Height());
    s.cinfo.input_components = 4;
    // Set before jpeg_set_defaults, which derives the file's colour space from it. The quality
    // comes after, because the defaults would overwrite its tables.
    s.cinfo.in_color_space = kXrgbSpace;
    jpeg_set_defaults(&s.cinfo);  // baseline: one sequential scan, Huffman coding
    // TRUE keeps the quantisation values within 255, as a baseline JPEG requires.
    jpeg_set_quality(&s.cinfo, quality, TRUE);
    // Works out Huffman tables for this very picture, which makes the file smaller and leaves it
    // baseline.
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

// An estimate of the memory that decoding the middle square takes, so minSide should be the value
// given to the decoder. Negative sides count as zero.
uint64_t PictureHeader::ConversionBytes(int minSide) const {
    const uint64_t w = static_cast<uint64_t>(std::max(width, 0)), h = static_cast<uint64_t>(std::max(height, 0));
    if (kind == PictureKind::Jpeg) {
        // A progressive 4000 x 3000 picture with three components and minSide 600 is decoded at
        // 2/8, as 1000 x 750. The square and its copy take 2 * 750 * 750 * 4 = 4,500,000 bytes,
        // the row allowance 20,000 and the coefficients 72,000,000.
        const unsigned n = JpegScale(w, h, minSide);
        const uint64_t ow = ScaledSide(w, n), oh = ScaledSide(h, n), side = std::min(ow, oh);
        // The square, its turned copy and one scanline; a progressive picture's coefficients.
        const uint64_t coefficients = progressive ? w * h * static_cast<uint64_t>(components) * 2 : 0;
        // Both parts are capped where the decoder stops: at the largest picture it accepts and at
        // the memory libjpeg is allowed.
        return std::min<uint64_t>(2 * side * side * 4 + ow * 4 * 5, 2 * kMaxDecodedPixels * 4) +
               std::min<uint64_t>(coefficients, kMaxJpegMemory);
    }
    // Larger pictures are refused by CheckDecodedSize before their pixels are allocated, so they
    // cost no more than this.
    const uint64_t pixels = std::min(w * h, kMaxDecodedPixels);
    // PNG and WebP decode into the picture itself, then the square is copied; libheif first
    // decodes planes of luma and chroma and makes interleaved RGBA of them.
    return pixels * 4 * (kind == PictureKind::Heif ? 4 : 2);
}

// Throws for an unknown kind or an unreadable header, but does not judge the size. JPEG sides are
// the stored ones and HEIF sides the shown ones; progressive and components are filled in for JPEG
// only.
PictureHeader ReadPictureHeader(std::string_view bytes) {
    PictureHeader h;
    h.kind = KindOf(bytes);
    switch (h.kind) {
        case PictureKind::Jpeg: {
            DecodeSession session;
            if (!ReadJpegHeader(session, bytes, h))
                Fail(Fmt(Tr("the JPEG picture cannot be read: %s"), LibraryReason(session.message)));
            break;
        }
        case PictureKind::Png: {
            PngImage png;
            BeginPng(png, bytes);
            // libpng gives unsigned 32-bit sides. The cap keeps them positive as int and their
            // product, at most 2 to the 60th, within 64 bits.
            h.width = static_cast<int>(std::min<png_uint_32>(png.image.width, 1u << 30));
            h.height = static_cast<int>(std::min<png_uint_32>(png.image.height, 1u << 30));
            break;
        }
        case PictureKind::Webp:
            WebpSize(bytes, h.width, h.height);
            break;
        case PictureKind::Heif: {
            HeifPicture p;
            OpenHeif(p, bytes);
            h.width = heif_image_handle_get_width(p.handle.get());
            h.height = heif_image_handle_get_height(p.handle.get());
            break;
        }
    }
    return h;
}

int JpegOrientation(std::string_view jpeg) {
    // libexif is given the whole file and finds the EXIF segment itself.
    ExifData* exif = exif_data_new_from_data(reinterpret_cast<const unsigned char*>(jpeg.data()),
                                             static_cast<unsigned int>(jpeg.size()));
    if (!exif) return 1;
    int orientation = 1;
    // The type and the size are tested before two bytes are read as a number. The entry belongs to
    // exif, so it is read before the release below.
    if (ExifEntry* e = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
        e && e->format == EXIF_FORMAT_SHORT && e->components >= 1 && e->size >= 2)
        orientation = exif_get_short(e->data, exif_data_get_byte_order(exif));
    exif_data_unref(exif);
    // Tag values outside 1 to 8 count as upright.
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

Raster Oriented(const Raster& picture, int orientation) {
    if (orientation <= 1 || orientation > 8) return picture;
    const int w = picture.Width(), h = picture.Height();
    const bool turned = orientation >= 5;  // 5..8 swap the sides
    // Orientations 5 to 8 turn a picture of 4 x 3 into one of 3 x 4.
    Raster out(turned ? h : w, turned ? w : h);
    for (int y = 0; y < out.Height(); ++y) {
        uint32_t* row = out.Row(y);
        for (int x = 0; x < out.Width(); ++x) {
            int sx = x, sy = y;
            // Finds the source pixel for each output pixel. 2 mirrors left to right, 3 is a half
            // turn, 4 mirrors top to bottom, 5 and 7 mirror across the diagonals, 6 is a quarter
            // turn clockwise and 8 one counter-clockwise. With 6 and a 4 x 3 source, output (0, 0)
            // takes source (0, 2), so the bottom left corner moves to the top left.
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
    return Decode(bytes, minSide, false);
}

// The square may be larger than minSide, and it is smaller when the picture itself is;
// MiddleSquare brings it to an exact side.
Raster DecodeMiddleSquare(std::string_view bytes, int minSide) {
    return Decode(bytes, minSide, true);
}

// Needs a picture with pixels and a side above zero, as the scale is a quotient of the two.
Raster MiddleSquare(const Raster& picture, int side) {
    const int w = picture.Width(), h = picture.Height();
    const int square = std::min(w, h);
    const int ox = (w - square) / 2, oy = (h - square) / 2;
    Raster out(side, side);
    // pixman works on the rasters' own memory, so both must outlive the images. The source is only
    // read, despite the const_cast.
    pixman_image_t* src =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, const_cast<uint32_t*>(picture.Pixels().data()), w * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, side, side, out.Pixels().data(), side * 4);
    // Source pixels for each output pixel: a square of 600 brought to 200 gives 3.
    const double scale = static_cast<double>(square) / side;
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    // pixman's transform leads from the output to the source, hence the scale itself and not its
    // inverse. For 800 x 600 to 200 the offset is 100, so output column 10 starts at source column
    // 10 * 3 + 100 = 130.
    t.matrix[0][0] = pixman_double_to_fixed(scale);
    t.matrix[1][1] = pixman_double_to_fixed(scale);
    t.matrix[0][2] = pixman_int_to_fixed(ox);
    t.matrix[1][2] = pixman_int_to_fixed(oy);
    pixman_image_set_transform(src, &t);
    // The filter reaches past the border at the edges. Repeating the edge pixels there keeps the
    // transparent black outside from darkening them.
    pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
    if (scale > 1.0) {
        // Every output pixel averages the source pixels it covers, so a photo shrunk tenfold
        // does not flicker into a grid of single samples.
        int n = 0;
        pixman_fixed_t* params = pixman_filter_create_separable_convolution(
            &n, pixman_double_to_fixed(scale), pixman_double_to_fixed(scale), PIXMAN_KERNEL_LINEAR,
            PIXMAN_KERNEL_LINEAR, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 4, 4);
        // pixman copies the parameters, so they are freed at once.
        pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
        std::free(params);
    } else {
        // At the same size or when enlarging, each output pixel covers no more than one source
        // pixel, and blending the neighbours is enough.
        pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    }
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, side, side);
    // Frees pixman's own structures only; the pixels stay with the rasters.
    pixman_image_unref(src);
    pixman_image_unref(dst);
    // The top byte has no meaning in this pixel format, so the pixels are made opaque again.
    for (uint32_t& p : out.Pixels()) p |= 0xFF000000u;
    return out;
}

// The string is made here and not in the frame with the setjmp, so that no jump can pass over it.
std::string EncodeBaselineJpeg(const Raster& picture, int quality) {
    EncodeSession session;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const bool ok = EncodeJpegInto(session, picture, quality, &out, &size);
    std::string bytes = ok ? std::string(reinterpret_cast<char*>(out), size) : std::string();
    std::free(out);
    if (!ok) Fail(Tr("the picture cannot be encoded as JPEG"));
    return bytes;
}

std::string ConvertPicture(std::string_view bytes, std::vector<std::string>& notes) {
    // Giving the target side lets a large JPEG be decoded at a reduced scale that still reaches
    // it.
    const Raster square = DecodeMiddleSquare(bytes, kPictureSide);
    // A smaller square keeps its own side; pictures are shrunk but never enlarged.
    const int side = std::min(square.Width(), kPictureSide);
    if (side < kSmallPictureSide) {
        // The square no longer tells the original sides, so the header is read for the message.
        // JPEG sides are swapped for a quarter turn, to name them as the picture is seen; those of
        // HEIF are turned already.
        const PictureHeader h = ReadPictureHeader(bytes);
        const bool turned = h.kind == PictureKind::Jpeg && JpegOrientation(bytes) >= 5;
        notes.push_back(Fmt(Tr("the picture is small (%d x %d pixels) and will look blurred on a tile"),
                            static_cast<int>(turned ? h.height : h.width),
                            static_cast<int>(turned ? h.width : h.height)));
    }
    return EncodeBaselineJpeg(MiddleSquare(square, side));
}
