// The bitmap decoder on the input. EInvalidGraphic is the expected answer to a damaged bitmap.
#include <cstdlib>

#include "fuzz/FuzzSupport.h"
#include "toolkit/Exception.h"
#include "toolkit/Pictures.h"
#include "toolkit/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TBytesStream stream(data, static_cast<int64_t>(size));
    TBitmap bitmap;
    try {
        bitmap.LoadFromStream(stream);
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    const Raster& image = bitmap.Image();
    if (image.Empty() ||
        image.Pixels().size() != static_cast<size_t>(image.Width()) * static_cast<size_t>(image.Height()))
        std::abort();
    return 0;
}
