#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/Graphics.h"

// Pictures of a material folder turned into what the exercise shows: a square baseline JPEG.
// The tiles of the exercise window are square and stretch their picture, so the middle square of
// a photo is kept rather than the whole photo squeezed.

// The side of a converted picture, the size of the sample material's pictures. Smaller pictures
// keep their own (shorter) side: enlarging adds nothing.
inline constexpr int kPictureSide = 400;

// Pictures whose side ends up below this look blurred on a tile; the build says so.
inline constexpr int kSmallPictureSide = 200;

// Pictures decoded to more pixels than this are refused, whatever their header claims; a JPEG
// counts at the reduced scale it is decoded at, so photos far larger than this still convert.
inline constexpr uint64_t kMaxDecodedPixels = 64ull * 1024 * 1024;

// Files larger than this are not read as pictures (a 100-megapixel JPEG takes some 60 MB).
inline constexpr uint64_t kMaxPictureFileBytes = 256ull * 1024 * 1024;

enum class PictureKind { Jpeg, Png, Webp, Heif };

// What a picture's header says, read without decoding any pixels.
struct PictureHeader {
    PictureKind kind = PictureKind::Jpeg;
    int width = 0, height = 0;  // as stored, before any turn
    bool progressive = false;   // a progressive JPEG: its decoder holds every coefficient at once
    int components = 3;         // of a JPEG
    // The memory the conversion to a tile needs beyond the file's own bytes, as an upper estimate.
    uint64_t ConversionBytes(int minSide) const;
};

// The kind by the first bytes (JPEG, PNG, WebP, HEIF/HEIC) and the size its header gives. Throws
// std::runtime_error with a reason a therapist can act on.
PictureHeader ReadPictureHeader(std::string_view bytes);

// Decodes a JPEG (libjpeg-turbo), PNG (libpng), WebP (libwebp) or HEIF/HEIC (libheif) picture,
// recognised by its first bytes, and turns it upright: the EXIF orientation of a JPEG is applied,
// libheif applies a HEIF's own. Transparent parts are laid on white. A JPEG is decoded at the
// smallest DCT scale whose shorter side still reaches `minSide` (0: full size). Every decoder is
// held to kMaxDecodedPixels of output (libheif through its own limit, before it decodes). Throws
// std::runtime_error with a reason a therapist can act on.
Raster DecodePicture(std::string_view bytes, int minSide = 0);

// The upright middle square of the picture, its side at least `minSide` where the picture has
// that many pixels: a JPEG is decoded at the smallest DCT scale that gives it, and only the rows
// and columns of the square. Throws as DecodePicture.
Raster DecodeMiddleSquare(std::string_view bytes, int minSide);

// The middle square of `picture`, scaled (pixman, area-averaging) to `side` x `side`.
Raster MiddleSquare(const Raster& picture, int side);

// A baseline (sequential) JFIF JPEG of the opaque raster, through libjpeg-turbo.
std::string EncodeBaselineJpeg(const Raster& picture, int quality = 85);

// The whole conversion: decode the middle square, orient it, scale it to at most kPictureSide,
// encode. A note about a small picture goes to `notes`. Throws as DecodePicture.
std::string ConvertPicture(std::string_view bytes, std::vector<std::string>& notes);

// The EXIF orientation (1..8) stored in a JPEG's APP1 segment, 1 when there is none.
int JpegOrientation(std::string_view jpeg);

// `picture` turned by an EXIF orientation: 6 is a quarter turn clockwise, 8 anticlockwise, 3 a
// half turn, 2/4 mirrored left-right / top-bottom, 5/7 mirrored across a diagonal.
Raster Oriented(const Raster& picture, int orientation);
