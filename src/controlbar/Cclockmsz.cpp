#include "controlbar/Cclockmsz.h"

#include <cstdio>

#include "archive/RESDATFILE.h"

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

// The picture at which piece `segment` took the look it has in picture f. The frame bands never
// change; the face empties quarter by quarter (upper left over pictures 0..15, lower left 16..30,
// lower right 31..49, upper right 46..59) and picture 60 is the full clock.
int LookOf(int f, int segment) {
    if (f == 60) return segment >= 1 && segment <= 3 ? 0 : 0x3C;
    switch (segment) {
        case 4:
            return f <= 15 ? f : 0x10;
        case 5:
            return f <= 45 ? 0 : f;
        case 6:
            return f <= 15 ? 0 : f <= 30 ? f : 0x1F;
        case 7:
            if (f <= 30) return 0;
            if (f <= 49) return f;
            if (f == 50) return 0x31;
            return f <= 55 ? 0x33 : 0x38;
        default:
            return 0;
    }
}

using NameTable = std::array<std::array<std::string, CClock::kSegments>, CClock::kFrames>;

NameTable BuildNames() {
    NameTable t;
    for (int f = 0; f < CClock::kFrames; ++f)
        for (int s = 0; s < CClock::kSegments; ++s) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "std\\clock_%d_%02X.bmp", s, LookOf(f, s));
            t[f][s] = buf;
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
        segments[i]->SetBounds(left, top, right - left, bottom - top);
    }
}

void CClock::SetFill(float x) {
    if (!(x >= 0.0f)) x = 0.0f;
    if (x > 1.0f) x = 1.0f;
    fill = x;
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
