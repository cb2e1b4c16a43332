/*
 * Turns a training's settings text into Polish name-and-value pairs for display and into the level
 * the training starts at. ParseSettingsText splits the text, SettingsReader strips the module's
 * prefix and answers lookups, and DescribeSettings runs the rows of one table over a reader. An
 * absent control travels as an empty optional up to DescribeSettings, which then drops the row, so
 * "not recorded" stays apart from "switched off". SettingNames walks the same table, which keeps
 * both in one order.
 */
#include "report/TrainingSettings.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <optional>

#include "store/PatientName.h"
#include "toolkit/SysUtils.h"

namespace {

std::string YesNo(bool on) {
    return on ? "tak" : "nie";
}

// The names of the boxes that are checked, "brak" when none is.
std::string Checked(const SettingsReader& s, std::initializer_list<std::pair<const char*, const char*>> boxes,
                    bool& any) {
    // A box missing from the text is skipped and leaves `any` alone, so the caller can tell
    // "recorded, none checked" (brak, any true) from "none recorded" (brak, any false).
    std::string words;
    any = false;
    for (const auto& [design, name] : boxes) {
        std::optional<bool> on = s.On(design);
        if (!on) continue;
        any = true;
        if (*on) words += (words.empty() ? "" : ", ") + std::string(name);
    }
    return words.empty() ? "brak" : words;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> ParseSettingsText(const std::string& text,
                                                                   std::vector<std::string>* malformed) {
    // Walks from one ";" to the next. "A=1; =x; ; B=y=z" gives {A,1} and {B,y=z}: "=x" has no name
    // and goes to `malformed`, the blank piece is dropped, and the first "=" alone splits, so a
    // value may hold more of them.
    std::vector<std::pair<std::string, std::string>> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(';', start);
        // The last piece needs no ";" after it: its end becomes the text's size, the next start
        // lies past that, and the loop stops.
        if (end == std::string::npos) end = text.size();
        const std::string piece = Trim(text.substr(start, end - start));
        start = end + 1;
        if (piece.empty()) continue;
        const size_t eq = piece.find('=');
        const std::string name = eq == std::string::npos ? "" : Trim(piece.substr(0, eq));
        // A missing "=" and nothing before the "=" both arrive here as an empty name, so past this
        // test `eq` is a real position.
        if (name.empty()) {
            if (malformed) malformed->push_back(piece);
            continue;
        }
        // Repeated names are all kept, in the order read; SettingsReader::Get picks among them.
        out.emplace_back(name, Trim(piece.substr(eq + 1)));
    }
    return out;
}

// The prefix is cut at the very start of a name and nowhere else, so "TolvamirEPoziom" and a
// hand-written "EPoziom" become the same key.
SettingsReader::SettingsReader(const std::string& text) {
    static const std::string kPrefix = "Tolvamir";
    for (auto& [name, value] : ParseSettingsText(text))
        pairs_.emplace_back(name.rfind(kPrefix, 0) == 0 ? name.substr(kPrefix.size()) : name, value);
}

// The first match wins: of "EPoziom=2; EPoziom=5" the answer is "2". Names must match exactly,
// capitals included.
std::optional<std::string> SettingsReader::Get(const std::string& design) const {
    for (const auto& [name, value] : pairs_)
        if (name == design) return value;
    return std::nullopt;
}

std::optional<bool> SettingsReader::On(const std::string& design) const {
    std::optional<std::string> v = Get(design);
    if (!v) return std::nullopt;
    // Anything but the exact text "1" reads as clear, an empty value too.
    return *v == "1";
}

std::optional<int> SettingsReader::Number(const std::string& design) const {
    std::optional<std::string> v = Get(design);
    // For an empty value strtol would stop at once on the closing null and pass the test below as
    // 0, so it is refused first.
    if (!v || v->empty()) return std::nullopt;
    char* end = nullptr;
    const long n = std::strtol(v->c_str(), &end, 10);
    // Anything left after the digits refuses the whole value: "3" is 3, while "3a" and "3.5" are
    // none.
    if (*end != '\0') return std::nullopt;
    return static_cast<int>(n);
}

// With pairLevels 10, "CkZestawy=1; RBKolekcje=1; EPoziomMaterial=3" gives 3 + 10 = 13, and with
// RBKolekcje=0 it gives 3. When CkZestawy is clear or absent, EPoziom decides alone.
int StartLevelOf(const std::string& settingsText, int pairLevels) {
    const SettingsReader s(settingsText);
    // The engine takes the start level from the edits' texts, a number below the first as the first.
    if (s.On("CkZestawy").value_or(false)) {
        std::optional<int> level = s.Number("EPoziomMaterial");
        if (!level) return 0;
        // Raised to 1 before the pairs levels are added: a 0 for collections with 10 pairs levels
        // gives 11, the first collections level, not 10, the last pairs level.
        return std::max(*level, 1) + (s.On("RBKolekcje").value_or(false) ? pairLevels : 0);
    }
    std::optional<int> level = s.Number("EPoziom");
    // A level that was read is at least 1, which leaves 0 free to mean unknown.
    return level ? std::max(*level, 1) : 0;
}

namespace {

using Value = std::optional<std::string>;

// A row whose check box may switch its limit off.
Value Limit(const SettingsReader& s, const char* box, const char* edit) {
    std::optional<bool> on = s.On(box);
    // A box that is recorded and clear means no limit. With the box absent, the edit's value is
    // still shown if there is one.
    if (on && !*on) return "bez limitu";
    return s.Get(edit);
}

Value Switch(const SettingsReader& s, const char* box) {
    std::optional<bool> on = s.On(box);
    return on ? Value(YesNo(*on)) : std::nullopt;
}

Value CheckedOnes(const SettingsReader& s, std::initializer_list<std::pair<const char*, const char*>> boxes) {
    // Turns "no box recorded" into none, so the row disappears instead of claiming "brak".
    bool any = false;
    std::string words = Checked(s, boxes, any);
    return any ? Value(words) : std::nullopt;
}

// A row pairs the shown name with the function that words its value. A plain function pointer is
// enough because the lambdas in the table capture nothing.
struct SettingRow {
    const char* name;
    Value (*value)(const SettingsReader& s);
};

// The panel's settings in its order: the groups from the top left.
const SettingRow kSettingRows[] = {
    {"Tryb",
     [](const SettingsReader& s) -> Value {
         std::optional<bool> sets = s.On("CkZestawy");
         if (!sets) return std::nullopt;
         // A missing RBKolekcje counts as pairs, in step with StartLevelOf, which then adds no
         // pairs levels.
         return *sets ? std::string("zestawy: ") + (s.On("RBKolekcje").value_or(false) ? "kolekcje" : "pary")
                      : std::string("poziomy po kolei (pary, potem kolekcje)");
     }},
    {"Czas treningu [min]", [](const SettingsReader& s) { return Limit(s, "CkCzasTreningu", "ECzasTreningu"); }},
    {"Czas reakcji [s]", [](const SettingsReader& s) { return Limit(s, "CkCzasReakcji", "ECzasReakcji"); }},
    {"Maks. powtórzeń słowa",
     [](const SettingsReader& s) -> Value {
         std::optional<bool> on = s.On("CkLiczbaPowtPrez");
         if (!on) return std::nullopt;
         // A cleared box is shown as "0" here, not as "bez limitu" as Limit would word it.
         return *on ? s.Get("ELiczbaPowtPrez") : Value("0");
     }},
    {"Informacja na pasku", [](const SettingsReader& s) { return s.Get("CBInfoPanel"); }},
    {"Tempo zadania", [](const SettingsReader& s) { return s.Get("CBSzybkosc"); }},
    {"Podpisy obrazków", [](const SettingsReader& s) { return Switch(s, "CkPodpis"); }},
    {"Ponowna prezentacja",
     [](const SettingsReader& s) -> Value {
         std::optional<bool> on = s.On("CkPonownaPrez");
         if (!on) return std::nullopt;
         // A checked box without a recorded delay still gives a row, "po ? s".
         return *on ? "po " + s.Get("EOpoznienie").value_or("?") + " s" : std::string("nie");
     }},
    {"Pojedyncza odpowiedź", [](const SettingsReader& s) { return Switch(s, "CkPojedyncza"); }},
    {"Znalezione zdjęcia (kolekcje)",
     [](const SettingsReader& s) -> Value {
         std::optional<bool> on = s.On("RBUzupelnianie");
         if (!on) return std::nullopt;
         return std::string(*on ? "uzupełnianie" : "znikanie");
     }},
    {"Progi poziomu trudności [%]",
     [](const SettingsReader& s) -> Value {
         Value upper = s.Get("EPoziomWyzszy"), lower = s.Get("EPoziomNizszy");
         // One threshold alone is not shown: both must be in the text.
         if (!upper || !lower) return std::nullopt;
         return "wyższy " + *upper + ", niższy " + *lower;
     }},
    {"Informacja zwrotna",
     [](const SettingsReader& s) {
         return CheckedOnes(s, {{"CkInformacjaWzrokowa", "wzrokowa"},
                                {"CkInformacjaSluchowa", "słuchowa"},
                                {"CkInformacjaZmianyPoziomu", "zmiana poziomu"}});
     }},
    {"Informacja o błędzie",
     [](const SettingsReader& s) -> Value {
         std::optional<bool> analysis = s.On("RBAnaliza");
         if (!analysis) return std::nullopt;
         return std::string(*analysis ? "analiza" : "detekcja");
     }},
    {"Urządzenia",
     [](const SettingsReader& s) {
         return CheckedOnes(
             s,
             {{"CkKlawiatura", "klawiatura"}, {"CkPanel", "panel"}, {"CkMysz", "mysz"}, {"CkEkran", "ekran dotykowy"}});
     }},
};

}  // namespace

std::vector<SettingWords> DescribeSettings(const std::string& settingsText) {
    const SettingsReader s(settingsText);
    std::vector<SettingWords> out;
    // Rows that answer none are skipped, so positions here can differ from those in SettingNames;
    // match by name when filling a table.
    for (const SettingRow& row : kSettingRows)
        if (Value v = row.value(s)) out.push_back({row.name, RepairedUtf8(*v)});
    return out;
}

std::vector<std::string> SettingNames() {
    std::vector<std::string> names;
    for (const SettingRow& row : kSettingRows) names.push_back(row.name);
    return names;
}
