/*
 * Lays out the training summary once at fixed coordinates and later rewrites only its value
 * captions. The constructor creates each group box before the labels that use it as parent, with
 * MakeLabel and MakeGroup doing the common setup. FillSummary formats a results snapshot through
 * SpanToStr and ShareToStr, then shows the panel. The answer rows are tied together by index
 * alone, so the row table in the constructor and the counts in FillSummary must keep the same
 * order.
 */
#include "summary/Infopanel.h"

#include <cstdint>
#include <iterator>
#include <string>

#include "toolkit/Cp1250.h"
#include "toolkit/Forms.h"
#include "toolkit/SysUtils.h"

namespace {

constexpr int kPanelWidth = 457;
constexpr int kPanelHeight = 230;
constexpr int kLabelHeight = 13;  // before the first auto-sizing
const char* const kUnfilled = "Data";

void UseSummaryFont(TFont& font, bool bold) {
    font.SetName("MS Sans Serif");
    font.SetHeight(-11);
    font.SetColor(clWindowText);
    font.SetStyle(bold ? TFontStyles{fsBold} : TFontStyles{0});
}

// A time span in hours:minutes:seconds. A negative span (more time used than allowed) shows its
// magnitude after a "-", so the overrun reads as such instead of as the time of day the bare
// fraction would give; one that rounds to no whole second is shown without a sign.
std::string SpanToStr(double span) {
    // Spans are in days, so one minute is 1/1440.
    if (span >= 0.0) return TimeToStr(span);
    const std::string magnitude = TimeToStr(-span);
    // The formatted texts are compared, not the numbers: an overrun of 0.2 seconds formats like
    // zero and so gets no "-".
    return magnitude == TimeToStr(0.0) ? magnitude : "-" + magnitude;
}

// Share of count in the answers, in whole per cent truncated toward zero, with two decimals.
// 64-bit arithmetic: count x 100 of any 32-bit count stays in range.
std::string ShareToStr(int32_t count, int64_t divisor) {
    // Truncation can leave the shares short of 100 in total: counts 5, 1 and 1 give 71, 14 and 14.
    // The division is done on integers, so the decimals read as zeros. The divisor must not be 0;
    // FillSummary sees to that.
    const int64_t share = static_cast<int64_t>(count) * 100 / divisor;
    return FormatFloat("#,##0.00", static_cast<double>(share));
}

}  // namespace

InfoPanel::InfoPanel(TComponent* owner) : TPanel(owner) {
    int left = 0, top = 0;
    if (Screen) {
        const int sw = Screen->Width(), sh = Screen->Height();
        // Integer division drops the odd half pixel: a width of 800 gives 343 / 2 = 171.
        left = (sw - kPanelWidth) / 2;
        // The constant is the double nearest 0.13, a little above it; the product and the
        // difference are kept in extended precision, so a height of 600 gives 291, not 292.
        top = static_cast<int>(static_cast<long double>(sh - kPanelHeight) - static_cast<long double>(0.13) * sh);
    }
    SetBounds(left, top, kPanelWidth, kPanelHeight);
    SetCaption("");

    LTytul = MakeLabel(this, "LTytul", 8, 8, 122, "Trening - podsumowanie", true);
    LZatrzymanie = MakeLabel(this, "LZatrzymanie", 32, 40, 23, "Zatrzymanie", false);
    LDataZatrzymania = MakeLabel(this, "LDataZatrzymania", 128, 40, 28, kUnfilled, true);
    LCzasTreningu = MakeLabel(this, "LCzasTreningu", 32, 64, 60, "Czas treningu", false);
    LCzasUzyty = MakeLabel(this, "LCzasUzyty", 128, 64, 28, kUnfilled, true);
    LCzasDoKonca = MakeLabel(this, "LCzasDoKonca", 232, 64, 60, Pl("Czas do końca"), false);
    LCzasPozostaly = MakeLabel(this, "LCzasPozostaly", 328, 64, 28, kUnfilled, true);
    LPrezentacje = MakeLabel(this, "LPrezentacje", 30, 208, 222, Pl("Liczba prezentacji dźwiękowych"), false);
    LLiczbaPrezentacji = MakeLabel(this, "LLiczbaPrezentacji", 260, 208, 28, kUnfilled, true);

    // Label positions in a group count from the group's own corner. The value labels at 104 in
    // this box at 24 land on 128, in line with the values above, and the captions at 8 land on 32.
    GBPoziom = MakeGroup("GBPoziom", "Poziom", 24, 88, 185, 57);
    LPoczatkowy = MakeLabel(GBPoziom, "LPoczatkowy", 8, 16, 57, Pl("początkowy"), false);
    LAktualny = MakeLabel(GBPoziom, "LAktualny", 8, 36, 43, "aktualny", false);
    LPoziomPoczatkowy = MakeLabel(GBPoziom, "LPoziomPoczatkowy", 104, 16, 28, kUnfilled, true);
    LPoziomAktualny = MakeLabel(GBPoziom, "LPoziomAktualny", 104, 36, 28, kUnfilled, true);

    GBOdpowiedzi = MakeGroup("GBOdpowiedzi", "Odpowiedzi", 232, 88, 205, 105);
    // The suffix becomes part of the control names and stays plain ASCII, while the caption holds
    // Polish letters and goes through Pl.
    struct Row {
        const char* suffix;
        const char* caption;
        int width;
    };
    constexpr Row kRows[3] = {
        {"Prawidlowe", "prawidłowe", 55},
        {"Bledne", "błędne", 34},
        {"Opoznione", "opóźnione", 63},
    };
    for (size_t i = 0; i < std::size(kRows); ++i) {
        // The rows sit at 16, 32 and 48; the corrections line at 80 leaves one row's height free.
        const int y = 16 + 16 * static_cast<int>(i);
        const std::string s = kRows[i].suffix;
        LRodzaj[i] = MakeLabel(GBOdpowiedzi, "L" + s, 8, y, kRows[i].width, Pl(kRows[i].caption), false);
        LLiczba[i] = MakeLabel(GBOdpowiedzi, "LLiczba" + s, 88, y, 28, kUnfilled, true);
        LNawias[i] = MakeLabel(GBOdpowiedzi, "LNawias" + s, 120, y, 3, "(", false);
        // The share starts at 126 and the closing "%)" stands at 170, so the share text has 44
        // pixels before it would run into it.
        LUdzial[i] = MakeLabel(GBOdpowiedzi, "LUdzial" + s, 126, y, 28, kUnfilled, true);
        LProcent[i] = MakeLabel(GBOdpowiedzi, "LProcent" + s, 170, y, 11, "%)", false);
    }
    LPoprawek = MakeLabel(GBOdpowiedzi, "LPoprawek", 8, 80, 81, "Poprawek", false);
    LLiczbaPoprawek = MakeLabel(GBOdpowiedzi, "LLiczbaPoprawek", 96, 80, 28, kUnfilled, true);
}

// The panel owns the label even when a group box is its parent: the parent decides where it is
// drawn, the owner when it is freed.
TLabel* InfoPanel::MakeLabel(TWinControl* parent, const std::string& name, int left, int top, int width,
                             const std::string& text, bool bold) {
    auto* l = new TLabel(this);
    l->SetName(name);
    UseSummaryFont(*l->Font(), bold);
    l->SetParent(parent);
    l->SetBounds(left, top, width, kLabelHeight);
    l->SetCaption(text);
    // Measuring comes last because the size depends on both the font and the caption; the width
    // and height given above are only starting values.
    l->AdjustBounds();
    return l;
}

TGroupBox* InfoPanel::MakeGroup(const std::string& name, const std::string& caption, int left, int top, int width,
                                int height) {
    auto* g = new TGroupBox(this);
    g->SetName(name);
    UseSummaryFont(*g->Font(), false);
    g->SetParent(this);
    g->SetBounds(left, top, width, height);
    g->SetCaption(caption);
    return g;
}

// Can be called at every pause, since each call overwrites all the values of the previous one.
void InfoPanel::FillSummary(const TRN_RESULTS& results, double trainingLimit) {
    LDataZatrzymania->SetCaption(DateToStr(results.date) + " " + TimeToStr(results.date));
    LCzasPozostaly->SetCaption(SpanToStr(trainingLimit - results.workTime));
    LCzasUzyty->SetCaption(SpanToStr(results.workTime));
    LPoziomPoczatkowy->SetCaption(IntToStr(results.levelStart));
    LPoziomAktualny->SetCaption(IntToStr(results.levelStop));
    LLiczbaPrezentacji->SetCaption(IntToStr(results.repetUsed));
    LLiczbaPoprawek->SetCaption(IntToStr(results.correctionUsed));

    // Same order as the rows built in the constructor: correct, wrong, delayed.
    const int32_t counts[3] = {results.correct, results.incorrect, results.timeExp};
    // The sum is kept in 64 bits because three 32-bit counts can exceed the 32-bit range.
    int64_t divisor = 0;
    for (int32_t c : counts) divisor += c;
    // With no answers yet, a divisor of 1 makes each share 0 instead of dividing by zero.
    if (divisor == 0) divisor = 1;
    for (size_t i = 0; i < 3; ++i) {
        LLiczba[i]->SetCaption(IntToStr(counts[i]));
        LUdzial[i]->SetCaption(ShareToStr(counts[i], divisor));
    }
    // Showing comes last, so a hidden panel appears with its new values and not with the "Data"
    // placeholders.
    Show();
}
