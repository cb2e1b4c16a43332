/*
 * Turns the bytes of a table of sets into checked sets with lists of problems and notes, and
 * writes sets out as the module's two text files. ReadMaterialTable brings the bytes to composed
 * UTF-8, cuts them into lines and cells and hands each sound line to a Reader, which fills the
 * table it refers to. A line with a problem gives no set, so the sets kept are ready for
 * MaterialFiles. Reader::CheckWhole has to run once, after the last line, because it compares the
 * sets with each other and puts the problems in order.
 */
#include "tools/tvxpack/authoring/MaterialTable.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "material/Loader.h"
#include "material/Tolvamirclasses.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Translate.h"
#include "tools/tvxpack/EntryNames.h"

namespace {

constexpr int kMaxLevel = 999;  // the level field is four characters, one of them a space
constexpr int kMinCollectionWords = 2;
constexpr int kMaxCollectionWords = CZestaw::kMaxElements;
// Characters a file name on the therapist's or the module's system cannot hold.
constexpr std::string_view kNotInFileNames = "/\\:*?\"<>|";
// A line of the table longer than this is no line of sets (the module reads 998 characters a
// line); it is named, not read.
constexpr size_t kMaxTableLine = 4096;
// Problems kept in full; beyond them they are only counted.
constexpr size_t kKeptProblems = 1000;

// The tab is a blank here, so code that splits at tabs has to test for the separator itself, as
// SplitCells does.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Trimmed, with every run of blanks inside turned into one space.
std::string Tidy(std::string_view s) {
    // A run of blanks is only remembered until the next other character comes. Blanks at the end
    // are therefore dropped, and those at the start are dropped because out is still empty: "  a
    // \t b " gives "a b".
    std::string out;
    bool blank = false;
    for (char c : s) {
        if (IsBlank(c)) {
            blank = true;
            continue;
        }
        if (blank && !out.empty()) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// The answer is CP1250, not UTF-8, which makes no difference to the ASCII words and endings it is
// compared with here.
std::string Lower(std::string_view utf8) {
    std::string cp;
    Utf8ToCp1250(utf8, cp);
    return Cp1250LowerCase(cp);
}

// The column counts empty cells too, so a message still points at the right spreadsheet column
// after ReadLine has dropped the empty ones.
struct RawCell {
    int column;
    std::string text;  // untrimmed, quotes removed
};

// Splits one line into cells. A cell that starts with a quote (after blanks) runs to the closing
// quote; "" inside it is one quote. False with the column of the cell when a quote is not closed.
bool SplitCells(std::string_view line, char separator, std::vector<RawCell>& cells, int& badColumn) {
    // Columns are counted from 1 by separators passed. An empty line gives one empty cell, and a
    // separator at the end of a line gives an empty last cell.
    cells.clear();
    size_t i = 0;
    int column = 1;
    for (;;) {
        std::string text;
        // Only j looks past the blanks for an opening quote; i stays at the start of the cell. The
        // separator is tested as well because a tab is a blank too: without that, an empty cell of
        // a tab-separated line would be run over and the later words would move a column to the
        // left.
        size_t j = i;
        while (j < line.size() && IsBlank(line[j]) && line[j] != separator) ++j;
        if (j < line.size() && line[j] == '"') {
            ++j;
            bool closed = false;
            while (j < line.size()) {
                if (line[j] == '"') {
                    // A doubled quote stands for one and does not end the cell: "a ""b""" in
                    // quotes gives a "b".
                    if (j + 1 < line.size() && line[j + 1] == '"') {
                        text += '"';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                // Separators inside the quotes are plain text.
                text += line[j++];
            }
            // The line ended inside the quotes. A quoted cell cannot go on in the next line, since
            // the text was cut into lines before.
            if (!closed) {
                badColumn = column;
                return false;
            }
            while (j < line.size() && line[j] != separator) text += line[j++];
        } else {
            // Without a quote the cell is taken from its start, blanks included; ReadLine trims it
            // with Tidy.
            j = i;
            while (j < line.size() && line[j] != separator) text += line[j++];
        }
        cells.push_back({column, std::move(text)});
        if (j >= line.size()) return true;
        i = j + 1;
        ++column;
    }
}

// A spreadsheet's CSV export separates by semicolons where the comma is the decimal mark (as in
// Polish); the first line with content that holds a semicolon outside quotes decides.
char CsvSeparator(const std::vector<std::string_view>& lines) {
    // A line with no separator outside quotes leaves the choice to the next one, and a text with
    // none at all is read with commas.
    for (std::string_view l : lines) {
        if (Tidy(l).empty()) continue;
        bool quoted = false;
        for (char c : l) {
            // A doubled quote flips the state twice and so leaves it as it was.
            if (c == '"') quoted = !quoted;
            if (!quoted && c == ';') return ';';
            if (!quoted && c == ',') return ',';
        }
    }
    return ',';
}

std::string Quote(const std::string& s) {
    return "\"" + ShownText(s) + "\"";
}

// UTF-16 text, by its byte order mark or, without one, by the NUL bytes that most of every other
// byte of Latin text is (and none of the others): 1 little-endian, 2 big-endian, 0 neither.
int Utf16Order(std::string_view b) {
    if (b.substr(0, 2) == "\xFF\xFE") return 1;
    if (b.substr(0, 2) == "\xFE\xFF") return 2;
    // At most the first 64 bytes are looked at, rounded down to whole pairs; fewer than two pairs
    // say too little.
    const size_t n = std::min<size_t>(b.size(), 64) & ~size_t{1};
    if (n < 4) return 0;
    size_t evenNul = 0, oddNul = 0;
    for (size_t i = 0; i < n; i += 2) {
        evenNul += b[i] == '\0';
        oddNul += b[i + 1] == '\0';
    }
    // Three quarters are enough because some letters have a high byte other than zero, such as "ł"
    // (U+0142). Of 32 pairs, 24 must have a NUL in the one place and none may have it in the
    // other.
    if (4 * oddNul >= 3 * (n / 2) && evenNul == 0) return 1;
    if (4 * evenNul >= 3 * (n / 2) && oddNul == 0) return 2;
    return 0;
}

// UTF-16 as UTF-8; false at a lone surrogate or an odd byte count.
bool Utf16ToUtf8(std::string_view b, bool bigEndian, std::string& out) {
    if (b.size() % 2) return false;
    out.clear();
    out.reserve(b.size());
    // Reads two bytes at i. The even size tested above and the test before a second half is read
    // keep i + 1 inside the text.
    auto unit = [&](size_t i) {
        const unsigned char x = static_cast<unsigned char>(b[i]), y = static_cast<unsigned char>(b[i + 1]);
        return bigEndian ? static_cast<uint32_t>(x << 8 | y) : static_cast<uint32_t>(y << 8 | x);
    };
    for (size_t i = 0; i < b.size(); i += 2) {
        uint32_t cp = unit(i);
        // The second half of a pair with no first half before it.
        if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 2 >= b.size()) return false;
            const uint32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return false;
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. The second half is then stepped over, on top of the loop's own step.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        utf8proc_uint8_t buf[4];
        const utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(cp), buf);
        out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
    }
    return true;
}

// The lines of a text: ended by LF, CR LF or a lone CR (as old Mac programs end them).
std::vector<std::string_view> Lines(std::string_view text) {
    // The views point into the text, which must outlive them and stay unchanged. Empty lines are
    // kept, since a line's index plus one is the number shown in messages.
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        // CR LF is one line end, not two: "a\r\n\nb" gives "a", "" and "b". A line end at the very
        // end of the text starts no further line.
        start = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
    }
    return lines;
}

// Collects sets, problems and notes in a table it does not own. ReadLine is called with the lines
// in table order, as the first one with content may be the headings; CheckWhole follows once.
class Reader {
public:
    explicit Reader(MaterialTable& t) : t_(t) {}

    void Problem(int line, int column, std::string text) {
        // The lines are checked before the table as a whole, so once they have filled the list,
        // what CheckWhole finds is only counted.
        if (t_.problems.size() < kKeptProblems)
            t_.problems.push_back({line, column, std::move(text)});
        else
            ++t_.omittedProblems;
    }

    void ReadLine(int lineNumber, const std::vector<RawCell>& raw) {
        std::vector<TableCell> cells;
        for (const RawCell& c : raw) {
            std::string text = Tidy(c.text);
            // Empty cells go, but each kept cell still knows its own column. From here on the
            // kind, the level and the words are found by their order alone.
            if (!text.empty()) cells.push_back({c.column, std::move(text)});
        }
        if (cells.empty() || cells.front().text[0] == '#') return;
        // Taken before the flag is set, so only the first line with content can pass as headings.
        const bool first = !seenContent_;
        seenContent_ = true;

        // The set reaches the table only at the end of the function; every earlier return drops
        // it.
        TableSet set;
        set.line = lineNumber;
        const std::string kind = Lower(cells[0].text);
        if (kind == "pary") {
            set.kind = kKindPairs;
        } else if (kind == "kolekcje") {
            // An unknown kind on the first line means headings only when no level follows it.
            // "Kind", "Level" are headings, while "para", "1" is a set with a misspelt kind and is
            // reported below.
            set.kind = kKindCollections;
        } else if (first && (cells.size() < 2 || !ParseLevel(cells[1].text, set.level))) {
            // A spreadsheet's first row usually names the columns.
            t_.notes.push_back(TablePlace(t_.fileName, lineNumber, 0) + Tr("taken as the column headings"));
            return;
        } else {
            Problem(lineNumber, cells[0].column,
                    Fmt(Tr("the kind %s is neither \"pary\" (pairs) nor \"kolekcje\" (collections)"),
                        Quote(cells[0].text)));
            return;
        }
        if (cells.size() < 2) {
            Problem(lineNumber, 0, Tr("the line has no level number and no words"));
            return;
        }
        const TableCell& levelCell = cells[1];
        // Needed although the headings test parses the level too: that test runs only for an
        // unknown kind.
        if (!ParseLevel(levelCell.text, set.level)) {
            Problem(lineNumber, levelCell.column,
                    Fmt(Tr("the level %s is not a whole number from 1 to %d"), Quote(levelCell.text), kMaxLevel));
            return;
        }
        // The count of words is not looked at here; with two cells the list is empty and
        // CheckWords reports it.
        set.words.assign(cells.begin() + 2, cells.end());
        // CheckWords has already said why. The refused set is missing from the table, so if it was
        // the only one of its level, CheckWhole reports a gap there as well.
        if (!CheckWords(set)) return;
        t_.sets.push_back(std::move(set));
    }

    // What can only be judged with all lines read: gaps between levels, repeated sets, a kind
    // without sets.
    void CheckWhole() {
        for (int kind : {kKindPairs, kKindCollections}) {
            // Ordered by level, whatever the order in the table. The first line that names a level
            // is kept, as emplace leaves an existing entry alone.
            std::map<int, int> firstLineOfLevel;
            for (const TableSet& s : t_.sets)
                if (s.kind == kind) firstLineOfLevel.emplace(s.level, s.line);
            const char* name = kind == kKindPairs ? "pary" : "kolekcje";
            if (firstLineOfLevel.empty()) {
                Problem(0, 0,
                        Fmt(Tr("the table has no \"%s\" set; the exercise needs at least one set of each kind"), name));
                continue;
            }
            // With levels 1, 2 and 5 the walk expects 3 when it meets 5 and reports level 3 as
            // missing, placed at the line of level 5. It then expects 6, so one gap gives one
            // problem, however wide it is.
            int expected = 1;
            for (const auto& [level, line] : firstLineOfLevel) {
                if (level != expected) {
                    Problem(line, 0,
                            Fmt(Tr("\"%s\" level %d follows level %d: levels are numbered 1, 2, 3 ... without a gap "
                                   "(level %d is missing)"),
                                name, level, expected - 1, expected));
                }
                expected = level + 1;
            }
        }
        // The words are lower-cased and sorted, so "kot, pies" and "Pies, kot" are the same set.
        // The kind is part of the key because a pair and a collection may hold the same two words.
        std::map<std::pair<int, std::vector<std::string>>, int> seen;
        for (const TableSet& s : t_.sets) {
            std::vector<std::string> key;
            for (const std::string& w : s.cp1250) key.push_back(Cp1250LowerCase(w));
            std::sort(key.begin(), key.end());
            // A third copy is also told of the first line, since that entry stays in the map.
            auto [it, fresh] = seen.emplace(std::make_pair(s.kind, key), s.line);
            if (!fresh) Problem(s.line, 0, Fmt(Tr("the set repeats the set of line %d (%s)"), it->second, Words(s)));
        }
        std::stable_sort(t_.problems.begin(), t_.problems.end(), [](const TableProblem& a, const TableProblem& b) {
            // Problems of the whole table come after those of its lines.
            return unsigned(a.line - 1) < unsigned(b.line - 1);
        });
    }

private:
    static std::string Words(const TableSet& s) {
        std::string out;
        for (const TableCell& w : s.words) out += (out.empty() ? "" : ", ") + w.text;
        return out;
    }

    static bool ParseLevel(const std::string& text, int& level) {
        // Three digits at most keep std::stoi from overflowing. Leading zeros are accepted: "007"
        // is level 7.
        if (text.empty() || text.size() > 3) return false;
        if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
        level = std::stoi(text);
        return level >= 1 && level <= kMaxLevel;
    }

    // Fills set.cp1250 in step with set.words and reports what it finds. A wrong number of words
    // ends the check at once; after that every word is looked at, so one run names all the bad
    // ones.
    bool CheckWords(TableSet& set) {
        const int n = static_cast<int>(set.words.size());
        const int line = set.line;
        if (set.kind == kKindPairs && n != 2) {
            Problem(line, 0, Fmt(Tr("a \"pary\" line needs two words after the level; it has %d"), n));
            return false;
        }
        if (set.kind == kKindCollections && (n < kMinCollectionWords || n > kMaxCollectionWords)) {
            Problem(line, 0,
                    Fmt(Tr("a \"kolekcje\" line needs %d to %d words after the level; it has %d"), kMinCollectionWords,
                        kMaxCollectionWords, n));
            return false;
        }
        bool good = true;
        for (int k = 0; k < n; ++k) {
            const TableCell& w = set.words[static_cast<size_t>(k)];
            std::string cp;
            // Searching byte by byte is right in UTF-8, where no byte of a longer character equals
            // an ASCII one.
            const size_t bad = w.text.find_first_of(kNotInFileNames);
            const bool control =
                std::any_of(w.text.begin(), w.text.end(), [](char c) { return static_cast<unsigned char>(c) < 32; });
            if (!Utf8ToCp1250(w.text, cp)) {
                Problem(line, w.column,
                        Fmt(Tr("the word %s holds %s, which the exercise's code page 1250 cannot hold"), Quote(w.text),
                            ShownText(UnholdableCharacters(w.text))));
                good = false;
            } else if (bad != std::string::npos || control) {
                Problem(
                    line, w.column,
                    Fmt(Tr("the word %s holds a character a file name cannot hold (one of / \\ : * ? \" < > |, or a "
                           "control character)"),
                        Quote(w.text)));
                // These tests form one chain, so a word is reported for its first fault only.
                good = false;
            } else if (w.text.find(' ') != std::string::npos && !(set.kind == kKindPairs && k == 1)) {
                Problem(line, w.column,
                        Fmt(Tr("the word %s holds a space; only the second word of a pair may (the exercise splits "
                               "words at spaces)"),
                            Quote(w.text)));
                good = false;
            }
            // Added for a bad word too, so that both lists keep the same index; a set with a bad
            // word is not kept.
            set.cp1250.push_back(cp);
        }
        // Words are compared only when all of them were converted. The repeated word is reported
        // at its later column.
        for (int a = 0; a < n && good; ++a)
            for (int b = a + 1; b < n; ++b)
                if (Cp1250SameText(set.cp1250[static_cast<size_t>(a)], set.cp1250[static_cast<size_t>(b)])) {
                    Problem(line, set.words[static_cast<size_t>(b)].column,
                            Fmt(Tr("the word %s is twice in the set"), Quote(set.words[static_cast<size_t>(b)].text)));
                    good = false;
                }
        if (good) {
            // Counts the line as MaterialFiles writes it, one character after each word for the
            // space or the line end: level 1 with "kot" and "pies" takes 4 + 4 + 5 = 13.
            size_t length = kLevelFieldWidth;
            for (const std::string& w : set.cp1250) length += w.size() + 1;
            if (length > kMaxMaterialLine) {
                Problem(line, 0,
                        Fmt(Tr("the words are too long together: the exercise reads at most %zu characters a line"),
                            static_cast<size_t>(kMaxMaterialLine)));
                good = false;
            }
        }
        return good;
    }

    // Has to match the width to which MaterialFiles pads the level.
    static constexpr size_t kLevelFieldWidth = 4;
    MaterialTable& t_;
    bool seenContent_ = false;  // a line other than blanks and comments has been read
};

}  // namespace

// The letters have no zero, so one is taken off before each division. Column 28 becomes 27, which
// gives "B" and leaves 1; that becomes 0 and gives "A": "AB". Zero or less gives an empty text.
std::string ColumnLetters(int column) {
    std::string s;
    while (column > 0) {
        --column;
        s.insert(s.begin(), static_cast<char>('A' + column % 26));
        column /= 26;
    }
    return s;
}

// Without a line the place is the file name alone; without a column it is the file name and the
// line.
std::string TablePlace(const std::string& fileName, int line, int column) {
    if (line <= 0) return fileName + ": ";
    if (column <= 0) return Fmt(Tr("%s, line %d: "), fileName, line);
    return Fmt(Tr("%s, line %d, column %d (%s): "), fileName, line, column, ColumnLetters(column));
}

MaterialTable ReadMaterialTable(const std::string& fileName, std::string_view bytes) {
    MaterialTable table;
    table.fileName = fileName;
    std::string text;
    if (const int order = Utf16Order(bytes)) {
        // The mark is there only when the order was told by it; text known by its NUL bytes starts
        // with its first letter.
        if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") bytes.remove_prefix(2);
        if (!Utf16ToUtf8(bytes, order == 2, text)) {
            table.problems.push_back(
                {0, 0,
                 Tr("the table looks like UTF-16 text but is damaged (an odd number of bytes or a broken pair)")});
            return table;
        }
        table.notes.push_back(
            Fmt(Tr("%s is UTF-16 text (a spreadsheet's \"Unicode text\"); it was read as such"), fileName));
    } else {
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
        text = std::string(bytes);
        // Plain ASCII passes as UTF-8 and needs no note.
        if (!IsUtf8(text)) {
            text = Cp1250ToUtf8(text);
            table.notes.push_back(
                Fmt(Tr("%s is not UTF-8; it was read as code page 1250 (Windows Central European)"), fileName));
        }
    }
    // Catches a second mark. Left in place it would stick to the first cell, and "pary" would not
    // be recognised there.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.erase(0, 3);
    // Letters with their accents apart (as a Mac or a phone writes them) become the one letter.
    text = ComposedUtf8(text);
    // The lines are views into text, so it must not change from here on.
    const std::vector<std::string_view> lines = Lines(text);
    // Any other ending, in whatever case, means tabs.
    const bool csv = fileName.size() >= 4 && Lower(fileName.substr(fileName.size() - 4)) == ".csv";
    const char separator = csv ? CsvSeparator(lines) : '\t';

    Reader reader(table);
    std::vector<RawCell> cells;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int lineNumber = static_cast<int>(i) + 1;
        int badColumn = 0;
        // The length is in bytes. Lines refused in this loop do not reach ReadLine, so they do not
        // count as the first line with content either.
        if (lines[i].size() > kMaxTableLine) {
            reader.Problem(lineNumber, 0,
                           Fmt(Tr("the line has %zu characters; a line of sets holds at most %zu"), lines[i].size(),
                               static_cast<size_t>(kMaxTableLine)));
            continue;
        }
        if (lines[i].find('\0') != std::string::npos) {
            reader.Problem(lineNumber, 0, Tr("the line holds a NUL byte; is this a text table?"));
            continue;
        }
        if (!SplitCells(lines[i], separator, cells, badColumn)) {
            reader.Problem(lineNumber, badColumn, Tr("a quote opens here and is not closed on this line"));
            continue;
        }
        reader.ReadLine(lineNumber, cells);
    }
    // Runs for a table without lines too, which is then told that both kinds are missing.
    reader.CheckWhole();
    return table;
}

std::string ComposedUtf8(std::string_view utf8) {
    utf8proc_uint8_t* out = nullptr;
    // The length is passed, so NUL bytes do not end the text and the reader can still report them.
    // utf8proc allocates the result with malloc, hence std::free.
    const utf8proc_ssize_t n =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()), static_cast<utf8proc_ssize_t>(utf8.size()),
                     &out, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    if (n < 0) return std::string(utf8);
    std::string composed(reinterpret_cast<const char*>(out), static_cast<size_t>(n));
    std::free(out);
    return composed;
}

std::string EntryStem(const std::string& cp1250Word) {
    std::string s = cp1250Word;
    std::replace(s.begin(), s.end(), ' ', '_');
    return s;
}

std::vector<std::string> MaterialFiles(const std::vector<TableSet>& sets) {
    // There are always two texts, and a kind without sets leaves its own empty. The kind of a set
    // is the index.
    std::vector<std::string> files(2);
    for (int kind : {kKindPairs, kKindCollections}) {
        std::vector<const TableSet*> ordered;
        for (const TableSet& s : sets)
            if (s.kind == kind) ordered.push_back(&s);
        // The stable sort keeps sets of one level in table order.
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const TableSet* a, const TableSet* b) { return a->level < b->level; });
        std::string& out = files[static_cast<size_t>(kind)];
        for (const TableSet* s : ordered) {
            std::string field = std::to_string(s->level);
            // Level 12 becomes "12" and two spaces. Levels up to 999 leave at least one space
            // before the first word.
            field.resize(4, ' ');
            out += field;
            for (size_t k = 0; k < s->cp1250.size(); ++k) out += (k ? " " : "") + s->cp1250[k];
            out += "\n";
        }
    }
    return files;
}
