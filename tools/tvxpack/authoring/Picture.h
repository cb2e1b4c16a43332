#pragma once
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

// Decodes a JPEG (libjpeg-turbo, through the toolkit's decoder), PNG (libpng), WebP (libwebp) or
// HEIF/HEIC (libheif) picture, recognised by its first bytes, and turns it upright: the EXIF
// orientation of a JPEG is applied, libheif applies a HEIF's own. Transparent parts are laid on
// white. `minSide` lets a large JPEG be decoded at a reduced scale whose shorter side still
// reaches it. Throws std::runtime_error with a reason a therapist can act on.
Raster DecodePicture(std::string_view bytes, int minSide = 0);

// The middle square of `picture`, scaled (pixman, area-averaging) to `side` x `side`.
Raster MiddleSquare(const Raster& picture, int side);

// A baseline (sequential) JFIF JPEG of the opaque raster, through libjpeg-turbo.
std::string EncodeBaselineJpeg(const Raster& picture, int quality = 85);

// The whole conversion: decode, orient, take the middle square, scale to at most kPictureSide,
// encode. A note about a small picture goes to `notes`. Throws as DecodePicture.
std::string ConvertPicture(std::string_view bytes, std::vector<std::string>& notes);

// The EXIF orientation (1..8) stored in a JPEG's APP1 segment, 1 when there is none.
int JpegOrientation(std::string_view jpeg);

// `picture` turned by an EXIF orientation: 6 is a quarter turn clockwise, 8 anticlockwise, 3 a
// half turn, 2/4 mirrored left-right / top-bottom, 5/7 mirrored across a diagonal.
Raster Oriented(const Raster& picture, int orientation);
