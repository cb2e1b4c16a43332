/*
 * Gathers a list of answers into figures per target word, per confused pair and per level of each
 * training, then sorts and words them. MakeWordStats does one pass over the answers into maps, and
 * SpreadOf turns each list of times into a median and quartiles. SortWords and SortConfusions give
 * the default orders and can be called again for another one. PolishBefore is the last tie-break
 * in both, and it is total, so the order does not depend on the input's.
 */
#include "report/WordStats.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

namespace {

// The code points of a UTF-8 text; a byte that starts no character stands for itself.
std::vector<char32_t> CodePoints(const std::string& text) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many bytes follow. "ć" is C4 87: one more byte, C4 & 1F = 4,
        // then (4 << 6) | 7 = 263, which is U+0107.
        size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        char32_t cp = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : extra == 1 ? c & 0x1F : c;
        if (i + extra >= text.size()) {
            extra = 0;  // cut short: the byte alone
            cp = c;
        }
        for (size_t k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

// A letter's place in the Polish alphabet (capitals as small letters); other characters after
// every letter, by their code.
int Rank(char32_t c) {
    // The two tables run in parallel: a letter and its capital must sit at the same index, since
    // that index is the rank for both.
    static const char32_t kAlphabet[] = {U'a', U'ą', U'b', U'c', U'ć', U'd', U'e', U'ę', U'f', U'g', U'h', U'i',
                                         U'j', U'k', U'l', U'ł', U'm', U'n', U'ń', U'o', U'ó', U'p', U'q', U'r',
                                         U's', U'ś', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'ź', U'ż'};
    static const char32_t kCapitals[] = {U'A', U'Ą', U'B', U'C', U'Ć', U'D', U'E', U'Ę', U'F', U'G', U'H', U'I',
                                         U'J', U'K', U'L', U'Ł', U'M', U'N', U'Ń', U'O', U'Ó', U'P', U'Q', U'R',
                                         U'S', U'Ś', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'Ź', U'Ż'};
    // Ranks lie in separate bands: space 0, digits 1 to 10, letters 20 to 54, the rest from 100.
    // With space lowest, a phrase sorts before a longer word that continues with a letter in the
    // space's place.
    if (c == U' ') return 0;
    if (c >= U'0' && c <= U'9') return 1 + static_cast<int>(c - U'0');
    for (int i = 0; i < static_cast<int>(std::size(kAlphabet)); ++i)
        if (kAlphabet[i] == c || kCapitals[i] == c) return 20 + i;
    return 100 + static_cast<int>(c);
}

// `sorted` must be ascending and not empty, as size() - 1 would wrap around for an empty list. For
// 100, 200, 300, 400 and q 0.25 the place is 0.25 * 3 = 0.75, so the result is 100 + 0.75 * 100 =
// 175.
double Quantile(const std::vector<int>& sorted, double q) {
    const double at = q * static_cast<double>(sorted.size() - 1);
    const size_t below = static_cast<size_t>(std::floor(at));
    // Held to the last index, so a single value or q = 1 does not read past the end.
    const size_t above = std::min(sorted.size() - 1, below + 1);
    return sorted[below] + (at - static_cast<double>(below)) * (sorted[above] - sorted[below]);
}

}  // namespace

std::string GroupedNumber(long long n) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    // Goes from the right so the places still to come are not shifted by the spaces put in:
    // "1234567" becomes "1234 567", then "1 234 567". The sign is added last and never counts as a
    // digit.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), " ");
    return (n < 0 ? "-" : "") + digits;
}

TimeSpread SpreadOf(std::vector<int> ms) {
    TimeSpread s;
    s.count = static_cast<int>(ms.size());
    // Leaves before Quantile, which needs at least one value.
    if (ms.empty()) return s;
    std::sort(ms.begin(), ms.end());
    s.median = Quantile(ms, 0.5);
    s.lower = Quantile(ms, 0.25);
    s.upper = Quantile(ms, 0.75);
    return s;
}

bool PolishBefore(const std::string& a, const std::string& b) {
    const std::vector<char32_t> x = CodePoints(a), y = CodePoints(b);
    for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
        const int rx = Rank(x[i]), ry = Rank(y[i]);
        if (rx != ry) return rx < ry;
    }
    // With all shared places equal the shorter word comes first, so a word precedes its own
    // extensions.
    if (x.size() != y.size()) return x.size() < y.size();
    return a < b;  // the same letters: capitals first, so the order is total
}

WordStats MakeWordStats(const std::vector<AnswerRecord>& answers) {
    WordStats stats;
    stats.answers = static_cast<int>(answers.size());
    // Running totals for one target word; `instead` counts the wrong words chosen for it.
    struct Gathered {
        int heard = 0, right = 0;
        std::vector<int> ms;
        std::map<std::string, int> instead;
    };
    std::map<std::string, Gathered> words;
    std::map<std::pair<std::string, std::string>, int> confusions;
    std::map<std::pair<int32_t, int>, std::vector<int>> perLevel;
    std::vector<int64_t> trainings;
    for (const AnswerRecord& a : answers) {
        // Comparing with the last id keeps the list short when answers come grouped by training;
        // the sort and unique below still make the count right if an id returns later. It stands
        // before the empty-target test, so such answers count towards the trainings.
        if (trainings.empty() || trainings.back() != a.trainingId) trainings.push_back(a.trainingId);
        const std::string& target = a.TargetWord();
        // An answer without a target word stays in stats.answers but adds to no word, confusion or
        // level.
        if (target.empty()) continue;
        Gathered& g = words[target];
        ++g.heard;
        // A time is usable when the answer did not time out and a tile was really chosen.
        const bool timed = !a.timedOut && a.chosenTile >= 0;
        if (a.correct) {
            ++g.right;
            if (timed) {
                g.ms.push_back(a.reactionMs);
                // The key is training number, then level, and the map's order by that key becomes
                // the order of stats.perLevel.
                perLevel[{a.trainingNumber, a.levelPosition}].push_back(a.reactionMs);
            }
        } else if (!a.ChosenWord().empty() && a.ChosenWord() != target) {
            // A wrong answer with no chosen word, or with the target's own word, still counts as
            // heard but names no confusion.
            ++g.instead[a.ChosenWord()];
            ++confusions[{target, a.ChosenWord()}];
        }
    }
    std::sort(trainings.begin(), trainings.end());
    stats.trainings = static_cast<int>(std::unique(trainings.begin(), trainings.end()) - trainings.begin());
    for (auto& [word, g] : words) {
        WordStat w;
        w.word = word;
        w.heard = g.heard;
        w.right = g.right;
        w.reaction = SpreadOf(std::move(g.ms));
        // The best count starts at 0 and recorded counts are at least 1, so the first entry is
        // always taken. On equal counts the alphabet decides, because the map itself runs in byte
        // order, which is not the Polish one.
        for (const auto& [chosen, times] : g.instead)
            if (times > w.chosenInsteadTimes ||
                (times == w.chosenInsteadTimes && PolishBefore(chosen, w.chosenInstead))) {
                w.chosenInstead = chosen;
                w.chosenInsteadTimes = times;
            }
        stats.words.push_back(std::move(w));
    }
    SortWords(stats.words, WordOrder::Hardest);
    for (const auto& [pair, times] : confusions) stats.confusions.push_back({pair.first, pair.second, times});
    SortConfusions(stats.confusions, ConfusionOrder::Times);
    for (auto& [key, ms] : perLevel) {
        stats.perLevel.push_back({key.first, key.second, SpreadOf(std::move(ms))});
        stats.levels.push_back(key.second);
    }
    // The same level appears once per training in the list so far; unique drops neighbours only,
    // hence the sort before it.
    std::sort(stats.levels.begin(), stats.levels.end());
    stats.levels.erase(std::unique(stats.levels.begin(), stats.levels.end()), stats.levels.end());
    return stats;
}

void SortWords(std::vector<WordStat>& words, WordOrder order) {
    auto alphabetical = [](const WordStat& a, const WordStat& b) { return PolishBefore(a.word, b.word); };
    // Without a time a word has no median to compare: it goes last.
    auto slower = [](const WordStat& a, const WordStat& b) {
        // If exactly one of the two has a time, that one goes first. If neither has, both medians
        // are 0 and neither counts as slower.
        if ((a.reaction.count > 0) != (b.reaction.count > 0)) return a.reaction.count > 0;
        return a.reaction.median > b.reaction.median;
    };
    std::stable_sort(words.begin(), words.end(), [&](const WordStat& a, const WordStat& b) {
        switch (order) {
            case WordOrder::Hardest: {
                // Compared as fractions, so equal shares are equal.
                const long long left = static_cast<long long>(a.right) * b.heard;
                // 3 right of 4 against 6 of 8 compares 3 * 8 = 24 with 6 * 4 = 24, a tie; the word
                // heard 8 times then goes first. The products are taken in long long so they do
                // not overflow int.
                const long long right = static_cast<long long>(b.right) * a.heard;
                if (left != right) return left < right;
                if (a.heard != b.heard) return a.heard > b.heard;
                // Asking both ways round finds out whether the two differ in time at all; if not,
                // the alphabet decides.
                if (slower(a, b) || slower(b, a)) return slower(a, b);
                return alphabetical(a, b);
            }
            case WordOrder::Word:
                return alphabetical(a, b);
            case WordOrder::Heard:
                if (a.heard != b.heard) return a.heard > b.heard;
                return alphabetical(a, b);
            case WordOrder::Reaction:
                if (slower(a, b) || slower(b, a)) return slower(a, b);
                return alphabetical(a, b);
        }
        return false;
    });
}

void SortConfusions(std::vector<Confusion>& confusions, ConfusionOrder order) {
    std::stable_sort(confusions.begin(), confusions.end(), [&](const Confusion& a, const Confusion& b) {
        auto byWord = [](const std::string& x, const std::string& y) { return PolishBefore(x, y); };
        // "First" is the word the order groups by and "second" the other one of the pair, so one
        // comparison serves all three orders.
        const std::string& firstA = order == ConfusionOrder::Chosen ? a.chosen : a.heard;
        const std::string& firstB = order == ConfusionOrder::Chosen ? b.chosen : b.heard;
        const std::string& secondA = order == ConfusionOrder::Chosen ? a.heard : a.chosen;
        const std::string& secondB = order == ConfusionOrder::Chosen ? b.heard : b.chosen;
        // For Heard and Chosen the word leads and the count ranks within it. For Times this step
        // is passed over, and the word breaks ties after the count instead.
        if (order != ConfusionOrder::Times && firstA != firstB) return byWord(firstA, firstB);
        if (a.times != b.times) return a.times > b.times;
        if (firstA != firstB) return byWord(firstA, firstB);
        return byWord(secondA, secondB);
    });
}

std::string MsWords(double ms) {
    return GroupedNumber(std::llround(ms)) + " ms";
}

std::string SpreadWords(const TimeSpread& s) {
    if (s.count == 0) return "-";
    // A single time has no spread, so the range in brackets is left out.
    if (s.count == 1) return MsWords(s.median);
    return MsWords(s.median) + " (" + GroupedNumber(std::llround(s.lower)) + "–" +
           GroupedNumber(std::llround(s.upper)) + ")";
}

std::string ShareWords(double share) {
    // Rounded to a whole per cent: 5 right of 6 is 0.833, shown as "83 %".
    return std::to_string(std::lround(share * 100)) + " %";
}
