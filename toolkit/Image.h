#pragma once
#include <cstdint>

#include "toolkit/Controls.h"
#include "toolkit/Pictures.h"

// Shows a picture. Not stretched: natural size at the top-left, or centred with Center (a
// Proportional image also shrinks a picture larger than itself, keeping its proportions).
// Stretched: the whole image, or with Proportional the largest rectangle of the picture's
// proportions, centred with Center. While Stretch is on, the picture's display size is the image's
// size, so a JPEG loaded afterwards decodes at a scale that still covers it. Transparent
// makes the bottom-left pixel's colour of a bitmap see-through. AutoSize takes the picture's size
// whenever it changes. The scaled pixels are kept until the graphic, its pixels or the target size
// change, so repainting a large stretched picture costs one copy; a JPEG keeps them itself
// (TGraphic::ScaledImage), so its copies shown at the same size are not scaled again. 105 x 105.
class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* owner);
    ~TImage() override;

    TPicture* Picture() { return &picture_; }
    bool Stretch() const { return stretch_; }
    void SetStretch(bool s);
    bool Center() const { return center_; }
    void SetCenter(bool c);
    bool Proportional() const { return proportional_; }
    void SetProportional(bool p);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool t);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool a);

    // Where the picture is drawn, in the image's coordinates (empty without a picture).
    TRect DestRect() const;
    // How many times the scaled pixels were computed (the cache missed), for tests and benchmarks.
    int ScaleCount() const { return scaleCount_; }
    // A JPEG (which has no transparency) drawn over the whole image.
    bool PaintsOpaque() const override;

protected:
    void Paint() final;
    void BoundsChanged() override;

private:
    void PictureChanged();
    void UpdateDisplaySize();
    void DoAutoSize();

    TPicture picture_;
    bool stretch_ = false;
    bool center_ = false;
    bool proportional_ = false;
    bool transparent_ = false;
    bool autoSize_ = false;

    uint64_t changes_ = 0;  // picture changes so far
    struct CacheKey {
        const TGraphic* graphic = nullptr;
        uint64_t changes = 0;
        const uint32_t* pixels = nullptr;
        int srcW = 0, srcH = 0, dstW = 0, dstH = 0;
        bool transparent = false;
        bool operator==(const CacheKey&) const = default;
    };
    CacheKey cacheKey_;
    Raster cache_;
    int scaleCount_ = 0;
};
