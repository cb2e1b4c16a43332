/*
 * Both directions use libpng's simplified png_image interface with one shared pixel format, so
 * raster words are written and read as they lie in memory. Saving reports failure by exception,
 * loading by returning false.
 */
#include "toolkit/Png.h"

#include <png.h>

#include <cstring>

#include "toolkit/Exception.h"

namespace {
// Rasters are 0xAARRGGBB words: bytes B, G, R, A on little-endian machines.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr png_uint_32 kFormat = PNG_FORMAT_ARGB;
#else
constexpr png_uint_32 kFormat = PNG_FORMAT_BGRA;
#endif
}  // namespace

void SavePng(const Raster& r, const std::string& utf8Path) {
    if (r.Empty()) throw EFileError("Cannot save an empty picture to " + utf8Path);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(r.Width());
    image.height = static_cast<png_uint_32>(r.Height());
    image.format = kFormat;
    // The stride of 0 tells libpng the rows are packed, width * 4 bytes each.
    if (!png_image_write_to_file(&image, utf8Path.c_str(), 0, r.Pixels().data(), 0, nullptr))
        throw EFileError("Cannot write PNG file " + utf8Path + ": " + image.message);
}

bool LoadPng(const std::string& utf8Path, Raster& out) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, utf8Path.c_str())) return false;
    // Must follow the begin call, which fills in the file's own format; setting it here makes
    // libpng convert.
    image.format = kFormat;
    if (image.width == 0 || image.height == 0 || image.width > 32768 || image.height > 32768) {
        png_image_free(&image);
        return false;
    }
    // Decoding into a local raster keeps a file that breaks off midway from touching `out`.
    Raster r(static_cast<int>(image.width), static_cast<int>(image.height), 0);
    if (!png_image_finish_read(&image, nullptr, r.Pixels().data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    out = std::move(r);
    return true;
}
