#include "tools/tvxpack/MaterialCheck.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <stdexcept>

#include "toolkit/Cp1250.h"

namespace {

constexpr size_t kMaxLineLength = 998;
constexpr size_t kLevelFieldWidth = 4;
constexpr int kMaxCollectionWords = 6;

bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

std::string Underscored(std::string s) {
    for (char& c : s)
        if (c == ' ') c = '_';
    return s;
}

std::string Utf8(std::string_view cp1250) {
    return Cp1250ToUtf8(cp1250);
}

// A level token as a strict decimal conversion reads it: an optional sign and digits only.
bool ParseLevel(const std::string& token, long& value) {
    size_t i = (token[0] == '-' || token[0] == '+') ? 1 : 0;
    if (i == token.size()) return false;
    for (size_t k = i; k < token.size(); ++k)
        if (token[k] < '0' || token[k] > '9') return false;
    errno = 0;
    value = std::strtol(token.c_str(), nullptr, 10);
    return errno == 0 && value >= -2147483647L - 1 && value <= 2147483647L;
}

// The words the loader stores for a line's word part W (already trimmed).
std::vector<std::string> PairWords(const std::string& w) {
    size_t p = w.find(' ');
    if (p == std::string::npos) return {"", w};
    return {w.substr(0, p), Trim(std::string_view(w).substr(p + 1))};
}

std::vector<std::string> CollectionWords(std::string w) {
    std::vector<std::string> words;
    for (;;) {
        size_t p = w.find(' ');
        words.push_back(p == std::string::npos ? w : w.substr(0, p));
        if (p == std::string::npos) break;
        w = Trim(std::string_view(w).substr(p + 1));
        if (w.empty()) break;
    }
    return words;
}

struct FileState {
    int levelsOpened = 0;  // in this file
    int sets = 0;
};

class MaterialChecker {
public:
    explicit MaterialChecker(const ArchiveFile& archive) : archive_(archive) {}

    MaterialReport Run() {
        MaterialReport report;
        bool present = true;
        for (const char* name : {"tolvamir1.txt", "tolvamir2.txt"}) {
            if (archive_.Directory().Find(name) < 0) {
                Add(std::string(name) + " is missing: the module cannot load its material");
                present = false;
            }
        }
        if (present) {
            FileState pairs = CheckFile("tolvamir1.txt", 0);
            pairLevels_ = pairs.levelsOpened;
            FileState collections = CheckFile("tolvamir2.txt", 1);
            report.summary = "material: " + std::to_string(pairs.levelsOpened) + " pairs levels (" +
                             std::to_string(pairs.sets) + " sets), " + std::to_string(collections.levelsOpened) +
                             " collections levels (" + std::to_string(collections.sets) + " sets), " +
                             std::to_string(elements_) + " elements";
        }
        report.findings = std::move(findings_);
        return report;
    }

private:
    void Add(std::string finding) { findings_.push_back(std::move(finding)); }

    FileState CheckFile(const std::string& file, int kind) {
        FileState state;
        std::string text;
        try {
            text = archive_.ReadData(static_cast<size_t>(archive_.Directory().Find(file)));
        } catch (const std::exception& e) {
            Add(file + ": " + e.what());
            return state;
        }
        size_t start = 0;
        int lineNumber = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            ++lineNumber;
            CheckLine(file, kind, lineNumber, std::string_view(text).substr(start, end - start), state);
            start = end + 1;
        }
        if (state.sets == 0) Add(file + ": holds no task set");
        return state;
    }

    void CheckLine(const std::string& file, int kind, int lineNumber, std::string_view line, FileState& state) {
        const std::string where = file + ":" + std::to_string(lineNumber) + ": ";
        if (line.size() > kMaxLineLength) {
            Add(where + "the line has " + std::to_string(line.size()) + " characters, more than the " +
                std::to_string(kMaxLineLength) + " the loader reads");
            return;
        }
        std::string trimmed = Trim(line);
        if (trimmed.empty()) return;

        size_t tokenStart = 0;
        while (IsBlank(line[tokenStart])) ++tokenStart;
        size_t tokenEnd = tokenStart;
        while (tokenEnd < line.size() && !IsBlank(line[tokenEnd])) ++tokenEnd;
        std::string token(line.substr(tokenStart, tokenEnd - tokenStart));
        long level = 0;
        if (!ParseLevel(token, level)) {
            Add(where + "the level number \"" + Utf8(token) +
                "\" is not an integer: the module would reject the whole file");
            return;
        }

        std::string wordPart = line.size() > kLevelFieldWidth ? Trim(line.substr(kLevelFieldWidth)) : std::string();
        size_t next = tokenEnd;
        while (next < line.size() && IsBlank(line[next])) ++next;
        if (tokenEnd > kLevelFieldWidth) {
            Add(where + "the level number reaches past the four-character level field: the words would be read as \"" +
                Utf8(wordPart) + "\"");
        } else if (next < line.size() && next < kLevelFieldWidth) {
            Add(where + "the level field is narrower than four characters: the words would be read as \"" +
                Utf8(wordPart) + "\"");
        }

        // Levels are counted, not looked up: a higher number opens exactly the next level.
        if (level < 1) {
            Add(where + "level " + std::to_string(level) + " is below 1");
        } else if (level > state.levelsOpened + 1) {
            Add(where + "level " + std::to_string(level) + " follows level " + std::to_string(state.levelsOpened) +
                ": the loader opens level " + std::to_string(state.levelsOpened + 1) + " for it");
        } else if (level < state.levelsOpened) {
            Add(where + "level " + std::to_string(level) + " comes after level " + std::to_string(state.levelsOpened) +
                ": the loader puts the set into level " + std::to_string(state.levelsOpened));
        }
        if (level > state.levelsOpened) ++state.levelsOpened;

        std::vector<std::string> words;
        if (kind == 0) {
            words = PairWords(wordPart);
            if (wordPart.empty())
                Add(where + "the pairs line has no word");
            else if (words[0].empty())
                Add(where + "the pairs line has one word (\"" + Utf8(wordPart) + "\"); a pair needs two");
        } else {
            words = CollectionWords(wordPart);
            if (wordPart.empty())
                Add(where + "the collections line has no word");
            else if (static_cast<int>(words.size()) > kMaxCollectionWords)
                Add(where + "the collections line has " + std::to_string(words.size()) +
                    " words; a set holds at most " + std::to_string(kMaxCollectionWords));
            if (static_cast<int>(words.size()) > kMaxCollectionWords) words.resize(kMaxCollectionWords);
        }
        elements_ += static_cast<int>(words.size());

        // A set is stored only when its level exists; the first level of a file is index 0.
        int levelInFile = state.levelsOpened - 1;
        if (levelInFile < 0) return;
        int globalLevel = kind == 0 ? levelInFile : pairLevels_ + levelInFile;
        int setNumber = ++setsPerLevel_[globalLevel];
        ++state.sets;
        const std::string at =
            where + "level " + std::to_string(globalLevel + 1) + ", set " + std::to_string(setNumber) + ": ";
        for (const std::string& word : words) CheckElement(at, word);
    }

    void CheckElement(const std::string& at, const std::string& word) {
        if (word.empty()) return;
        const ArchiveDirectory& dir = archive_.Directory();
        std::string picture = "pic\\" + word + ".jpg";
        if (dir.Find(picture) < 0 && dir.Find(Underscored(picture)) < 0)
            Add(at + "missing picture " + Utf8(Underscored(picture)));
        std::string sound = "wav\\" + Underscored(word) + ".wav";
        if (dir.Find(sound) < 0) Add(at + "missing sound " + Utf8(sound));
    }

    const ArchiveFile& archive_;
    std::vector<std::string> findings_;
    int pairLevels_ = 0;
    int elements_ = 0;
    std::map<int, int> setsPerLevel_;
};

}  // namespace

MaterialReport CheckMaterial(const ArchiveFile& archive) {
    return MaterialChecker(archive).Run();
}

int ClockPieceDigits(int frame, int segment) {
    if (frame < 0 || frame > 60 || segment < 0 || segment > 7) throw std::out_of_range("no such clock piece");
    if (frame == 60) return segment >= 1 && segment <= 3 ? 0 : 0x3C;
    const int f = frame;
    switch (segment) {
        case 4:
            return f <= 15 ? f : 0x10;
        case 5:
            return f <= 45 ? 0 : f;
        case 6:
            return f <= 15 ? 0 : f <= 30 ? f : 0x1F;
        case 7:
            if (f <= 30) return 0;
            if (f <= 49) return f;
            if (f == 50) return 0x31;
            return f <= 55 ? 0x33 : 0x38;
        default:
            return 0;  // the bands change only at picture 60
    }
}

std::string ClockPieceName(int segment, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "std\\clock_%d_%02X.bmp", segment, digits);
    return buf;
}

std::vector<std::string> ClockPieceNames() {
    std::vector<std::string> names;
    for (int s = 0; s < 8; ++s) {
        std::set<int> seen;
        for (int f = 0; f <= 60; ++f)
            if (seen.insert(ClockPieceDigits(f, s)).second) names.push_back(ClockPieceName(s, ClockPieceDigits(f, s)));
    }
    return names;
}

std::vector<std::string> FixedEntryNames() {
    std::vector<std::string> names = {
        Pl("pic\\not_found (default).jpg"),
        Pl("not_found (default).jpg"),
        Pl("not_found.wav"),
        Pl("wav\\_ping_dobrze.wav"),
        Pl("wav\\_ping_zle.wav"),
        Pl("std\\wav\\_saytimeexp.wav"),
        Pl("std\\wav\\proszę wskazać właściwy obrazek.wav"),
        Pl("std\\_głośnik.bmp"),
    };
    for (std::string& n : ClockPieceNames()) names.push_back(std::move(n));
    return names;
}

std::vector<std::string> CheckFixedEntries(const ArchiveFile& archive) {
    std::vector<std::string> findings;
    for (const std::string& name : FixedEntryNames())
        if (archive.Directory().Find(name) < 0) findings.push_back("missing " + Utf8(name));
    return findings;
}
