#pragma once
// What a person reads, in their language, through gettext: the programs' texts are written in
// English in the sources (the catalogs' source texts) and the Polish catalog translates them;
// po/pl.po and po/en.po are built by msgfmt into locale/LANGUAGE/LC_MESSAGES/tevuno.mo beside
// the programs in the build folder, or PREFIX/share/locale installed (toolkit/InstalledFiles.h).
//
// One language for the whole process, so no message is ever made of two: a command-line program
// speaks the language its environment asks for (LanguageOfEnvironment), a program with a window
// speaks Polish, the window's language, once its command line is read. The system's own texts
// (strerror: "Nie ma takiego pliku ani katalogu") follow the same language.
//
// The exercise module's texts are its own (CP1250 literals) and never pass through here.
#include <string>
#include <type_traits>

enum class MessageLanguage { English, Polish };

// What the environment asks for, read as the C library orders the variables: LC_ALL, then
// LC_MESSAGES, then LANG, the first set and not empty; "pl" or "pl_..." is Polish, anything else
// (or nothing) English. Polish is taken even where the machine has no Polish locale installed.
MessageLanguage LanguageOfEnvironment();

// Makes `language` the process's language of messages. It sets the process's environment and a
// locale category (LC_MESSAGES to C.UTF-8, LANGUAGE to the language), so call it before any thread
// starts: at the start of main, and again where a window program turns Polish.
void UseMessageLanguage(MessageLanguage language);
// UseMessageLanguage(LanguageOfEnvironment()).
MessageLanguage StartMessages();
// The language chosen by UseMessageLanguage; English until then (a library's tests run
// untranslated).
MessageLanguage CurrentMessageLanguage();

// The translation of `msgid` (the source text, as it stands in the catalog).
const char* Tr(const char* msgid);
// Marks a text for the catalog where it is stored (a table), not translated there: Tr where shown.
constexpr const char* TrMark(const char* msgid) {
    return msgid;
}
// The form of the text for the number n (gettext's plural rules: three forms in Polish, "1 trening",
// "2 treningi", "5 treningów"); format it with n.
const char* TrN(const char* singular, const char* plural, unsigned long n);

// A reason told by a library that speaks English only (libsndfile, libjpeg, SQLite): in English as
// the library gives it, in another language the translation of `own`, our words for the same case.
std::string ForeignText(const std::string& english, const char* own);

namespace translate_detail {
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline const char* Argument(const std::string& s) {
    return s.c_str();
}
inline const char* Argument(const char* s) {
    return s;
}
template <class T, class = std::enable_if_t<std::is_arithmetic_v<T>>>
T Argument(T v) {
    return v;
}
}  // namespace translate_detail

// printf's formatting of a (translated) text; std::string arguments go as %s. A translation may
// reorder its arguments with %1$s, %2$d.
template <class... A>
std::string Fmt(const char* format, const A&... args) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    return translate_detail::FormatText(format, translate_detail::Argument(args)...);
#pragma GCC diagnostic pop
}
