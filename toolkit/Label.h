#pragma once
#include <string>
#include <vector>

#include "toolkit/Controls.h"

// Static text. With AutoSize (the default) the label takes the size of its text whenever the
// caption, the font, AutoSize, WordWrap or ShowAccelChar change: lines split at '\n' (and, with
// WordWrap, at blanks to fit the current width, which is then kept), width of the widest line,
// height of all lines; an empty caption measures as one blank. The left edge stays, except that a
// right-justified label keeps its right edge. An aligned label is put back by its parent's
// alignment. Measuring needs no painting. 65 x 17 before the first sizing; follows its parent's
// colour.
class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent* owner);

    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool a);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    TTextLayout Layout() const { return layout_; }
    void SetLayout(TTextLayout l);
    // Not filled with Color: whatever lies below shows through.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool t);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool w);
    // "&" marks the next character as the accelerator (drawn underlined, not shown itself).
    bool ShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool s);

    // Sizes the label to its text now (nothing without AutoSize).
    void AdjustBounds();

protected:
    void Paint() override;
    void CaptionChanged() override;
    void FontChanged() override;

private:
    // The lines drawn for the caption, accelerator markers still in them.
    std::vector<std::string> Lines(int wrapWidth) const;
    std::string Displayed(const std::string& line, int* underlined) const;

    bool autoSize_ = true;
    TAlignment alignment_ = TAlignment::taLeftJustify;
    TTextLayout layout_ = TTextLayout::tlTop;
    bool transparent_ = false;
    bool wordWrap_ = false;
    bool showAccelChar_ = true;
};
