#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/common/TempDir.h"
#include "tests/common/TestJpeg.h"
#include "toolkit/Exception.h"
#include "toolkit/Pictures.h"
#include "toolkit/Streams.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The pictures of these tests are compressed at quality 90.
Bytes EncodeJpeg(int w, int h, J_COLOR_SPACE space, const tvxtest::JpegPixel& pixel) {
    return tvxtest::EncodeJpeg(w, h, space, pixel, 90);
}

Bytes SolidRgb(int w, int h, uint8_t r, uint8_t g, uint8_t b, bool progressive = false) {
    return tvxtest::SolidJpeg(w, h, r, g, b, 90, progressive);
}

// A picture with detail everywhere, so damage to its data shows.
Bytes Noisy(int w, int h) {
    return EncodeJpeg(w, h, JCS_RGB, [](int x, int y, uint8_t* p) {
        // Mixes the coordinates and takes the high bytes of the product. The unsigned
        // multiplication wraps by definition, so the picture is the same on each run.
        unsigned v = static_cast<unsigned>(x * 7919 + y * 104729) * 2654435761u;
        p[0] = static_cast<uint8_t>(v >> 24);
        p[1] = static_cast<uint8_t>(v >> 16);
        p[2] = static_cast<uint8_t>(v >> 8);
    });
}

void Decode(TJPEGImage& img, const Bytes& bytes) {
    TBytesStream s(bytes.data(), static_cast<int64_t>(bytes.size()));
    img.LoadFromStream(s);
}

void ExpectNear(uint32_t argb, int r, int g, int b, int tolerance = 4) {
    // JPEG is lossy, so the channels get a tolerance, but alpha must be exactly opaque.
    EXPECT_EQ(argb >> 24, 0xFFu);
    EXPECT_NEAR(static_cast<int>((argb >> 16) & 0xFF), r, tolerance);
    EXPECT_NEAR(static_cast<int>((argb >> 8) & 0xFF), g, tolerance);
    EXPECT_NEAR(static_cast<int>(argb & 0xFF), b, tolerance);
}

// The offset just past the first start-of-scan marker segment, where the entropy data begins.
size_t ScanDataStart(const Bytes& b) {
    for (size_t i = 0; i + 3 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == 0xDA) return i + 2 + (b[i + 2] << 8 | b[i + 3]);
    return 0;
}

}  // namespace

TEST(JpegDecode, FullSizeWithoutADisplaySize) {
    TJPEGImage img;
    Decode(img, SolidRgb(40, 30, 200, 100, 50));
    EXPECT_EQ(img.Width(), 40);
    EXPECT_EQ(img.Height(), 30);
    // The scale is counted in eighths, so 8 is full size.
    EXPECT_EQ(img.ScaleNumerator(), 8);
    ASSERT_EQ(img.Image().Width(), 40);
    ASSERT_EQ(img.Image().Height(), 30);
    EXPECT_FALSE(img.Empty());
    ExpectNear(img.Image().Pixel(0, 0), 200, 100, 50);
    ExpectNear(img.Image().Pixel(39, 29), 200, 100, 50);
}

// Of the scales that cover the display, the decode takes the one of least work: the half and full
// sizes decode several times faster a pixel than the scales between, so 4/8 beats a 3/8 that would
// fit better, and 8/8 beats a 7/8 or 6/8 of exactly the display's size, as long as shrinking the
// larger picture only interpolates; where it would have to average, the smaller scale stays.
TEST(JpegDecode, ChoosesTheScaleOfLeastWorkThatCoversTheDisplay) {
    struct Case {
        int displayW, displayH;
        int scale, outW, outH;
    };
    const Case cases[] = {
        {0, 0, 8, 800, 600},     {200, 150, 2, 200, 150}, {201, 150, 4, 400, 300}, {200, 151, 4, 400, 300},
        {100, 75, 1, 100, 75},   {1, 1, 1, 100, 75},      {400, 300, 4, 400, 300}, {100, 300, 4, 400, 300},
        {700, 525, 8, 800, 600}, {600, 450, 8, 800, 600}, {560, 420, 6, 600, 450}, {501, 376, 6, 600, 450},
        {799, 600, 8, 800, 600}, {800, 600, 8, 800, 600}, {1600, 50, 8, 800, 600}, {0, 300, 8, 800, 600},
    };
    const Bytes picture = SolidRgb(800, 600, 10, 20, 30);
    for (const Case& c : cases) {
        TJPEGImage img;
        img.SetDisplaySize(c.displayW, c.displayH);
        Decode(img, picture);
        EXPECT_EQ(img.ScaleNumerator(), c.scale) << c.displayW << "x" << c.displayH;
        EXPECT_EQ(img.Image().Width(), c.outW) << c.displayW << "x" << c.displayH;
        EXPECT_EQ(img.Image().Height(), c.outH) << c.displayW << "x" << c.displayH;
        EXPECT_EQ(img.Width(), 800);
        EXPECT_EQ(img.Height(), 600);
    }
}

TEST(JpegDecode, ScaledSizesRoundUp) {
    // 101 x 77 at 1/8 is 12.6 x 9.6, which the decoder delivers as 13 x 10.
    const Bytes picture = SolidRgb(101, 77, 0, 0, 0);
    struct Case {
        int displayW, displayH, scale, outW, outH;
    };
    // The comparison uses the rounded-up size: 13 x 10 is served by 1/8 although 101 / 8 is just
    // 12.6. One more pixel on either side needs 2/8, where 25.25 x 19.25 becomes 26 x 20.
    for (const Case& c : {Case{13, 10, 1, 13, 10}, Case{14, 10, 2, 26, 20}, Case{13, 11, 2, 26, 20}}) {
        TJPEGImage img;
        img.SetDisplaySize(c.displayW, c.displayH);
        Decode(img, picture);
        EXPECT_EQ(img.ScaleNumerator(), c.scale) << c.displayW << "x" << c.displayH;
        EXPECT_EQ(img.Image().Width(), c.outW);
        EXPECT_EQ(img.Image().Height(), c.outH);
    }
}

TEST(JpegDecode, GreyAndCmykPicturesBecomeRgb) {
    TJPEGImage grey;
    Decode(grey, EncodeJpeg(16, 16, JCS_GRAYSCALE, [](int, int, uint8_t* p) { p[0] = 90; }));
    ExpectNear(grey.Image().Pixel(5, 5), 90, 90, 90);

    // CMYK as most programs write it: inverted inks behind an Adobe marker. Full magenta and
    // yellow ink without black is red.
    TJPEGImage cmyk;
    Decode(cmyk, EncodeJpeg(16, 16, JCS_CMYK, [](int, int, uint8_t* p) {
               p[0] = 255;  // no cyan
               p[1] = 0;    // full magenta
               p[2] = 0;    // full yellow
               p[3] = 255;  // no black
           }));
    // The CMYK conversion gets a wider tolerance than the RGB pictures.
    ExpectNear(cmyk.Image().Pixel(8, 8), 255, 0, 0, 6);
}

TEST(JpegDecode, ProgressivePicturesDecodeScaled) {
    TJPEGImage img;
    img.SetDisplaySize(50, 40);
    Decode(img, SolidRgb(200, 160, 0, 128, 255, true));
    // 2/8 of 200 x 160 is exactly the 50 x 40 display.
    EXPECT_EQ(img.ScaleNumerator(), 2);
    ExpectNear(img.Image().Pixel(25, 20), 0, 128, 255);
}

TEST(JpegDecode, ReadsFromTheStreamPosition) {
    Bytes jpeg = SolidRgb(8, 8, 255, 255, 255);
    TMemoryStream s;
    s.Write("junk", 4);
    s.Write(jpeg.data(), static_cast<int64_t>(jpeg.size()));
    // The four leading bytes are no JPEG, so a decoder that rewound the stream would fail.
    s.SetPosition(4);
    TJPEGImage img;
    img.LoadFromStream(s);
    EXPECT_EQ(img.Width(), 8);
    // Loading leaves the stream at its end, having consumed the picture.
    EXPECT_EQ(s.Position(), s.Size());
}

TEST(JpegDecode, DamagedDataRaisesEJPEGAndKeepsThePreviousPicture) {
    // A flat picture could hide lost data, so the damage is done to one with detail everywhere.
    const Bytes good = Noisy(64, 48);
    const size_t scan = ScanDataStart(good);
    // Several cases index from this offset, so stop here if the scan was not found.
    ASSERT_GT(scan, 0u);
    struct Case {
        const char* what;
        std::function<Bytes()> make;
    };
    // The cases run from no data at all to a file lacking just its last two bytes, the end marker.
    // A picture that could be shown in part still has to be refused.
    const Case cases[] = {
        {"empty", [] { return Bytes{}; }},
        {"not a jpeg", [] { return Bytes{'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8}; }},
        {"no start marker",
         [&] {
             Bytes b = good;
             b[1] = 0x00;
             return b;
         }},
        {"header only", [&] { return Bytes(good.begin(), good.begin() + static_cast<long>(scan)); }},
        {"cut inside the header", [&] { return Bytes(good.begin(), good.begin() + 30); }},
        {"cut inside the picture",
         [&] { return Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2)); }},
        {"missing end marker", [&] { return Bytes(good.begin(), good.end() - 2); }},
        {"marker inside the data",
         [&] {
             Bytes b = good;
             // FF D9 is the end-of-image marker, so the data stops 40 bytes into the scan with
             // most of the picture missing.
             b[scan + 40] = 0xFF;
             b[scan + 41] = 0xD9;
             return b;
         }},
        {"bad frame size",
         [&] {
             Bytes b = good;
             for (size_t i = 0; i + 8 < b.size(); ++i)
                 if (b[i] == 0xFF && b[i + 1] == 0xC0) b[i + 5] = b[i + 6] = b[i + 7] = b[i + 8] = 0;  // 0 x 0
             return b;
         }},
    };
    for (const Case& c : cases) {
        TJPEGImage img;
        // An 8 x 4 picture is loaded first; its width differs from the 64 of the damaged one, so a
        // partial replacement shows.
        Decode(img, SolidRgb(8, 4, 0, 0, 0));
        Bytes bytes = c.make();
        EXPECT_THROW(Decode(img, bytes), EJPEG) << c.what;
        EXPECT_EQ(img.Width(), 8) << c.what;
        EXPECT_EQ(img.Image().Width(), 8) << c.what;
    }
}

TEST(JpegDecode, InPlaceTheNextPictureOfOneSizeTakesTheMemoryOfTheOneBefore) {
    TJPEGImage img;
    const Bytes red = SolidRgb(64, 48, 255, 0, 0), blue = SolidRgb(64, 48, 0, 0, 255);
    img.LoadInPlace(red.data(), red.size());
    ExpectNear(img.Image().Pixel(10, 10), 255, 0, 0);
    const uint32_t* memory = img.Image().Pixels().data();
    img.LoadInPlace(blue.data(), blue.size());
    EXPECT_EQ(img.Image().Pixels().data(), memory);
    for (int y : {0, 23, 47}) ExpectNear(img.Image().Pixel(63, y), 0, 0, 255);

    // Another size gets memory of its own; the display size still chooses the scale.
    img.SetDisplaySize(16, 12);
    const Bytes grey = SolidRgb(128, 96, 128, 128, 128);
    img.LoadInPlace(grey.data(), grey.size());
    EXPECT_EQ(img.Width(), 128);
    EXPECT_EQ(img.Image().Width(), 16);
    EXPECT_EQ(img.ScaleNumerator(), 1);
    ExpectNear(img.Image().Pixel(15, 11), 128, 128, 128);

    // A damaged picture leaves it empty: nothing of the one before shows through.
    const Bytes cut(grey.begin(), grey.begin() + static_cast<long>(grey.size() / 2));
    EXPECT_THROW(img.LoadInPlace(cut.data(), cut.size()), EJPEG);
    EXPECT_TRUE(img.Empty());
    EXPECT_TRUE(img.Image().Empty());
    EXPECT_THROW(img.LoadInPlace(nullptr, 0), EJPEG);
}

TEST(JpegDecode, ACopySharesThePixelsAndKeepsThemWhenTheOriginalDecodesInPlace) {
    TJPEGImage img;
    const Bytes red = SolidRgb(64, 48, 255, 0, 0), blue = SolidRgb(64, 48, 0, 0, 255);
    img.LoadInPlace(red.data(), red.size());
    TJPEGImage copy;
    copy = img;
    EXPECT_EQ(copy.Image().Pixels().data(), img.Image().Pixels().data());
    // The next picture of the same size must not land in the memory the copy still shows.
    img.LoadInPlace(blue.data(), blue.size());
    ExpectNear(img.Image().Pixel(10, 10), 0, 0, 255);
    ExpectNear(copy.Image().Pixel(10, 10), 255, 0, 0);
    EXPECT_EQ(copy.Width(), 64);

    TBitmap bitmap(4, 4, 0xFF00FF00u);
    TBitmap painted = bitmap;
    painted.Pixels().SetPixel(1, 1, 0xFFFF0000u);
    EXPECT_EQ(bitmap.Image().Pixel(1, 1), 0xFF00FF00u);
    EXPECT_EQ(painted.Image().Pixel(1, 1), 0xFFFF0000u);
}

// The pixels scaled for a size are scaled once for every copy of a picture, and a copy that
// decodes another picture in place scales anew while the others keep theirs.
TEST(JpegDecode, CopiesShareTheirScaledPixelsUntilOneDecodesAnotherPicture) {
    TJPEGImage img;
    const Bytes red = SolidRgb(64, 48, 255, 0, 0), blue = SolidRgb(64, 48, 0, 0, 255);
    img.LoadInPlace(red.data(), red.size());
    TJPEGImage copy;
    copy = img;
    bool scaled = false;
    const Raster& first = img.ScaledImage(40, 30, &scaled);
    EXPECT_TRUE(scaled);
    EXPECT_EQ(first.Width(), 40);
    ExpectNear(first.Pixel(20, 15), 255, 0, 0);
    EXPECT_EQ(&copy.ScaledImage(40, 30, &scaled), &first);
    EXPECT_FALSE(scaled);
    copy.ScaledImage(32, 24, &scaled);  // another size is scaled, for both
    EXPECT_TRUE(scaled);
    img.ScaledImage(32, 24, &scaled);
    EXPECT_FALSE(scaled);

    img.LoadInPlace(blue.data(), blue.size());
    ExpectNear(img.ScaledImage(32, 24, &scaled).Pixel(10, 10), 0, 0, 255);
    EXPECT_TRUE(scaled);
    ExpectNear(copy.ScaledImage(32, 24, &scaled).Pixel(10, 10), 255, 0, 0);
    EXPECT_FALSE(scaled);
}

TEST(JpegDecode, AbsurdDimensionsAreRefusedBeforeDecoding) {
    Bytes b = SolidRgb(16, 16, 1, 2, 3);
    for (size_t i = 0; i + 8 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == 0xC0) b[i + 5] = b[i + 7] = 0x7F, b[i + 6] = b[i + 8] = 0xFF;  // 32767 x 32767
    TJPEGImage img;
    try {
        Decode(img, b);
        ADD_FAILURE() << "decoded a 32767 x 32767 picture";
    } catch (const EJPEG& e) {
        // The data would run out as well, so the exception type alone would not prove that the
        // size check raised it.
        EXPECT_NE(e.Message().find("too large"), std::string::npos) << e.Message();
    }
}

class JpegFiles : public ::testing::Test {
protected:
    tvxtest::TempDir dir{"graphics_jpeg"};
    std::string Write(const std::string& name, const Bytes& bytes) { return dir.Write(name, bytes); }
};

TEST_F(JpegFiles, PictureChoosesTheDecoderByExtensionAndPassesTheDisplaySize) {
    // The upper-case extension checks that the choice of decoder ignores case.
    std::string jpg = Write("kot.JPG", SolidRgb(800, 600, 255, 0, 0));
    TPicture picture;
    int changes = 0;
    picture.OnChange = [&] { ++changes; };
    // The size must be set before loading, because the scale is chosen during the decode.
    picture.SetDisplaySize(200, 150);
    picture.LoadFromFile(jpg);
    // Setting the display size and loading together notify once.
    EXPECT_EQ(changes, 1);
    auto* img = dynamic_cast<TJPEGImage*>(picture.Graphic());
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->ScaleNumerator(), 2);
    EXPECT_EQ(picture.Width(), 800);

    // Painting at natural size stretches the reduced decode back to 800 x 600.
    Raster target(900, 700, 0xFFFFFFFF);
    TCanvas(target).Draw(10, 20, *img);
    EXPECT_EQ(target.Pixel(9, 20), 0xFFFFFFFFu);
    ExpectNear(target.Pixel(10, 20), 255, 0, 0);
    // The picture covers columns 10 to 809 and rows 20 to 619. This is its last pixel, and the
    // neighbours checked around it stay white.
    ExpectNear(target.Pixel(809, 619), 255, 0, 0);
    EXPECT_EQ(target.Pixel(810, 619), 0xFFFFFFFFu);
    EXPECT_EQ(target.Pixel(809, 620), 0xFFFFFFFFu);
}

TEST_F(JpegFiles, LoadFailuresKeepThePreviousGraphic) {
    std::string good = Write("dobry.jpeg", SolidRgb(20, 10, 0, 0, 0));
    std::string broken = Write("zly.jpg", Bytes{0xFF, 0xD8, 0xFF});
    // The content is a valid JPEG, but the extension decides, so this load fails with
    // EInvalidGraphic and not EJPEG.
    std::string other = Write("obrazek.png", SolidRgb(20, 10, 0, 0, 0));
    TPicture picture;
    picture.LoadFromFile(good);
    int changes = 0;
    // The handler is attached after the good load, so the count covers the failures and the Clear
    // that follows.
    picture.OnChange = [&] { ++changes; };
    EXPECT_THROW(picture.LoadFromFile(broken), EJPEG);
    EXPECT_THROW(picture.LoadFromFile(other), EInvalidGraphic);
    EXPECT_THROW(picture.LoadFromFile((dir / "brak.jpg").string()), EFileError);
    EXPECT_THROW(TJPEGImage().LoadFromFile((dir / "brak.jpg").string()), EFileError);
    // A failed load neither notifies nor drops the graphic, so listeners do not repaint for
    // nothing.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(picture.Width(), 20);
    picture.Clear();
    EXPECT_EQ(picture.Graphic(), nullptr);
    // With no graphic the picture reports width 0 instead of failing.
    EXPECT_EQ(picture.Width(), 0);
    EXPECT_EQ(changes, 1);
}
