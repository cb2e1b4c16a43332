#pragma once
// Messages in both languages, for tests. InLanguage switches the test process to a language with
// the catalogs of the build folder, and back to English when it goes. EnglishWordsIn finds the
// words of a text meant to be Polish that only the English source texts use: a message composed
// of a Polish part and an untranslated one ("Nagranie nie zostało zachowane: the recording is
// silent") shows "recording", "silent"; the English texts of the system's errors count too.
#include <stdlib.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit/InstalledFiles.h"
#include "toolkit/Translate.h"

namespace tvxtest {

class InLanguage {
public:
    explicit InLanguage(MessageLanguage language) {
        setenv(kInstalledProgramDirVariable, TVX_BINARY_DIR, 1);
        UseMessageLanguage(language);
    }
    ~InLanguage() { UseMessageLanguage(MessageLanguage::English); }
    InLanguage(const InLanguage&) = delete;
    InLanguage& operator=(const InLanguage&) = delete;
};

namespace languages_detail {

inline std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    for (char c : text + " ") {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else {
            if (word.size() >= 3) out.push_back(word);
            word.clear();
        }
    }
    return out;
}

// The strings of a .po file's msgid (sources) or msgstr lines (translations), continuations joined.
inline void ReadCatalog(std::vector<std::string>& sources, std::vector<std::string>& translations) {
    std::ifstream in(std::string(TVX_SOURCE_DIR) + "/po/pl.po");
    std::string line;
    std::vector<std::string>* into = nullptr;
    while (std::getline(in, line)) {
        if (line.rfind("msgid", 0) == 0) {
            into = &sources;
            into->emplace_back();
        } else if (line.rfind("msgstr", 0) == 0) {
            into = &translations;
            into->emplace_back();
        } else if (line.empty() || line[0] == '#') {
            into = nullptr;
            continue;
        }
        const size_t q = line.find('"');
        if (into && q != std::string::npos && line.size() > q + 1)
            into->back() += line.substr(q + 1, line.size() - q - 2);
    }
}

}  // namespace languages_detail

inline std::vector<std::string> EnglishWordsIn(const std::string& polish) {
    static const std::set<std::string> englishOnly = [] {
        std::vector<std::string> sources, translations;
        languages_detail::ReadCatalog(sources, translations);
        // The C library's own texts, in English.
        const MessageLanguage was = CurrentMessageLanguage();
        UseMessageLanguage(MessageLanguage::English);
        for (int e = 1; e < 134; ++e) sources.push_back(std::strerror(e));
        UseMessageLanguage(was);
        std::set<std::string> english, polishWords;
        for (const std::string& s : sources)
            for (const std::string& w : languages_detail::Words(s)) english.insert(w);
        for (const std::string& s : translations)
            for (const std::string& w : languages_detail::Words(s)) polishWords.insert(w);
        std::set<std::string> only;
        for (const std::string& w : english)
            if (!polishWords.count(w)) only.insert(w);
        return only;
    }();
    // What stands in quotes, and paths, are names, not words of the message.
    std::string text;
    bool quoted = false;
    for (char c : polish) {
        if (c == '"') quoted = !quoted;
        text += quoted ? ' ' : c;
    }
    std::vector<std::string> found;
    std::istringstream pieces(text);
    std::string piece;
    while (pieces >> piece) {
        if (piece.find('/') != std::string::npos) continue;
        for (const std::string& w : languages_detail::Words(piece))
            if (englishOnly.count(w)) found.push_back(w);
    }
    return found;
}

}  // namespace tvxtest
