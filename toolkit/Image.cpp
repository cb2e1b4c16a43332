/*
 * Places a picture inside the control and paints it, scaling only when it has to. Each change of
 * the picture is counted, may resize the control and asks for a repaint. Paint takes its target
 * from DestRect and then goes one of three ways: a plain copy when the sizes match, the JPEG's own
 * scaled pixels, or the cache kept here for other graphics and for transparent bitmaps.
 */
#include "toolkit/Image.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// TImage

TImage::TImage(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 105, 105);
    picture_.OnChange = [this] { PictureChanged(); };
}

TImage::~TImage() {
    // The callback refers to this image, so it is removed before the picture member is destroyed.
    picture_.OnChange = nullptr;
}

void TImage::PictureChanged() {
    // The count is part of the cache key, so a graphic changed in place, with the same address and
    // size, is still scaled again.
    ++changes_;
    DoAutoSize();
    Invalidate();
}

void TImage::DoAutoSize() {
    // Without a graphic, or with an empty one, the control keeps the size it has.
    if (!autoSize_ || !picture_.Graphic() || picture_.Width() <= 0 || picture_.Height() <= 0) return;
    SetBounds(Left(), Top(), picture_.Width(), picture_.Height());
}

void TImage::UpdateDisplaySize() {
    if (stretch_)
        picture_.SetDisplaySize(Width(), Height());
    else
        picture_.SetDisplaySize(0, 0);
}

void TImage::SetStretch(bool s) {
    if (s == stretch_) return;
    stretch_ = s;
    UpdateDisplaySize();
    Invalidate();
}

void TImage::SetCenter(bool c) {
    if (c == center_) return;
    center_ = c;
    Invalidate();
}

void TImage::SetProportional(bool p) {
    if (p == proportional_) return;
    proportional_ = p;
    Invalidate();
}

void TImage::SetTransparent(bool t) {
    if (t == transparent_) return;
    transparent_ = t;
    Invalidate();
}

// Has no early return: setting true again takes the picture's size once more. Switching it off
// leaves the size as it is.
void TImage::SetAutoSize(bool a) {
    autoSize_ = a;
    DoAutoSize();
}

void TImage::BoundsChanged() {
    if (stretch_) picture_.SetDisplaySize(Width(), Height());
}

TRect TImage::DestRect() const {
    const TGraphic* g = picture_.Graphic();
    if (!g || g->Empty()) return {};
    int cw = Width(), ch = Height();
    int w = g->Width(), h = g->Height();
    // A 200 x 100 picture in a 100 x 100 control: 200 * 100 exceeds 100 * 100, so the width limits
    // and the result is 100 x 50. The products are taken in 64 bits so that large sizes cannot
    // overflow.
    if (stretch_ || (proportional_ && (w > cw || h > ch))) {
        if (proportional_) {
            // The largest rectangle of the picture's proportions that fits.
            if (static_cast<int64_t>(w) * ch > static_cast<int64_t>(h) * cw) {
                h = static_cast<int>(static_cast<int64_t>(h) * cw / w);
                w = cw;
            } else {
                w = static_cast<int>(static_cast<int64_t>(w) * ch / h);
                h = ch;
            }
        } else {
            w = cw;
            h = ch;
        }
    }
    int x = 0, y = 0;
    if (center_) {
        // The offset is negative for a picture larger than the control, which then shows its
        // middle: 120 in 100 starts at -10.
        x = (cw - w) / 2;
        y = (ch - h) / 2;
    }
    return {x, y, x + w, y + h};
}

bool TImage::PaintsOpaque() const {
    const TGraphic* g = picture_.Graphic();
    return g && !g->Empty() && !g->Image().Empty() && dynamic_cast<const TJPEGImage*>(g) && DestRect() == ClientRect();
}

void TImage::Paint() {
    const TGraphic* g = picture_.Graphic();
    if (!g || g->Empty() || g->Image().Empty()) return;
    TRect dst = DestRect();
    if (dst.IsEmpty()) return;
    const Raster& src = g->Image();
    // Only bitmaps have a see-through colour. They skip the plain copy even at natural size,
    // because their pixels must be masked first.
    bool keyed = transparent_ && dynamic_cast<const TBitmap*>(g) != nullptr;
    if (!keyed && dst.Width() == src.Width() && dst.Height() == src.Height()) {
        Canvas()->DrawRaster(dst.Left, dst.Top, src);
        return;
    }
    if (dynamic_cast<const TJPEGImage*>(g)) {
        // A JPEG is opaque: its scaled pixels stay with it, for every copy shown at this size.
        bool scaled = false;
        Canvas()->DrawRaster(dst.Left, dst.Top, g->ScaledImage(dst.Width(), dst.Height(), &scaled));
        if (scaled) ++scaleCount_;
        return;
    }
    CacheKey key{g, changes_, src.Pixels().data(), src.Width(), src.Height(), dst.Width(), dst.Height(), keyed};
    if (!(key == cacheKey_) || cache_.Empty()) {
        const Raster* from = &src;
        Raster masked;
        if (keyed) {
            // A transparent bitmap lets the colour of its bottom-left pixel through.
            masked = src;
            // Only the low 24 bits are compared, while a matching pixel is cleared whole, its top
            // byte included. The work is done on a copy, so the picture keeps its own pixels.
            uint32_t clear = masked.Pixel(0, masked.Height() - 1) & 0xFFFFFF;
            for (uint32_t& p : masked.Pixels())
                if ((p & 0xFFFFFF) == clear) p = 0;
            from = &masked;
        }
        // A cache of the same size is reused, cleared first.
        if (cache_.Width() == dst.Width() && cache_.Height() == dst.Height())
            cache_.Fill(0);
        else
            cache_ = Raster(dst.Width(), dst.Height(), 0);
        TCanvas scaler(cache_);
        scaler.StretchRaster({0, 0, dst.Width(), dst.Height()}, *from);
        cacheKey_ = key;
        ++scaleCount_;
    }
    Canvas()->DrawRaster(dst.Left, dst.Top, cache_);
}
