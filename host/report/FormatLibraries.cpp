// The libraries of the output formats, loaded the first time a host writes that format: cairo for
// the PDF report, libxlsxwriter for the workbook export, libzip for a patient's whole data, and
// libcrypto for the archive's SHA-256 in the results record (the workbook library needs it too).
// Loading them, with what they bring, at every start was a large part of it, for pages and
// commands most starts never use. Each function the host calls is defined here under the
// library's own name and declaration and hands the call on to the library's, found once; a
// function of these libraries that code starts to call must be added below, or the host does not
// link (the compiler checks each definition against the library's header).
#include <cairo-pdf.h>
#include <cairo.h>
#include <dlfcn.h>
#include <openssl/evp.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>

namespace {

// One library, opened at the first call of any of its functions.
class LazyLibrary {
public:
    explicit LazyLibrary(const char* soname) : soname_(soname) {}

    template <typename Function>
    Function Resolve(const char* name) {
        std::call_once(once_, [this] {
            handle_ = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
            if (!handle_) {
                const char* why = dlerror();
                failure_ = std::string("cannot load the library ") + soname_ + ": " + (why ? why : "unknown reason");
            }
        });
        if (!handle_) throw std::runtime_error(failure_);
        void* symbol = dlsym(handle_, name);
        if (!symbol) throw std::runtime_error(std::string(soname_) + " has no " + name);
        Function f = nullptr;
        std::memcpy(&f, &symbol, sizeof f);  // a function's address as dlsym answers it
        return f;
    }

private:
    const char* soname_;
    std::once_flag once_;
    void* handle_ = nullptr;
    std::string failure_;
};

LazyLibrary& Cairo() {
    static LazyLibrary library("libcairo.so.2");
    return library;
}
LazyLibrary& Xlsxwriter() {
    static LazyLibrary library("libxlsxwriter.so.4");
    return library;
}
LazyLibrary& Libzip() {
    static LazyLibrary library("libzip.so.4");
    return library;
}
LazyLibrary& Libcrypto() {
    static LazyLibrary library("libcrypto.so.3");
    return library;
}

template <typename Function>
struct ResultOf;
template <typename Result, typename... Arguments>
struct ResultOf<Result (*)(Arguments...)> {
    using type = Result;
};

}  // namespace

// The library's function of the same name, resolved at its first call.
#define TVX_FORWARD(library, name, parameters, arguments)                     \
    ResultOf<decltype(&::name)>::type name parameters {                       \
        static const auto real = library().Resolve<decltype(&::name)>(#name); \
        return real arguments;                                                \
    }

extern "C" {

// The PDF report.
TVX_FORWARD(Cairo, cairo_arc, (cairo_t * cr, double xc, double yc, double radius, double angle1, double angle2),
            (cr, xc, yc, radius, angle1, angle2))
TVX_FORWARD(Cairo, cairo_create, (cairo_surface_t * target), (target))
TVX_FORWARD(Cairo, cairo_destroy, (cairo_t * cr), (cr))
TVX_FORWARD(Cairo, cairo_fill, (cairo_t * cr), (cr))
TVX_FORWARD(Cairo, cairo_fill_preserve, (cairo_t * cr), (cr))
TVX_FORWARD(Cairo, cairo_line_to, (cairo_t * cr, double x, double y), (cr, x, y))
TVX_FORWARD(Cairo, cairo_move_to, (cairo_t * cr, double x, double y), (cr, x, y))
TVX_FORWARD(Cairo, cairo_new_sub_path, (cairo_t * cr), (cr))
TVX_FORWARD(Cairo, cairo_pdf_surface_create_for_stream,
            (cairo_write_func_t write, void* closure, double width, double height), (write, closure, width, height))
TVX_FORWARD(Cairo, cairo_pdf_surface_set_metadata,
            (cairo_surface_t * surface, cairo_pdf_metadata_t metadata, const char* utf8), (surface, metadata, utf8))
TVX_FORWARD(Cairo, cairo_rectangle, (cairo_t * cr, double x, double y, double width, double height),
            (cr, x, y, width, height))
TVX_FORWARD(Cairo, cairo_select_font_face,
            (cairo_t * cr, const char* family, cairo_font_slant_t slant, cairo_font_weight_t weight),
            (cr, family, slant, weight))
TVX_FORWARD(Cairo, cairo_set_dash, (cairo_t * cr, const double* dashes, int count, double offset),
            (cr, dashes, count, offset))
TVX_FORWARD(Cairo, cairo_set_font_size, (cairo_t * cr, double size), (cr, size))
TVX_FORWARD(Cairo, cairo_set_line_width, (cairo_t * cr, double width), (cr, width))
TVX_FORWARD(Cairo, cairo_set_source_rgb, (cairo_t * cr, double red, double green, double blue), (cr, red, green, blue))
TVX_FORWARD(Cairo, cairo_show_page, (cairo_t * cr), (cr))
TVX_FORWARD(Cairo, cairo_show_text, (cairo_t * cr, const char* utf8), (cr, utf8))
TVX_FORWARD(Cairo, cairo_status_to_string, (cairo_status_t status), (status))
TVX_FORWARD(Cairo, cairo_stroke, (cairo_t * cr), (cr))
TVX_FORWARD(Cairo, cairo_surface_destroy, (cairo_surface_t * surface), (surface))
TVX_FORWARD(Cairo, cairo_surface_finish, (cairo_surface_t * surface), (surface))
TVX_FORWARD(Cairo, cairo_surface_status, (cairo_surface_t * surface), (surface))
TVX_FORWARD(Cairo, cairo_text_extents, (cairo_t * cr, const char* utf8, cairo_text_extents_t* extents),
            (cr, utf8, extents))

// The workbook export.
TVX_FORWARD(Xlsxwriter, format_set_align, (lxw_format * format, uint8_t alignment), (format, alignment))
TVX_FORWARD(Xlsxwriter, format_set_bold, (lxw_format * format), (format))
TVX_FORWARD(Xlsxwriter, format_set_bottom, (lxw_format * format, uint8_t style), (format, style))
TVX_FORWARD(Xlsxwriter, format_set_num_format, (lxw_format * format, const char* numFormat), (format, numFormat))
TVX_FORWARD(Xlsxwriter, format_set_text_wrap, (lxw_format * format), (format))
TVX_FORWARD(Xlsxwriter, lxw_strerror, (lxw_error error), (error))
TVX_FORWARD(Xlsxwriter, workbook_add_format, (lxw_workbook * workbook), (workbook))
TVX_FORWARD(Xlsxwriter, workbook_add_worksheet, (lxw_workbook * workbook, const char* name), (workbook, name))
TVX_FORWARD(Xlsxwriter, workbook_close, (lxw_workbook * workbook), (workbook))
TVX_FORWARD(Xlsxwriter, workbook_new, (const char* filename), (filename))
TVX_FORWARD(Xlsxwriter, workbook_set_properties, (lxw_workbook * workbook, lxw_doc_properties* properties),
            (workbook, properties))
TVX_FORWARD(Xlsxwriter, worksheet_autofilter,
            (lxw_worksheet * worksheet, lxw_row_t firstRow, lxw_col_t firstCol, lxw_row_t lastRow, lxw_col_t lastCol),
            (worksheet, firstRow, firstCol, lastRow, lastCol))
TVX_FORWARD(Xlsxwriter, worksheet_fit_to_pages, (lxw_worksheet * worksheet, uint16_t width, uint16_t height),
            (worksheet, width, height))
TVX_FORWARD(Xlsxwriter, worksheet_freeze_panes, (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col),
            (worksheet, row, col))
TVX_FORWARD(Xlsxwriter, worksheet_repeat_rows, (lxw_worksheet * worksheet, lxw_row_t firstRow, lxw_row_t lastRow),
            (worksheet, firstRow, lastRow))
TVX_FORWARD(Xlsxwriter, worksheet_set_column,
            (lxw_worksheet * worksheet, lxw_col_t firstCol, lxw_col_t lastCol, double width, lxw_format* format),
            (worksheet, firstCol, lastCol, width, format))
TVX_FORWARD(Xlsxwriter, worksheet_set_landscape, (lxw_worksheet * worksheet), (worksheet))
TVX_FORWARD(Xlsxwriter, worksheet_set_paper, (lxw_worksheet * worksheet, uint8_t paperType), (worksheet, paperType))
TVX_FORWARD(Xlsxwriter, worksheet_set_row,
            (lxw_worksheet * worksheet, lxw_row_t row, double height, lxw_format* format),
            (worksheet, row, height, format))
TVX_FORWARD(Xlsxwriter, worksheet_write_number,
            (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col, double number, lxw_format* format),
            (worksheet, row, col, number, format))
TVX_FORWARD(Xlsxwriter, worksheet_write_string,
            (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col, const char* text, lxw_format* format),
            (worksheet, row, col, text, format))

// A patient's whole data as one zip.
TVX_FORWARD(Libzip, zip_close, (zip_t * archive), (archive))
TVX_FORWARD(Libzip, zip_discard, (zip_t * archive), (archive))
TVX_FORWARD(Libzip, zip_error_fini, (zip_error_t * error), (error))
TVX_FORWARD(Libzip, zip_error_init_with_code, (zip_error_t * error, int code), (error, code))
TVX_FORWARD(Libzip, zip_error_strerror, (zip_error_t * error), (error))
TVX_FORWARD(Libzip, zip_file_add, (zip_t * archive, const char* name, zip_source_t* source, zip_flags_t flags),
            (archive, name, source, flags))
TVX_FORWARD(Libzip, zip_open, (const char* path, int flags, int* error), (path, flags, error))
TVX_FORWARD(Libzip, zip_source_buffer, (zip_t * archive, const void* data, zip_uint64_t length, int freeIt),
            (archive, data, length, freeIt))
TVX_FORWARD(Libzip, zip_source_free, (zip_source_t * source), (source))
TVX_FORWARD(Libzip, zip_strerror, (zip_t * archive), (archive))

// The archive's SHA-256.
TVX_FORWARD(Libcrypto, EVP_DigestFinal_ex, (EVP_MD_CTX * ctx, unsigned char* digest, unsigned int* length),
            (ctx, digest, length))
TVX_FORWARD(Libcrypto, EVP_DigestInit_ex, (EVP_MD_CTX * ctx, const EVP_MD* type, ENGINE* engine), (ctx, type, engine))
TVX_FORWARD(Libcrypto, EVP_DigestUpdate, (EVP_MD_CTX * ctx, const void* data, size_t length), (ctx, data, length))
TVX_FORWARD(Libcrypto, EVP_MD_CTX_free, (EVP_MD_CTX * ctx), (ctx))
TVX_FORWARD(Libcrypto, EVP_MD_CTX_new, (), ())
TVX_FORWARD(Libcrypto, EVP_sha256, (), ())

}  // extern "C"
