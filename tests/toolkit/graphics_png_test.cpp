/*
 * Saves small rasters as PNG files in a temporary folder and loads them back, then provokes
 * failures on both sides. A save that cannot succeed throws EFileError, while a failed load
 * answers false and leaves the target raster as it was.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/common/TempDir.h"
#include "toolkit/Exception.h"
#include "toolkit/Graphics.h"
#include "toolkit/Png.h"

class PngFiles : public ::testing::Test {
protected:
    tvxtest::TempDir dir{"graphics_png"};
};

TEST_F(PngFiles, SavedPixelsLoadBackUnchanged) {
    Raster r(7, 5, 0xFFFFFFFF);
    TCanvas c(r);
    c.Brush.Color = clBlue;
    c.Pen.Color = clRed;
    c.Rectangle(1, 1, 6, 4);
    // Both pixels lie outside the drawn rectangle, so the round trip has to carry partial and zero
    // alpha as well as opaque colours.
    r.SetPixel(0, 4, 0x80123456);  // half transparent
    r.SetPixel(6, 0, 0x00000000);  // fully transparent
    const std::string path = (dir / "rysunek.png").string();
    SavePng(r, path);
    Raster back;
    ASSERT_TRUE(LoadPng(path, back));
    EXPECT_EQ(back, r);
}

TEST_F(PngFiles, FailuresAreReported) {
    Raster one(1, 1);
    EXPECT_THROW(SavePng(one, (dir / "missing" / "x.png").string()), EFileError);
    EXPECT_THROW(SavePng(Raster(), (dir / "empty.png").string()), EFileError);

    const std::string notPng = (dir / "not.png").string();
    FILE* f = std::fopen(notPng.c_str(), "wb");
    std::fputs("BM this is no PNG", f);
    std::fclose(f);
    Raster keep(2, 2, 0xFF00FF00);
    EXPECT_FALSE(LoadPng(notPng, keep));
    EXPECT_FALSE(LoadPng((dir / "absent.png").string(), keep));
    EXPECT_EQ(keep, Raster(2, 2, 0xFF00FF00));
}
