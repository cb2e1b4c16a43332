/*
 * Checks the text helpers: numbers to and from text, float pictures, trimming, replacing, case
 * mapping and the splitting of paths. Several tests walk a table of inputs and expected results,
 * with SCOPED_TRACE naming the row that failed. Polish texts go through Pl first, because the
 * helpers work on CP1250 strings with one byte for each letter. Bad numbers are tried through the
 * throwing, the trying and the defaulting form, which must agree on what they refuse.
 */
#include <gtest/gtest.h>

#include "toolkit/Cp1250.h"
#include "toolkit/Exception.h"
#include "toolkit/SysUtils.h"

namespace {

const std::string kNbsp = "\xA0";  // the thousands separator

TEST(Integers, StrToIntReadsSignedDecimalAndDollarHex) {
    struct Good {
        const char* text;
        int value;
    };
    // 2147483648 is too large for an int, so the lowest value is written as -2147483647 - 1. The
    // sign comes before the dollar: "-$10" is -16.
    for (const Good& g : {Good{"0", 0}, Good{"123", 123}, Good{"-45", -45}, Good{"+7", 7}, Good{"007", 7},
                          Good{"2147483647", 2147483647}, Good{"-2147483648", -2147483647 - 1}, Good{"$FF", 255},
                          Good{"-$10", -16}, Good{"$7fffffff", 2147483647}}) {
        SCOPED_TRACE(g.text);
        EXPECT_EQ(StrToInt(g.text), g.value);
    }
}

TEST(Integers, StrToIntRefusesEverythingElse) {
    // "$80000000" is 2147483648 and is refused as too large rather than wrapped to a negative
    // number. Blanks are refused too, although StrToFloat below accepts them around a number.
    for (const char* bad : {"abc", "", "2147483648", "-2147483649", " 5", "5 ", "1.0", "1,0", "+", "-", "$", "12a",
                            "$G", "$80000000", "99999999999999999999", "--1"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(StrToInt(bad), EConvertError);
        // A failed TryStrToInt must leave the caller's variable alone; 42 would show a write.
        int out = 42;
        EXPECT_FALSE(TryStrToInt(bad, out));
        EXPECT_EQ(out, 42);
        EXPECT_EQ(StrToIntDef(bad, -9), -9);
    }
    try {
        StrToInt("abc");
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'abc' is not a valid integer value");
    }
    EXPECT_EQ(StrToIntDef("15", -9), 15);
}

TEST(Integers, Int64RangeAndHexTexts) {
    long long v = 0;
    EXPECT_TRUE(TryStrToInt64("9223372036854775807", v));
    EXPECT_EQ(v, 9223372036854775807LL);
    EXPECT_TRUE(TryStrToInt64("-9223372036854775808", v));
    EXPECT_EQ(v, -9223372036854775807LL - 1);
    EXPECT_FALSE(TryStrToInt64("9223372036854775808", v));
    EXPECT_FALSE(TryStrToInt64("-9223372036854775809", v));
    EXPECT_TRUE(TryStrToInt64("2147483648", v));
    EXPECT_EQ(v, 2147483648LL);

    EXPECT_EQ(IntToStr(-1234567890123LL), "-1234567890123");
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    EXPECT_EQ(IntToHex(0, 1), "0");
    // The digit count is a minimum: eight digits stay eight though two were asked for, and -1 is
    // shown with all 64 bits, as sixteen F's.
    EXPECT_EQ(IntToHex(0x1234ABCD, 2), "1234ABCD");
    EXPECT_EQ(IntToHex(-1, 4), "FFFFFFFFFFFFFFFF");
}

struct FloatCase {
    double value;
    const char* text;
};

TEST(Floats, FloatToStrUsesTheGeneralFormat) {
    // Fifteen significant digits are kept, so 0.1 + 0.2, stored as 0.30000000000000004, gives 0,3.
    // The exponent form takes over at 1E15, the first whole number of sixteen digits, and among
    // small values 0,0001 is still plain while 1E-5 is not.
    const FloatCase cases[] = {
        {0.5, "0,5"},
        {99, "99"},
        {1e20, "1E20"},
        {0, "0"},
        {-2.25, "-2,25"},
        {1.5e-7, "1,5E-7"},
        {0.0001, "0,0001"},
        {1e-5, "1E-5"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {0.1 + 0.2, "0,3"},
        {1.0 / 3, "0,333333333333333"},
        {12345.678, "12345,678"},
        {-1e-300, "-1E-300"},
        {80, "80"},
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FloatToStr(c.value), c.text);
    }
}

TEST(Floats, StrToFloatAcceptsBothDecimalPoints) {
    const FloatCase cases[] = {{0.5, "0,5"},   {1.25, "1.25"}, {-3, "-3"}, {1000, "1E3"},
                               {2.5, " 2,5 "}, {0.5, ",5"},    {5, "5."},  {-0.00125, "-1,25e-3"}};
    for (const FloatCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToFloat(c.text), c.value);
    }
    // The literal is split after \xA0 because a hex escape takes in the hex digits that follow, so
    // the zeros would become part of it. The thousands separator is thus refused on input, and
    // 1e999 is refused as beyond the range of a double.
    for (const char* bad : {"", "abc", "1,2,3",
                            "1\xA0"
                            "000",
                            "inf", "nan", "1e", "--1", "0x10", ",", "1e999", "5 kg"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(StrToFloat(bad), EConvertError);
    }
}

struct PictureCase {
    const char* format;
    double value;
    std::string text;
};

TEST(Floats, FormatFloatFillsPictures) {
    // Ties round away from zero by decimal digits, not by the stored binary value: 2.675 is stored
    // slightly lower and still gives 2,68. Rounding comes before the sign and the section are
    // chosen, so -0.001 loses its minus and 0.001 takes the third section, "zero". It may also add
    // a digit and a group, as when 999.995 reaches one thousand. A short picture does not cut the
    // integer part: ".00" with 12.5 gives 12,50.
    const PictureCase cases[] = {
        {"#,##0.00", 0, "0,00"},
        {"#,##0.00", 58, "58,00"},
        {"#,##0.00", 1234.5, "1" + kNbsp + "234,50"},
        {"#,##0.00", 1234567.891, "1" + kNbsp + "234" + kNbsp + "567,89"},
        {"#,##0.00", -3.005, "-3,01"},
        {"#,##0.00", 0.005, "0,01"},
        {"#,##0.00", 999.995, "1" + kNbsp + "000,00"},
        {"#,##0.00", -0.001, "0,00"},  // rounds to zero: no sign
        {"#,##0.00", 123456, "123" + kNbsp + "456,00"},
        {"#,##0.00", -1234.5, "-1" + kNbsp + "234,50"},
        {"0.00", 2.675, "2,68"},
        {"0.00", 0.125, "0,13"},
        {"0.00", -1.5, "-1,50"},
        {"0.00", 1234567, "1234567,00"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", 0.4, "0"},
        {"0", 1234567, "1234567"},
        {"#,##0", 1234567, "1" + kNbsp + "234" + kNbsp + "567"},
        {"#,##0", 999.5, "1" + kNbsp + "000"},
        {"#,##0", 0, "0"},
        {"#,##0", -1000, "-1" + kNbsp + "000"},
        {"#,##0", 100, "100"},
        {"0.0", 0.05, "0,1"},
        {"0.0", 80, "80,0"},
        {"#.##", 0.5, ",5"},
        {"#.##", 12, "12"},
        {".00", 12.5, "12,50"},
        {"000", 7, "007"},
        {"0.0 'kg'", 1.25, "1,3 kg"},
        {"0.00;(0.00);zero", -5, "(5,00)"},
        {"0.00;(0.00);zero", 0.001, "zero"},
        {"0.00;(0.00);zero", 5, "5,00"},
        {"", 0.5, "0,5"},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.value);
        EXPECT_EQ(FormatFloat(c.format, c.value), c.text);
    }
}

TEST(Strings, TrimRemovesBlanksAndControlCharacters) {
    EXPECT_EQ(Trim(" \t\r\n abc d \x01\x1f"), "abc d");
    EXPECT_EQ(TrimLeft("\t abc "), "abc ");
    EXPECT_EQ(TrimRight("\t abc \r\n"), "\t abc");
    EXPECT_EQ(Trim(" \t\n"), "");
    EXPECT_EQ(Trim(""), "");
    // The no-break space and Polish letters are ordinary characters, above the blank.
    EXPECT_EQ(Trim("\xA0" + Pl("ż ") + "\x7f"), "\xA0" + Pl("ż ") + "\x7f");
}

TEST(Strings, StringReplaceFirstAllAndIgnoringCase) {
    EXPECT_EQ(StringReplace("a; b; c", "; ", ";", rfReplaceAll), "a;b;c");
    EXPECT_EQ(StringReplace("a; b; c", "; ", ";", 0), "a;b; c");
    EXPECT_EQ(StringReplace("a ;b", "; ", ";", rfReplaceAll), "a ;b");
    EXPECT_EQ(StringReplace("TolvamirCkPoziom=1;tolvamirX;TOLVAMIRx", "Tolvamir", "", rfReplaceAll | rfIgnoreCase),
              "CkPoziom=1;X;x");
    // Matches do not overlap: the scan takes the first two letters, goes on behind them and leaves
    // the last a, giving "ba".
    EXPECT_EQ(StringReplace("aaa", "aa", "b", rfReplaceAll), "ba");
    EXPECT_EQ(StringReplace("abc", "", "x", rfReplaceAll), "abc");
    EXPECT_EQ(StringReplace("abc", "abcd", "x", rfReplaceAll), "abc");

    const std::string text = Pl("ŻÓŁW i żółw, Żółw");
    EXPECT_EQ(StringReplace(text, Pl("żółw"), "x", rfReplaceAll | rfIgnoreCase), "x i x, x");
    EXPECT_EQ(StringReplace(text, Pl("żółw"), "x", rfReplaceAll), Pl("ŻÓŁW i x, Żółw"));
    EXPECT_EQ(StringReplace(text, Pl("ŻÓŁW"), Pl("ćma"), rfIgnoreCase), Pl("ćma i żółw, Żółw"));
}

TEST(Strings, CaseMappings) {
    // UpperCase and LowerCase leave ą and Ą as they are and change the plain letters; the Ansi
    // pair and SameText know the Polish letters too.
    EXPECT_EQ(UpperCase(Pl("ąbc")), Pl("ą") + "BC");
    EXPECT_EQ(LowerCase(Pl("ĄBC")), Pl("Ą") + "bc");
    EXPECT_EQ(AnsiUpperCase(Pl("ąbcż")), Pl("ĄBCŻ"));
    EXPECT_EQ(AnsiLowerCase(Pl("ĄBCŻ")), Pl("ąbcż"));
    EXPECT_TRUE(SameText(Pl("ŁÓDŹ"), Pl("łódź")));
    EXPECT_FALSE(SameText(Pl("łódź"), Pl("łodz")));
}

struct PathCase {
    const char* path;
    const char* filePath;
    const char* fileDir;
    const char* name;
    const char* ext;
};
// The file path and the name joined give the input back. A colon also ends the folder part, as in
// C:x. The folder drops its last delimiter except in the roots / and C:\, and a dot in a folder's
// name starts no extension.
constexpr PathCase kPaths[] = {
    {"pic\\kot.jpg", "pic\\", "pic", "kot.jpg", ".jpg"},
    {"/home/u/a.b/file", "/home/u/a.b/", "/home/u/a.b", "file", ""},
    {"C:\\Dane\\x.txt", "C:\\Dane\\", "C:\\Dane", "x.txt", ".txt"},
    {"C:\\x.txt", "C:\\", "C:\\", "x.txt", ".txt"},
    {"C:x", "C:", "C:", "x", ""},
    {"/x", "/", "/", "x", ""},
    {"name", "", "", "name", ""},
    {"dir/", "dir/", "dir", "", ""},
    {"mixed/sub\\f.tar.gz", "mixed/sub\\", "mixed/sub", "f.tar.gz", ".gz"},
    {"", "", "", "", ""},
};

TEST(Paths, ExtractPartsWithEitherSeparator) {
    for (const PathCase& c : kPaths) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ExtractFilePath(c.path), c.filePath);
        EXPECT_EQ(ExtractFileDir(c.path), c.fileDir);
        EXPECT_EQ(ExtractFileName(c.path), c.name);
        EXPECT_EQ(ExtractFileExt(c.path), c.ext);
    }
}

TEST(Paths, ChangeExtensionAndTrailingDelimiter) {
    EXPECT_EQ(ChangeFileExt("x.jpg", ".bmp"), "x.bmp");
    EXPECT_EQ(ChangeFileExt("a/b.c/d", ".log"), "a/b.c/d.log");
    EXPECT_EQ(ChangeFileExt("pic\\a.b\\kot", ".jpg"), "pic\\a.b\\kot.jpg");
    // Only the last extension goes, and an empty replacement takes its dot away as well.
    EXPECT_EQ(ChangeFileExt("x.tar.gz", ""), "x.tar");
    EXPECT_EQ(IncludeTrailingPathDelimiter("a"), "a/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("a/"), "a/");
    // A backslash already counts as a delimiter, so no slash is added after it.
    EXPECT_EQ(IncludeTrailingPathDelimiter("a\\"), "a\\");
}

}  // namespace
