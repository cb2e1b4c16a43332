// What a therapist types for a goal and a period, in the window's forms or on the command line
// (`goal add`, `report`/`export --from --to`): the input split at each byte 0x1E into the goal's
// threshold, level, run, first day and target day, then the period's two days; its first byte
// chooses the measure and the kind. An accepted goal holds values within their ranges and is told
// in words; an accepted day is a real day, read again as itself; an accepted period does not end
// before it begins.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "report/GoalProgress.h"
#include "report/Period.h"
#include "toolkit/Cp1250.h"

namespace {

std::vector<std::string> Pieces(const std::string& input) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t end = input.find('\x1E', start);
        out.push_back(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    out.resize(std::max<size_t>(out.size(), 7));
    return out;
}

void CheckDay(const std::string& typed) {
    const std::optional<std::string> day = ReadDay(typed);
    if (!day) return;
    if (!IsDayText(*day) || ReadDay(*day) != day) std::abort();
    if (DayText(DayNumber(*day)) != *day) std::abort();
    if (ReadDay(DayWordsOf(*day)) != day) std::abort();
    LocalMidnightUnixMs(*day);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::vector<std::string> p = Pieces(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    TypedGoal typed;
    typed.measure = data[0] & 1 ? GoalMeasure::Reaction : GoalMeasure::Share;
    typed.kind = static_cast<LevelKind>((data[0] >> 1) % 3);
    typed.threshold = p[0];
    typed.level = p[1];
    typed.inARow = p[2];
    typed.fromDay = p[3];
    typed.targetDay = p[4];
    Goal goal;
    const Goal before = goal;
    const GoalFault fault = ReadTypedGoal(typed, goal);
    if (fault != GoalFault::None) {
        if (!(goal == before)) std::abort();
    } else {
        const double most = goal.measure == GoalMeasure::Share ? 100 : 600;
        if (!(goal.threshold > 0 && goal.threshold <= most) || goal.level < 1 || goal.level > 99 || goal.inARow < 1 ||
            goal.inARow > 99)
            std::abort();
        if ((!goal.fromDay.empty() && !IsDayText(goal.fromDay)) ||
            (!goal.targetDay.empty() && !IsDayText(goal.targetDay)))
            std::abort();
        if (!goal.fromDay.empty() && !goal.targetDay.empty() && goal.targetDay < goal.fromDay) std::abort();
        const std::string words = GoalWords(goal), plain = GoalPlainWords(goal);
        if (words.empty() || plain.empty() || !IsUtf8(words) || !IsUtf8(plain)) std::abort();
        GoalRunningLevel(goal, data[0] % 9, data[0] % 7);
    }
    for (int i = 3; i < 7; ++i) CheckDay(p[i]);
    Period period;
    if (ReadPeriod(p[5], p[6], period) == PeriodProblem::None) {
        if (!period.from.empty() && !period.to.empty() && period.to < period.from) std::abort();
        if (period.filter.toUnixMs <= period.filter.fromUnixMs) std::abort();
    }
    return 0;
}
