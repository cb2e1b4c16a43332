#pragma once
// The report's pages as its parts draw on them: A4 landscape in points, text in Liberation Sans
// (UTF-8), lines and fills, and the turning of pages. The report is laid out twice: once without
// drawing, to count its pages, then for real, when every page's footer can say "strona N z M".
// A part draws the same in both runs; `Drawing()` tells them apart only for what costs time.
#include <cairo.h>

#include <string>

namespace report {

constexpr double kPageWidth = 841.89, kPageHeight = 595.28;
constexpr double kMargin = 36;
constexpr double kFooterY = kPageHeight - 20;
constexpr double kBottom = kFooterY - 18;  // where a page's content ends

struct Colour {
    double r, g, b;
};
constexpr Colour kInk{0.1, 0.1, 0.1}, kGrey{0.45, 0.45, 0.45}, kRule{0.8, 0.8, 0.8}, kStripe{0.95, 0.96, 0.97},
    kScore{0.08, 0.40, 0.75}, kLevel{0.18, 0.49, 0.20}, kWarning{0.7, 0.1, 0.1}, kGoal{0.75, 0.35, 0.0},
    kBar{0.36, 0.62, 0.38};

enum class Align { Left, Right, Centre };

class ReportPages {
public:
    // `cr` draws on the PDF; `drawing` false: only measures and counts (nothing reaches the page).
    // `footer`: the patient's name, in every page's footer; `total`: the pages of the report, known
    // in the drawing run.
    ReportPages(cairo_t* cr, bool drawing, std::string footer, int total);

    bool Drawing() const { return drawing_; }
    int Page() const { return page_; }  // the current page, from 1
    // Ends the current page (its footer) and starts the next; answers where its content begins.
    double NewPage();
    // Ends the last page.
    void Finish();

    void SetColour(Colour c);
    void Font(double size, bool bold = false);
    double Width(const std::string& text);
    // The text cut at a character boundary and ended with "…" when it is wider than `width`.
    std::string Fit(const std::string& text, double width);
    void Text(double x, double baseline, const std::string& text, Align align = Align::Left);
    // Breaks the text at spaces into lines of at most `width`; answers the baseline after them.
    double Paragraph(double x, double baseline, double width, double leading, const std::string& text);
    // The number of lines Paragraph would take.
    int ParagraphLines(double width, const std::string& text);
    void Line(double x0, double y0, double x1, double y1, double width);
    void Fill(double x, double y, double w, double h);
    cairo_t* cr() { return cr_; }

private:
    void Footer();

    cairo_t* cr_;
    bool drawing_;
    std::string footer_;
    int total_;
    int page_ = 1;
};

}  // namespace report
