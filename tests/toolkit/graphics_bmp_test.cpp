/*
 * Tests the BMP decoder against files built in memory. MakeBmp turns a BmpSpec into file bytes,
 * Decode runs them through a TBitmap, and the resulting pixels are compared with the same value
 * function that filled the file, so the builder and the expectations share one source. Other tests
 * damage or cut a good file and require either EInvalidGraphic with the old bitmap intact or a
 * picture identical to the whole one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "toolkit/Exception.h"
#include "toolkit/Pictures.h"
#include "toolkit/Streams.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes little-endian whatever the host's byte order, as BMP fields require. The vector must
// already reach past the field, since indexing does not grow it.
void Put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

struct BmpSpec {
    int w = 4, h = 3;
    int bpp = 24;
    bool topDown = false;
    uint32_t headerSize = 40;
    uint32_t compression = 0;       // 0 BI_RGB, 3 BI_BITFIELDS
    std::vector<uint32_t> palette;  // 0x00RRGGBB; written as B, G, R, 0
    uint32_t colorsUsed = 0;        // 0: as many as the palette holds when it is full
    // Order is red, green, blue, alpha. These defaults describe a 0xAARRGGBB pixel word and reach
    // the file just when compression is 3.
    uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    // Palette index (1, 4, 8 bits), 0x00RRGGBB (24 bits) or the raw pixel word (32 bits).
    std::function<uint32_t(int x, int y)> value = [](int x, int y) { return static_cast<uint32_t>(x * 40 + y); };
};

// Builds a BMP file: file header, info header, masks, palette, rows padded to 4 bytes.
Bytes MakeBmp(const BmpSpec& s) {
    // A 40-byte header has no room for masks, so three of them (12 bytes) follow it and push the
    // palette back. Longer headers hold them inside, at the same file offset 54.
    size_t masksSize = s.compression == 3 && s.headerSize == 40 ? 12 : 0;
    size_t paletteOffset = 14 + s.headerSize + masksSize;
    size_t dataOffset = paletteOffset + s.palette.size() * 4;
    // Rounds a row up to whole 32-bit units: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4
    // units, 16 bytes. Eleven pixels at 4 bits are 44 bits and take 8 bytes.
    size_t stride = (static_cast<size_t>(s.w) * s.bpp + 31) / 32 * 4;
    Bytes b(dataOffset + stride * s.h, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    Put32(b, 10, static_cast<uint32_t>(dataOffset));
    Put32(b, 14, s.headerSize);
    Put32(b, 18, static_cast<uint32_t>(s.w));
    // A negative height marks rows stored top first. The row offset below must follow the same
    // flag, or the picture comes out upside down.
    Put32(b, 22, static_cast<uint32_t>(s.topDown ? -s.h : s.h));
    Put16(b, 26, 1);
    Put16(b, 28, static_cast<uint32_t>(s.bpp));
    Put32(b, 30, s.compression);
    Put32(b, 34, static_cast<uint32_t>(stride * s.h));
    Put32(b, 46, s.colorsUsed);
    // The fourth mask is written just for headers of 56 bytes or more. After a 40-byte header it
    // would run over whatever follows the 12 reserved bytes.
    if (s.compression == 3)
        for (int i = 0; i < (s.headerSize >= 56 ? 4 : 3); ++i) Put32(b, 54 + 4 * i, s.masks[i]);
    for (size_t i = 0; i < s.palette.size(); ++i) Put32(b, paletteOffset + 4 * i, s.palette[i]);
    for (int y = 0; y < s.h; ++y) {
        // Bottom-up files store the last picture row first: with h = 3, y = 0 lands in stored row
        // 2.
        size_t row = dataOffset + stride * (s.topDown ? y : s.h - 1 - y);
        for (int x = 0; x < s.w; ++x) {
            uint32_t v = s.value(x, y);
            size_t bit = static_cast<size_t>(x) * s.bpp;
            if (s.bpp <= 8) {
                // The leftmost pixel takes the highest bits. At 4 bits, x = 0 shifts by 4 and x =
                // 1 by 0. OR keeps the neighbours already packed into the byte, so values must fit
                // in bpp bits.
                b[row + bit / 8] |= static_cast<uint8_t>(v << (8 - s.bpp - bit % 8));
            } else if (s.bpp == 24) {
                for (int i = 0; i < 3; ++i) b[row + x * 3 + i] = static_cast<uint8_t>(v >> (8 * i));
            } else {
                Put32(b, row + x * 4, v);
            }
        }
    }
    return b;
}

Raster Decode(const Bytes& bytes) {
    TBitmap bmp;
    TBytesStream s(bytes.data(), static_cast<int64_t>(bytes.size()));
    bmp.LoadFromStream(s);
    return bmp.Pixels();
}

uint32_t Rgb24(int x, int y) {
    // Distinct per pixel and per channel, so swapped rows, columns or channels show. (2, 1) gives
    // 100, 70, 12, or 0x64460C. Each channel must stay below 256, which limits x to 5 and y to 3.
    return static_cast<uint32_t>((x * 50) << 16 | (y * 70) << 8 | (x + y * 10));
}

BmpSpec Paletted(int bpp) {
    BmpSpec s;
    s.w = 11;  // odd widths exercise the bit positions and the row padding
    s.h = 3;
    s.bpp = bpp;
    s.palette.resize(size_t{1} << bpp);
    // The product outgrows 24 bits at entry 255, so the mask keeps the top byte of the palette
    // word 0.
    for (size_t i = 0; i < s.palette.size(); ++i) s.palette[i] = static_cast<uint32_t>(0x010203 * i) & 0xFFFFFF;
    // The modulo keeps indices inside the palette: at 1 bit, x = 10, y = 2 gives 16 % 2 = 0.
    s.value = [bpp](int x, int y) { return static_cast<uint32_t>(x + 3 * y) % (1u << bpp); };
    return s;
}

}  // namespace

TEST(BmpDecode, TwentyFourBitRowsInBothOrders) {
    for (bool topDown : {false, true}) {
        BmpSpec s;
        s.w = 5;  // 15 bytes per row, padded to 16
        s.h = 3;
        s.topDown = topDown;
        s.value = Rgb24;
        Raster r = Decode(MakeBmp(s));
        ASSERT_EQ(r.Width(), 5);
        ASSERT_EQ(r.Height(), 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(r.Pixel(x, y), 0xFF000000u | Rgb24(x, y)) << x << "," << y << " " << topDown;
    }
}

TEST(BmpDecode, PalettedDepthsLookUpTheirColours) {
    for (int bpp : {1, 4, 8}) {
        BmpSpec s = Paletted(bpp);
        Raster r = Decode(MakeBmp(s));
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
                EXPECT_EQ(r.Pixel(x, y), 0xFF000000u | s.palette[s.value(x, y)]) << bpp << " bpp at " << x << "," << y;
    }
}

TEST(BmpDecode, ShortPaletteAndIndicesBeyondIt) {
    BmpSpec s;
    s.w = 3;
    s.h = 1;
    s.bpp = 8;
    s.palette = {0xFF0000, 0x00FF00};
    s.colorsUsed = 2;
    s.value = [](int x, int) { return static_cast<uint32_t>(x); };  // index 2 has no entry
    Raster r = Decode(MakeBmp(s));
    EXPECT_EQ(r.Pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(r.Pixel(1, 0), 0xFF00FF00u);
    // An index past the two stored entries decodes to opaque black instead of failing.
    EXPECT_EQ(r.Pixel(2, 0), 0xFF000000u);
}

TEST(BmpDecode, ThirtyTwoBitPixelsAndTheirMasks) {
    BmpSpec plain;
    plain.bpp = 32;
    plain.value = [](int x, int y) { return Rgb24(x, y); };  // the fourth byte is 0
    Raster r = Decode(MakeBmp(plain));
    // Without masks the fourth byte is not taken as alpha: it is 0 in the file, yet the pixel
    // comes out opaque.
    EXPECT_EQ(r.Pixel(2, 1), 0xFF000000u | Rgb24(2, 1));

    BmpSpec v5 = plain;
    v5.headerSize = 124;
    v5.compression = 3;
    // Here the fourth mask makes the top byte alpha, so x = 3 gives 180, or 0xB4, and x = 0 a
    // fully transparent pixel that keeps its colour.
    v5.value = [](int x, int) { return static_cast<uint32_t>(x * 60) << 24 | 0x00102030; };
    r = Decode(MakeBmp(v5));
    EXPECT_EQ(r.Pixel(0, 0), 0x00102030u);
    EXPECT_EQ(r.Pixel(3, 2), 0xB4102030u);

    // Masks after a plain info header, red in the low byte and no alpha.
    BmpSpec swapped = plain;
    swapped.compression = 3;
    swapped.masks[0] = 0x000000FF;
    swapped.masks[2] = 0x00FF0000;
    swapped.value = [](int, int) { return 0x00112233u; };
    r = Decode(MakeBmp(swapped));
    // Red comes from the low byte 0x33 and blue from 0x11, and with no alpha mask the pixel is
    // opaque.
    EXPECT_EQ(r.Pixel(1, 1), 0xFF332211u);
}

TEST(BmpDecode, DamagedHeadersRaiseEInvalidGraphic) {
    BmpSpec base = Paletted(8);
    const Bytes good = MakeBmp(base);
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
    };
    // The undamaged file has 54 header bytes, 1024 of palette and three 12-byte rows, 1114 in all.
    // Each entry breaks one rule: offset 70 points into the palette, 13 missing bytes exceed the
    // single padding byte of the last row, and a height of 4 needs 48 data bytes where 36 exist.
    const Case cases[] = {
        {"bad magic", [](Bytes& b) { b[1] = 'A'; }},
        {"core header", [](Bytes& b) { Put32(b, 14, 12); }},
        {"unknown header size", [](Bytes& b) { Put32(b, 14, 64); }},
        {"header beyond the data",
         [](Bytes& b) {
             // A 124-byte header would end at 138, beyond the 100 bytes left.
             Put32(b, 14, 124);
             b.resize(100);
         }},
        {"zero width", [](Bytes& b) { Put32(b, 18, 0); }},
        {"negative width", [](Bytes& b) { Put32(b, 18, static_cast<uint32_t>(-5)); }},
        {"zero height", [](Bytes& b) { Put32(b, 22, 0); }},
        {"absurd width", [](Bytes& b) { Put32(b, 18, 1000000); }},
        {"absurd height", [](Bytes& b) { Put32(b, 22, 0x80000000u); }},
        {"too many pixels",
         [](Bytes& b) {
             Put32(b, 18, 30000);
             Put32(b, 22, 30000);
         }},
        {"16 bits", [](Bytes& b) { Put16(b, 28, 16); }},
        {"run-length compressed", [](Bytes& b) { Put32(b, 30, 1); }},
        {"bit fields at 8 bits", [](Bytes& b) { Put32(b, 30, 3); }},
        {"palette too large", [](Bytes& b) { Put32(b, 46, 257); }},
        {"palette beyond the data",
         [](Bytes& b) {
             Put32(b, 46, 256);
             b.resize(54 + 100);
         }},
        {"data offset beyond the end", [&](Bytes& b) { Put32(b, 10, static_cast<uint32_t>(b.size() + 1)); }},
        {"data offset inside the header", [](Bytes& b) { Put32(b, 10, 20); }},
        {"data offset inside the palette", [](Bytes& b) { Put32(b, 10, 54 + 16); }},
        {"rows missing", [](Bytes& b) { b.resize(b.size() - 13); }},
        {"height larger than the data", [](Bytes& b) { Put32(b, 22, 4); }},
    };
    for (const Case& c : cases) {
        // Damage goes to a fresh copy, so cases cannot add up.
        Bytes bytes = good;
        c.damage(bytes);
        // A recognisable green picture is in place first, because a failed load must leave size
        // and pixels as they were.
        TBitmap bmp(2, 2, 0xFF00FF00);
        TBytesStream s(bytes.data(), static_cast<int64_t>(bytes.size()));
        EXPECT_THROW(bmp.LoadFromStream(s), EInvalidGraphic) << c.what;
        EXPECT_EQ(bmp.Width(), 2) << c.what;
        EXPECT_EQ(bmp.Pixels().Pixel(1, 1), 0xFF00FF00u) << c.what;
    }
}

TEST(BmpDecode, EveryTruncationDecodesAlikeOrRaises) {
    BmpSpec rgb;
    rgb.w = 5;
    rgb.value = Rgb24;
    for (const BmpSpec& layout : {rgb, Paletted(4)}) {
        const Bytes good = MakeBmp(layout);
        const Raster full = Decode(good);
        int decoded = 0;
        for (size_t n = 0; n < good.size(); ++n) {
            Bytes cut(good.begin(), good.begin() + static_cast<long>(n));
            try {
                EXPECT_EQ(Decode(cut), full) << n;  // only the last row's padding may go
                // Row padding is at most 3 bytes, so a shorter prefix has lost real data and must
                // raise. These layouts have 1 and 2 padding bytes. Another exception type would
                // escape the catch and fail the test.
                EXPECT_GE(n, good.size() - 3) << n;
                ++decoded;
            } catch (const EInvalidGraphic&) {
            }
        }
        // Guards against a decoder that passes by rejecting each prefix.
        EXPECT_GT(decoded, 0);
    }
}

TEST(BmpDecode, BitmapsMadeForDrawing) {
    TBitmap empty;
    EXPECT_TRUE(empty.Empty());
    TBitmap bmp(6, 4, 0xFF123456);
    EXPECT_EQ(bmp.Width(), 6);
    EXPECT_EQ(bmp.Height(), 4);
    EXPECT_EQ(bmp.Image().Pixel(5, 3), 0xFF123456u);
    // Pixels() gives write access to the bitmap's own raster, so replacing it also changes the
    // reported size.
    bmp.Pixels() = Raster(2, 9);
    EXPECT_EQ(bmp.Height(), 9);
}
