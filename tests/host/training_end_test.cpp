// How a training ended, from its record and what the host knew: each way the module or the host
// can end one, and records of older hosts that did not say.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "StoreTestSupport.h"
#include "report/TrainingEnd.h"
#include "report/Wording.h"

namespace {

// Level mode on the whole scale, 4 pairs levels and 3 collections levels, a 10-minute training.
const std::string kLevels =
    "TolvamirCkCzasTreningu=1; TolvamirCkPojedyncza=0; TolvamirCkZestawy=0; TolvamirECzasTreningu=10; "
    "TolvamirEPoziomWyzszy=80; TolvamirRBKolekcje=0; TolvamirRBPary=1; TolvamirRBUzupelnianie=0; "
    "TolvamirRBZnikanie=1; ";

std::string With(std::string text, const std::string& name, const std::string& value) {
    const std::string key = "Tolvamir" + name + "=";
    const size_t at = text.find(key);
    text.replace(at + key.size(), text.find("; ", at) - at - key.size(), value);
    return text;
}

struct Case {
    const char* what;
    std::string props;
    int lowest, last;        // the record's levelStart, levelStop
    double minutes;          // working time less pauses
    int correct, total;      // answers
    int pairs, collections;  // the material's levels
    int userBreak, signal;   // the record's Esc; the signal the host saw
    const char* reason;
};

TEST(TrainingEnd, EachWayOfEndingIsToldApart) {
    const std::string sets = With(kLevels, "CkZestawy", "1");
    const std::string setsOfCollections = With(With(sets, "RBPary", "0"), "RBKolekcje", "1");
    const Case cases[] = {
        {"a signal closed the window", kLevels, 2, 3, 5, 8, 10, 4, 3, 0, SIGTERM, "signal:15"},
        {"Esc", kLevels, 2, 3, 5, 8, 10, 4, 3, 1, 0, "esc"},
        {"Esc wins over the top level", kLevels, 2, 7, 5, 8, 10, 4, 3, 1, 0, "esc"},
        {"time over, collections with disappearing pictures", kLevels, 5, 6, 10.5, 8, 10, 4, 3, 0, 0, "time"},
        {"not yet over", kLevels, 5, 6, 9.9, 8, 10, 4, 3, 0, 0, "host"},
        {"a pairs task keeps single answer: no time check", kLevels, 3, 6, 10.5, 8, 10, 4, 3, 0, 0, "host"},
        {"single answer: no time check", With(kLevels, "CkPojedyncza", "1"), 5, 6, 10.5, 8, 10, 4, 3, 0, 0, "host"},
        {"replenishing pictures: no time check", With(With(kLevels, "RBZnikanie", "0"), "RBUzupelnianie", "1"), 5, 6,
         10.5, 8, 10, 4, 3, 0, 0, "host"},
        {"no time limit", With(kLevels, "CkCzasTreningu", "0"), 5, 6, 30, 8, 10, 4, 3, 0, 0, "host"},
        {"the top level passed", kLevels, 1, 7, 5, 9, 10, 4, 3, 0, 0, "material"},
        {"fell below the lowest level", kLevels, 1, 1, 5, 2, 10, 4, 3, 0, 0, "lowest"},
        {"sets of pairs: its top", sets, 2, 4, 5, 9, 10, 4, 3, 0, 0, "material"},
        {"sets of pairs: its bottom", sets, 1, 1, 5, 2, 10, 4, 3, 0, 0, "lowest"},
        {"sets of collections: its bottom", setsOfCollections, 5, 5, 5, 2, 10, 4, 3, 0, 0, "lowest"},
        {"sets of collections: its top", setsOfCollections, 5, 7, 5, 9, 10, 4, 3, 0, 0, "material"},
        {"sets of collections on time", setsOfCollections, 5, 6, 11, 9, 10, 4, 3, 0, 0, "time"},
        {"one level only, passed", kLevels, 1, 1, 5, 9, 10, 1, 0, 0, 0, "material"},
        {"one level only, failed", kLevels, 1, 1, 5, 3, 10, 1, 0, 0, 0, "lowest"},
        {"no answers and no Esc", kLevels, 100, 0, 5, 0, 0, 4, 3, 0, 0, "host"},
    };
    for (const Case& c : cases) {
        TrainingRecord r = tvxtest::MakeTraining(1, 1798200000000);
        r.props = c.props;
        r.levelStart = c.lowest;
        r.levelStop = c.last;
        r.pauseTime = 2.0 / 1440;
        r.workTime = r.pauseTime + c.minutes / 1440;
        r.correct = c.correct;
        r.total = c.total;
        r.pairLevels = c.pairs;
        r.collectionLevels = c.collections;
        r.userBreak = c.userBreak;
        EXPECT_EQ(EndReasonOf(r, c.signal, false), c.reason) << c.what;
        r.endReason = "";
        if (c.signal == 0) {
            EXPECT_EQ(EndReason(r), c.reason) << c.what << ", as an older host's record";
        }
    }
    TrainingRecord r = tvxtest::MakeTraining(1, 1798200000000);
    r.userBreak = 1;
    EXPECT_EQ(EndReasonOf(r, 0, true), "host") << "the host closed the window itself";
}

// A module that shows its window tells the end by what the window said: no rule to infer by.
TEST(TrainingEnd, WhatTheWindowShowedAsItClosedTellsTheEnd) {
    struct Seen {
        const char* info;
        char decision;
        int userBreak;
        const char* reason;
    };
    const Seen seen[] = {
        {"MINĄŁ CZAS TRENINGU", 'C', 0, "time"},
        {"KONIEC TRENINGU", 'N', 0, "material"},
        {"KONIEC TRENINGU", 'P', 0, "lowest"},
        {"KONIEC TRENINGU", 'P', 1, "esc"},
        {"Proszę wskazać właściwy obrazek.", 0, 0, "host"},
        {"", 'C', 0, "host"},
    };
    for (const Seen& s : seen) {
        // A record whose own figures would tell otherwise: a middle level of pairs, no time limit.
        TrainingRecord r = tvxtest::MakeTraining(1, 1798200000000);
        r.props = "";
        r.levelStart = 2;
        r.levelStop = 3;
        r.userBreak = s.userBreak;
        const WindowAtClose window{s.info, s.decision};
        EXPECT_EQ(EndReasonOf(r, 0, false, &window), s.reason) << s.info << " " << s.decision;
    }
}

TEST(TrainingEnd, TheEndIsToldInWords) {
    struct Words {
        const char* reason;
        const char* words;
        const char* cell;
    };
    const Words words[] = {
        {"time", "minął czas treningu", "czas minął"},
        {"material", "przeszedł cały materiał", "cały materiał"},
        {"lowest", "zakończony na najniższym poziomie", "najniższy poziom"},
        {"esc", "przerwany klawiszem Esc", "Esc"},
        {"host", "zamknięty przez program", "program"},
        {"signal:15", "zamknięty sygnałem SIGTERM", "SIGTERM"},
        {"signal:1", "zamknięty sygnałem SIGHUP", "SIGHUP"},
    };
    for (const Words& w : words) {
        TrainingRecord r = tvxtest::MakeTraining(1, 1798200000000);
        r.endReason = w.reason;
        EXPECT_EQ(EndWords(r), w.words);
        EXPECT_EQ(EndCellWords(r), w.cell);
    }
    // A training whose host ended in the middle has no end of its own, whatever else it holds.
    TrainingRecord r = tvxtest::MakeTraining(1, 1798200000000);
    r.finished = 0;
    EXPECT_EQ(EndReason(r), "unfinished");
    EXPECT_EQ(EndWords(r), "nie ukończony: program skończył się w trakcie treningu");
    EXPECT_EQ(EndCellWords(r), "nie ukończony");
    const TrainingWords told = DescribeTraining(r);
    EXPECT_EQ(told.score, "-");
    EXPECT_EQ(told.right, std::to_string(r.correct));  // the answers it had are counted
}

}  // namespace
