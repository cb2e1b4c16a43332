#pragma once
// Where a painting put ink: the bounds of the pixels that differ from the background.
#include <algorithm>
#include <cstdint>

#include "toolkit/Graphics.h"
#include "toolkit/Types.h"

namespace tvxtest {

// The bounds of the pixels inside r that differ from `background`. Where there are none the
// answer is inverted ({r.Right, r.Bottom, r.Left, r.Top}), so it equals no real box.
inline TRect InkBounds(const Raster& picture, TRect r, uint32_t background) {
    TRect ink{r.Right, r.Bottom, r.Left, r.Top};
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            if (picture.Pixel(x, y) != background) {
                ink.Left = std::min(ink.Left, x);
                ink.Top = std::min(ink.Top, y);
                ink.Right = std::max(ink.Right, x + 1);
                ink.Bottom = std::max(ink.Bottom, y + 1);
            }
    return ink;
}

// The same over the whole picture.
inline TRect InkBounds(const Raster& picture, uint32_t background) {
    return InkBounds(picture, TRect{0, 0, picture.Width(), picture.Height()}, background);
}

}  // namespace tvxtest
