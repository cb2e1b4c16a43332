#include "toolkit/SpeedButton.h"

#include "toolkit/ControlsPaint.h"

namespace {
// The speed button the mouse moved over last. Controls hear nothing when the mouse leaves them,
// so a flat button stays lit until the mouse reaches another speed button or leaves it while
// the button is held.
TSpeedButton* g_hot = nullptr;
}  // namespace

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 23, 22);
}

TSpeedButton::~TSpeedButton() {
    if (g_hot == this) g_hot = nullptr;
}

void TSpeedButton::SetFlat(bool f) {
    if (f == flat_) return;
    flat_ = f;
    Invalidate();
}

void TSpeedButton::SetGroupIndex(int g) {
    groupIndex_ = g;
    if (g == 0 && down_) {
        down_ = false;
        Invalidate();
    }
}

void TSpeedButton::SetDown(bool d) {
    if (groupIndex_ == 0) d = false;
    if (d == down_) return;
    // A group without AllowAllUp always keeps one button down; only another one going down
    // releases it.
    if (down_ && !allowAllUp_) return;
    down_ = d;
    if (d) ReleaseGroup();
    Invalidate();
}

void TSpeedButton::ReleaseGroup() {
    TWinControl* p = Parent();
    if (!p || groupIndex_ == 0) return;
    for (TControl* c : p->ControlList()) {
        auto* b = dynamic_cast<TSpeedButton*>(c);
        if (!b || b == this || b->groupIndex_ != groupIndex_ || !b->down_) continue;
        b->down_ = false;
        b->Invalidate();
    }
}

void TSpeedButton::SetHot(bool hot) {
    if (hot) {
        if (g_hot && g_hot != this) g_hot->SetHot(false);
        g_hot = this;
    } else if (g_hot == this) {
        g_hot = nullptr;
    }
    if (hot == hot_) return;
    hot_ = hot;
    if (flat_) Invalidate();
}

void TSpeedButton::Click() {
    if (groupIndex_ > 0) SetDown(!down_);
    TGraphicControl::Click();
}

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != TMouseButton::mbLeft) return;
    tracking_ = pressed_ = true;
    Invalidate();
}

void TSpeedButton::MouseMove(TShiftState shift, int x, int y) {
    TGraphicControl::MouseMove(shift, x, y);
    bool inside = x >= 0 && y >= 0 && x < Width() && y < Height();
    SetHot(inside);
    if (tracking_ && inside != pressed_) {
        pressed_ = inside;
        Invalidate();
    }
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseUp(button, shift, x, y);
    if (button != TMouseButton::mbLeft) return;
    tracking_ = pressed_ = false;
    Invalidate();
}

void TSpeedButton::Paint() {
    TCanvas& c = *Canvas();
    TRect r = ClientRect();
    bool sunken = pressed_ || down_;
    c.Brush.Style = TBrushStyle::bsSolid;
    c.Brush.Color = Color();
    c.FillRect(r);
    if (flat_) {
        if (sunken)
            DrawThinEdge(c, r, clBtnShadow, clBtnHighlight);
        else if (hot_)
            DrawThinEdge(c, r, clBtnHighlight, clBtnShadow);
    } else if (sunken) {
        DrawPressedEdge(c, r);
    } else {
        DrawRaisedEdge(c, r);
    }
    // The canvas font belongs to whoever set it; the default face uses the control's font.
    TFont saved = c.Font;
    c.Font = *Font();
    TSize ext = CaptionExtent(c, Caption());
    int offset = sunken ? 1 : 0;
    DrawCaption(c, (Width() - ext.cx) / 2 + offset, (Height() - ext.cy) / 2 + offset, Caption(), true,
                EffectivelyEnabled(), TDisabledLook::Embossed);
    c.Font = saved;
}
