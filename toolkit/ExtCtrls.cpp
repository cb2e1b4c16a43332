/*
 * Lays out, paints and updates panels, shapes, pictures, timers and radio groups. Setters store a
 * value and then ask for a repaint or a new layout; drawing happens in the Paint methods, which
 * read the stored state. A picture gets its size and place from DestRect and reaches the canvas
 * either directly or through a cache of scaled pixels. A timer registers with the application and
 * keeps the tick at which it is next due. A radio group makes its buttons from its item list and
 * guards its own changes with updating_.
 */
#include "toolkit/ExtCtrls.h"

#include <algorithm>

#include "toolkit/ControlsPaint.h"
#include "toolkit/Exception.h"
#include "toolkit/Fonts.h"
#include "toolkit/Forms.h"
#include "toolkit/SysUtils.h"

// ---------------------------------------------------------------------------------------------
// TPanel

TPanel::TPanel(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 185, 41);
}

// Bevels and borders take room from AlignArea, so aligned children must be placed again, not just
// the panel repainted. SetAlignment moves only the caption and does without this.
void TPanel::Changed() {
    Realign();
    Invalidate();
}

void TPanel::SetBevelInner(TBevelCut b) {
    if (b == bevelInner_) return;
    bevelInner_ = b;
    Changed();
}

void TPanel::SetBevelOuter(TBevelCut b) {
    if (b == bevelOuter_) return;
    bevelOuter_ = b;
    Changed();
}

void TPanel::SetBevelWidth(int w) {
    w = std::max(1, w);
    if (w == bevelWidth_) return;
    bevelWidth_ = w;
    Changed();
}

void TPanel::SetBorderStyle(TBorderStyle b) {
    if (b == borderStyle_) return;
    borderStyle_ = b;
    Changed();
}

void TPanel::SetAlignment(TAlignment a) {
    if (a == alignment_) return;
    alignment_ = a;
    Invalidate();
}

// Adds up the layers Paint draws around the edge. In a client area of 185 by 41 with only an outer
// bevel of width 1, the inset is 1 and the result {1, 1, 184, 40}. When the insets exceed the
// space, the maximum gives an empty rectangle instead of an inverted one.
TRect TPanel::AlignArea() const {
    int inset = BorderWidth();
    if (borderStyle_ == TBorderStyle::bsSingle) inset += 1;
    if (bevelOuter_ != bvNone) inset += bevelWidth_;
    if (bevelInner_ != bvNone) inset += bevelWidth_;
    TRect r = ClientRect();
    return {r.Left + inset, r.Top + inset, std::max(r.Left + inset, r.Right - inset),
            std::max(r.Top + inset, r.Bottom - inset)};
}

namespace {
void Bevel(TCanvas& c, TRect& r, TBevelCut cut, int width) {
    if (cut == bvNone) return;
    bool lowered = cut == bvLowered;
    c.Frame3D(r, lowered ? clBtnShadow : clBtnHighlight, lowered ? clBtnHighlight : clBtnShadow, width);
}
}  // namespace

bool TPanel::PaintsOpaque() const {
    return (ColorToArgb(Color()) >> 24) == 0xFF;
}

// Works from the outside in, each layer starting from the rectangle the previous one left, so the
// order of the steps fixes where the later ones land.
void TPanel::Paint(TCanvas& canvas) {
    TRect r = ClientRect();
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Brush.Color = Color();
    canvas.FillRect(r);
    if (borderStyle_ == TBorderStyle::bsSingle) {
        canvas.Brush.Color = clWindowFrame;
        canvas.FrameRect(r);
        r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    }
    Bevel(canvas, r, bevelOuter_, bevelWidth_);
    // The frame between the bevels is in the panel's own colour, which the fill already gave it.
    int bw = BorderWidth();
    r = {r.Left + bw, r.Top + bw, r.Right - bw, r.Bottom - bw};
    Bevel(canvas, r, bevelInner_, bevelWidth_);
    if (Caption().empty()) return;
    canvas.Font = *Font();
    TSize ext = CaptionExtent(canvas, Caption());
    int x = r.Left + (r.Width() - ext.cx) / 2;
    if (alignment_ == TAlignment::taLeftJustify)
        x = r.Left;
    else if (alignment_ == TAlignment::taRightJustify)
        x = r.Right - ext.cx;
    int y = r.Top + (r.Height() - ext.cy) / 2;
    DrawCaption(canvas, x, y, Caption(), true, EffectivelyEnabled(), TDisabledLook::Grey);
}

// ---------------------------------------------------------------------------------------------
// TShape

TShape::TShape(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 65, 65);
}

void TShape::SetShape(TShapeType s) {
    if (s == shape_) return;
    shape_ = s;
    Invalidate();
}

// A square in an oblong control leaves strips that Paint does not touch, so it counts only when
// width and height agree; rounded and elliptical shapes leave their corners bare.
bool TShape::PaintsOpaque() const {
    // TCanvas::Rectangle fills its whole rectangle: the pen's outline and the brush inside it.
    const bool whole = shape_ == stRectangle || (shape_ == stSquare && Width() == Height());
    const bool brush = brush_.Style == TBrushStyle::bsSolid && (ColorToArgb(brush_.Color) >> 24) == 0xFF;
    const bool pen = pen_.Style == TPenStyle::psClear || (ColorToArgb(pen_.Color) >> 24) == 0xFF;
    return whole && brush && pen;
}

void TShape::Paint() {
    TCanvas& c = *Canvas();
    c.Pen = pen_;
    c.Brush = brush_;
    int x = 0, y = 0, w = Width(), h = Height();
    if (shape_ == stSquare || shape_ == stRoundSquare || shape_ == stCircle) {
        // These shapes use the largest centred square: in 65 by 45 the side is 45, x is 10 and y
        // is 0.
        int s = std::min(w, h);
        x = (w - s) / 2;
        y = (h - s) / 2;
        w = h = s;
    }
    switch (shape_) {
        case stRectangle:
        case stSquare:
            c.Rectangle(x, y, x + w, y + h);
            break;
        case stRoundRect:
        case stRoundSquare: {
            int corner = std::min(w, h) / 4;
            DrawRoundRect(c, {x, y, x + w, y + h}, corner, corner);
            break;
        }
        case stEllipse:
        case stCircle:
            c.Ellipse(x, y, x + w, y + h);
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// TImage

TImage::TImage(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 105, 105);
    picture_.OnChange = [this] { PictureChanged(); };
}

TImage::~TImage() {
    // Members are destroyed after this body has run, so the callback is detached first and the
    // picture cannot call into an image that is going away.
    picture_.OnChange = nullptr;
}

void TImage::PictureChanged() {
    // Part of the cache key in Paint: a picture altered in place may keep its address and size,
    // and only this count then shows that the scaled copy is stale.
    ++changes_;
    DoAutoSize();
    Invalidate();
}

void TImage::DoAutoSize() {
    if (!autoSize_ || !picture_.Graphic() || picture_.Width() <= 0 || picture_.Height() <= 0) return;
    SetBounds(Left(), Top(), picture_.Width(), picture_.Height());
}

void TImage::UpdateDisplaySize() {
    if (stretch_)
        picture_.SetDisplaySize(Width(), Height());
    else
        picture_.SetDisplaySize(0, 0);
}

void TImage::SetStretch(bool s) {
    if (s == stretch_) return;
    stretch_ = s;
    UpdateDisplaySize();
    Invalidate();
}

void TImage::SetCenter(bool c) {
    if (c == center_) return;
    center_ = c;
    Invalidate();
}

void TImage::SetProportional(bool p) {
    if (p == proportional_) return;
    proportional_ = p;
    Invalidate();
}

void TImage::SetTransparent(bool t) {
    if (t == transparent_) return;
    transparent_ = t;
    Invalidate();
}

void TImage::SetAutoSize(bool a) {
    autoSize_ = a;
    DoAutoSize();
}

void TImage::BoundsChanged() {
    if (stretch_) picture_.SetDisplaySize(Width(), Height());
}

TRect TImage::DestRect() const {
    const TGraphic* g = picture_.Graphic();
    if (!g || g->Empty()) return {};
    int cw = Width(), ch = Height();
    int w = g->Width(), h = g->Height();
    // Proportional alone only shrinks a picture that is too large; together with stretch it also
    // enlarges a small one.
    if (stretch_ || (proportional_ && (w > cw || h > ch))) {
        if (proportional_) {
            // The largest rectangle of the picture's proportions that fits.
            if (static_cast<int64_t>(w) * ch > static_cast<int64_t>(h) * cw) {
                // The products are 64-bit so that large pictures do not overflow. For 400 by 200
                // in a control of 100 by 100, 40000 > 20000, so the height becomes 200 * 100 / 400
                // = 50 and the width 100; centring then gives y = 25.
                h = static_cast<int>(static_cast<int64_t>(h) * cw / w);
                w = cw;
            } else {
                w = static_cast<int>(static_cast<int64_t>(w) * ch / h);
                h = ch;
            }
        } else {
            w = cw;
            h = ch;
        }
    }
    int x = 0, y = 0;
    if (center_) {
        x = (cw - w) / 2;
        y = (ch - h) / 2;
    }
    return {x, y, x + w, y + h};
}

bool TImage::PaintsOpaque() const {
    const TGraphic* g = picture_.Graphic();
    return g && !g->Empty() && !g->Image().Empty() && dynamic_cast<const TJPEGImage*>(g) && DestRect() == ClientRect();
}

void TImage::Paint() {
    const TGraphic* g = picture_.Graphic();
    if (!g || g->Empty() || g->Image().Empty()) return;
    TRect dst = DestRect();
    if (dst.IsEmpty()) return;
    const Raster& src = g->Image();
    bool keyed = transparent_ && dynamic_cast<const TBitmap*>(g) != nullptr;
    if (!keyed && dst.Width() == src.Width() && dst.Height() == src.Height()) {
        Canvas()->DrawRaster(dst.Left, dst.Top, src);
        return;
    }
    // Everything the scaled pixels depend on belongs in this key; leaving out a part would let an
    // outdated cache be drawn.
    CacheKey key{g, changes_, src.Pixels().data(), src.Width(), src.Height(), dst.Width(), dst.Height(), keyed};
    if (!(key == cacheKey_) || cache_.Empty()) {
        const Raster* from = &src;
        Raster masked;
        if (keyed) {
            // A transparent bitmap lets the colour of its bottom-left pixel through.
            masked = src;
            // Only the 24 colour bits are compared, so alpha does not matter; matching pixels
            // become 0, fully transparent. This happens on a copy because the picture must keep
            // its pixels.
            uint32_t clear = masked.Pixel(0, masked.Height() - 1) & 0xFFFFFF;
            for (uint32_t& p : masked.Pixels())
                if ((p & 0xFFFFFF) == clear) p = 0;
            from = &masked;
        }
        // A cache of the same size is reused: a new task shows new pictures of the size of the old
        // ones, and their memory is not taken anew. It is cleared first unless the picture is a
        // JPEG, whose opaque pixels replace every cached one.
        if (cache_.Width() == dst.Width() && cache_.Height() == dst.Height()) {
            if (!dynamic_cast<const TJPEGImage*>(g)) cache_.Fill(0);
        } else
            cache_ = Raster(dst.Width(), dst.Height(), 0);
        TCanvas scaler(cache_);
        scaler.StretchRaster({0, 0, dst.Width(), dst.Height()}, *from);
        cacheKey_ = key;
        ++scaleCount_;
    }
    Canvas()->DrawRaster(dst.Left, dst.Top, cache_);
}

// ---------------------------------------------------------------------------------------------
// TTimer

TTimer::TTimer(TComponent* owner) : TComponent(owner), app_(Application) {
    if (app_) app_->RegisterTimer(this);
    Schedule();
}

TTimer::~TTimer() {
    if (app_) app_->UnregisterTimer(this);
}

void TTimer::Schedule() {
    Backend* b = app_ ? &app_->GetBackend() : CurrentBackendOrNull();
    due_ = (b ? b->TickMs() : 0) + interval_;
}

void TTimer::SetInterval(int ms) {
    if (ms == interval_) return;
    interval_ = ms;
    // A running timer starts its wait over: if it was due at tick 6000, a change to 200 at tick
    // 5500 makes it due at 5700. A disabled one is scheduled by SetEnabled.
    if (enabled_) Schedule();
}

void TTimer::SetEnabled(bool e) {
    if (e == enabled_) return;
    enabled_ = e;
    if (e) Schedule();
}

void TTimer::Fire(int64_t nowTick) {
    // Set before the handler runs, so that a new interval or enabled state chosen there is not
    // overwritten. Counting from nowTick rather than the old due time means missed periods are not
    // made up.
    due_ = nowTick + interval_;
    if (OnTimer) OnTimer(this);
}

// ---------------------------------------------------------------------------------------------
// TRadioGroup

TRadioGroup::TRadioGroup(TComponent* owner) : TGroupBox(owner) {
    items_.OnChange = [this] { Rebuild(); };
}

TRadioGroup::~TRadioGroup() {
    items_.OnChange = nullptr;
    // The buttons are children and go with the group; nothing may call back into it meanwhile.
    for (TRadioButton* b : buttons_) b->OnClick = nullptr;
}

void TRadioGroup::SetItemIndex(int i) {
    if (i < -1 || i >= items_.Count()) throw Exception("Radio group item index out of range (" + IntToStr(i) + ")");
    if (i == itemIndex_) return;
    // Keeps ButtonClicked from reacting while SetChecked changes the buttons; the single Click at
    // the end comes once itemIndex_ holds the new value, so a handler reads the right one.
    updating_ = true;
    if (i >= 0)
        buttons_[static_cast<size_t>(i)]->SetChecked(true);
    else if (itemIndex_ >= 0)
        buttons_[static_cast<size_t>(itemIndex_)]->SetChecked(false);
    updating_ = false;
    itemIndex_ = i;
    TControl::Click();
}

void TRadioGroup::SetColumns(int c) {
    c = std::clamp(c, 1, 16);
    if (c == columns_) return;
    columns_ = c;
    Arrange();
}

// The selection survives by position, not by text: with index 2 chosen, a list cut to two items
// resets it to -1, and the group raises no Click for that.
void TRadioGroup::Rebuild() {
    updating_ = true;
    for (TRadioButton* b : buttons_) {
        b->OnClick = nullptr;
        delete b;
    }
    buttons_.clear();
    for (int i = 0; i < items_.Count(); ++i) {
        auto* b = new TRadioButton(this);
        b->SetCaption(items_[i]);
        b->SetParent(this);
        b->OnClick = [this, b](TObject*) { ButtonClicked(b); };
        buttons_.push_back(b);
    }
    if (itemIndex_ >= items_.Count()) itemIndex_ = -1;
    if (itemIndex_ >= 0) buttons_[static_cast<size_t>(itemIndex_)]->SetChecked(true);
    updating_ = false;
    Arrange();
}

void TRadioGroup::Arrange() {
    int count = static_cast<int>(buttons_.size());
    if (count == 0) return;
    int th = CaptionHeight();
    // Rounds up, and columns fill from top to bottom: 7 buttons in 3 columns give (7 + 2) / 3 = 3
    // rows, holding 0-2, 3-5 and 6. The early return above keeps this divisor from being 0.
    int perColumn = (count + columns_ - 1) / columns_;
    int buttonWidth = (Width() - 10) / columns_;
    int space = Height() - th - 5;
    int buttonHeight = space / perColumn;
    // Half of the pixels left over goes above the first row: with space 80 and 3 rows, each is 26
    // high and the remainder 2 moves them down by 1.
    int topMargin = th + 1 + (space % perColumn) / 2;
    for (int i = 0; i < count; ++i) {
        buttons_[static_cast<size_t>(i)]->SetBounds(
            (i / perColumn) * buttonWidth + 8, (i % perColumn) * buttonHeight + topMargin, buttonWidth, buttonHeight);
    }
}

void TRadioGroup::ButtonClicked(TRadioButton* b) {
    if (updating_) return;
    auto it = std::find(buttons_.begin(), buttons_.end(), b);
    if (it == buttons_.end()) return;
    int i = static_cast<int>(it - buttons_.begin());
    if (i == itemIndex_) return;
    itemIndex_ = i;
    TControl::Click();
}

void TRadioGroup::BoundsChanged() {
    TGroupBox::BoundsChanged();
    Arrange();
}

void TRadioGroup::FontChanged() {
    TGroupBox::FontChanged();
    Arrange();
}
