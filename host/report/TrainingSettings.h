#pragma once
// The module's settings text ("TolvamirCkPoziom=1; TolvamirEPoziom=3; ...", the panel's controls by
// their run-time names, as every results record carries it) read back: its pairs, the level a
// training starts at, and the settings a therapist chose in the panel's own words.
#include <optional>
#include <string>
#include <utility>
#include <vector>

// "A=1; B=x; " -> {{"A","1"},{"B","x"}}: the one grammar of a settings text, for the module's own
// text and for what a person writes (the headless host's --settings). Pieces NAME=VALUE separated
// by ";" (the module writes "; "); blanks around a name or a value are not part of it; an empty
// piece is nothing, so a value never holds ";". A piece that is not NAME=VALUE (no "=", or nothing
// before it) is left out and, when `malformed` is given, added to it as written.
std::vector<std::pair<std::string, std::string>> ParseSettingsText(const std::string& text,
                                                                   std::vector<std::string>* malformed = nullptr);

// A settings text read once, its values looked up by the controls' design names (without the
// module's prefix: "EPoziom" for "TolvamirEPoziom").
class SettingsReader {
public:
    explicit SettingsReader(const std::string& text);
    // The value as written; none when the text does not hold the control.
    std::optional<std::string> Get(const std::string& design) const;
    // A check box or a radio button: set ("1") or clear; none when the text does not hold it.
    std::optional<bool> On(const std::string& design) const;
    // A whole number; none when the text does not hold the control or its value is no number.
    std::optional<int> Number(const std::string& design) const;

private:
    std::vector<std::pair<std::string, std::string>> pairs_;  // design name, value
};

// The level number a training with these settings starts at, as the exercise's bar shows it: the
// start level of "Poziom trudności", or in the "Zestawy" mode the level of the chosen kind (the
// collections' levels follow the `pairLevels` pairs levels). 0 when the text does not say.
int StartLevelOf(const std::string& settingsText, int pairLevels);

// One setting as the panel names it and the value in words: {"Czas treningu [min]", "30"}.
struct SettingWords {
    std::string name;   // UTF-8
    std::string value;  // UTF-8
};

// The settings of a training, in the panel's order, without the start level (the history tells
// it per training) and without what the panel does not let a therapist change. A setting the text
// does not hold is left out.
std::vector<SettingWords> DescribeSettings(const std::string& settingsText);

// The names DescribeSettings gives, in its order: the columns of a table of settings.
std::vector<std::string> SettingNames();
