#include "store/PatientName.h"

#include <utf8proc.h>

#include <cstdio>
#include <cstdlib>

#include "store/Schema.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Translate.h"

namespace {

// Calls `each(code point, its bytes)` for every character; a byte that starts no well-formed
// character is handed on alone with the code point -1.
template <class Each>
void ForEachCharacter(const std::string& text, Each&& each) {
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    for (size_t i = 0; i < text.size();) {
        utf8proc_int32_t cp = -1;
        utf8proc_ssize_t n = utf8proc_iterate(bytes + i, static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
        if (n <= 0) {
            cp = -1;
            n = 1;
        }
        each(cp, text.substr(i, static_cast<size_t>(n)));
        i += static_cast<size_t>(n);
    }
}

// The characters nobody reading a name can see: format characters (direction marks and
// embeddings, zero-width ones, the soft hyphen), line and paragraph separators, and what has no
// meaning (private use, surrogates, unassigned).
bool IsInvisible(utf8proc_int32_t cp) {
    switch (utf8proc_category(cp)) {
        case UTF8PROC_CATEGORY_CF:
        case UTF8PROC_CATEGORY_ZL:
        case UTF8PROC_CATEGORY_ZP:
        case UTF8PROC_CATEGORY_CO:
        case UTF8PROC_CATEGORY_CS:
        case UTF8PROC_CATEGORY_CN:
            return true;
        default:
            return false;
    }
}

bool IsControl(utf8proc_int32_t cp) {
    return utf8proc_category(cp) == UTF8PROC_CATEGORY_CC;
}

bool InCodePage(const std::string& character) {
    std::string cp1250;
    return Utf8ToCp1250(character, cp1250);
}

// A well-formed UTF-8 text in its composed form (NFC), its NULs kept.
std::string Composed(const std::string& utf8) {
    utf8proc_uint8_t* out = nullptr;
    const utf8proc_ssize_t n =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()), static_cast<utf8proc_ssize_t>(utf8.size()),
                     &out, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    if (n < 0) return utf8;
    std::string composed(reinterpret_cast<char*>(out), static_cast<size_t>(n));
    std::free(out);
    return composed;
}

std::string CodePoint(uint32_t cp) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
    return buf;
}

std::string Character(uint32_t cp) {
    utf8proc_uint8_t buf[4];
    const utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(cp), buf);
    return std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
}

}  // namespace

std::string TidyPatientName(const std::string& utf8) {
    // Composed and with every kind of space (the no-break one, the typographic ones) as a plain
    // one, so that a name pasted from elsewhere is the name typed by hand.
    std::string text;
    if (IsUtf8(utf8)) {
        ForEachCharacter(Composed(utf8), [&](utf8proc_int32_t cp, const std::string& bytes) {
            text += cp > 0x7F && utf8proc_category(cp) == UTF8PROC_CATEGORY_ZS ? std::string(" ") : bytes;
        });
    } else {
        text = utf8;
    }
    std::string out;
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            space = !out.empty();
            continue;
        }
        if (space) out.push_back(' ');
        space = false;
        out.push_back(c);
    }
    return out;
}

NameCheck CheckPatientName(const std::string& typed) {
    NameCheck check;
    if (!IsUtf8(typed)) {
        check.fault = NameFault::NotUtf8;
        return check;
    }
    check.name = TidyPatientName(typed);
    if (check.name.empty()) {
        check.fault = NameFault::Empty;
        return check;
    }
    size_t chars = 0;
    ForEachCharacter(check.name, [&](utf8proc_int32_t cp, const std::string& bytes) {
        ++chars;
        if (check.fault != NameFault::None) return;
        // U+FFFD stands where bytes that were no UTF-8 were read (RepairedUtf8).
        const NameFault fault = cp == 0xFFFD         ? NameFault::NotUtf8
                                : IsControl(cp)      ? NameFault::Control
                                : IsInvisible(cp)    ? NameFault::Invisible
                                : !InCodePage(bytes) ? NameFault::NotInCodePage
                                                     : NameFault::None;
        if (fault == NameFault::None) return;
        check.fault = fault;
        check.character = static_cast<uint32_t>(cp);
    });
    // Too long is said first: a pasted page of text is no name, whatever else it holds.
    if (chars > kMostPatientNameChars) {
        check.fault = NameFault::TooLong;
        check.character = 0;
    }
    return check;
}

std::string NameFaultWords(const NameCheck& c) {
    const std::string code = CodePoint(c.character);
    switch (c.fault) {
        case NameFault::None:
            return "";
        case NameFault::Empty:
            return "imię i nazwisko pacjenta nie może być puste";
        case NameFault::TooLong:
            return "imię i nazwisko pacjenta jest za długie (najwyżej " + std::to_string(kMostPatientNameChars) +
                   " znaków)";
        case NameFault::NotUtf8:
            return "imię i nazwisko pacjenta nie jest zapisane w kodowaniu UTF-8";
        case NameFault::Control:
            return "imię i nazwisko pacjenta nie może zawierać znaków sterujących (" + code + ")";
        case NameFault::Invisible:
            return "imię i nazwisko pacjenta zawiera niewidoczny znak (" + code + "), który trzeba usunąć";
        case NameFault::NotInCodePage:
            return "imię i nazwisko pacjenta zawiera znak „" + Character(c.character) + "” (" + code +
                   "), którego okno ćwiczenia nie pokaże; można używać liter alfabetu łacińskiego, także z polskimi "
                   "i innymi znakami Europy Środkowej";
    }
    return "";
}

std::string NameFaultText(const NameCheck& c) {
    // A Polish user reads the window's words for it, wherever the name was typed.
    if (CurrentMessageLanguage() == MessageLanguage::Polish) return NameFaultWords(c);
    const std::string code = CodePoint(c.character);
    switch (c.fault) {
        case NameFault::None:
            return "";
        case NameFault::Empty:
            return "the patient's name is empty";
        case NameFault::TooLong:
            return "the patient's name is longer than " + std::to_string(kMostPatientNameChars) + " characters";
        case NameFault::NotUtf8:
            return "the patient's name is not UTF-8 (was it typed in a terminal set to another encoding?)";
        case NameFault::Control:
            return "the patient's name holds a control character (" + code + ")";
        case NameFault::Invisible:
            return "the patient's name holds an invisible character (" + code + "), which must go";
        case NameFault::NotInCodePage:
            return "the patient's name holds \"" + Character(c.character) + "\" (" + code +
                   "), which the exercise window cannot show; names take Latin letters, also with Polish and other "
                   "Central European marks";
    }
    return "";
}

std::string PatientNameShown(const std::string& utf8) {
    std::string out;
    ForEachCharacter(utf8, [&](utf8proc_int32_t cp, const std::string& bytes) {
        std::string one;
        if (cp < 0 || IsControl(cp) || IsInvisible(cp) || !Utf8ToCp1250(bytes, one)) one = "?";
        out += one;
    });
    return out;
}

std::string RepairedUtf8(const std::string& bytes) {
    if (IsUtf8(bytes)) return bytes;
    std::string out;
    ForEachCharacter(
        bytes, [&](utf8proc_int32_t cp, const std::string& one) { out += cp < 0 ? std::string("\xEF\xBF\xBD") : one; });
    return out;
}
