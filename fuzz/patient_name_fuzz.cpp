// A patient's name as it is typed (the window's "Dodaj...", --patient, a name another store holds
// for `store copy`), and how names and typed words are echoed to a terminal. An accepted name is
// one every part can show and store: well-formed UTF-8 in code page 1250, checked again as itself,
// shown without a replacement; a refused one says why in both languages. Whatever the bytes, the
// window's form of a stored name converts, the repaired bytes are UTF-8, and the echo holds no
// character a terminal acts on.
#include <cstdlib>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "store/PatientName.h"
#include "store/Schema.h"
#include "toolkit/Cp1250.h"

namespace {

// Decodes one UTF-8 character at `i` (the text is well-formed); answers it and moves `i` on.
uint32_t Next(const std::string& s, size_t& i) {
    const unsigned char c = s[i];
    const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    uint32_t cp = n == 1 ? c : c & (0x3F >> (n - 1));
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    return cp;
}

void EchoIsSafe(const std::string& echo) {
    if (!IsUtf8(echo)) std::abort();
    for (size_t i = 0; i < echo.size();) {
        const uint32_t c = Next(echo, i);
        if (c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
            c == 0x200E || c == 0x200F || c == 0x061C)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string typed(reinterpret_cast<const char*>(data), size);
    const NameCheck check = CheckPatientName(typed);
    if (check.fault == NameFault::None) {
        if (!IsUtf8(check.name) || check.name.empty()) std::abort();
        const NameCheck again = CheckPatientName(check.name);
        if (again.fault != NameFault::None || again.name != check.name) std::abort();
        if (TidyPatientName(check.name) != check.name) std::abort();
        std::string cp1250;
        try {
            cp1250 = Utf8ToCp1250(check.name);
        } catch (const std::exception&) {
            std::abort();
        }
        if (PatientNameShown(check.name) != cp1250 || Cp1250ToUtf8(cp1250) != check.name) std::abort();
        if (!NameFaultWords(check).empty() || !NameFaultText(check).empty()) std::abort();
    } else {
        const std::string words = NameFaultWords(check), text = NameFaultText(check);
        if (words.empty() || text.empty() || !IsUtf8(words) || !IsUtf8(text)) std::abort();
        // The reasons name the character at fault by its code, and show it only when it is one a
        // terminal draws.
        EchoIsSafe(text);
        EchoIsSafe(words);
    }
    const std::string repaired = RepairedUtf8(typed);
    if (!IsUtf8(repaired)) std::abort();
    if (IsUtf8(typed) && repaired != typed) std::abort();
    const std::string shown = PatientNameShown(repaired);
    if (Cp1250ToUtf8(shown).empty() != shown.empty()) std::abort();
    EchoIsSafe(ShownText(typed));
    EchoIsSafe(ShownText(typed, 600));
    return 0;
}
