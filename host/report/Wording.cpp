/*
 * Puts a training record into Polish words: start, duration, material, levels, answers, score and
 * reaction time. DescribeTraining fills the separate fields from the smaller helpers, and
 * TrainingStory and TrainingSummary join those fields into a sentence. Records with no answers,
 * unfinished ones and ones without a right answer get their own wording, so a figure that means
 * nothing is not shown as a number. The small number and plural helpers hold no state and can be
 * used alone.
 */
#include "report/Wording.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

#include "report/TrainingEnd.h"
#include "toolkit/SysUtils.h"

namespace {

bool Has(std::string_view text, std::string_view pair) {
    return text.find(pair) != std::string_view::npos;
}

// The material the training ran on: from the levels it went through when the material's level
// counts are known, else from the settings text (the material chosen in sets mode).
std::string MaterialOf(const TrainingRecord& r) {
    // Pairs levels come first in the numbering and collections after them. With 10 pairs levels, a
    // training between 9 and 12 touched both kinds, 3 to 10 is pairs alone, and 11 upwards
    // collections alone.
    if (r.total > 0 && r.pairLevels > 0) {
        int low = std::min(r.levelStart, r.levelStop), high = std::max(r.levelStart, r.levelStop);
        // The start level may lie outside the two recorded levels, so it widens the range; 0 or
        // less means it is unknown.
        if (r.startLevel > 0) {
            low = std::min(low, r.startLevel);
            high = std::max(high, r.startLevel);
        }
        if (high <= r.pairLevels) return "pary";
        if (low > r.pairLevels) return "kolekcje";
        return "pary i kolekcje";
    }
    // Looks for the literal pair with its prefix and closing ";", so a value that merely begins
    // with 1 does not match.
    if (Has(r.props, "TolvamirCkZestawy=1;")) {
        if (Has(r.props, "TolvamirRBPary=1;")) return "pary";
        if (Has(r.props, "TolvamirRBKolekcje=1;")) return "kolekcje";
    }
    return "";
}

}  // namespace

double StartDate(const TrainingRecord& r) {
    // The record's own date wins; the Unix time is a fallback for records without one.
    if (r.date > 0) return r.date;
    time_t seconds = static_cast<time_t>(r.startedUnixMs / 1000);
    struct tm local {};
    localtime_r(&seconds, &local);
    // The offset from UTC is added first, so the date and time decoded later are the local
    // clock's, with summer time as it held at that moment.
    return DateTimeFromUnix(static_cast<double>(seconds) + static_cast<double>(local.tm_gmtoff));
}

const char* PluralForm(long long n, const char* one, const char* few, const char* many) {
    const long long a = n < 0 ? -n : n;
    if (a == 1) return one;
    // 2 to 4 at the end take the "few" form except 12 to 14: 3 and 22 are few, while 0, 5, 13 and
    // 21 are many. The sign is dropped first, so -3 goes like 3.
    if (a % 10 >= 2 && a % 10 <= 4 && (a % 100 < 12 || a % 100 > 14)) return few;
    return many;
}

std::string Plural(long long n, const char* one, const char* few, const char* many) {
    return std::to_string(n) + " " + PluralForm(n, one, few, many);
}

std::string SecondsWords(long long seconds) {
    if (seconds < 0) seconds = 0;
    // 3725 seconds give 1 h, 62 % 60 = 2 min and 5 s: "1 h 02 min 05 s". The larger units are left
    // out while they are zero, and the units after the leading one are padded to two digits.
    long long h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    char buf[64];
    if (h > 0) {
        std::snprintf(buf, sizeof buf, "%lld h %02lld min %02lld s", h, m, s);
    } else if (m > 0) {
        std::snprintf(buf, sizeof buf, "%lld min %02lld s", m, s);
    } else {
        std::snprintf(buf, sizeof buf, "%lld s", s);
    }
    return buf;
}

std::string DurationWords(double days) {
    // Infinity and NaN have no whole number for llround to give, so they are shown as "0 s".
    if (!std::isfinite(days)) return SecondsWords(0);
    // Durations are stored as fractions of a day: 0.5 is 43200 seconds, "12 h 00 min 00 s".
    return SecondsWords(std::llround(days * 86400.0));
}

namespace {

std::string OneDecimal(double value) {
    if (!std::isfinite(value)) return "-";
    // Rounded before the test for a whole number, so 2.96 becomes 3 and is shown as "3", while
    // 2.34 becomes "2,3".
    double rounded = std::round(value * 10.0) / 10.0;
    char buf[48];
    if (rounded == std::round(rounded)) {
        // A small negative value such as -0.04 rounds to minus zero, which would print as "-0";
        // plain 0.0 replaces it.
        std::snprintf(buf, sizeof buf, "%.0f", rounded == 0 ? 0.0 : rounded);
    } else {
        std::snprintf(buf, sizeof buf, "%.1f", rounded);
        for (char* p = buf; *p; ++p)
            if (*p == '.') *p = ',';
    }
    return buf;
}

}  // namespace

std::string ReactionSecondsWords(double seconds) {
    return OneDecimal(seconds) + " s";
}

std::string ScoreWords(double score) {
    return OneDecimal(score);
}

namespace {

// The material's kind and its own number for a running level; no kind when it lies outside the
// material's counts (or they are unknown).
std::pair<const char*, int> NamedLevel(int level, int pairLevels, int collectionLevels) {
    if (level >= 1 && level <= pairLevels) return {"pary", level};
    // Collections are numbered from 1 again: level 13 with 10 pairs levels is "kolekcje", 3.
    if (level > pairLevels && level <= pairLevels + collectionLevels) return {"kolekcje", level - pairLevels};
    return {nullptr, level};
}

}  // namespace

std::string MaterialLevelWords(int level, int pairLevels, int collectionLevels) {
    const auto [kind, number] = NamedLevel(level, pairLevels, collectionLevels);
    // Empty when the kind is unknown, which lets LevelWords leave out the brackets: "13 (kolekcje,
    // poziom 3)" or just "13".
    return kind ? std::string(kind) + ", poziom " + std::to_string(number) : std::string();
}

std::string LevelWords(int level, int pairLevels, int collectionLevels) {
    std::string named = MaterialLevelWords(level, pairLevels, collectionLevels);
    return std::to_string(level) + (named.empty() ? "" : " (" + named + ")");
}

std::string LevelsWords(const TrainingRecord& r) {
    if (r.total <= 0) return "brak odpowiedzi";
    auto named = [&](int level) { return LevelWords(level, r.pairLevels, r.collectionLevels); };
    // levelStart is used as the lowest level reached, not as the level the training began at; that
    // one is startLevel.
    const int start = r.startLevel, lowest = r.levelStart, end = r.levelStop;
    std::string words;
    // Without a known start level only the end can be told.
    if (start <= 0) {
        words = "do " + named(end);
    } else if (start == end && lowest >= start) {
        words = "cały czas " + named(start);
    } else {
        words = "od " + named(start) + " do " + named(end);
    }
    // The lowest level is worth telling only if it lies below both ends already named. Start 5,
    // end 7, lowest 4 gives "od 5 do 7, najniżej 4"; with lowest 5 the addition is left out.
    const int above = start > 0 ? std::min(start, end) : end;
    if (lowest < above) words += ", najniżej " + named(lowest);
    return words;
}

std::string LevelsCellWords(const TrainingRecord& r) {
    if (r.total <= 0) return "brak odpowiedzi";
    const int start = r.startLevel, lowest = r.levelStart, end = r.levelStop;
    // The same cases as in LevelsWords, with bare numbers to fit a table cell. The two must be
    // changed together, or the cell and the sentence will disagree.
    std::string words = start <= 0 ? "do " + std::to_string(end)
                        : start == end && lowest >= start
                            ? std::to_string(start)
                            : "od " + std::to_string(start) + " do " + std::to_string(end);
    const int above = start > 0 ? std::min(start, end) : end;
    if (lowest < above) words += ", min. " + std::to_string(lowest);
    return words;
}

std::string DayWords(const TrainingRecord& r) {
    int y, mo, d;
    DecodeDate(StartDate(r), y, mo, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d, mo, y);
    return buf;
}

std::string StartWords(const TrainingRecord& r) {
    int h, mi, s, ms;
    DecodeTime(StartDate(r), h, mi, s, ms);
    char buf[16];
    // The leading space separates the time from the day that DayWords puts before it.
    std::snprintf(buf, sizeof buf, " %02d:%02d", h, mi);
    return DayWords(r) + buf;
}

TrainingWords DescribeTraining(const TrainingRecord& r) {
    TrainingWords w;
    w.start = StartWords(r);
    w.duration = DurationWords(r.workTime);
    // Pauses shorter than half a second round to 0 and are not mentioned.
    if (std::llround(r.pauseTime * 86400.0) > 0) w.duration += ", przerwy " + DurationWords(r.pauseTime);
    w.kind = MaterialOf(r);
    // The kind goes in brackets after a named material and stands alone when there is no name;
    // both may be empty, and TrainingStory then skips the material.
    w.material = r.materialName.empty() ? w.kind
                 : w.kind.empty()       ? r.materialName
                                        : r.materialName + " (" + w.kind + ")";
    w.replays = Plural(r.repetUsed, "powtórzenie", "powtórzenia", "powtórzeń");
    w.ended = EndWords(r);
    w.endedCell = EndCellWords(r);
    w.levels = LevelsWords(r);
    w.levelsCell = LevelsCellWords(r);
    // Without answers the remaining fields are filled with placeholders here, because the code
    // below would word counts and times that do not exist. The fields set above stay valid.
    if (r.total <= 0) {
        w.answers = w.reaction = "brak odpowiedzi";
        w.right = w.wrong = w.late = w.score = w.meanReaction = "-";
        return w;
    }
    w.right = std::to_string(r.correct);
    w.wrong = std::to_string(r.incorrect);
    w.late = std::to_string(r.timeExp);
    w.answers = Plural(r.total, "odpowiedź", "odpowiedzi", "odpowiedzi") + ": " +
                Plural(r.correct, "dobra", "dobre", "dobrych") + ", " + Plural(r.incorrect, "zła", "złe", "złych");
    if (r.timeExp > 0) w.answers += ", " + std::to_string(r.timeExp) + " po czasie";
    w.score = ScoreWords(r.score);
    w.meanReaction = "-";
    // The order of these exits matters: unfinished, then all late, then no right answer, and only
    // after them the mean.
    if (!r.finished) {
        // The answers were counted as they came; the module never summed them up.
        w.score = "-";
        w.reaction = "bez wyniku: trening nie został ukończony";
        return w;
    }
    // When every answer ran out of time there is no reaction time to give, though the score stays.
    if (r.timeExp >= r.total) {
        w.reaction = "wszystkie po czasie";
        return w;
    }
    // A largest time below the smallest means no range was recorded, so it stays empty and is left
    // out of the words.
    const std::string range = r.maxReaction >= r.minReaction
                                  ? "od " + OneDecimal(r.minReaction) + " do " + ReactionSecondsWords(r.maxReaction)
                                  : std::string();
    // The module sums the reaction times of right answers only: without one its mean is no mean.
    if (r.correct <= 0) {
        w.reaction = "bez średniej: brak dobrych odpowiedzi" + (range.empty() ? "" : "; " + range);
        return w;
    }
    w.meanReaction = ReactionSecondsWords(r.meanReaction);
    w.reaction = "średnio " + w.meanReaction + (range.empty() ? "" : ", " + range);
    return w;
}

std::string TrainingSummary(const TrainingRecord& r) {
    return "Trening " + TrainingStory(r);
}

// The order of the parts is fixed here, and TrainingSummary only puts "Trening " before it.
std::string TrainingStory(const TrainingRecord& r) {
    TrainingWords w = DescribeTraining(r);
    std::string text = w.start + ", " + w.duration;
    if (!w.material.empty()) text += ", " + w.material;
    // Without answers the sentence ends early, leaving out levels, score, reaction time and
    // replays.
    if (r.total <= 0) return text + ": brak odpowiedzi; " + w.ended + ".";
    text += ": " + w.answers + "; poziom: " + w.levels + "; wynik " + w.score + "; czas reakcji " + w.reaction + "; " +
            w.replays + "; " + w.ended + ".";
    return text;
}
