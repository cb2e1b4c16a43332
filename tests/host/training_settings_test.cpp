// The settings text of a results record read back: the level a training starts at and the settings
// in the panel's words.
#include <gtest/gtest.h>

#include <string>

#include "report/TrainingSettings.h"
#include "tests/common/DefaultSettings.h"

namespace {

const std::string kDefaults = tvxtest::kDefaultSettingsText;

// The defaults with some values replaced.
std::string With(std::initializer_list<std::pair<std::string, std::string>> changes) {
    // Each name has to occur in the defaults already: the loop overwrites values and adds no
    // entry. Later changes work on the text the earlier ones left, so the positions are searched
    // for again each time.
    std::string text = kDefaults;
    for (const auto& [name, value] : changes) {
        // The "=" closes the name, so "EPoziom" finds its own entry and not that of
        // "EPoziomMaterial".
        const std::string key = "Tolvamir" + name + "=";
        const size_t at = text.find(key);
        const size_t end = text.find("; ", at);
        // Swaps the characters between the "=" and the next "; ", whatever their number. In
        // "TolvamirCBSzybkosc=wolne; " the key takes 19 characters and the separator is at 24, so
        // 24 - 0 - 19 = 5 characters are replaced.
        text.replace(at + key.size(), end - at - key.size(), value);
    }
    return text;
}

TEST(TrainingSettings, TheStartLevelIsTheOneTheBarShowsFirst) {
    struct Case {
        std::string text;
        int pairLevels, level;
    };
    // The same EPoziomMaterial of 2 gives level 2 for pairs and 4 + 2 = 6 for collections, because
    // four pair levels come first. A level of 0 is raised to 1, while a value that is no number,
    // or a text without settings, gives 0.
    const Case cases[] = {
        {kDefaults, 4, 1},
        {With({{"EPoziom", "3"}, {"UDPoziom", "3"}}), 4, 3},
        {With({{"EPoziom", "6"}}), 4, 6},
        // The "Zestawy" mode counts within the chosen kind; the collections follow the pairs.
        {With({{"CkPoziom", "0"}, {"CkZestawy", "1"}, {"EPoziomMaterial", "2"}}), 4, 2},
        {With({{"CkPoziom", "0"}, {"CkZestawy", "1"}, {"RBPary", "0"}, {"RBKolekcje", "1"}, {"EPoziomMaterial", "2"}}),
         4, 6},
        {With({{"EPoziom", "0"}}), 4, 1},
        {With({{"EPoziom", "x"}}), 4, 0},
        {"", 4, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(StartLevelOf(c.text, c.pairLevels), c.level) << c.text;
}

// Joins the settings into one text, a line each, so a single comparison covers names, values,
// order and the absence of further lines.
std::string Describe(const std::string& text) {
    std::string lines;
    for (const SettingWords& s : DescribeSettings(text)) lines += s.name + ": " + s.value + "\n";
    return lines;
}

TEST(TrainingSettings, TheSettingsAreToldInThePanelsWords) {
    EXPECT_EQ(Describe(kDefaults),
              "Tryb: poziomy po kolei (pary, potem kolekcje)\n"
              "Czas treningu [min]: 30\n"
              "Czas reakcji [s]: bez limitu\n"
              "Maks. powtórzeń słowa: 2\n"
              "Informacja na pasku: poziom\n"
              "Tempo zadania: normalne\n"
              "Podpisy obrazków: tak\n"
              "Ponowna prezentacja: po 10 s\n"
              "Pojedyncza odpowiedź: nie\n"
              "Znalezione zdjęcia (kolekcje): znikanie\n"
              "Progi poziomu trudności [%]: wyższy 80, niższy 60\n"
              "Informacja zwrotna: wzrokowa\n"
              "Informacja o błędzie: detekcja\n"
              "Urządzenia: klawiatura, mysz\n");
    // CkPoziom and RBPary keep their default values here; CkZestawy and RBKolekcje are enough to
    // change the mode line. ECzasReakcji is told once CkCzasReakcji is 1, where the defaults gave
    // "bez limitu".
    EXPECT_EQ(Describe(With({{"CkZestawy", "1"},
                             {"RBKolekcje", "1"},
                             {"CkCzasReakcji", "1"},
                             {"ECzasReakcji", "20"},
                             {"CkLiczbaPowtPrez", "0"},
                             {"CkPonownaPrez", "0"},
                             {"CkInformacjaWzrokowa", "0"},
                             {"RBAnaliza", "1"},
                             {"CBSzybkosc", "szybkie"}})),
              "Tryb: zestawy: kolekcje\n"
              "Czas treningu [min]: 30\n"
              "Czas reakcji [s]: 20\n"
              "Maks. powtórzeń słowa: 0\n"
              "Informacja na pasku: poziom\n"
              "Tempo zadania: szybkie\n"
              "Podpisy obrazków: tak\n"
              "Ponowna prezentacja: nie\n"
              "Pojedyncza odpowiedź: nie\n"
              "Znalezione zdjęcia (kolekcje): znikanie\n"
              "Progi poziomu trudności [%]: wyższy 80, niższy 60\n"
              "Informacja zwrotna: brak\n"
              "Informacja o błędzie: analiza\n"
              "Urządzenia: klawiatura, mysz\n");
    // Bytes that are no UTF-8 (a text kept by hand) are told with the replacement character.
    EXPECT_EQ(Describe("TolvamirCBSzybkosc=wol\xB3ne; "), "Tempo zadania: wol\xEF\xBF\xBDne\n");
    // What the text does not hold is left out.
    EXPECT_EQ(Describe("TolvamirECzasTreningu=20; TolvamirCBSzybkosc=wolne; "),
              "Czas treningu [min]: 20\nTempo zadania: wolne\n");
}

}  // namespace
