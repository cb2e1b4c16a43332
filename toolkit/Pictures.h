#pragma once
#include <functional>
#include <memory>
#include <string>

#include "toolkit/Graphics.h"
#include "toolkit/Streams.h"

// Pictures: a graphic decodes itself from a stream into a Raster; a picture holds one graphic.

class TGraphic {
public:
    virtual ~TGraphic() = default;
    // Decodes from the stream's current position to its end. On failure the graphic keeps what it
    // held before and the decoder's exception (EJPEG, EInvalidGraphic) propagates.
    virtual void LoadFromStream(TStream& s) = 0;
    // Throws EFileError when the file cannot be read, else as LoadFromStream.
    void LoadFromFile(const std::string& cp1250Path);
    // Natural picture size.
    virtual int Width() const { return width_; }
    virtual int Height() const { return height_; }
    bool Empty() const { return Width() <= 0 || Height() <= 0; }
    // Decoded pixels; may be smaller than Width x Height for a JPEG decoded at a reduced scale.
    // Copies of a graphic share them: copying a decoded picture copies no pixels.
    const Raster& Image() const;
    // The size the picture will be shown at; 0,0 (or any size not above 0 in both directions) is
    // the natural size. Set before loading: it only steers decoding.
    void SetDisplaySize(int w, int h) {
        displayW_ = w;
        displayH_ = h;
    }
    int DisplayWidth() const { return displayW_; }
    int DisplayHeight() const { return displayH_; }
    // The pixels scaled to w x h (TCanvas::StretchRaster), kept with the pixels until they or the
    // size change, and shared, like the pixels, with the copies of the graphic: a picture handed
    // out again is scaled once for every image that shows it at that size. `scaled` tells whether
    // this call computed them. For opaque pixels: what lay under them is not kept.
    const Raster& ScaledImage(int w, int h, bool* scaled = nullptr) const;

protected:
    // Pixels of this graphic alone, to write into: shared ones are copied first.
    Raster& OwnImage();
    void SetImage(Raster r) {
        image_ = std::make_shared<Raster>(std::move(r));
        ForgetScaled();
    }
    // The pixels, if this graphic alone holds them; empty otherwise (and the graphic is left
    // without pixels either way).
    Raster TakeImage();

    std::shared_ptr<Raster> image_;  // null: no pixels
    int width_ = 0, height_ = 0, displayW_ = 0, displayH_ = 0;

private:
    struct Scaled {
        bool valid = false;
        Raster pixels;
    };
    // The pixels changed: the scaled ones no longer hold. Memory this graphic alone holds is
    // kept for the next scaling, so a run of pictures of one size allocates none.
    void ForgetScaled();
    mutable std::shared_ptr<Scaled> scaled_;  // null: never had pixels
};

// Whether a libjpeg warning (its message code, JWRN_...) means that pixel data are missing or
// damaged: the file ends early, a marker or a bad code stands in the entropy data, the scans come
// out of order. Every JPEG reader here counts such a warning as an error.
bool JpegWarningIsDamage(int messageCode);

// JPEG through libjpeg-turbo. Every decoding error raises EJPEG, and so do damaged or missing
// entropy data (a truncated file included), which libjpeg itself only warns about; harmless
// warnings (extra bytes between markers, unknown marker revisions) are ignored. Decodes with DCT
// scaling: of the scales n/8 (n = 1..8) whose output covers the display size in both directions,
// the one whose decoding plus scaling to the display size is the least work (libjpeg-turbo's full
// size decodes several times faster a pixel than 7/8, so the full size wins where it needs no
// averaging); full size when no display size is set or it is not smaller than the picture.
// Grayscale, CMYK and YCCK pictures become RGB. Pictures above 64 megapixels are refused.
class TJPEGImage : public TGraphic {
public:
    void LoadFromStream(TStream& s) override;
    // Decodes bytes in memory into the memory of the picture before when the new one comes out
    // of its size and no copy shares that memory, so a run of pictures of one size allocates
    // nothing. Unlike LoadFromStream, a
    // failure leaves the picture empty, not as it was (the error propagates).
    void LoadInPlace(const uint8_t* data, size_t size);
    int ScaleNumerator() const { return scaleNum_; }  // of the last decode; 8 = full size

private:
    // Decodes into `memory` when it has the picture's size (else into new memory) and takes the
    // result; on failure the picture stays as it is and EJPEG propagates.
    void Decode(const uint8_t* data, size_t size, Raster memory);
    int scaleNum_ = 8;
};

// BMP from memory: file header + BITMAPINFOHEADER (or the V2..V5 extensions), 1, 4, 8, 24 and
// 32 bits per pixel, uncompressed (BI_RGB, and BI_BITFIELDS for 32 bits), bottom-up and top-down.
// 32-bit pixels are opaque unless the header gives an alpha mask and some pixel uses it. Anything
// broken (bad magic, a header or data that do not fit, zero or absurd dimensions, an unsupported
// depth or compression) raises EInvalidGraphic; palette indices beyond the palette are black.
// Can also be made empty or with a size for drawing into.
class TBitmap : public TGraphic {
public:
    TBitmap() = default;
    TBitmap(int w, int h, uint32_t argb = 0xFFFFFFFF);
    void LoadFromStream(TStream& s) override;
    // The bitmap's size is the size of its pixels.
    int Width() const override { return Image().Width(); }
    int Height() const override { return Image().Height(); }
    Raster& Pixels() { return OwnImage(); }
};

// Holds one graphic (or none).
class TPicture {
public:
    TGraphic* Graphic() const { return graphic_.get(); }
    // Releases the previous graphic, passes the display size on and fires OnChange.
    void SetGraphic(std::unique_ptr<TGraphic> g);
    // Chooses the kind by extension (.jpg/.jpeg -> TJPEGImage, .bmp -> TBitmap, any letter case;
    // otherwise EInvalidGraphic), passes the display size on and decodes. On failure the previous
    // graphic stays and the exception propagates.
    void LoadFromFile(const std::string& cp1250Path);
    void Clear() { SetGraphic(nullptr); }
    int Width() const { return graphic_ ? graphic_->Width() : 0; }
    int Height() const { return graphic_ ? graphic_->Height() : 0; }
    // Remembered and given to the current graphic and every graphic set later.
    void SetDisplaySize(int w, int h);
    void Changed() {
        if (OnChange) OnChange();
    }
    std::function<void()> OnChange;

private:
    std::unique_ptr<TGraphic> graphic_;
    int displayW_ = 0, displayH_ = 0;
};
