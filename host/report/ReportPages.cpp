/*
 * Wraps a cairo context in the few drawing calls the report's parts need, and keeps the page
 * number. Measuring and font changes reach cairo in both runs, while text, lines, fills and page
 * output are skipped when not drawing, so line breaks and page turns fall in the same places.
 * Paragraph and ParagraphLines share one line breaker, so the height a part reserves agrees with
 * what is drawn, provided the font is the same for both calls.
 */
#include "report/ReportPages.h"

#include <vector>

namespace report {

namespace {

constexpr const char* kFont = "Liberation Sans";

// The lines Paragraph breaks a text into.
template <class Width>
std::vector<std::string> Lines(const std::string& text, double width, Width&& widthOf) {
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    // `<=` lets an empty text through once, which gives no lines at all. After the last word `at`
    // becomes size + 1 and the loop ends.
    while (at <= text.size()) {
        size_t space = text.find(' ', at);
        if (space == std::string::npos) space = text.size();
        std::string word = text.substr(at, space - at);
        std::string longer = line.empty() ? word : line + " " + word;
        // A word goes on an empty line whatever its width, so one wider than `width` is kept whole
        // on its own line.
        if (!line.empty() && widthOf(longer) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
        at = space + 1;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace

ReportPages::ReportPages(cairo_t* cr, bool drawing, std::string footer, int total)
    : cr_(cr), drawing_(drawing), footer_(std::move(footer)), total_(total) {}

double ReportPages::NewPage() {
    // The footer prints `page_` and belongs to the page being ended, so it comes before both the
    // page output and the increment.
    Footer();
    if (drawing_) cairo_show_page(cr_);
    ++page_;
    return kMargin;
}

// Leaves `page_` as it is: after three turns Page() still answers 4, the number of pages.
void ReportPages::Finish() {
    Footer();
    if (drawing_) cairo_show_page(cr_);
}

void ReportPages::Footer() {
    // The font and the grey set here stay in force after a page turn.
    Font(7.5);
    SetColour(kGrey);
    Line(kMargin, kFooterY - 10, kPageWidth - kMargin, kFooterY - 10, 0.4);
    Text(kMargin, kFooterY, "Tevuno - raport z treningów");
    Text(kPageWidth / 2, kFooterY, footer_, Align::Centre);
    Text(kPageWidth - kMargin, kFooterY, "strona " + std::to_string(page_) + " z " + std::to_string(total_),
         Align::Right);
}

void ReportPages::SetColour(Colour c) {
    cairo_set_source_rgb(cr_, c.r, c.g, c.b);
}

void ReportPages::Font(double size, bool bold) {
    cairo_select_font_face(cr_, kFont, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, size);
}

// Takes the advance, not the inked width, so spaces count. It uses the current font, so Font has
// to be called first.
double ReportPages::Width(const std::string& text) {
    cairo_text_extents_t e;
    cairo_text_extents(cr_, text.c_str(), &e);
    return e.x_advance;
}

std::string ReportPages::Fit(const std::string& text, double width) {
    if (Width(text) <= width) return text;
    std::string cut = text;
    while (!cut.empty()) {
        // The last character: its continuation bytes, then its first byte.
        while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80) cut.pop_back();
        // For "ą", bytes C4 85, the loop above drops 85 and this drops C4, so no half character is
        // left.
        if (!cut.empty()) cut.pop_back();
        if (Width(cut + "…") <= width) break;
    }
    return cut + "…";
}

void ReportPages::Text(double x, double baseline, const std::string& text, Align align) {
    if (!drawing_) return;
    double w = Width(text);
    // With x = 100 and a text 40 wide, the left edge is 100, 60 for Right or 80 for Centre.
    double left = align == Align::Left ? x : align == Align::Right ? x - w : x - w / 2;
    cairo_move_to(cr_, left, baseline);
    cairo_show_text(cr_, text.c_str());
}

double ReportPages::Paragraph(double x, double baseline, double width, double leading, const std::string& text) {
    // Three lines from baseline 100 with leading 12 land on 100, 112 and 124, and the answer is
    // 136, also when nothing is drawn.
    for (const std::string& line : Lines(text, width, [&](const std::string& t) { return Width(t); })) {
        Text(x, baseline, line);
        baseline += leading;
    }
    return baseline;
}

int ReportPages::ParagraphLines(double width, const std::string& text) {
    return static_cast<int>(Lines(text, width, [&](const std::string& t) { return Width(t); }).size());
}

void ReportPages::Line(double x0, double y0, double x1, double y1, double width) {
    if (!drawing_) return;
    cairo_set_line_width(cr_, width);
    cairo_move_to(cr_, x0, y0);
    cairo_line_to(cr_, x1, y1);
    cairo_stroke(cr_);
}

void ReportPages::Fill(double x, double y, double w, double h) {
    if (!drawing_) return;
    cairo_rectangle(cr_, x, y, w, h);
    cairo_fill(cr_);
}

}  // namespace report
