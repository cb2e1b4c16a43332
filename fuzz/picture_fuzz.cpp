// The picture reader of tvxpack build (JPEG, PNG, WebP, HEIF by their first bytes) and the
// conversion to the exercise's square JPEG.
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "tools/tvxpack/authoring/Picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const Raster r = DecodePicture(bytes, size > 0 ? data[size - 1] : 0);
        if (r.Empty() || static_cast<uint64_t>(r.Width()) * r.Height() > 64ull * 1024 * 1024) std::abort();
        std::vector<std::string> notes;
        const std::string jpeg = ConvertPicture(bytes, notes);
        const Raster square = DecodePicture(jpeg);
        if (square.Width() != square.Height() || square.Width() > kPictureSide) std::abort();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
