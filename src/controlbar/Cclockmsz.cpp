/*
 * Shows a fill fraction as eight bitmap pieces that together make a square clock. A table of
 * bitmap names for each picture and segment is built at start-up; SetFill turns the fraction into
 * a picture number and reloads the pieces whose name changed, while SetSize places the pieces. The
 * two are independent, so a resize loads nothing.
 */
#include "controlbar/Cclockmsz.h"

#include "archive/RESDATFILE.h"
#include "controlbar/Clocknames.h"

namespace {

// Segment rectangles as fractions of the side: left, top, right, bottom. The face lies between the
// bands at 31/192 and 161/192 across and 1/6 and 161/192 down; its quarters meet in the middle.
struct SegmentFractions {
    float left, top, right, bottom;
};

constexpr float kC = 0.16145833f;  // 31/192
constexpr float kD = 0.83854169f;  // 161/192
constexpr float kT = 0.16666667f;  // 1/6
constexpr float kMx = (kC + kD) * 0.5f;
constexpr float kMy = (kT + kD) * 0.5f;

// Neighbours use the same constant for a shared edge, which keeps them free of gaps and overlaps
// after truncation.
constexpr SegmentFractions kGeometry[CClock::kSegments] = {
    {0, 0, 1, kT},       // top band
    {0, kD, 1, 1},       // bottom band
    {0, kT, kC, kD},     // left band
    {kD, kT, 1, kD},     // right band
    {kC, kT, kMx, kMy},  // upper left quarter of the face
    {kMx, kT, kD, kMy},  // upper right quarter
    {kC, kMy, kMx, kD},  // lower left quarter
    {kMx, kMy, kD, kD},  // lower right quarter
};

using NameTable = std::array<std::array<std::string, CClock::kSegments>, CClock::kFrames>;

NameTable BuildNames() {
    NameTable t;
    for (int f = 0; f < CClock::kFrames; ++f)
        for (int s = 0; s < CClock::kSegments; ++s) {
            t[f][s] = ClockPieceName(s, ClockPieceDigits(f, s));
        }
    return t;
}

const NameTable kNames = BuildNames();

int Trunc(long double v) {
    return static_cast<int>(v);
}

}  // namespace

const std::string& CClock::SegmentBitmapName(int frame, int segment) {
    static const std::string none;
    if (frame < 0 || frame >= kFrames || segment < 0 || segment >= kSegments) return none;
    return kNames[frame][segment];
}

CClock::CClock(TComponent* owner, RESDATFILE* archive_) : TPanel(owner), archive(archive_) {
    if (auto* w = dynamic_cast<TWinControl*>(owner)) SetParent(w);
    SetParentColor(true);
    SetBevelOuter(bvNone);
    SetBevelInner(bvNone);
    for (TImage*& image : segments) {
        image = new TImage(owner);
        image->SetParent(this);
        image->SetStretch(true);
        image->SetCenter(true);
        image->SetAutoSize(false);
    }
    // Comes last, since it loads bitmaps into the images made above.
    SetFill(1.0f);
}

CClock::~CClock() {
    for (TImage*& image : segments) {
        delete image;
        image = nullptr;
    }
}

void CClock::SetSize(int S) {
    SetBounds(Left(), Top(), S, S);
    for (int i = 0; i < kSegments; ++i) {
        const SegmentFractions& g = kGeometry[i];
        const int left = Trunc(static_cast<long double>(S) * g.left);
        const int top = Trunc(static_cast<long double>(S) * g.top);
        const int right = Trunc(static_cast<long double>(S) * g.right);
        const int bottom = Trunc(static_cast<long double>(S) * g.bottom);
        // Sizes come from truncated edges, not truncated widths: for S = 100 the left band spans 0
        // to 16 and the right band 83 to 100, 17 wide.
        segments[i]->SetBounds(left, top, right - left, bottom - top);
    }
}

void CClock::SetFill(float x) {
    // Written as a negation so that NaN, which fails the comparison, also becomes 0.
    if (!(x >= 0.0f)) x = 0.0f;
    if (x > 1.0f) x = 1.0f;
    fill = x;
    // A fraction of 0.5 gives 30.49, hence 30; 1.0 gives 60.49, hence 60, the last valid row of
    // kNames.
    frameIndex = Trunc(60.0L * x + static_cast<long double>(0.49f));
    if (!archive) return;
    for (int i = 0; i < kSegments; ++i) {
        const std::string& name = kNames[frameIndex][i];
        if (name == segmentNames[i]) continue;
        const int32_t index = archive->FindEntry(name);
        if (index < 0) continue;
        archive->LoadBitmapEntry(index, segments[i]);
        segmentNames[i] = name;
    }
}
