/*
 * Writes the report as a PDF by running the list of parts twice over one cairo context, first to
 * count the pages and then to draw them. Cairo hands its output to a callback that writes to an
 * open file. Errors are gathered until the file is closed, and a failed report is removed before
 * the exception.
 */
#include "report/Report.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "report/ReportParts.h"
#include "toolkit/Translate.h"

namespace report {

const std::vector<ReportPart>& ReportParts() {
    // The order here is the order in the report. A null `wanted` means the part is drawn for every
    // input.
    static const std::vector<ReportPart> parts = {
        {HistoryPart, nullptr},
        {PlanPart, [](const ReportInput& in) { return !in.history.empty() || !in.goals.empty(); }},
        {WordsPart, [](const ReportInput& in) { return !in.answers.empty(); }},
        {ConfusionsPart, [](const ReportInput& in) { return !in.answers.empty(); }},
        {NotesPart, [](const ReportInput& in) { return !in.history.empty(); }},
        {FamilyPart, [](const ReportInput& in) { return !in.history.empty() || !in.goals.empty(); }},
    };
    return parts;
}

}  // namespace report

namespace {

using namespace report;

cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length) {
    // A short write is handed to cairo as an error, which WriteReportPdf finds later in the
    // surface's status.
    return std::fwrite(data, 1, length, static_cast<std::FILE*>(closure)) == length ? CAIRO_STATUS_SUCCESS
                                                                                    : CAIRO_STATUS_WRITE_ERROR;
}

// Lays every part out; answers the number of pages.
int Lay(cairo_t* cr, bool drawing, const ReportInput& in, int total) {
    ReportPages pages(cr, drawing, in.patient.name, total);
    bool first = true;
    for (const ReportPart& part : ReportParts()) {
        if (part.wanted && !part.wanted(in)) continue;
        if (!first) pages.NewPage();
        first = false;
        part.draw(pages, in);
    }
    pages.Finish();
    return pages.Page();
}

}  // namespace

int WriteReportPdf(const std::string& file, const ReportInput& in) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) throw std::runtime_error(Fmt(Tr("cannot write %s: %s"), file, std::strerror(errno)));
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(WriteToFile, out, kPageWidth, kPageHeight);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE,
                                   ("Raport z treningów: " + in.patient.name).c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Tevuno");
    cairo_t* cr = cairo_create(surface);
    // Counted first, so every footer can name the number of pages.
    const int pages = Lay(cr, false, in, 0);
    // The total is right only if both passes turn pages at the same places, so a part may skip
    // drawing when `drawing` is false but must still turn its pages.
    Lay(cr, true, in, pages);
    cairo_destroy(cr);
    // Finishing sends the rest of the PDF through WriteToFile, so it comes before the status is
    // read and while `out` is still open.
    cairo_surface_finish(surface);
    cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    // Buffered bytes may reach the disk only at the close, so its result counts as a write error
    // too.
    bool closed = std::fclose(out) == 0;
    if (status != CAIRO_STATUS_SUCCESS || !closed) {
        std::remove(file.c_str());
        throw std::runtime_error(
            "cannot write " + file + ": " +
            (status != CAIRO_STATUS_SUCCESS ? cairo_status_to_string(status) : "the disk refused it"));
    }
    return pages;
}
