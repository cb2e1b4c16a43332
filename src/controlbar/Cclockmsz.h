#pragma once
#include <array>
#include <string>

#include "toolkit/ExtCtrls.h"

class RESDATFILE;

// The square segment clock at the right end of the control bar: how much of the reaction time is
// left. It is put together from eight bitmap pieces of the resource archive, a frame of four bands
// and a face of four quarters. A fill fraction 0..1 selects one of 61 pictures (0 .. 60); for every
// picture a fixed table names the bitmap of each piece, and only pieces whose bitmap changes are
// reloaded, so the once-a-second update reads at most a few small bitmaps.
class CClock : public TPanel {
public:
    static constexpr int kSegments = 8;
    static constexpr int kFrames = 61;  // pictures 0 .. 60

    // The clock is owned by `owner` and, when the owner is a windowed control, lies on it. Its eight
    // segment images are children of the clock and owned by the same owner. `archive` serves the
    // bitmaps and must outlive the clock (null: no pictures). Starts full (SetFill(1.0)).
    CClock(TComponent* owner, RESDATFILE* archive);
    ~CClock() override;

    // Makes the clock S x S pixels and places the segments by their fractions of S.
    void SetSize(int S);
    // Clamps x to 0..1 (a negative value or NaN counts as 0), remembers it in `fill`, picks the
    // picture trunc(60 x + 0.49) and loads every piece whose bitmap differs from the one shown. A
    // piece missing from the archive keeps its previous picture and name, so a later fill that
    // needs it tries again.
    void SetFill(float x);

    // Archive name of the bitmap of `segment` (0..7) in picture `frame` (0..60), e.g.
    // "std\clock_4_10.bmp"; "" outside those ranges.
    static const std::string& SegmentBitmapName(int frame, int segment);

    std::array<TImage*, kSegments> segments{};
    std::array<std::string, kSegments> segmentNames;  // the bitmap each segment shows now; "" at first
    RESDATFILE* archive = nullptr;                    // the control bar's reader, not owned
    float fill = 0.0f;                                // last fill fraction, 0..1
    int frameIndex = 0;                               // picture shown, 0..60
};
