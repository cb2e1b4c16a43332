// The JPEG decoder on the input. EJPEG is the expected answer to a damaged picture. The last byte
// also gives the display size, so the decoder's DCT scaling is exercised.
#include <cstdlib>

#include "fuzz/FuzzSupport.h"
#include "toolkit/Exception.h"
#include "toolkit/Pictures.h"
#include "toolkit/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TBytesStream stream(data, static_cast<int64_t>(size));
    TJPEGImage jpeg;
    const int display = size > 0 ? data[size - 1] : 0;
    jpeg.SetDisplaySize(display, display);
    try {
        jpeg.LoadFromStream(stream);
    } catch (const EJPEG&) {
        return 0;
    }
    const Raster& image = jpeg.Image();
    if (jpeg.Empty() || image.Empty() || image.Width() > jpeg.Width() || image.Height() > jpeg.Height()) std::abort();
    if (image.Pixels().size() != static_cast<size_t>(image.Width()) * static_cast<size_t>(image.Height())) std::abort();
    return 0;
}
