/*
 * Draws two lists of selectable rows and two plots on the toolkit's canvas. The setters store new
 * data and call Invalidate, and Paint draws everything again from that stored state. In the lists,
 * FirstShown turns the selection or the wheel position into the first visible row, and Paint and
 * MouseDown both use it, so a click lands on the row that was drawn there. The plots get positions
 * as fractions of the plotting area and turn them into pixels just before drawing. Pen, brush and
 * font settings stay on the canvas between steps, so each step sets what it needs.
 */
#include "app/Views.h"

#include <algorithm>
#include <cmath>

#include "toolkit/Cp1250.h"
#include "toolkit/Graphics.h"

namespace {

// A white ground in the control's font: where every view starts painting.
void Clear(TCanvas& c, const TFont& font, const TRect& r) {
    c.Font.Assign(font);
    c.Brush.Style = TBrushStyle::bsSolid;
    c.Brush.Color = clWhite;
    c.FillRect(r);
}

void Frame(TCanvas& c, const TRect& r) {
    c.Brush.Style = TBrushStyle::bsSolid;
    c.Brush.Color = clGray;
    c.FrameRect(r);
}

// The text cut to fit `width` pixels, ending in ".." when cut.
std::string Fit(TCanvas& c, const std::string& text, int width) {
    if (c.TextWidth(text) <= width) return text;
    // One character goes at a time, a single byte in CP1250, and the dots are measured along with
    // the rest. If even the dots are too wide, the loop stops at the empty string and ".." is
    // returned all the same.
    std::string t = text;
    while (!t.empty() && c.TextWidth(t + "..") > width) t.pop_back();
    return t + "..";
}

}  // namespace

TRowList::TRowList(TComponent* owner) : TGraphicControl(owner) {}

void TRowList::SetRows(std::vector<std::string> rows) {
    rows_ = std::move(rows);
    // An index still in range is kept although the row there may now be another one; OnSelect is
    // not told either way.
    if (selected_ >= static_cast<int>(rows_.size())) selected_ = -1;
    Invalidate();
}

void TRowList::SetSelected(int index) {
    selected_ = index >= 0 && index < static_cast<int>(rows_.size()) ? index : -1;
    Invalidate();
}

int TRowList::FirstShown() const {
    // Two pixels go to the frame, and at least one row counts as fitting. With a height of 92, (92
    // - 2) / 18 gives 5 rows; selecting row 7 makes row 3 the first, so rows 3 to 7 show with the
    // chosen one last.
    const int fit = std::max(1, (Height() - 2) / kRowHeight);
    return selected_ >= fit ? selected_ - fit + 1 : 0;
}

void TRowList::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != TMouseButton::mbLeft) return;
    // Rows start at y = 1, under the frame. With row 3 first, y = 40 gives 39 / 18 = 2 and so row
    // 5. This has to be worked out before `selected_` changes, because FirstShown depends on it.
    const int index = FirstShown() + (y - 1) / kRowHeight;
    if (index < 0 || index >= static_cast<int>(rows_.size())) return;
    selected_ = index;
    Invalidate();
    if (OnSelect) OnSelect(index);
}

void TRowList::Paint() {
    TCanvas& c = *Canvas();
    Clear(c, *Font(), ClientRect());
    const int first = FirstShown();
    for (int i = first; i < static_cast<int>(rows_.size()); ++i) {
        const int top = 1 + (i - first) * kRowHeight;
        // A row that would be cut off at the bottom is left out entirely.
        if (top + kRowHeight > Height()) break;
        const TRect row{1, top, Width() - 1, top + kRowHeight};
        const bool chosen = i == selected_;
        c.Brush.Color = chosen ? clNavy : clWhite;
        c.FillRect(row);
        c.Font.SetColor(chosen ? clWhite : clBlack);
        // With a clear brush the text lies on the row's fill without a box of its own; the solid
        // style comes back for the next row's FillRect.
        c.Brush.Style = TBrushStyle::bsClear;
        c.TextOut(6, top + 2, Fit(c, rows_[i], Width() - 10));
        c.Brush.Style = TBrushStyle::bsSolid;
    }
    Frame(c, ClientRect());
}

TTable::TTable(TComponent* owner) : TGraphicControl(owner) {}

void TTable::SetColumns(std::vector<Column> columns) {
    columns_ = std::move(columns);
    Invalidate();
}

void TTable::SetRows(std::vector<std::vector<std::string>> rows) {
    rows_ = std::move(rows);
    // Undoes any turning of the wheel, so new rows start from the table's default end.
    back_ = 0;
    if (selected_ >= static_cast<int>(rows_.size())) selected_ = -1;
    Invalidate();
}

void TTable::SetSelected(int index) {
    selected_ = index >= 0 && index < static_cast<int>(rows_.size()) ? index : -1;
    Invalidate();
}

void TTable::SetTopFirst(bool topFirst) {
    topFirst_ = topFirst;
    back_ = 0;
    Invalidate();
}

void TTable::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != TMouseButton::mbLeft) return;
    // The heading takes y from 1 to 17. The loop adds up column widths until the right edge passes
    // x: with widths 104 and 60 the edges are 105 and 165, so x = 120 is column 1. A click to the
    // right of the last column does nothing.
    if (y >= 1 && y < 1 + kRowHeight) {
        int right = 1;
        for (size_t k = 0; k < columns_.size(); ++k) {
            right += columns_[k].width;
            if (x < right) {
                if (OnHeaderClick) OnHeaderClick(static_cast<int>(k));
                return;
            }
        }
        return;
    }
    // The heading counts as one line and is taken off: y = 40 gives 39 / 17 - 1 = 1, the second
    // row shown.
    const int line = (y - 1) / kRowHeight - 1;  // below the heading
    if (y < 1 || line < 0 || line >= RowsShown()) return;
    selected_ = FirstShown() + line;
    Invalidate();
    if (OnSelect) OnSelect(selected_);
}

int TTable::RowsShown() const {
    // The frame takes two pixels and the heading one row: a height of 189 gives 187 / 17 - 1 = 10
    // rows. A table too low for any row gives 0, not a negative count.
    const int fit = std::max(0, (Height() - 2) / kRowHeight - 1);
    return std::min(fit, static_cast<int>(rows_.size()));
}

int TTable::FirstShown() const {
    // With 30 rows and room for 10, 20 are hidden. `back_` = 3 then starts at row 17 when the
    // newest are shown, or at row 3 when top first. It is clamped here too, since the number of
    // hidden rows changes with the height while `back_` stays as it was.
    const int hidden = static_cast<int>(rows_.size()) - RowsShown();
    return topFirst_ ? std::clamp(back_, 0, hidden) : hidden - std::clamp(back_, 0, hidden);
}

bool TTable::MouseWheel(TShiftState, int notches, int, int) {
    const int hidden = static_cast<int>(rows_.size()) - RowsShown();
    // False means that all rows fit and there is nothing to turn. At either end of a longer table
    // the answer is still true, though nothing moves and OnScroll stays silent.
    if (hidden <= 0) return false;
    constexpr int kRowsPerNotch = 3;
    const int before = std::clamp(back_, 0, hidden);
    // The wheel turned towards the user (notches below 0) goes on to later rows.
    back_ = std::clamp(before + (topFirst_ ? -notches : notches) * kRowsPerNotch, 0, hidden);
    if (back_ != before) {
        Invalidate();
        if (OnScroll) OnScroll(this);
    }
    return true;
}

void TTable::Paint() {
    TCanvas& c = *Canvas();
    Clear(c, *Font(), ClientRect());
    c.Brush.Color = clSilver;
    c.FillRect({1, 1, Width() - 1, 1 + kRowHeight});
    // Draws the heading and the rows alike. The loop goes by columns, so a row with too few cells
    // leaves the rest blank and surplus cells are ignored. It leaves the brush solid, which the
    // row fills after it rely on.
    auto drawRow = [&](const std::vector<std::string>& cells, int top, TFontStyles style) {
        c.Font.SetStyle(style);
        c.Brush.Style = TBrushStyle::bsClear;
        int x = 1;
        for (size_t k = 0; k < columns_.size(); ++k) {
            const int w = columns_[k].width;
            if (k < cells.size())
                c.TextRect({x, top, x + w - 2, top + kRowHeight}, x + 4, top + 2, Fit(c, cells[k], w - 8));
            x += w;
        }
        c.Brush.Style = TBrushStyle::bsSolid;
    };
    std::vector<std::string> titles;
    for (const Column& col : columns_) titles.push_back(col.title);
    drawRow(titles, 1, fsBold);
    const int shown = RowsShown();
    const int first = FirstShown();
    for (int i = 0; i < shown; ++i) {
        const int top = 1 + (i + 1) * kRowHeight;
        const bool chosen = first + i == selected_;
        // The stripe follows the row's own index, not its place on the screen, so a row keeps its
        // shade while the wheel moves it.
        if (chosen || (first + i) % 2 == 1) {
            c.Brush.Color = chosen ? clNavy : 0xF4EEE8;
            c.FillRect({1, top, Width() - 1, top + kRowHeight});
        }
        c.Font.SetColor(chosen ? clWhite : clBlack);
        drawRow(rows_[first + i], top, 0);
        c.Font.SetColor(clBlack);
    }
    if (rows_.empty() && !empty_.empty()) {
        c.Font.SetStyle(0);
        c.Font.SetColor(clGray);
        c.Brush.Style = TBrushStyle::bsClear;
        c.TextOut(8, 4 + kRowHeight, empty_);
        c.Brush.Style = TBrushStyle::bsSolid;
    }
    // Column rules; through the headings only when the table has no rows, so the text that says
    // so is not crossed out.
    c.Pen.Color = clSilver;
    const int rulesEnd = rows_.empty() && !empty_.empty() ? 1 + kRowHeight : Height() - 1;
    int x = 1;
    for (const Column& col : columns_) {
        x += col.width;
        // A rule that would fall on the frame or beyond it is not drawn; when the widths add up to
        // Width() - 2, this drops the one after the last column.
        if (x >= Width() - 1) break;
        c.MoveTo(x - 1, 1);
        c.LineTo(x - 1, rulesEnd);
    }
    Frame(c, ClientRect());
}

TPlotView::TPlotView(TComponent* owner) : TGraphicControl(owner) {}

void TPlotView::SetModel(PlotModel model) {
    model_ = std::move(model);
    Invalidate();
}

void TPlotView::Paint() {
    TCanvas& c = *Canvas();
    Clear(c, *Font(), ClientRect());
    Frame(c, ClientRect());
    const int textH = c.TextHeight("0");
    // The margins hold the labels: 44 pixels on each side for the two axes, a text line above for
    // the titles and two text heights below for the dates.
    const TRect area{44, 8 + textH, Width() - 44, Height() - 10 - 2 * textH};
    // Below 40 by 30 pixels of plotting area only the white ground and the frame are drawn.
    if (area.Right - area.Left < 40 || area.Bottom - area.Top < 30) return;
    // Fractions run from 0 at the left to 1 at the right, and in Y from the bottom upwards. In an
    // area from 44 to 444, 0.25 becomes x = 144; between top 21 and bottom 221 it becomes y = 171.
    auto X = [&](double f) { return area.Left + static_cast<int>(std::lround(f * (area.Right - area.Left))); };
    auto Y = [&](double f) { return area.Bottom - static_cast<int>(std::lround(f * (area.Bottom - area.Top))); };

    c.Brush.Style = TBrushStyle::bsClear;
    // Grid and the score axis on the left.
    for (const PlotTick& t : model_.scoreTicks) {
        // The zero line is darker than the rest of the grid; it is recognised by its label's text,
        // so the model has to write it exactly "0".
        c.Pen.Color = t.label == "0" ? clGray : 0xE0E0E0;
        c.MoveTo(area.Left, Y(t.at));
        c.LineTo(area.Right, Y(t.at));
        c.Font.SetColor(kScoreColor);
        const std::string label = Utf8ToCp1250(t.label);
        c.TextOut(area.Left - 6 - c.TextWidth(label), Y(t.at) - textH / 2, label);
    }
    c.Font.SetColor(kLevelColor);
    for (const PlotTick& t : model_.levelTicks) {
        const std::string label = Utf8ToCp1250(t.label);
        c.TextOut(area.Right + 6, Y(t.at) - textH / 2, label);
    }
    // A negative value means no boundary. The dashes are separate lines, 4 pixels drawn in every
    // 8, and the last one is cut at the area's right edge.
    if (model_.kindBoundary >= 0) {
        c.Pen.Color = kLevelColor;
        for (int x = area.Left; x < area.Right; x += 8) {
            c.MoveTo(x, Y(model_.kindBoundary));
            c.LineTo(std::min(x + 4, area.Right), Y(model_.kindBoundary));
        }
    }
    c.Font.SetColor(clBlack);
    for (const PlotTick& t : model_.dateTicks) {
        c.Pen.Color = clGray;
        c.MoveTo(X(t.at), area.Bottom);
        c.LineTo(X(t.at), area.Bottom + 4);
        const std::string label = Utf8ToCp1250(t.label);
        int x = X(t.at) - c.TextWidth(label) / 2;
        // Labels near the ends move inwards so that they are not cut. In a control 600 wide, a
        // 100-pixel label for a tick at 556 would start at 506 and is moved to 498.
        x = std::clamp(x, 2, Width() - 2 - c.TextWidth(label));
        c.TextOut(x, area.Bottom + 6, label);
    }
    c.Pen.Color = clGray;
    c.Brush.Style = TBrushStyle::bsSolid;
    c.Brush.Color = clGray;
    c.FrameRect(area);
    c.Brush.Style = TBrushStyle::bsClear;

    // Each goal's line at its level, dashed, its label at the right end, and a ring around the
    // level mark of the training that met it.
    for (const PlotGoal& g : model_.goals) {
        c.Pen.Color = kGoalColor;
        c.Pen.Width = 2;
        const int y = Y(g.y);
        for (int x = X(g.fromX); x < X(g.toX); x += 10) {
            c.MoveTo(x, y);
            c.LineTo(std::min(x + 6, X(g.toX)), y);
        }
        c.Pen.Width = 1;
        c.Font.SetColor(kGoalColor);
        const std::string label = Utf8ToCp1250(g.label);
        // The label ends 4 pixels before the line does, but starts no further left than just
        // inside the area, so a short line near the left edge keeps its label readable.
        c.TextOut(std::max(area.Left + 2, X(g.toX) - 4 - c.TextWidth(label)), y - textH - 1, label);
        if (g.met) {
            c.Pen.Width = 2;
            // The right and bottom edges of Ellipse are exclusive, so -8 and +9 give a ring 17
            // pixels wide, centred on the mark.
            c.Ellipse(X(g.metX) - 8, Y(g.metY) - 8, X(g.metX) + 9, Y(g.metY) + 9);
            c.Pen.Width = 1;
        }
    }

    // The levels each point went through and the level it ended on, as steps, under the score line;
    // a point for a period also has its scores' spread.
    const bool grouped = !model_.period.empty();
    c.Pen.Width = 1;
    c.Pen.Color = kLevelColor;
    // A vertical stroke from the lowest to the highest level of each point; where both are equal
    // there is no height to draw.
    for (const PlotPoint& p : model_.points) {
        c.MoveTo(X(p.x), Y(p.levelLow));
        c.LineTo(X(p.x), Y(p.levelHigh));
    }
    c.Pen.Width = grouped ? 1 : 2;
    for (size_t i = 0; i < model_.points.size(); ++i) {
        const PlotPoint& p = model_.points[i];
        if (i == 0) {
            c.MoveTo(X(p.x), Y(p.level));
        } else {
            // First across at the previous level, then up or down to the new one: from level 3 to
            // level 5 the line stays at 3 until the second point's x and rises there.
            c.LineTo(X(p.x), Y(model_.points[i - 1].level));
            c.LineTo(X(p.x), Y(p.level));
        }
    }
    c.Pen.Color = kScoreColor;
    if (grouped) {
        c.Pen.Width = 2;
        for (const PlotPoint& p : model_.points) {
            c.MoveTo(X(p.x), Y(p.scoreLow));
            c.LineTo(X(p.x), Y(p.scoreHigh));
        }
        c.Pen.Width = 1;
    }
    for (size_t i = 0; i < model_.points.size(); ++i) {
        const PlotPoint& p = model_.points[i];
        if (i == 0)
            c.MoveTo(X(p.x), Y(p.score));
        else
            c.LineTo(X(p.x), Y(p.score));
    }
    c.Pen.Width = 1;
    const int r = grouped ? 3 : 4;  // a period's points stand closer
    // The marks come in a pass of their own after both lines, so no line crosses a hollow point.
    // The level's square is drawn after the score's circle and covers it where the two meet.
    for (const PlotPoint& p : model_.points) {
        // A training stopped with Esc is a hollow point.
        c.Brush.Style = TBrushStyle::bsSolid;
        c.Brush.Color = p.broken ? clWhite : kScoreColor;
        c.Pen.Color = kScoreColor;
        // With r = 4 the circle is 9 pixels across and the level's square 7, both centred on the
        // point.
        c.Ellipse(X(p.x) - r, Y(p.score) - r, X(p.x) + r + 1, Y(p.score) + r + 1);
        c.Brush.Color = kLevelColor;
        c.Pen.Color = kLevelColor;
        c.Rectangle(X(p.x) - r + 1, Y(p.level) - r + 1, X(p.x) + r, Y(p.level) + r);
    }
    c.Brush.Style = TBrushStyle::bsClear;
    // Titles and the legend, each beside a sample of its mark.
    c.Font.SetColor(kScoreColor);
    c.Brush.Style = TBrushStyle::bsSolid;
    c.Brush.Color = kScoreColor;
    c.Pen.Color = kScoreColor;
    // The same 9-pixel circle as an ungrouped point, centred on the height of the title's text
    // line.
    c.Ellipse(6, 4 + textH / 2 - 4, 15, 4 + textH / 2 + 5);
    c.Brush.Style = TBrushStyle::bsClear;
    c.TextOut(20, 4, Utf8ToCp1250(model_.scoreTitle));
    const std::string level = Utf8ToCp1250(model_.levelTitle);
    // This title is set against the right edge, so its start depends on its width, and the square
    // sample is placed back from there.
    const int levelX = Width() - 6 - c.TextWidth(level);
    c.Font.SetColor(kLevelColor);
    c.TextOut(levelX, 4, level);
    c.Brush.Style = TBrushStyle::bsSolid;
    c.Brush.Color = kLevelColor;
    c.Pen.Color = kLevelColor;
    c.Rectangle(levelX - 14, 4 + textH / 2 - 3, levelX - 7, 4 + textH / 2 + 4);
    c.Brush.Style = TBrushStyle::bsClear;
    c.Font.SetColor(clGray);
    // The first matching case explains the marks: no points, points for a period, or one point per
    // training. The counts of trainings left out are added only when above zero.
    std::string note = model_.points.empty() ? "brak treningów z odpowiedziami"
                       : grouped ? "punkt: średnia (" + model_.period + "), kreska: od najniższego do najwyższego"
                                 : "pusty punkt: przerwany klawiszem Esc";
    if (model_.withoutAnswers > 0) note += "; bez odpowiedzi: " + std::to_string(model_.withoutAnswers);
    if (model_.unfinished > 0) note += "; nie ukończone: " + std::to_string(model_.unfinished);
    const std::string n = Utf8ToCp1250(note);
    c.TextOut((Width() - c.TextWidth(n)) / 2, 4, n);
}

TReactionPlotView::TReactionPlotView(TComponent* owner) : TGraphicControl(owner) {}

void TReactionPlotView::SetModel(ReactionPlotModel model) {
    model_ = std::move(model);
    Invalidate();
}

void TReactionPlotView::Paint() {
    TCanvas& c = *Canvas();
    Clear(c, *Font(), ClientRect());
    Frame(c, ClientRect());
    const int textH = c.TextHeight("0");
    // The left margin holds the millisecond labels; with no axis on the right, 16 pixels are
    // enough there.
    const TRect area{52, 12 + textH, Width() - 16, Height() - 10 - 2 * textH};
    if (area.Right - area.Left < 40 || area.Bottom - area.Top < 30) return;
    auto X = [&](double f) { return area.Left + static_cast<int>(std::lround(f * (area.Right - area.Left))); };
    auto Y = [&](double f) { return area.Bottom - static_cast<int>(std::lround(f * (area.Bottom - area.Top))); };
    c.Brush.Style = TBrushStyle::bsClear;
    // Without any series the message stands alone: no grid, ticks or legend are drawn.
    if (model_.series.empty()) {
        c.Font.SetColor(clGray);
        c.TextOut(area.Left, area.Top, Utf8ToCp1250("brak dobrych odpowiedzi z czasem reakcji"));
        return;
    }
    for (const PlotTick& t : model_.msTicks) {
        c.Pen.Color = 0xE0E0E0;
        c.MoveTo(area.Left, Y(t.at));
        c.LineTo(area.Right, Y(t.at));
        c.Font.SetColor(clGray);
        const std::string label = Utf8ToCp1250(t.label);
        c.TextOut(area.Left - 6 - c.TextWidth(label), Y(t.at) - textH / 2, label);
    }
    c.Font.SetColor(clBlack);
    for (const PlotTick& t : model_.trainingTicks) {
        c.Pen.Color = clGray;
        c.MoveTo(X(t.at), area.Bottom);
        c.LineTo(X(t.at), area.Bottom + 4);
        const std::string label = Utf8ToCp1250(t.label);
        c.TextOut(std::clamp(X(t.at) - c.TextWidth(label) / 2, 2, Width() - 2 - c.TextWidth(label)), area.Bottom + 6,
                  label);
    }
    // Where the next legend entry starts. Each entry moves it on by 16 for the sample, the label's
    // width and a gap of 14, so a 50-pixel label takes 80 in all.
    int legendX = area.Left;
    for (const ReactionSeries& s : model_.series) {
        const LevelColour lc = ColourOfLevel(s.level);
        // A TColor keeps red in its lowest byte: r = 0x12, g = 0x34, b = 0x56 becomes 0x563412.
        const TColor colour = static_cast<TColor>(lc.r | (lc.g << 8) | (lc.b << 16));
        c.Pen.Color = colour;
        c.Pen.Width = 2;
        for (size_t i = 0; i < s.points.size(); ++i) {
            if (i == 0)
                c.MoveTo(X(s.points[i].x), Y(s.points[i].y));
            else
                c.LineTo(X(s.points[i].x), Y(s.points[i].y));
        }
        c.Pen.Width = 1;
        c.Brush.Style = TBrushStyle::bsSolid;
        c.Brush.Color = colour;
        // Dots 7 pixels wide over the line; a series with a single point shows as its dot alone.
        for (const ReactionSeries::Point& p : s.points) c.Ellipse(X(p.x) - 3, Y(p.y) - 3, X(p.x) + 4, Y(p.y) + 4);
        c.FillRect({legendX, 6 + textH / 2 - 1, legendX + 12, 6 + textH / 2 + 2});
        c.Brush.Style = TBrushStyle::bsClear;
        c.Font.SetColor(clBlack);
        const std::string label = Utf8ToCp1250("poziom " + std::to_string(s.level));
        c.TextOut(legendX + 16, 4, label);
        legendX += 16 + c.TextWidth(label) + 14;
    }
    c.Font.SetColor(clGray);
    // What the axes are, where the legend leaves room for it.
    const std::string note = Utf8ToCp1250("mediana czasu reakcji (ms) w kolejnych treningach");
    if (legendX + c.TextWidth(note) < Width() - 8) c.TextOut(Width() - 8 - c.TextWidth(note), 4, note);
    c.Pen.Color = clGray;
    c.Brush.Style = TBrushStyle::bsSolid;
    c.Brush.Color = clGray;
    // Drawn last, so the border lies over the ends of the grid and over lines that reach the edge.
    c.FrameRect(area);
}
