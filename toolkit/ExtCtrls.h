#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/Controls.h"
#include "toolkit/Pictures.h"
#include "toolkit/StdCtrls.h"

class TApplication;

// Panels, shapes, images, timers and radio groups.

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

// A plain container with bevels and a centred one-line caption. Painted from the outside in: the
// outer bevel (BevelWidth wide; raised and space are light at the top-left, lowered the other way
// round), a frame of BorderWidth in Color, the inner bevel, then the caption. Aligned children
// are laid out inside all of that. BorderStyle bsSingle adds a one-pixel black frame outside.
// 185 x 41, button-face colour.
class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* owner);

    TBevelCut BevelInner() const { return bevelInner_; }
    void SetBevelInner(TBevelCut b);
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut b);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int w);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle b);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);

    TRect AlignArea() const override;
    void Paint(TCanvas& canvas) final;
    // Its colour fills it first, unless the colour is clNone.
    bool PaintsOpaque() const override;

private:
    void Changed();

    TBevelCut bevelInner_ = bvNone;
    TBevelCut bevelOuter_ = bvRaised;
    int bevelWidth_ = 1;
    TBorderStyle borderStyle_ = TBorderStyle::bsNone;
    TAlignment alignment_ = TAlignment::taCenter;
};

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

// A geometric figure. The pen's outline occupies exactly the outer Pen.Width pixels of the
// figure and the brush fills the inside (nothing with bsClear, so the parent shows through).
// Squares and circles use the smaller side, centred. Brush() and Pen() give write access for one
// expression (shape->Brush()->Color = clRed) and mark the shape for repainting when the expression
// changed them. 65 x 65; white solid brush, black pen 1 wide.
class TShape : public TGraphicControl {
public:
    // Write access to the brush or the pen while an expression lasts; at its end the shape is
    // repainted if the tool changed.
    template <class T>
    class Tool {
    public:
        Tool(TShape& shape, T& tool) : shape_(shape), tool_(tool), before_(tool) {}
        ~Tool() {
            if (!(tool_ == before_)) shape_.Invalidate();
        }
        Tool(const Tool&) = delete;
        Tool& operator=(const Tool&) = delete;
        T* operator->() const { return &tool_; }
        T& operator*() const { return tool_; }

    private:
        TShape& shape_;
        T& tool_;
        const T before_;
    };

    explicit TShape(TComponent* owner);

    TShapeType Shape() const { return shape_; }
    void SetShape(TShapeType s);
    Tool<TBrush> Brush() { return {*this, brush_}; }
    const TBrush* Brush() const { return &brush_; }
    Tool<TPen> Pen() { return {*this, pen_}; }
    const TPen* Pen() const { return &pen_; }

    // A rectangle (or a square on square bounds) with a solid brush and a pen, both of a colour,
    // or no pen.
    bool PaintsOpaque() const override;

protected:
    void Paint() final;

private:
    TShapeType shape_ = stRectangle;
    TBrush brush_;
    TPen pen_;
};

// Shows a picture. Not stretched: natural size at the top-left, or centred with Center (a
// Proportional image also shrinks a picture larger than itself, keeping its proportions).
// Stretched: the whole image, or with Proportional the largest rectangle of the picture's
// proportions, centred with Center. While Stretch is on, the picture's display size is the image's
// size, so a JPEG loaded afterwards decodes at the smallest scale that still covers it. Transparent
// makes the bottom-left pixel's colour of a bitmap see-through. AutoSize takes the picture's size
// whenever it changes. The scaled pixels are kept until the graphic, its pixels or the target size
// change, so repainting a large stretched picture costs one copy. 105 x 105.
class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* owner);
    ~TImage() override;

    TPicture* Picture() { return &picture_; }
    bool Stretch() const { return stretch_; }
    void SetStretch(bool s);
    bool Center() const { return center_; }
    void SetCenter(bool c);
    bool Proportional() const { return proportional_; }
    void SetProportional(bool p);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool t);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool a);

    // Where the picture is drawn, in the image's coordinates (empty without a picture).
    TRect DestRect() const;
    // How many times the scaled pixels were computed (the cache missed), for tests and benchmarks.
    int ScaleCount() const { return scaleCount_; }
    // A JPEG (which has no transparency) drawn over the whole image.
    bool PaintsOpaque() const override;

protected:
    void Paint() final;
    void BoundsChanged() override;

private:
    void PictureChanged();
    void UpdateDisplaySize();
    void DoAutoSize();

    TPicture picture_;
    bool stretch_ = false;
    bool center_ = false;
    bool proportional_ = false;
    bool transparent_ = false;
    bool autoSize_ = false;

    uint64_t changes_ = 0;  // picture changes so far
    struct CacheKey {
        const TGraphic* graphic = nullptr;
        uint64_t changes = 0;
        const uint32_t* pixels = nullptr;
        int srcW = 0, srcH = 0, dstW = 0, dstH = 0;
        bool transparent = false;
        bool operator==(const CacheKey&) const = default;
    };
    CacheKey cacheKey_;
    Raster cache_;
    int scaleCount_ = 0;
};

// Calls OnTimer every Interval milliseconds while Enabled. The timer registers with the
// application that exists when it is created and leaves it when destroyed; the application's
// message loop fires it. Becoming enabled, or a new interval while enabled, schedules the next
// tick at the backend's tick count + Interval; a tick that fires schedules the following one from
// the time it fired, so ticks missed while the thread was blocked come once, late.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    int Interval() const { return interval_; }  // milliseconds
    void SetInterval(int ms);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool e);

    TNotifyEvent OnTimer;

    // For the application: enabled with a positive interval.
    bool IsArmed() const { return enabled_ && interval_ > 0; }
    int64_t NextDue() const { return due_; }
    // Schedules the next tick at now + Interval, then calls OnTimer.
    void Fire(int64_t nowTick);
    // The application is being destroyed before the timer: forget it.
    void ApplicationGone() { app_ = nullptr; }

private:
    void Schedule();

    TApplication* app_ = nullptr;
    int interval_ = 1000;
    bool enabled_ = true;
    int64_t due_ = 0;
};

// A group box holding one radio button per item of Items, laid out top to bottom in Columns
// columns. ItemIndex is the checked button (-1: none); OnClick fires whenever it changes, by a
// click or from code. Changing Items rebuilds the buttons and keeps ItemIndex when it is still a
// valid index.
class TRadioGroup : public TGroupBox {
public:
    explicit TRadioGroup(TComponent* owner);
    ~TRadioGroup() override;

    TStrings* Items() { return &items_; }
    int ItemIndex() const { return itemIndex_; }
    // -1 or a valid index; anything else throws Exception.
    void SetItemIndex(int i);
    int Columns() const { return columns_; }
    void SetColumns(int c);
    // The radio button of item i.
    TRadioButton* Buttons(int i) const { return buttons_.at(static_cast<size_t>(i)); }

protected:
    void BoundsChanged() override;
    void FontChanged() override;

private:
    void Rebuild();
    void Arrange();
    void ButtonClicked(TRadioButton* b);

    TStrings items_;
    std::vector<TRadioButton*> buttons_;
    int itemIndex_ = -1;
    int columns_ = 1;
    bool updating_ = false;
};
