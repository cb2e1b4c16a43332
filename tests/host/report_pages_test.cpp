#include <cairo.h>
#include <gtest/gtest.h>

#include <string>

#include "report/ReportPages.h"

namespace {

// The first `n` characters of a UTF-8 text.
std::string FirstCharacters(const std::string& utf8, size_t n) {
    size_t at = 0;
    for (size_t k = 0; k < n && at < utf8.size(); ++k) do
            ++at;
        while (at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80);
    return utf8.substr(0, at);
}

// A text too wide for its place keeps as many whole characters as fit before the "…".
TEST(ReportPages, ATextTooWideKeepsEveryCharacterThatFitsBeforeTheEllipsis) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_t* cr = cairo_create(surface);
    {
        report::ReportPages pages(cr, false, "", 1);
        pages.Font(10);
        struct Case {
            std::string text;
            size_t kept;  // characters that fit
        };
        const Case cases[] = {
            {"abcdefgh", 5},          {"abcdefgh", 6}, {"Zażółć gęślą jaźń", 4},
            {"Zażółć gęślą jaźń", 7}, {"kot żółw", 5}, {"żc żc żc", 3},
        };
        for (const Case& c : cases) {
            const std::string expected = FirstCharacters(c.text, c.kept) + "…";
            EXPECT_EQ(pages.Fit(c.text, pages.Width(expected)), expected) << c.text << " in " << c.kept;
        }
        EXPECT_EQ(pages.Fit("abc", pages.Width("abc")), "abc");
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

}  // namespace
