// The segment clock: which bitmap each of its eight pieces shows for a fill fraction, that only
// changed pieces are reloaded, what a missing piece does, and where the pieces lie.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "archive/RESDATFILE.h"
#include "controlbar/Cclockmsz.h"
#include "tests/controlbar/BarTestSupport.h"
#include "toolkit/Testing.h"

namespace {

using bartest::AllClockPieces;
using bartest::TempDir;

// Builds the names expected in segmentNames from one row of digits: "0F" at index 4 becomes
// std\clock_4_0F.bmp. The parameter refers to an array of exactly eight, so one of another length
// does not compile.
std::array<std::string, 8> Names(const char* const (&hex)[8]) {
    std::array<std::string, 8> names;
    for (int s = 0; s < 8; ++s) names[s] = std::string("std\\clock_") + char('0' + s) + "_" + hex[s] + ".bmp";
    return names;
}

// The order of the members matters: app exists before the panel is made and outlives its deletion,
// and dir must be there before archive is opened in it. Clocks on a test's stack have the panel as
// owner; they go when the test body ends, before the destructor deletes the panel.
class ClockTest : public ::testing::Test {
protected:
    ClockTest() : archive(dir.WriteArchive(AllClockPieces())) { owner = new TPanel(nullptr); }
    ~ClockTest() override { delete owner; }

    HeadlessApp app;
    TempDir dir{"tvx_clock"};
    RESDATFILE archive;
    TPanel* owner = nullptr;
};

// A fill, the frameIndex it must give and the digits of each piece. Frame 20 is hexadecimal 14:
// piece 6 shows 14 while piece 4 has already stopped at 10. A piece may lag behind the frame, as
// at 50, where piece 7 still shows 31, which is 49. A fill of 29.5 / 60 gives 29, not 30.
struct FillCase {
    float fill;
    int frame;
    const char* hex[8];
};

// Hexadecimal digits of pieces 0..7; pieces 1 to 3 (the bottom, left and right bands) never change.
const FillCase kFills[] = {
    {1.0f, 60, {"3C", "00", "00", "00", "3C", "3C", "3C", "3C"}},
    {1.5f, 60, {"3C", "00", "00", "00", "3C", "3C", "3C", "3C"}},
    {0.0f, 0, {"00", "00", "00", "00", "00", "00", "00", "00"}},
    {-0.2f, 0, {"00", "00", "00", "00", "00", "00", "00", "00"}},
    {15.0f / 60, 15, {"00", "00", "00", "00", "0F", "00", "00", "00"}},
    {20.0f / 60, 20, {"00", "00", "00", "00", "10", "00", "14", "00"}},
    {0.5f, 30, {"00", "00", "00", "00", "10", "00", "1E", "00"}},  // 30.49
    {29.5f / 60, 29, {"00", "00", "00", "00", "10", "00", "1D", "00"}},
    {31.0f / 60, 31, {"00", "00", "00", "00", "10", "00", "1F", "1F"}},
    {46.0f / 60, 46, {"00", "00", "00", "00", "10", "2E", "1F", "2E"}},
    {49.0f / 60, 49, {"00", "00", "00", "00", "10", "31", "1F", "31"}},
    {50.0f / 60, 50, {"00", "00", "00", "00", "10", "32", "1F", "31"}},
    {53.0f / 60, 53, {"00", "00", "00", "00", "10", "35", "1F", "33"}},
    {56.0f / 60, 56, {"00", "00", "00", "00", "10", "38", "1F", "38"}},
    {59.0f / 60, 59, {"00", "00", "00", "00", "10", "3B", "1F", "38"}},
};

TEST_F(ClockTest, EachFillShowsThePiecesOfItsPicture) {
    // One clock goes through all the fills in turn, so a piece left over from an earlier fill
    // would show as a wrong name. The width of 4 is that of the fixture's bitmaps and shows that a
    // picture was loaded, not just named.
    CClock clock(owner, &archive);
    for (const FillCase& c : kFills) {
        SCOPED_TRACE(c.fill);
        clock.SetFill(c.fill);
        EXPECT_EQ(clock.frameIndex, c.frame);
        EXPECT_EQ(clock.segmentNames, Names(c.hex));
        for (TImage* segment : clock.segments) {
            ASSERT_NE(segment->Picture()->Graphic(), nullptr);
            EXPECT_EQ(segment->Picture()->Width(), 4);
        }
    }
}

TEST_F(ClockTest, FillIsClampedToZeroAndOne) {
    CClock clock(owner, &archive);
    // Every ordered comparison with NaN is false, so a clamp made of plain comparisons can let it
    // through. The new clock is full, so the 0 expected here is a real change.
    clock.SetFill(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(clock.fill, 0.0f);
    EXPECT_EQ(clock.frameIndex, 0);
    clock.SetFill(7.0f);
    EXPECT_EQ(clock.fill, 1.0f);
    EXPECT_EQ(clock.frameIndex, 60);
    clock.SetFill(-std::numeric_limits<float>::infinity());
    EXPECT_EQ(clock.fill, 0.0f);
}

TEST_F(ClockTest, ANewClockIsFullAndLiesOnAWindowedOwner) {
    CClock clock(owner, &archive);
    // SetFill has not been called yet: the constructor itself loads the full picture.
    EXPECT_EQ(clock.frameIndex, 60);
    EXPECT_EQ(clock.fill, 1.0f);
    EXPECT_EQ(clock.segmentNames[0], "std\\clock_0_3C.bmp");
    EXPECT_EQ(clock.Parent(), owner);
    EXPECT_TRUE(clock.ParentColor());
    EXPECT_EQ(clock.BevelOuter(), bvNone);
    for (TImage* segment : clock.segments) {
        EXPECT_EQ(segment->Parent(), &clock);
        EXPECT_EQ(segment->Owner(), owner);
        EXPECT_TRUE(segment->Stretch());
        EXPECT_TRUE(segment->Center());
        EXPECT_FALSE(segment->AutoSize());
    }

    // A plain component has no window and cannot be a parent, so the clock is owned but placed
    // nowhere. It is declared before the clock and so outlives it.
    TComponent plainOwner(nullptr);
    CClock loose(&plainOwner, &archive);
    EXPECT_EQ(loose.Parent(), nullptr);
}

TEST_F(ClockTest, DestroyingTheClockFreesItsSegments) {
    const int before = owner->ComponentCount();
    auto* clock = new CClock(owner, &archive);
    // The clock and its eight pieces are all owned by the panel. Deleting the clock has to take
    // the pieces along, or the panel would keep eight whose parent is gone.
    EXPECT_EQ(owner->ComponentCount(), before + 9);
    delete clock;
    EXPECT_EQ(owner->ComponentCount(), before);
}

TEST_F(ClockTest, OnlyThePiecesThatChangeAreReloaded) {
    CClock clock(owner, &archive);
    struct Step {
        float fill;
        std::vector<int> changed;
    };
    // Each step starts from the fill before it. From 50 to 20, piece 5 goes from 32 to 00, piece 6
    // from 1F to 14 and piece 7 from 31 to 00, while piece 4 stays at 10 and is not reloaded.
    // Repeating 58 reloads nothing.
    const Step steps[] = {
        {59.0f / 60, {0, 4, 5, 6, 7}},  // from the full clock
        {58.0f / 60, {5}},
        {58.0f / 60, {}},
        {50.0f / 60, {5, 7}},
        {20.0f / 60, {5, 6, 7}},
        {19.0f / 60, {6}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.fill);
        std::array<const TGraphic*, 8> before{};
        // A changed graphic pointer counts as a reload. The old pointers are only compared, never
        // followed, so a replaced graphic need not outlive SetFill.
        for (int s = 0; s < 8; ++s) before[s] = clock.segments[s]->Picture()->Graphic();
        clock.SetFill(step.fill);
        std::vector<int> changed;
        for (int s = 0; s < 8; ++s)
            if (clock.segments[s]->Picture()->Graphic() != before[s]) changed.push_back(s);
        EXPECT_EQ(changed, step.changed);
    }
}

TEST_F(ClockTest, AMissingPieceKeepsItsPictureAndIsTriedAgainLater) {
    std::vector<ArchiveEntryIn> entries;
    for (ArchiveEntryIn& e : AllClockPieces())
        if (e.name != "std\\clock_4_10.bmp") entries.push_back(e);
    // A name of its own keeps this from overwriting bar.dat, which the fixture's archive still
    // reads its pieces from.
    RESDATFILE partial(dir.WriteArchive(entries, "partial.dat"));
    CClock clock(owner, &partial);
    const TGraphic* full = clock.segments[4]->Picture()->Graphic();

    clock.SetFill(20.0f / 60);
    EXPECT_EQ(clock.frameIndex, 20);
    // The name stays that of the picture still shown, not of the one wanted. This difference is
    // what makes a later fill try again, while frameIndex and the other pieces move on.
    EXPECT_EQ(clock.segmentNames[4], "std\\clock_4_3C.bmp");
    EXPECT_EQ(clock.segments[4]->Picture()->Graphic(), full);
    EXPECT_EQ(clock.segmentNames[6], "std\\clock_6_14.bmp");

    // Once the piece can be found, the next fill that needs it loads it.
    clock.archive = &archive;
    // At frame 21 piece 4 still wants 10, so the same missing piece is asked for again.
    clock.SetFill(21.0f / 60);
    EXPECT_EQ(clock.segmentNames[4], "std\\clock_4_10.bmp");
    EXPECT_NE(clock.segments[4]->Picture()->Graphic(), full);
}

TEST_F(ClockTest, WithoutAReadableArchiveTheClockStaysBlank) {
    RESDATFILE missing(dir.Path() + "/nothing-here.dat");
    CClock clock(owner, &missing);
    clock.SetFill(0.3f);
    // The frame follows the fill, 0.3 * 60 = 18, even when no piece can be loaded.
    EXPECT_EQ(clock.frameIndex, 18);
    for (int s = 0; s < 8; ++s) {
        EXPECT_EQ(clock.segmentNames[s], "");
        EXPECT_EQ(clock.segments[s]->Picture()->Graphic(), nullptr);
    }
}

TEST_F(ClockTest, APieceThatIsNoBitmapIsTakenAsShownAndLeftEmpty) {
    std::vector<ArchiveEntryIn> entries = AllClockPieces();
    for (ArchiveEntryIn& e : entries)
        if (e.name == "std\\clock_0_3C.bmp") e.data = "not a bitmap";
    RESDATFILE broken(dir.WriteArchive(entries, "broken.dat"));
    CClock clock(owner, &broken);
    // Unlike a missing piece, one that is found but cannot be decoded has its name recorded, and
    // its picture holds an empty graphic instead of none.
    EXPECT_EQ(clock.segmentNames[0], "std\\clock_0_3C.bmp");
    ASSERT_NE(clock.segments[0]->Picture()->Graphic(), nullptr);
    EXPECT_TRUE(clock.segments[0]->Picture()->Graphic()->Empty());
    EXPECT_EQ(clock.segments[4]->Picture()->Width(), 4);
}

// Right and bottom are exclusive, so neighbours share an edge: bands 0 to 3 frame the square and
// pieces 4 to 7 meet at its middle. Edges are cut to whole pixels: at 85 the left band is 85 * 31
// / 192 = 13.7, so 13, and the middle 42.5 becomes 42.
struct SizeCase {
    int side;
    std::array<TRect, 8> bounds;  // left, top, right, bottom of pieces 0..7
};

// The fractions are single-precision: 31/192 is stored a little low, so at S = 192 the left band
// is 30 pixels wide, not 31.
const SizeCase kSizes[] = {
    {85,
     {{{0, 0, 85, 14},
       {0, 71, 85, 85},
       {0, 14, 13, 71},
       {71, 14, 85, 71},
       {13, 14, 42, 42},
       {42, 14, 71, 42},
       {13, 42, 42, 71},
       {42, 42, 71, 71}}}},
    {192,
     {{{0, 0, 192, 32},
       {0, 161, 192, 192},
       {0, 32, 30, 161},
       {161, 32, 192, 161},
       {30, 32, 96, 96},
       {96, 32, 161, 96},
       {30, 96, 96, 161},
       {96, 96, 161, 161}}}},
};

TEST_F(ClockTest, SetSizePlacesThePiecesByTheirFractions) {
    CClock clock(owner, &archive);
    for (const SizeCase& c : kSizes) {
        SCOPED_TRACE(c.side);
        // The same clock is resized from 85 to 192, so the bounds must follow from the side alone,
        // not from the previous layout.
        clock.SetSize(c.side);
        EXPECT_EQ(clock.Width(), c.side);
        EXPECT_EQ(clock.Height(), c.side);
        for (int s = 0; s < 8; ++s) EXPECT_EQ(clock.segments[s]->BoundsRect(), c.bounds[s]) << "piece " << s;
    }
}

TEST(ClockNames, TheTableNamesOnlyPiecesTheSampleArchiveHolds) {
    RESDATFILE sample(bartest::SampleArchivePath());
    // Without a readable sample archive every lookup would miss, so the test is skipped instead of
    // failing.
    if (sample.status != 0) GTEST_SKIP() << "no sample archive at " << bartest::SampleArchivePath();
    for (int f = 0; f < CClock::kFrames; ++f)
        for (int s = 0; s < CClock::kSegments; ++s)
            EXPECT_GE(sample.FindEntry(CClock::SegmentBitmapName(f, s)), 0) << CClock::SegmentBitmapName(f, s);
    // Frames run from 0 to 60 and pieces from 0 to 7; one past either end gives an empty name.
    EXPECT_EQ(CClock::SegmentBitmapName(61, 0), "");
    EXPECT_EQ(CClock::SegmentBitmapName(0, 8), "");
}

}  // namespace
