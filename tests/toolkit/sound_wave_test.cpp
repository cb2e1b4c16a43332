/*
 * Checks how ParseWave reads RIFF images held in memory and how WaveInfo turns the result into a
 * duration. Cases builds a table of valid and damaged images with the expected format and sample
 * position, and the first test runs each of them through the parser. Further tests pass a null
 * image and each prefix of a valid one, to show that parsing stays within the given size. The
 * duration test fills in WaveInfo by hand, so it doesn't depend on the parser.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/TestWave.h"
#include "toolkit/Wave.h"

namespace {

using Bytes = std::vector<uint8_t>;

using tvxtest::Put16;
using tvxtest::Put32;
using tvxtest::Riff;
using tvxtest::WaveFmt;

Bytes Samples(size_t n) {
    Bytes b(n);
    // Gives 1, 8, 15 and so on, modulo 256. As 7 is odd, the values repeat only after 256 bytes.
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + 1);
    return b;
}

struct WaveCase {
    const char* name;
    Bytes image;
    bool ok;
    // Rejected cases leave these fields at zero, because the test stops at the rejection and
    // doesn't compare them.
    int formatTag = 0, channels = 0, rate = 0, bits = 0;
    size_t sampleOffset = 0, sampleBytes = 0;  // where the samples lie in the image
};

std::vector<WaveCase> Cases() {
    const Bytes mono8 = WaveFmt(1, 1, 8000, 8);
    const Bytes stereo16 = WaveFmt(1, 2, 44100, 16);
    // RIFF header 12 + fmt chunk 8 + 16, then the data chunk header 8.
    const size_t afterFmt = 12 + 8 + 16 + 8;
    // Extends the 16-byte fmt body by 2 + 2 + 4 + 16 = 24 bytes, which is why this case expects
    // its samples at afterFmt + 24. The 22 counts the bytes that follow it: 2 + 4 + 16.
    Bytes extensible = WaveFmt(0xFFFE, 2, 48000, 32);
    Put16(extensible, 22);
    Put16(extensible, 32);
    Put32(extensible, 3);
    // The GUID begins with 3, the float format tag, and the parser is expected to report that tag
    // instead of 0xFFFE.
    const uint8_t floatGuid[16] = {3, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    extensible.insert(extensible.end(), floatGuid, floatGuid + 16);
    Bytes shortFmt = mono8;
    // Two bytes less than the 16 of a plain fmt body, so the bits per sample field is cut off.
    shortFmt.resize(14);
    Bytes badAlign = stereo16;
    // Byte 12 is the low byte of the block align, after tag (2), channels (2), rate (4) and byte
    // rate (4). Stereo 16-bit needs 4 there, so 2 contradicts the other fields.
    badAlign[12] = 2;
    Bytes full = Riff({{"fmt ", stereo16}, {"data", Samples(400)}});
    Bytes truncated(full.begin(), full.begin() + 20);
    // The third value is the size the chunk header claims: 1000, with only 101 bytes present. The
    // parser takes what is there and drops the odd byte, as 101 bytes hold 25 whole blocks of 4,
    // or 100 bytes.
    Bytes cutData = Riff({{"fmt ", stereo16}, {"data", Samples(101), 1000}});
    cutData.pop_back();  // the pad byte: the data simply runs to the end of the image
    Bytes garbage = Samples(300);
    Bytes notWave = full;
    std::memcpy(&notWave[8], "AVI ", 4);
    // Expected sizes are cut to whole blocks: 10 bytes of mono 24-bit give 3 blocks of 3, so 9.
    // Expected offsets follow the chunks in front: the 3-byte LIST chunk takes 8 bytes of header,
    // 3 of content and 1 of padding, which moves the samples from 44 to 56.
    return {
        {"mono 8-bit", Riff({{"fmt ", mono8}, {"data", Samples(100)}}), true, 1, 1, 8000, 8, afterFmt, 100},
        {"stereo 16-bit", full, true, 1, 2, 44100, 16, afterFmt, 400},
        {"mono 16-bit", Riff({{"fmt ", WaveFmt(1, 1, 22050, 16)}, {"data", Samples(64)}}), true, 1, 1, 22050, 16,
         afterFmt, 64},
        {"stereo 8-bit", Riff({{"fmt ", WaveFmt(1, 2, 11025, 8)}, {"data", Samples(64)}}), true, 1, 2, 11025, 8,
         afterFmt, 64},
        {"24-bit with a partial last block", Riff({{"fmt ", WaveFmt(1, 1, 96000, 24)}, {"data", Samples(10)}}), true, 1,
         1, 96000, 24, afterFmt, 9},
        {"float", Riff({{"fmt ", WaveFmt(3, 1, 16000, 32)}, {"data", Samples(16)}}), true, 3, 1, 16000, 32, afterFmt,
         16},
        {"extensible float", Riff({{"fmt ", extensible}, {"data", Samples(16)}}), true, 3, 2, 48000, 32, afterFmt + 24,
         16},
        {"odd chunk before fmt is padded",
         Riff({{"LIST", Bytes{'a', 'b', 'c'}}, {"fmt ", mono8}, {"data", Samples(5)}}), true, 1, 1, 8000, 8,
         afterFmt + 8 + 4, 5},
        {"data before fmt", Riff({{"data", Samples(6)}, {"fmt ", mono8}}), true, 1, 1, 8000, 8, 12 + 8, 6},
        {"data larger than the file", cutData, true, 1, 2, 44100, 16, afterFmt, 100},
        {"missing fmt", Riff({{"data", Samples(100)}}), false},
        {"missing data", Riff({{"fmt ", mono8}}), false},
        {"empty data", Riff({{"fmt ", mono8}, {"data", {}}}), false},
        {"data shorter than one block", Riff({{"fmt ", stereo16}, {"data", Samples(3)}}), false},
        {"truncated header", truncated, false},
        {"fmt chunk too short", Riff({{"fmt ", shortFmt}, {"data", Samples(10)}}), false},
        {"fmt claims more than the file", Riff({{"fmt ", mono8, 40}}), false},
        {"garbage", garbage, false},
        {"not a wave", notWave, false},
        {"only the RIFF header", Bytes(full.begin(), full.begin() + 12), false},
        {"zero sample rate", Riff({{"fmt ", WaveFmt(1, 1, 0, 8)}, {"data", Samples(10)}}), false},
        {"rate above 384000", Riff({{"fmt ", WaveFmt(1, 1, 384001, 8)}, {"data", Samples(10)}}), false},
        {"no channels", Riff({{"fmt ", WaveFmt(1, 0, 8000, 8)}, {"data", Samples(10)}}), false},
        {"nine channels", Riff({{"fmt ", WaveFmt(1, 9, 8000, 8)}, {"data", Samples(90)}}), false},
        {"12-bit", Riff({{"fmt ", WaveFmt(1, 1, 8000, 12)}, {"data", Samples(10)}}), false},
        {"64-bit float", Riff({{"fmt ", WaveFmt(3, 1, 8000, 64)}, {"data", Samples(16)}}), false},
        {"compressed", Riff({{"fmt ", WaveFmt(2, 1, 8000, 4)}, {"data", Samples(10)}}), false},
        {"block align disagrees", Riff({{"fmt ", badAlign}, {"data", Samples(16)}}), false},
    };
}

TEST(ParseWave, AnswersTheFormatAndTheSamplesOrRejects) {
    for (const WaveCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        WaveInfo info;
        ASSERT_EQ(ParseWave(c.image.data(), c.image.size(), info), c.ok);
        if (!c.ok) {
            // A failed parse must not leave a pointer or size behind that a caller could mistake
            // for samples.
            EXPECT_EQ(info.samples, nullptr);
            EXPECT_EQ(info.sampleBytes, 0u);
            continue;
        }
        EXPECT_EQ(info.formatTag, c.formatTag);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.sampleRate, c.rate);
        EXPECT_EQ(info.bitsPerSample, c.bits);
        EXPECT_EQ(info.blockAlign, c.channels * c.bits / 8);
        // The samples are not copied: the pointer leads into the image itself, so the image has to
        // outlive the WaveInfo.
        EXPECT_EQ(info.samples, c.image.data() + c.sampleOffset);
        EXPECT_EQ(info.sampleBytes, c.sampleBytes);
    }
}

TEST(ParseWave, NullImageIsRejected) {
    WaveInfo info;
    // The size claims 100 bytes, so the pointer has to be checked before anything is read.
    EXPECT_FALSE(ParseWave(nullptr, 100, info));
}

// Every prefix of a valid image lies in a buffer of exactly its size, so a read past the end is
// caught by the address sanitizer, and an accepted prefix must keep its samples inside itself.
TEST(ParseWave, EveryPrefixStaysInsideTheImage) {
    // The samples start at 12 + 10 + 24 + 8 = 54, so the shortest prefix that can be accepted has
    // 58 bytes, enough for one block of 4.
    const Bytes full = Riff({{"LIST", Bytes{'x'}}, {"fmt ", WaveFmt(1, 2, 8000, 16)}, {"data", Samples(41)}});
    for (size_t n = 0; n <= full.size(); ++n) {
        auto copy = std::make_unique<uint8_t[]>(n ? n : 1);
        std::memcpy(copy.get(), full.data(), n);
        WaveInfo info;
        if (!ParseWave(copy.get(), n, info)) continue;
        EXPECT_GE(info.samples, copy.get()) << n;
        EXPECT_LE(info.samples + info.sampleBytes, copy.get() + n) << n;
        // A block is 2 channels of 2 bytes; a prefix that cuts through a block must lose the
        // partial one.
        EXPECT_EQ(info.sampleBytes % 4, 0u) << n;
        EXPECT_GT(info.sampleBytes, 0u) << n;
    }
}

TEST(WaveInfo, DurationIsRoundedUpToWholeMilliseconds) {
    struct DurationCase {
        int rate, align;
        size_t bytes;
        int64_t ms;
    };
    // The result is frames * 1000 / rate, rounded up: 8001 frames at 8000 Hz make 1000.125 ms, so
    // 1001. The 384000 Hz case has 23040000 frames, and multiplying that by 1000 overflows 32
    // bits.
    constexpr DurationCase kCases[] = {
        {8000, 1, 8000, 1000},    // exactly one second
        {8000, 1, 8001, 1001},    // one frame more rounds up
        {44100, 4, 441 * 4, 10},  // 441 stereo 16-bit frames
        {44100, 4, 4, 1},         // a single frame still takes a millisecond
        {384000, 32, 384000u * 32u * 60u, 60000},
        {0, 0, 100, 0},  // an unchecked info has no duration
    };
    for (const DurationCase& c : kCases) {
        WaveInfo info;
        info.sampleRate = c.rate;
        info.blockAlign = c.align;
        info.sampleBytes = c.bytes;
        EXPECT_EQ(info.DurationMs(), c.ms) << c.rate << " Hz, " << c.bytes << " bytes";
    }
}

}  // namespace
