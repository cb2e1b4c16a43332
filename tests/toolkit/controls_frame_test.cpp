// The frame a backend keeps for a form: a change repaints the changed control's rectangle only,
// what comes out is always what a full painting gives, and nothing is painted without a change.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "tests/common/FormTest.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/StdCtrls.h"

namespace {

class Frame : public tvxtest::FormTest {
protected:
    void SetUp() override {
        form->SetBounds(0, 0, 300, 200);
        form->SetColor(clWhite);
        panel = Make<TPanel>(150, 20, 120, 100);
        label = Make<TLabel>(10, 10, 80, 20);
        label->SetCaption("Kot");
        shape = Make<TShape>(20, 60, 30, 30);
        inner = Make<TShape>(10, 10, 20, 20, panel);
        combo = Make<TComboBox>(10, 150, 100, 21);
        combo->Items()->Add("kot");
        combo->Items()->Add("kos");
        form->Show();
        backend().UpdateFrame(*form);  // the first update paints everything
    }
    HeadlessBackend& backend() { return world.backend; }
    static TRect Bounds(TControl& c) {
        const TPoint o = c.ClientOrigin();
        return {o.X, o.Y, o.X + c.Width(), o.Y + c.Height()};
    }
    // Turns every dot blue and answers the area painted for it, after checking that the painted
    // rectangles are few enough, hold every dot whole and leave the frame as a full painting.
    int PaintDotsBlue(const std::vector<TShape*>& dots) {
        backend().UpdateFrame(*form);
        for (TShape* d : dots) d->Brush()->Color = clBlue;
        backend().UpdateFrame(*form);
        const std::vector<TRect> painted = backend().LastPainted(*form);
        EXPECT_LE(painted.size(), FormFrame::kMaxRects);
        for (TShape* d : dots) {
            const TRect b = Bounds(*d);
            EXPECT_TRUE(
                std::any_of(painted.begin(), painted.end(), [&](const TRect& r) { return r.Intersect(b) == b; }))
                << "a dot at " << b.Left << "," << b.Top << " was not painted";
        }
        EXPECT_TRUE(backend().Frame(*form) == form->Render());
        int area = 0;
        for (const TRect& r : painted) area += r.Width() * r.Height();
        return area;
    }

    TPanel* panel = nullptr;
    TLabel* label = nullptr;
    TShape* shape = nullptr;
    TShape* inner = nullptr;
    TComboBox* combo = nullptr;
};

TEST_F(Frame, EachChangeRepaintsItsOwnRectangleAndMatchesAFullPainting) {
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<std::vector<TRect>()> painted;  // what the update must paint
        bool looksDifferent;
    };
    const TRect whole{0, 0, 300, 200};
    const Case cases[] = {
        {"nothing", [] {}, [] { return std::vector<TRect>{}; }, false},
        {"a label's new caption", [&] { label->SetCaption("Kos"); }, [&] { return std::vector<TRect>{Bounds(*label)}; },
         true},
        {"the same caption again", [&] { label->SetCaption("Kos"); }, [] { return std::vector<TRect>{}; }, false},
        {"a brush given its own colour", [&] { shape->Brush()->Color = shape->Brush()->Color; },
         [] { return std::vector<TRect>{}; }, false},
        {"a pen made wider", [&] { shape->Pen()->Width = 3; }, [&] { return std::vector<TRect>{Bounds(*shape)}; },
         true},
        {"a shape moved away", [&] { shape->SetLeft(90); },
         [&] {
             return std::vector<TRect>{{20, 60, 50, 90}, {90, 60, 120, 90}};
         },
         true},
        {"a child on a panel", [&] { inner->Brush()->Color = clRed; },
         [&] { return std::vector<TRect>{Bounds(*inner)}; }, true},
        {"a panel hidden with its child", [&] { panel->Hide(); }, [&] { return std::vector<TRect>{Bounds(*panel)}; },
         true},
        {"an open list over the form", [&] { combo->SetDroppedDown(true); }, [&] { return std::vector<TRect>{whole}; },
         true},
        {"the list closed", [&] { combo->SetDroppedDown(false); }, [&] { return std::vector<TRect>{whole}; }, true},
        {"the form's colour", [&] { form->SetColor(clYellow); }, [&] { return std::vector<TRect>{whole}; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Raster before = backend().Frame(*form);
        c.change();
        const std::vector<TRect> expected = c.painted();
        const std::vector<TRect> changed = backend().UpdateFrame(*form);
        EXPECT_EQ(backend().LastPainted(*form), expected);
        EXPECT_EQ(!changed.empty(), c.looksDifferent);
        EXPECT_TRUE(backend().Frame(*form) == form->Render());
        EXPECT_EQ(backend().Frame(*form) != before, c.looksDifferent);
    }
}

// A control's change of visibility paints what differs from the last painting: hidden and shown
// again in between costs nothing by that alone, while what changed on it meanwhile, where it moved
// and a hide that stands are painted.
TEST_F(Frame, AVisibilityChangeUndoneBeforeTheUpdatePaintsOnlyWhatChangedMeanwhile) {
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<std::vector<TRect>()> painted;  // what the update must paint, in any order
        bool looksDifferent;
    };
    const Case cases[] = {
        {"a panel hidden and shown again",
         [&] {
             panel->Hide();
             panel->Show();
         },
         [] { return std::vector<TRect>{}; }, false},
        {"a panel hidden, its child changed, shown again",
         [&] {
             panel->Hide();
             inner->Brush()->Color = clRed;
             panel->Show();
         },
         [&] { return std::vector<TRect>{Bounds(*inner)}; }, true},
        {"a label hidden", [&] { label->Hide(); }, [&] { return std::vector<TRect>{Bounds(*label)}; }, true},
        {"the hidden label shown and hidden again",
         [&] {
             label->Show();
             label->Hide();
         },
         [] { return std::vector<TRect>{}; }, false},
        // Where the label was hidden at the last painting nothing of it shows: only where it
        // comes is painted.
        {"the hidden label moved and shown",
         [&] {
             label->SetLeft(30);
             label->Show();
         },
         [&] { return std::vector<TRect>{Bounds(*label)}; }, true},
        {"a panel hidden, moved away and back, shown again",
         [&] {
             panel->Hide();
             panel->SetLeft(20);
             panel->SetLeft(150);
             panel->Show();
         },
         [&] {
             return std::vector<TRect>{{20, 20, 140, 120}, Bounds(*panel)};
         },
         false},
        {"a shape hidden and destroyed",
         [&] {
             shape->Hide();
             delete shape;
             shape = nullptr;
         },
         [] {
             return std::vector<TRect>{{20, 60, 50, 90}};
         },
         true},
        {"a panel hidden", [&] { panel->Hide(); }, [&] { return std::vector<TRect>{Bounds(*panel)}; }, true},
        {"a child of the panel, hidden since the last painting, changed", [&] { inner->Brush()->Color = clGreen; },
         [] { return std::vector<TRect>{}; }, false},
        {"the hidden panel moved and its child with it",
         [&] {
             panel->SetLeft(140);
             inner->SetLeft(12);
         },
         [] { return std::vector<TRect>{}; }, false},
        {"the panel shown with its changes", [&] { panel->Show(); }, [&] { return std::vector<TRect>{Bounds(*panel)}; },
         true},
    };
    auto sorted = [](std::vector<TRect> v) {
        std::sort(v.begin(), v.end(), [](const TRect& a, const TRect& b) {
            return std::tie(a.Left, a.Top, a.Right, a.Bottom) < std::tie(b.Left, b.Top, b.Right, b.Bottom);
        });
        return v;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Raster before = backend().Frame(*form);
        c.change();
        const std::vector<TRect> changed = backend().UpdateFrame(*form);
        EXPECT_EQ(sorted(backend().LastPainted(*form)), sorted(c.painted()));
        EXPECT_EQ(!changed.empty(), c.looksDifferent);
        EXPECT_TRUE(backend().Frame(*form) == form->Render());
        EXPECT_EQ(backend().Frame(*form) != before, c.looksDifferent);
    }
}

// A ring drawn around a panel that covers its middle (a cursor around a tile) repaints only the
// ring's band when it shows, hides or changes colour, not what the panel over it shows.
TEST_F(Frame, AControlUnderAnOpaqueSiblingRepaintsOnlyWhatShowsOfIt) {
    auto* ring = Make<TShape>(40, 100, 60, 60);
    ring->Pen()->Width = 8;
    ring->Hide();
    auto* tile = Make<TPanel>(46, 106, 48, 48);
    tile->SetColor(clGreen);
    ASSERT_TRUE(tile->PaintsOpaque());
    backend().UpdateFrame(*form);
    const std::vector<TRect> band{{40, 100, 100, 106}, {40, 154, 100, 160}, {40, 106, 46, 154}, {94, 106, 100, 154}};
    auto sorted = [](std::vector<TRect> v) {
        std::sort(v.begin(), v.end(), [](const TRect& a, const TRect& b) {
            return std::tie(a.Left, a.Top, a.Right, a.Bottom) < std::tie(b.Left, b.Top, b.Right, b.Bottom);
        });
        return v;
    };
    const struct {
        const char* what;
        std::function<void()> change;
        std::vector<TRect> painted;
    } cases[] = {
        {"shown", [&] { ring->Show(); }, band},
        {"its pen recoloured",
         [&] {
             ring->Pen()->Color = clRed;
             ring->Invalidate();
         },
         band},
        {"hidden", [&] { ring->Hide(); }, band},
        {"shown with the panel moved away",
         [&] {
             ring->Show();
             tile->SetLeft(200);
         },
         {{40, 100, 100, 160}, {200, 106, 248, 154}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        backend().UpdateFrame(*form);
        std::vector<TRect> painted = backend().LastPainted(*form);
        // Pieces inside another painted piece are painted with it.
        painted.erase(std::remove_if(painted.begin(), painted.end(),
                                     [&](const TRect& r) {
                                         return std::any_of(painted.begin(), painted.end(), [&](const TRect& o) {
                                             return &o != &r && o.Intersect(r) == r && !(o == r);
                                         });
                                     }),
                      painted.end());
        EXPECT_EQ(sorted(painted), sorted(c.painted));
        EXPECT_TRUE(backend().Frame(*form) == form->Render());
    }
}

// A hide alone invalidates nothing until the update, yet a frame that paints the form must know it
// has something to paint, or a backend that paints only dirty frames would never show it.
TEST_F(Frame, AHideLeavesTheFrameDirtyUntilItIsPainted) {
    FormFrame frame;
    frame.Update(*form);
    EXPECT_FALSE(frame.Dirty());
    label->Hide();
    EXPECT_TRUE(frame.Dirty());
    EXPECT_FALSE(frame.Update(*form).empty());
    EXPECT_EQ(frame.LastPainted(), (std::vector<TRect>{Bounds(*label)}));
    EXPECT_FALSE(frame.Dirty());
    EXPECT_TRUE(frame.Pixels() == form->Render());
}

// Changes in two far corners are painted as two corners, not as the box around both.
TEST_F(Frame, ManyChangesInTwoCornersPaintTheCornersOnly) {
    std::vector<TShape*> dots{Make<TShape>(280, 180, 10, 10)};
    for (int i = 0; i < static_cast<int>(FormFrame::kMaxRects) + 1; ++i)
        dots.push_back(Make<TShape>(5 + 12 * i, 35, 10, 10));
    const int row = (12 * static_cast<int>(FormFrame::kMaxRects) + 10) * 10;
    EXPECT_LE(PaintDotsBlue(dots), row + 10 * 10) << "more than the row and the corner dot was painted";
}

TEST_F(Frame, ManyScatteredChangesAreMergedAndAResizePaintsAll) {
    std::vector<TShape*> dots;
    for (int i = 0; i < static_cast<int>(FormFrame::kMaxRects) + 2; ++i)
        dots.push_back(Make<TShape>(5 + 25 * i, 180, 10, 10));
    EXPECT_LE(PaintDotsBlue(dots), 300 * 10) << "more than the row of dots was painted";

    form->SetBounds(0, 0, 320, 240);
    backend().UpdateFrame(*form);
    EXPECT_EQ(backend().LastPainted(*form), (std::vector<TRect>{{0, 0, 320, 240}}));
    EXPECT_TRUE(backend().Frame(*form) == form->Render());
}

}  // namespace
