// The picture reader of tvxpack build (JPEG, PNG, WebP, HEIF by their first bytes): the header
// alone, the whole picture, its middle square, and the conversion to the exercise's square JPEG.
// The last byte of the input is the smallest side asked for.
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "tools/tvxpack/authoring/Picture.h"

namespace {

void CheckDecoded(const Raster& r) {
    if (r.Empty() || static_cast<uint64_t>(r.Width()) * r.Height() > kMaxDecodedPixels) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const int minSide = size > 0 ? data[size - 1] : 0;
    try {
        const PictureHeader header = ReadPictureHeader(bytes);
        if (header.width < 0 || header.height < 0) std::abort();
        (void)header.ConversionBytes(minSide);
        CheckDecoded(DecodePicture(bytes, minSide));
    } catch (const std::runtime_error&) {
    }
    try {
        const Raster square = DecodeMiddleSquare(bytes, minSide);
        CheckDecoded(square);
        if (square.Width() != square.Height()) std::abort();
    } catch (const std::runtime_error&) {
    }
    try {
        std::vector<std::string> notes;
        const Raster tile = DecodePicture(ConvertPicture(bytes, notes));
        if (tile.Width() != tile.Height() || tile.Width() > kPictureSide) std::abort();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
