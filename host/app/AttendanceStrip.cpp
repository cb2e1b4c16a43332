/*
 * Draws the weekly training counts as bars under a line of words. SetAttendance stores the data
 * and asks for a repaint; Paint takes from WeeksShown how many of the latest weeks fit, then works
 * out column width, bar scale and whether counts fit from the control's current size.
 */
#include "app/AttendanceStrip.h"

#include <algorithm>

#include "report/Wording.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Graphics.h"

TAttendanceStrip::TAttendanceStrip(TComponent* owner) : TGraphicControl(owner) {}

void TAttendanceStrip::SetAttendance(Attendance attendance) {
    attendance_ = std::move(attendance);
    Invalidate();
}

int TAttendanceStrip::WeeksShown() const {
    const int room = std::max(1, (Width() - 2) / kMinWeekWidth);
    return std::min(room, static_cast<int>(attendance_.weeks.size()));
}

void TAttendanceStrip::Paint() {
    TCanvas& c = *Canvas();
    c.Font.Assign(*Font());
    c.Brush.Style = TBrushStyle::bsSolid;
    c.Brush.Color = clWhite;
    c.FillRect(ClientRect());
    const int textH = c.TextHeight("0");
    const int shown = WeeksShown();
    const int total = static_cast<int>(attendance_.weeks.size());
    std::string words = "Obecność: " + AttendanceWords(attendance_);
    if (shown < total) words += " W pasku: ostatnie " + Plural(shown, "tydzień", "tygodnie", "tygodni") + ".";
    c.Brush.Style = TBrushStyle::bsClear;
    c.Font.SetColor(attendance_.gaps.empty() ? clBlack : clMaroon);
    c.TextOut(4, 2, Utf8ToCp1250(words));
    // The divisions below need at least one week; without any, only the words are drawn.
    if (shown == 0) return;

    const int top = 4 + textH, bottom = Height() - 2;
    // With a width of 400, 28 weeks get 14 pixels each and show counts; 29 get 13 and don't.
    const bool counts = (Width() - 2) / shown >= 14;
    const int barsBottom = counts ? bottom - textH - 1 : bottom;
    const int cell = std::min(40, (Width() - 2) / shown);
    // Starts at 1 so that weeks without trainings can't cause a division by zero.
    int most = 1;
    for (const AttendanceWeek& w : attendance_.weeks) most = std::max(most, w.trainings);
    for (int i = 0; i < shown; ++i) {
        // Skips the oldest weeks: with 60 in total and 49 shown, the first column is index 11.
        const AttendanceWeek& w = attendance_.weeks[static_cast<size_t>(total - shown + i)];
        const int x = 1 + i * cell;
        c.Brush.Style = TBrushStyle::bsSolid;
        if (w.inGap) {
            c.Brush.Color = kGapColor;
            c.FillRect({x, top, x + cell, barsBottom});
        }
        if (w.trainings > 0) {
            // At least 2 pixels, so one training beside a very busy week stays visible.
            const int h = std::max(2, (barsBottom - top) * w.trainings / most);
            c.Brush.Color = kBarColor;
            c.FillRect({x + cell / 5, barsBottom - h, x + cell - cell / 5, barsBottom});
        }
        if (counts) {
            c.Brush.Style = TBrushStyle::bsClear;
            c.Font.SetColor(w.trainings > 0 ? clBlack : clGray);
            const std::string n = std::to_string(w.trainings);
            c.TextOut(x + (cell - c.TextWidth(n)) / 2, barsBottom + 1, n);
        }
    }
    c.Pen.Color = clSilver;
    c.MoveTo(1, barsBottom);
    c.LineTo(1 + shown * cell, barsBottom);
    c.Brush.Style = TBrushStyle::bsSolid;
    c.Brush.Color = clSilver;
    c.FrameRect(ClientRect());
}
