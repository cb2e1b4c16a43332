#pragma once
#include "toolkit/Controls.h"

// A frame with a caption in its top edge; its children are placed relative to its top-left
// corner, and aligned children stay inside the frame. 185 x 105; follows its parent's colour.
class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* owner);
    TRect AlignArea() const override;
    void Paint(TCanvas& canvas) override;

protected:
    void CaptionChanged() override;
    void FontChanged() override;
    int CaptionHeight() const;
};
