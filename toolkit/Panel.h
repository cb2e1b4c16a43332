#pragma once
#include "toolkit/Controls.h"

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
