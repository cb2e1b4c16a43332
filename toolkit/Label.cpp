/*
 * Keeps a text control's size in step with its text and draws that text line by line. Lines splits
 * the caption both for AdjustBounds, which measures, and for Paint, which draws, so a change to
 * the splitting reaches both. Displayed takes out the accelerator marker for measuring alone;
 * DrawCaption gets the marked line. The setters store the new value first, because sizing and
 * painting read the fields.
 */
#include "toolkit/Label.h"

#include <algorithm>

#include "toolkit/ControlsPaint.h"
#include "toolkit/Fonts.h"

// ---------------------------------------------------------------------------------------------
// TLabel

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) {
    SetParentColorDefault(true);
    SetBounds(0, 0, 65, 17);
}

void TLabel::SetAutoSize(bool a) {
    if (a == autoSize_) return;
    autoSize_ = a;
    // Switching it off leaves the last size in place, because AdjustBounds then returns at once.
    AdjustBounds();
}

void TLabel::SetAlignment(TAlignment a) {
    if (a == alignment_) return;
    alignment_ = a;
    // Alignment moves the lines within the label but changes no measurement, so a repaint is
    // enough.
    Invalidate();
}

void TLabel::SetLayout(TTextLayout l) {
    if (l == layout_) return;
    layout_ = l;
    Invalidate();
}

void TLabel::SetTransparent(bool t) {
    if (t == transparent_) return;
    transparent_ = t;
    Invalidate();
}

void TLabel::SetWordWrap(bool w) {
    if (w == wordWrap_) return;
    wordWrap_ = w;
    AdjustBounds();
    Invalidate();
}

void TLabel::SetShowAccelChar(bool s) {
    if (s == showAccelChar_) return;
    showAccelChar_ = s;
    AdjustBounds();
    Invalidate();
}

void TLabel::CaptionChanged() {
    AdjustBounds();
    Invalidate();
}

void TLabel::FontChanged() {
    AdjustBounds();
    Invalidate();
}

std::string TLabel::Displayed(const std::string& line, int* underlined) const {
    if (showAccelChar_) return StripAccelerator(line, underlined);
    if (underlined) *underlined = -1;
    return line;
}

std::vector<std::string> TLabel::Lines(int wrapWidth) const {
    std::vector<std::string> lines;
    // Both branches give a temporary string, which the const reference keeps alive to the end of
    // the function.
    const std::string& text = Caption().empty() ? std::string(" ") : Caption();
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
        if (!wordWrap_) {
            lines.push_back(paragraph);
        } else {
            // Greedy filling: a word moves to the next line when it would pass the width; a word
            // wider than the whole width keeps a line of its own.
            std::string line;
            size_t i = 0;
            bool any = false;
            // With <= an empty paragraph still runs once and yields an empty line, and a trailing
            // blank is followed by one last, empty word.
            while (i <= paragraph.size()) {
                size_t blank = paragraph.find(' ', i);
                std::string word = paragraph.substr(i, blank == std::string::npos ? std::string::npos : blank - i);
                // The first word is told by any, not by an empty line: in " a" the first word is
                // empty and the second makes " a", so leading blanks survive.
                std::string candidate = line.empty() && !any ? word : line + " " + word;
                if (any && MeasureText(*Font(), Displayed(candidate, nullptr)).cx > wrapWidth) {
                    lines.push_back(line);
                    line = word;
                } else {
                    line = candidate;
                }
                any = true;
                if (blank == std::string::npos) break;
                i = blank + 1;
            }
            lines.push_back(line);
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

void TLabel::AdjustBounds() {
    if (!autoSize_) return;
    std::vector<std::string> lines = Lines(Width());
    int w = 0;
    for (const std::string& line : lines) w = std::max(w, MeasureText(*Font(), Displayed(line, nullptr)).cx);
    int h = LineHeight(*Font()) * static_cast<int>(lines.size());
    // With Left 100, Width 65 and a new width of 40, Left becomes 125 and the right edge stays at
    // 165.
    int left = alignment_ == TAlignment::taRightJustify ? Left() + Width() - w : Left();
    SetBounds(left, Top(), w, h);
}

void TLabel::Paint() {
    TCanvas& c = *Canvas();
    if (!transparent_) {
        c.Brush.Style = TBrushStyle::bsSolid;
        c.Brush.Color = Color();
        c.FillRect(ClientRect());
    }
    c.Font = *Font();
    std::vector<std::string> lines = Lines(Width());
    int lh = LineHeight(c.Font);
    int total = lh * static_cast<int>(lines.size());
    int y = 0;
    // Two lines of 15 in a height of 50 start at 0, 10 or 20. Centred or bottom text taller than
    // the label gets a negative y.
    if (layout_ == TTextLayout::tlCenter)
        y = (Height() - total) / 2;
    else if (layout_ == TTextLayout::tlBottom)
        y = Height() - total;
    bool enabled = EffectivelyEnabled();
    for (const std::string& line : lines) {
        int w = c.TextWidth(Displayed(line, nullptr));
        int x = 0;
        if (alignment_ == TAlignment::taCenter)
            x = (Width() - w) / 2;
        else if (alignment_ == TAlignment::taRightJustify)
            x = Width() - w;
        DrawCaption(c, x, y, line, showAccelChar_, enabled, TDisabledLook::Grey);
        y += lh;
    }
}
