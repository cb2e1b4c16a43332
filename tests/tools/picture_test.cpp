// The picture reader of tvxpack build: sizes from the header, every decoder held to what it will
// really produce, photos far above that limit decoded at a reduced scale, and the middle square
// decoded alone.
#include "tools/tvxpack/authoring/Picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/tools/BuildTestSupport.h"

using namespace buildtest;

namespace {

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;

bool Reddish(uint32_t p) {
    return ((p >> 16) & 0xFF) > 200 && (p & 0xFF) < 60;
}
bool Bluish(uint32_t p) {
    return ((p >> 16) & 0xFF) < 60 && (p & 0xFF) > 200;
}

// A w x h JPEG whose left half is red and right half blue, written a whole row at a time so that
// photos of a hundred megapixels take a fraction of a second.
std::string LargeTwoHalvesJpeg(int w, int h) {
    std::vector<uint8_t> half(static_cast<size_t>(w) * 3);
    for (int x = 0; x < w; ++x) half[static_cast<size_t>(x) * 3 + (x < w / 2 ? 0 : 2)] = 255;
    const std::vector<uint8_t> jpeg = tvxtest::EncodeJpegRows(
        w, h, JCS_RGB, [&](int, uint8_t* samples) { std::copy(half.begin(), half.end(), samples); });
    return std::string(jpeg.begin(), jpeg.end());
}

// A picture whose every pixel differs from its neighbours, so a square cut one pixel off shows.
std::string GradientJpeg(int w, int h, int orientation = 1) {
    const std::vector<uint8_t> jpeg = tvxtest::EncodeJpeg(
        w, h, JCS_RGB,
        [](int x, int y, uint8_t* p) {
            p[0] = static_cast<uint8_t>(x * 7);
            p[1] = static_cast<uint8_t>(y * 11);
            p[2] = static_cast<uint8_t>(128 + (x - y));
        },
        95);
    std::string bytes(jpeg.begin(), jpeg.end());
    return orientation == 1 ? bytes : WithOrientation(bytes, orientation);
}

std::string Refusal(const std::string& bytes, int minSide) {
    try {
        const Raster r = DecodePicture(bytes, minSide);
        return "decoded at " + std::to_string(r.Width()) + " x " + std::to_string(r.Height());
    } catch (const std::runtime_error& e) {
        return e.what();
    }
}

TEST(PictureLimits, ADecoderIsHeldToWhatItWillReallyProduceWhateverTheHeaderSays) {
    const std::string png = TwoHalvesPng(16, 16, kRed, kBlue);
    const std::vector<uint8_t> small = tvxtest::SolidJpeg(16, 16, 1, 2, 3);
    struct Case {
        const char* name;
        std::string bytes;
        int minSide;
        const char* refusal;
    };
    std::vector<Case> cases = {
        {"a PNG that claims 30000 x 30000", PngClaiming(png, 30000, 30000), 0,
         "the picture would decode at 30000 x 30000 pixels, more than this tool reads (64 megapixels)"},
        {"a JPEG that claims 20000 x 15000, at full size", JpegClaiming({small.begin(), small.end()}, 20000, 15000), 0,
         "the picture would decode at 20000 x 15000 pixels"},
        // At 1/8 it would fit the limit, so its data is read, and found far too short.
        {"a JPEG that claims 20000 x 15000, scaled", JpegClaiming({small.begin(), small.end()}, 20000, 15000), 400,
         "the JPEG picture cannot be decoded"},
    };
    // Coded data of 9000 x 64 behind a header that says 16 x 16: libheif is held to the header's
    // size before it decodes anything.
    const std::string heic = TwoHalvesHeic(9000, 64, kRed, kBlue);
    if (!heic.empty())
        cases.push_back({"a HEIC whose coded data is larger than its header says", HeifClaiming(heic, 16, 16), 0,
                         "the HEIF picture's coded data is larger than its header says (16 x 16 pixels)"});
    for (const Case& c : cases) {
        const std::string said = Refusal(c.bytes, c.minSide);
        EXPECT_NE(said.find(c.refusal), std::string::npos) << c.name << ": " << said;
    }
    if (heic.empty()) GTEST_SKIP() << "libheif has no HEVC encoder here to make the HEIC";
    EXPECT_EQ(Refusal(heic, 0), "decoded at 9000 x 64");
}

TEST(PictureLimits, APhotoOfAHundredMegapixelsBecomesATile) {
    const std::string photo = LargeTwoHalvesJpeg(12000, 8400);
    const PictureHeader h = ReadPictureHeader(photo);
    EXPECT_EQ(h.width, 12000);
    EXPECT_EQ(h.height, 8400);
    std::vector<std::string> notes;
    const Raster tile = DecodePicture(ConvertPicture(photo, notes));
    ASSERT_EQ(tile.Width(), kPictureSide);
    ASSERT_EQ(tile.Height(), kPictureSide);
    EXPECT_TRUE(notes.empty());
    // The middle square: the left half red, the right half blue.
    EXPECT_TRUE(Reddish(tile.Pixel(100, 200))) << std::hex << tile.Pixel(100, 200);
    EXPECT_TRUE(Bluish(tile.Pixel(300, 200))) << std::hex << tile.Pixel(300, 200);
}

TEST(PictureLimits, TheHeaderGivesTheSizeOfEveryKind) {
    const std::vector<uint8_t> jpeg = tvxtest::SolidJpeg(33, 17, 1, 2, 3, 75, true);
    struct Case {
        std::string bytes;
        PictureKind kind;
        int w, h;
    };
    std::vector<Case> cases = {{{jpeg.begin(), jpeg.end()}, PictureKind::Jpeg, 33, 17},
                               {TwoHalvesPng(40, 30, kRed, kBlue), PictureKind::Png, 40, 30},
                               {TwoHalvesWebp(24, 50, kRed, kBlue), PictureKind::Webp, 24, 50}};
    const std::string heic = TwoHalvesHeic(64, 48, kRed, kBlue);
    if (!heic.empty()) cases.push_back({heic, PictureKind::Heif, 64, 48});
    for (const Case& c : cases) {
        const PictureHeader h = ReadPictureHeader(c.bytes);
        EXPECT_EQ(h.kind, c.kind);
        EXPECT_EQ(h.width, c.w);
        EXPECT_EQ(h.height, c.h);
    }
    EXPECT_TRUE(ReadPictureHeader(cases[0].bytes).progressive);
    EXPECT_THROW(ReadPictureHeader("GIF89a"), std::runtime_error);
}

// The square a JPEG decodes alone is the middle of the whole picture, at every scale and turn.
TEST(PictureLimits, TheMiddleSquareDecodedAloneIsTheMiddleOfTheWholePicture) {
    struct Case {
        int w, h, orientation, minSide;
    };
    constexpr Case kCases[] = {{203, 97, 1, 0},   {97, 203, 1, 0},    {203, 97, 6, 0},
                               {410, 301, 1, 60}, {301, 410, 8, 120}, {250, 250, 3, 0}};
    for (const Case& c : kCases) {
        const std::string jpeg = GradientJpeg(c.w, c.h, c.orientation);
        const Raster whole = DecodePicture(jpeg, c.minSide);
        const Raster square = DecodeMiddleSquare(jpeg, c.minSide);
        const int side = std::min(whole.Width(), whole.Height());
        ASSERT_EQ(square.Width(), side);
        ASSERT_EQ(square.Height(), side);
        const int ox = (whole.Width() - side) / 2, oy = (whole.Height() - side) / 2;
        double difference = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const uint32_t a = square.Pixel(x, y), b = whole.Pixel(ox + x, oy + y);
                for (int shift : {0, 8, 16})
                    difference +=
                        std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
            }
        // The decoder may upsample chroma at the cut's edges a little differently; a square one
        // pixel off would differ by the gradient's steps (7 and 11) everywhere.
        EXPECT_LT(difference / (3.0 * side * side), 1.0)
            << c.w << "x" << c.h << " orientation " << c.orientation << " min " << c.minSide;
    }
}

}  // namespace
