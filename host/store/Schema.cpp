/*
 * Supplies facts about the training columns and folds patient names to lower case. The column
 * names come from VisitTrainingColumns, so their order is the visitor's. Folding relies on one
 * locale shared by the whole process, or on plain ASCII rules without it.
 */
#include "store/Schema.h"

#include <locale.h>
#include <wchar.h>
#include <wctype.h>

#include <climits>

namespace {

// The C library's UTF-8 locale, made once; null when the system has none (then only ASCII
// letters are folded).
locale_t Utf8Locale() {
    static locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        if (!l) l = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(0));
        return l;
    }();
    return locale;
}

}  // namespace

std::string TrainingColumnList() {
    std::string list;
    TrainingRecord r;
    VisitTrainingColumns(r, [&](const char* name, const char*, auto&) {
        list += name;
        list += ", ";
    });
    // Each visited name already ends in ", ", so these two can follow directly.
    return list + "script_raw, props_raw";
}

bool KeptWhenCompleted(const char* column) {
    // As a std::string, == compares characters; two char pointers would compare addresses.
    const std::string name = column;
    return name == "idempotency_key" || name == "patient_id";
}

std::string FoldPatientName(const std::string& utf8) {
    locale_t locale = Utf8Locale();
    if (!locale) {
        std::string out = utf8;
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    // mbrtowc and wcrtomb take their encoding from the calling thread's locale, so it is switched
    // here and must be put back before returning.
    locale_t previous = uselocale(locale);
    std::string out;
    mbstate_t in{};
    const char* p = utf8.data();
    size_t left = utf8.size();
    while (left > 0) {
        wchar_t wc;
        size_t n = mbrtowc(&wc, p, left, &in);
        if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2) || n == 0) {
            // A byte that is no UTF-8 (or a NUL) stays as it is.
            out.push_back(*p);
            // Skipping one byte with a fresh state lets decoding resume: in "\xFFA" the stray byte
            // stays and A still becomes a.
            ++p;
            --left;
            in = mbstate_t{};
            continue;
        }
        char buf[MB_LEN_MAX];
        mbstate_t outState{};
        size_t m = wcrtomb(buf, towlower_l(static_cast<wint_t>(wc), locale), &outState);
        if (m == static_cast<size_t>(-1)) {
            out.append(p, n);
        } else {
            // The lower-case form may differ in length, so m bytes are written while n are
            // consumed.
            out.append(buf, m);
        }
        p += n;
        left -= n;
    }
    uselocale(previous);
    return out;
}
