/*
 * Checks the memory layout and sharing rules of AnsiString and the exact number sequence of the
 * random generator. The string tests read the header in front of the text directly, so they fix
 * the layout and not just the behaviour seen through the methods. The generator keeps one global
 * state, so each random test seeds it first and then depends on the order of its calls.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "toolkit/AnsiString.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Random.h"

namespace {

// The object is nothing but the pointer to its text; the count and the length live in the block it
// points to.
static_assert(sizeof(AnsiString) == sizeof(void*));
static_assert(std::is_standard_layout_v<AnsiString>);

// Reads a 32-bit field at a negative offset from the text: the reference count at -8, the length
// at -4. The string must not be empty, since Data is then null and there is no header.
int32_t HeaderField(const AnsiString& s, int offset) {
    int32_t v;
    std::memcpy(&v, s.Data() + offset, sizeof v);
    return v;
}
int32_t RefCount(const AnsiString& s) {
    return HeaderField(s, -8);
}
int32_t StoredLength(const AnsiString& s) {
    return HeaderField(s, -4);
}

TEST(AnsiString, PointsAtCountedLengthPrefixedZeroTerminatedText) {
    // In CP1250 each of the four letters takes one byte, so the length is 4, while the same word
    // in UTF-8 takes 7.
    const std::string text = Pl("żółw");
    AnsiString s(text);
    ASSERT_NE(s.Data(), nullptr);
    EXPECT_EQ(StoredLength(s), 4);
    EXPECT_EQ(RefCount(s), 1);
    EXPECT_EQ(std::memcmp(s.Data(), text.data(), 4), 0);
    EXPECT_EQ(s.Data()[4], '\0');
    EXPECT_EQ(s.Length(), 4);
    EXPECT_EQ(s.str(), text);
    EXPECT_STREQ(s.c_str(), text.c_str());
}

TEST(AnsiString, EmptyTextIsANullPointer) {
    for (const AnsiString& s :
         {AnsiString(), AnsiString(""), AnsiString(std::string()), AnsiString(static_cast<const char*>(nullptr))}) {
        EXPECT_EQ(s.Data(), nullptr);
        EXPECT_TRUE(s.IsEmpty());
        EXPECT_EQ(s.Length(), 0);
        ASSERT_NE(s.c_str(), nullptr);
        EXPECT_STREQ(s.c_str(), "");
        EXPECT_EQ(s.str(), "");
    }
}

TEST(AnsiString, CopiesShareTheBlockAndCountIt) {
    AnsiString a("Kolekcje");
    {
        AnsiString b(a);
        EXPECT_EQ(b.Data(), a.Data());
        EXPECT_EQ(RefCount(a), 2);
        AnsiString c;
        c = b;
        EXPECT_EQ(RefCount(a), 3);
        c = c;  // self-assignment keeps the text and the count
        EXPECT_EQ(RefCount(a), 3);
        EXPECT_EQ(c.str(), "Kolekcje");
    }
    EXPECT_EQ(RefCount(a), 1);

    AnsiString moved(std::move(a));
    EXPECT_EQ(a.Data(), nullptr);
    EXPECT_EQ(RefCount(moved), 1);
    AnsiString other("Pary");
    // The block changes hands instead of being shared, so its count stays 1.
    other = std::move(moved);
    EXPECT_EQ(other.str(), "Kolekcje");
    EXPECT_EQ(RefCount(other), 1);
    other = AnsiString();
    EXPECT_TRUE(other.IsEmpty());
}

TEST(AnsiString, EqualityComparesTextAndKeepsEmbeddedZeros) {
    EXPECT_TRUE(AnsiString("abc") == AnsiString(std::string("abc")));
    EXPECT_FALSE(AnsiString("abc") == AnsiString("abd"));
    EXPECT_FALSE(AnsiString("abc") == AnsiString("ab"));
    EXPECT_TRUE(AnsiString() == AnsiString(""));
    // The explicit length 3 is needed: built from the bare literal, the string would end at the
    // zero.
    const std::string withZero("a\0b", 3);
    AnsiString z(withZero);
    EXPECT_EQ(z.Length(), 3);
    EXPECT_EQ(z.str(), withZero);
    EXPECT_FALSE(z == AnsiString("a"));
}

TEST(Random, FollowsTheLinearCongruentialRule) {
    // state = state * 22695477 + 1 (mod 2^32), value = (state >> 16) & 32767, worked out by hand.
    RandSeed(1);
    EXPECT_EQ(Rand(), 346);
    EXPECT_EQ(RandState(), 22695478u);
    // The mask matters here: the state 2156045615 shifted right by 16 is 32898, and its low 15
    // bits are 130.
    EXPECT_EQ(Rand(), 130);
    EXPECT_EQ(RandState(), 2156045615u);
    EXPECT_EQ(Rand(), 10982);
    EXPECT_EQ(Rand(), 1090);
    EXPECT_EQ(Rand(), 11656);
    EXPECT_EQ(RandState(), 2911408402u);

    RandSeed(12345);
    EXPECT_EQ(Rand(), 15301);
    EXPECT_EQ(Rand(), 24996);
    EXPECT_EQ(Rand(), 10921);
}

TEST(Random, RandomIntTakesTheNextValueModuloN) {
    RandSeed(1);
    EXPECT_EQ(RandomInt(100), 46);  // 346 % 100
    EXPECT_EQ(RandomInt(6), 4);     // 130 % 6
    const uint32_t state = RandState();
    EXPECT_EQ(RandomInt(0), 0);
    EXPECT_EQ(RandomInt(-5), 0);
    EXPECT_EQ(RandState(), state);  // no value was used up
    // Modulo 1 is 0 for any value, yet this call does draw one: the state moves on to the third in
    // the sequence.
    EXPECT_EQ(RandomInt(1), 0);
    EXPECT_EQ(RandState(), 2867233980u);
}

}  // namespace
