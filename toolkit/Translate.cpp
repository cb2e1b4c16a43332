#include "toolkit/Translate.h"

#include <libintl.h>
#include <locale.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "toolkit/InstalledFiles.h"

extern "C" int _nl_msg_cat_cntr;

namespace {

constexpr char kDomain[] = "tevuno";

bool IsPolish(const char* value) {
    return std::strncmp(value, "pl", 2) == 0 &&
           (value[2] == '\0' || value[2] == '_' || value[2] == '.' || value[2] == '@');
}

}  // namespace

// Everything here asks the C library's process-wide state (the locale, LANGUAGE, the bound
// domain) and keeps none of its own: a part loaded later with a copy of this code of its own (the
// material page's authoring library) speaks the program's language too.

MessageLanguage LanguageOfEnvironment() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return IsPolish(value) ? MessageLanguage::Polish : MessageLanguage::English;
    }
    return MessageLanguage::English;
}

void UseMessageLanguage(MessageLanguage language) {
    setenv("LANGUAGE", language == MessageLanguage::Polish ? "pl" : "en", 1);
    // gettext looks at LANGUAGE only outside the "C" locale; C.UTF-8 is there on every machine,
    // whatever locales were generated. The other categories stay "C": LC_CTYPE too, since the
    // window system names windows in its character set. So gettext is told the character set of
    // its answers instead, ours and those of the C library (strerror), which would else be
    // converted to the "C" locale's ASCII.
    setlocale(LC_MESSAGES, "C.UTF-8");
    bind_textdomain_codeset("libc", "UTF-8");
    // gettext keeps what it looked up until this count moves (its own way to hear of a new LANGUAGE).
    ++_nl_msg_cat_cntr;
    bindtextdomain(kDomain, InstalledFile(TInstalledKind::Locale, "").c_str());
    bind_textdomain_codeset(kDomain, "UTF-8");
}

MessageLanguage StartMessages() {
    const MessageLanguage language = LanguageOfEnvironment();
    UseMessageLanguage(language);
    return language;
}

MessageLanguage CurrentMessageLanguage() {
    const char* messages = setlocale(LC_MESSAGES, nullptr);
    const char* language = std::getenv("LANGUAGE");
    const bool chosen = messages && std::strcmp(messages, "C") != 0 && std::strcmp(messages, "POSIX") != 0;
    return chosen && language && IsPolish(language) ? MessageLanguage::Polish : MessageLanguage::English;
}

const char* Tr(const char* msgid) {
    if (!*msgid) return msgid;  // "" would answer the catalog's header
    return dgettext(kDomain, msgid);
}

const char* TrN(const char* singular, const char* plural, unsigned long n) {
    return dngettext(kDomain, singular, plural, n);
}

std::string ForeignText(const std::string& english, const char* own) {
    return CurrentMessageLanguage() == MessageLanguage::English ? english : std::string(Tr(own));
}

std::string translate_detail::FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out;
    if (n > 0) {
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, again);
        out.resize(static_cast<size_t>(n));
    }
    va_end(again);
    return out;
}
