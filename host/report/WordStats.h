#pragma once
// What a patient's answers say about the words: per target word, how often it was heard, the
// share right, the median and spread of the reaction time and the word most often chosen instead;
// the confusions (heard X, chose Y, how often); and the reaction time per level over the trainings.
// The window's "Słowa" page and the report's pages "Trudne słowa" and "Pomyłki" show these.
//
// An answer counts once for its target word ("heard" is the number of answers given to the word
// as a target). The reaction times are those of the right answers that did not time out, in
// milliseconds from the end of the word (the module's per-answer figure), as reaction times of
// such tasks are usually told; an answer given before the word had ended counts with its negative
// time. The spread is the interquartile range (the middle half of the times).
#include <optional>
#include <string>
#include <vector>

#include "store/AnswerRecord.h"

// The median and the quartiles of a list of times.
struct TimeSpread {
    int count = 0;
    double median = 0, lower = 0, upper = 0;  // ms; the lower and upper quartiles
};
// Of `ms` (in any order); count 0 for none. Quartiles by linear interpolation between the ordered
// values (the median of two values is their mean).
TimeSpread SpreadOf(std::vector<int> ms);

struct WordStat {
    std::string word;  // UTF-8, as the tile showed it
    int heard = 0;     // answers given to it as the target
    int right = 0;
    TimeSpread reaction;  // of the right answers that did not time out
    // The word chosen most often when this one was heard and another tile was chosen ("" when
    // never), and how often; ties go to the word first in alphabetical order.
    std::string chosenInstead;
    int chosenInsteadTimes = 0;
    double ShareRight() const { return heard > 0 ? static_cast<double>(right) / heard : 0; }
};

struct Confusion {
    std::string heard, chosen;  // UTF-8
    int times = 0;
};

// One training's reaction time on one level (the level's position as the bar numbers it).
struct LevelReaction {
    int32_t trainingNumber = 0;
    int level = 0;
    TimeSpread reaction;  // right answers that did not time out
};

struct WordStats {
    int answers = 0;
    int trainings = 0;                    // trainings the answers belong to
    std::vector<WordStat> words;          // the hardest first (see SortWords)
    std::vector<Confusion> confusions;    // the most frequent first (see SortConfusions)
    std::vector<LevelReaction> perLevel;  // by training number, then level
    std::vector<int> levels;              // every level that has a time, ascending
};

// Of the answers of one patient's trainings (as EachAnswer hands them: by training, in order).
WordStats MakeWordStats(const std::vector<AnswerRecord>& answers);

enum class WordOrder {
    Hardest,   // the lowest share right first; then the most often heard, the slowest median, the word
    Word,      // alphabetically (Polish letters in their place)
    Heard,     // the most often heard first
    Reaction,  // the slowest median first (words without a time last)
};
void SortWords(std::vector<WordStat>& words, WordOrder order);

enum class ConfusionOrder {
    Times,   // the most frequent first, then by the word heard and the word chosen
    Heard,   // by the word heard, then the most frequent
    Chosen,  // by the word chosen, then the most frequent
};
void SortConfusions(std::vector<Confusion>& confusions, ConfusionOrder order);

// Polish alphabetical order of two UTF-8 words, ignoring case ("ćma" after "cyrk", "łódź" after
// "lis", "żaba" after "źrebię" after "zupa").
bool PolishBefore(const std::string& a, const std::string& b);

// A whole number with a space between thousands, as Polish writes it: "12 345", "-45".
std::string GroupedNumber(long long n);
// "845 ms", "1 250 ms".
std::string MsWords(double ms);
// "845 ms (620–1 130)": the median and the middle half; "-" without a time.
std::string SpreadWords(const TimeSpread& s);
// "83 %" of a share from 0 to 1.
std::string ShareWords(double share);
