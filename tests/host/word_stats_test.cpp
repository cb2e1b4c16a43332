// What a patient's answers say about the words: per word, the confusions, the reaction per level,
// over a small crafted set of answers whose figures are worked out by hand below.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/WordStats.h"

namespace {

// An answer of training `training` (its number and id alike) to a pair "kot" / "kos" / "koc" task:
// `target` was heard, `chosen` clicked ("" for no tile), `ms` after the word.
AnswerRecord Answer(int training, const std::string& target, const std::string& chosen, int ms, int level = 1,
                    bool timedOut = false) {
    AnswerRecord a;
    a.trainingId = training;
    a.trainingNumber = training;
    a.tileCount = 2;
    a.tileWords[0] = target;
    a.tileWords[1] = chosen == target || chosen.empty() ? "pies" : chosen;
    a.targetTile = 0;
    a.chosenTile = chosen.empty() ? -1 : chosen == target ? 0 : 1;
    a.correct = chosen == target;
    a.reactionMs = ms;
    a.levelPosition = level;
    a.timedOut = timedOut;
    return a;
}

const WordStat* Find(const WordStats& s, const std::string& word) {
    for (const WordStat& w : s.words)
        if (w.word == word) return &w;
    return nullptr;
}

std::vector<std::string> Words(const std::vector<WordStat>& words) {
    std::vector<std::string> out;
    for (const WordStat& w : words) out.push_back(w.word);
    return out;
}

std::vector<std::string> Pairs(const std::vector<Confusion>& confusions) {
    std::vector<std::string> out;
    for (const Confusion& c : confusions) out.push_back(c.heard + ">" + c.chosen + "x" + std::to_string(c.times));
    return out;
}

// kot: heard 5, right 4 (one of them timed out: no time), times 800, 1000, 1200 (level 1) ...
// kos: heard 3, right 1 (600 ms, level 2), twice "kot" chosen instead;
// koc: heard 2, never right, "kot" once and "kos" once (a tie: "kos" comes first).
std::vector<AnswerRecord> Crafted() {
    return {
        Answer(1, "kot", "kot", 800),  Answer(1, "kos", "kot", 700),
        Answer(1, "kot", "kot", 1200), Answer(1, "koc", "kot", 900),
        Answer(2, "kot", "kot", 1000), Answer(2, "kos", "kos", 600, 2),
        Answer(2, "kos", "kot", 1500), Answer(2, "kot", "kot", 31000, 1, true),
        Answer(2, "koc", "kos", 650),  Answer(2, "kot", "pies", 400),
    };
}

TEST(WordStats, EachWordsShareRightMedianSpreadAndTheWordChosenInstead) {
    const WordStats s = MakeWordStats(Crafted());
    EXPECT_EQ(s.answers, 10);
    EXPECT_EQ(s.trainings, 2);
    // The hardest first: the lowest share right.
    EXPECT_EQ(Words(s.words), (std::vector<std::string>{"koc", "kos", "kot"}));
    struct Expected {
        const char* word;
        int heard, right, timed;
        double median, lower, upper;
        const char* instead;
        int insteadTimes;
    };
    const Expected expected[] = {
        {"kot", 5, 4, 3, 1000, 900, 1100, "pies", 1},
        {"kos", 3, 1, 1, 600, 600, 600, "kot", 2},
        {"koc", 2, 0, 0, 0, 0, 0, "kos", 1},  // a tie with "kot": the first alphabetically
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.word);
        const WordStat* w = Find(s, e.word);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->heard, e.heard);
        EXPECT_EQ(w->right, e.right);
        EXPECT_EQ(w->reaction.count, e.timed);
        EXPECT_DOUBLE_EQ(w->reaction.median, e.median);
        EXPECT_DOUBLE_EQ(w->reaction.lower, e.lower);
        EXPECT_DOUBLE_EQ(w->reaction.upper, e.upper);
        EXPECT_EQ(w->chosenInstead, e.instead);
        EXPECT_EQ(w->chosenInsteadTimes, e.insteadTimes);
    }
    EXPECT_EQ(SpreadWords(Find(s, "kot")->reaction), "1 000 ms (900–1 100)");
    EXPECT_EQ(SpreadWords(Find(s, "kos")->reaction), "600 ms");
    EXPECT_EQ(SpreadWords(Find(s, "koc")->reaction), "-");
    EXPECT_EQ(ShareWords(Find(s, "kos")->ShareRight()), "33 %");
}

TEST(WordStats, TheConfusionsAndTheirOrders) {
    WordStats s = MakeWordStats(Crafted());
    EXPECT_EQ(Pairs(s.confusions), (std::vector<std::string>{"kos>kotx2", "koc>kosx1", "koc>kotx1", "kot>piesx1"}));
    SortConfusions(s.confusions, ConfusionOrder::Chosen);
    EXPECT_EQ(Pairs(s.confusions), (std::vector<std::string>{"koc>kosx1", "kos>kotx2", "koc>kotx1", "kot>piesx1"}));
    SortConfusions(s.confusions, ConfusionOrder::Heard);
    EXPECT_EQ(Pairs(s.confusions), (std::vector<std::string>{"koc>kosx1", "koc>kotx1", "kos>kotx2", "kot>piesx1"}));
    SortConfusions(s.confusions, ConfusionOrder::Times);
    EXPECT_EQ(s.confusions.front().heard, "kos");
}

TEST(WordStats, TheWordsInEachOrder) {
    WordStats s = MakeWordStats(Crafted());
    const std::pair<WordOrder, std::vector<std::string>> orders[] = {
        {WordOrder::Word, {"koc", "kos", "kot"}},
        {WordOrder::Heard, {"kot", "kos", "koc"}},
        {WordOrder::Reaction, {"kot", "kos", "koc"}},  // 1000 ms, 600 ms, no time
        {WordOrder::Hardest, {"koc", "kos", "kot"}},
    };
    for (const auto& [order, words] : orders) {
        SortWords(s.words, order);
        EXPECT_EQ(Words(s.words), words) << static_cast<int>(order);
    }
}

TEST(WordStats, TheReactionPerLevelOfEachTraining) {
    const WordStats s = MakeWordStats(Crafted());
    ASSERT_EQ(s.perLevel.size(), 3u);
    EXPECT_EQ(s.perLevel[0].trainingNumber, 1);
    EXPECT_EQ(s.perLevel[0].level, 1);
    EXPECT_DOUBLE_EQ(s.perLevel[0].reaction.median, 1000);  // 800 and 1200
    EXPECT_EQ(s.perLevel[1].trainingNumber, 2);
    EXPECT_EQ(s.perLevel[1].level, 1);
    EXPECT_EQ(s.perLevel[1].reaction.count, 1);  // the time-out has no time
    EXPECT_EQ(s.perLevel[2].level, 2);
    EXPECT_DOUBLE_EQ(s.perLevel[2].reaction.median, 600);
    EXPECT_EQ(s.levels, (std::vector<int>{1, 2}));
    EXPECT_TRUE(MakeWordStats({}).words.empty());
}

TEST(WordStats, PolishWordsAreInTheAlphabetsOrder) {
    const std::pair<const char*, const char*> before[] = {
        {"cyrk", "ćma"},    {"ćma", "dom"}, {"lis", "łódź"}, {"łódź", "mama"},  {"zupa", "źrebię"},
        {"źrebię", "żaba"}, {"Ela", "ewa"}, {"kot", "kota"}, {"oko", "ósemka"}, {"Łąka", "łąka"},
    };
    for (const auto& [a, b] : before) {
        EXPECT_TRUE(PolishBefore(a, b)) << a << " " << b;
        EXPECT_FALSE(PolishBefore(b, a)) << b << " " << a;
    }
    EXPECT_FALSE(PolishBefore("kot", "kot"));
}

TEST(WordStats, TheSpreadOfTimes) {
    struct Case {
        std::vector<int> ms;
        double median, lower, upper;
    };
    const Case cases[] = {
        {{500}, 500, 500, 500},
        {{400, 600}, 500, 450, 550},
        {{1000, -200, 300, 700}, 500, 175, 775},  // ordered first; a time before the word's end counts
    };
    for (const Case& c : cases) {
        const TimeSpread s = SpreadOf(c.ms);
        EXPECT_EQ(s.count, static_cast<int>(c.ms.size()));
        EXPECT_DOUBLE_EQ(s.median, c.median);
        EXPECT_DOUBLE_EQ(s.lower, c.lower);
        EXPECT_DOUBLE_EQ(s.upper, c.upper);
    }
    EXPECT_EQ(SpreadOf({}).count, 0);
    EXPECT_EQ(MsWords(-45), "-45 ms");
    EXPECT_EQ(MsWords(12345.4), "12 345 ms");
}

}  // namespace
