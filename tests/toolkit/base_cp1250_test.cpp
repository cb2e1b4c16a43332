#include <gtest/gtest.h>

#include "toolkit/Cp1250.h"
#include "toolkit/Exception.h"
#include "toolkit/Streams.h"

TEST(Cp1250, PolishLettersMapBetweenCases) {
    const std::string upper = Pl("ĄĆĘŁŃÓŚŹŻ");
    const std::string lower = Pl("ąćęłńóśźż");
    // One byte per letter; the same nine letters take 18 bytes in UTF-8.
    ASSERT_EQ(upper.size(), 9u);
    EXPECT_EQ(Cp1250LowerCase(upper), lower);
    EXPECT_EQ(Cp1250UpperCase(lower), upper);
    EXPECT_EQ(Cp1250LowerCase("PIC\\KOT.JPG"), "pic\\kot.jpg");
    EXPECT_TRUE(Cp1250SameText(Pl("pic\\ZDJĘCIE.JPEG"), Pl("PIC\\zdjęcie.jpeg")));
}

TEST(Cp1250, BytesOutsideLettersKeepTheirCase) {
    // The multiplication sign, sharp s, micro sign and digits have no other case in the code page.
    for (int b : {0xD7, 0xDF, 0xB5, int('0'), int('\\'), int('.')}) {
        // The cast to unsigned char is needed where char is signed, since 0xD7 would otherwise
        // compare as -41.
        EXPECT_EQ(static_cast<unsigned char>(Cp1250Lower(static_cast<char>(b))), b);
        EXPECT_EQ(static_cast<unsigned char>(Cp1250Upper(static_cast<char>(b))), b);
    }
}

TEST(Cp1250, RoundTripsThroughUtf8) {
    const std::string utf8 = "Proszę wskazać właściwy obrazek – „źle”";
    const std::string cp = Utf8ToCp1250(utf8);
    // Prosz fills bytes 0 to 4, so index 5 holds the first converted letter.
    EXPECT_EQ(static_cast<unsigned char>(cp[5]), 0xEA);  // ę
    EXPECT_EQ(Cp1250ToUtf8(cp), utf8);
}

// The two-argument form returns false and writes one ? for the whole three-byte character; the
// one-argument form throws. Byte 0x81 is unassigned in the code page and becomes U+FFFD.
TEST(Cp1250, CharactersOutsideTheCodePageAreReported) {
    std::string out;
    EXPECT_FALSE(Utf8ToCp1250("kot \xe2\x98\x83", out));  // a snowman
    EXPECT_EQ(out, "kot ?");
    EXPECT_FALSE(Utf8ToCp1250("\xc3", out));  // a cut sequence
    EXPECT_THROW(Utf8ToCp1250("\xe2\x98\x83"), EConvertError);
    EXPECT_EQ(Cp1250ToUtf8("\x81"), "\xef\xbf\xbd");
}

TEST(Cp1250, OverlongFormsAreMalformedNotTheShortCharacter) {
    // A backslash, a slash, NUL, "E" and "ą", each in a longer form than its shortest.
    for (const char* overlong : {"\xc1\x9c", "\xc0\xaf", "\xc0\x80", "\xe0\x81\x85", "\xf0\x80\x84\x85"}) {
        std::string out;
        EXPECT_FALSE(Utf8ToCp1250(overlong, out)) << overlong;
        EXPECT_EQ(out.find_first_of(std::string("\\/\0", 3)), std::string::npos) << overlong;
    }
    std::string out;
    EXPECT_TRUE(Utf8ToCp1250("\xc4\x85\xe2\x82\xac", out));  // the shortest forms of "ą€" still convert
    EXPECT_EQ(out, "\xb9\x80");
}

TEST(MemoryStream, SetSizeKeepsStorageContiguousAndClampsThePosition) {
    TMemoryStream s;
    EXPECT_EQ(s.Write("abcdef", 6), 6);
    s.SetSize(3);
    EXPECT_EQ(s.Position(), 3);
    s.SetPosition(0);
    // The zeroed buffer supplies the terminator that the string comparison needs after three bytes
    // are read.
    char buf[8] = {};
    EXPECT_EQ(s.Read(buf, 8), 3);
    EXPECT_STREQ(buf, "abc");
    s.SetSize(5);
    // This byte held e before the stream was cut to 3, so growing it again has to clear it.
    EXPECT_EQ(s.Memory()[4], 0);
    // From position 3 this would be -7, and it stops at 0.
    EXPECT_EQ(s.Seek(-10, TSeekOrigin::soCurrent), 0);
}

TEST(Cp1250, IsUtf8TakesWellFormedTextOnly) {
    const struct {
        const char* bytes;
        bool utf8;
    } cases[] = {
        {"", true},
        {"kot", true},
        {"\xC5\xBC\xC3\xB3\xC5\x82w", true},  // żółw
        {"\xF0\x9F\x90\xA2", true},           // U+1F422
        {"\xB9", false},                      // CP1250 "ą"
        {"\xC5", false},                      // cut short
        {"\x80", false},                      // a continuation byte alone
        {"\xC1\x9C", false},                  // overlong backslash
        {"\xED\xA0\x80", false},              // a UTF-16 surrogate
        {"\xF4\x90\x80\x80", false},          // past U+10FFFF
    };
    for (const auto& c : cases) EXPECT_EQ(IsUtf8(c.bytes), c.utf8) << c.bytes;
}

// Outside text on a terminal: what the terminal would act on, and bytes that are no character,
// are written out; a long text is cut at a number of characters, not of bytes.
TEST(Cp1250, ShownTextEscapesWhatATerminalActsOnAndCutsByCharacters) {
    const struct {
        std::string text;
        size_t most;
        std::string shown;
    } cases[] = {
        {"żółw.jpg", 80, "żółw.jpg"},
        {"a\x1b[2Jb\x07", 80, "a\\x1B[2Jb\\x07"},
        {"\xC2\x9B[1m", 80, "\\x9B[1m"},                  // C1 control
        {"x\xE2\x80\xAEgpj.exe", 80, "x\\u202Egpj.exe"},  // right-to-left override
        {"a\xD8\x9C"
         "b",
         80, "a\\u061Cb"},                        // Arabic letter mark, a direction mark
        {"\xB9ka", 80, "\\xB9ka"},                // CP1250 "ą", no UTF-8
        {"\xC1\x9C", 80, "\\xC1\\x9C"},           // overlong backslash
        {"\xED\xA0\x80", 80, "\\xED\\xA0\\x80"},  // a UTF-16 surrogate
        {"żółwie", 3, "żół... (6 characters)"},
        {std::string(100, 'n'), 80, std::string(80, 'n') + "... (100 characters)"},
    };
    for (const auto& c : cases) EXPECT_EQ(ShownText(c.text, c.most), c.shown) << c.shown;
    EXPECT_EQ(ShownPath("/" + std::string(300, 'd')), "/" + std::string(300, 'd'));
}
