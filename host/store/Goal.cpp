/*
 * Turns goals, their removals and training notes into JSON objects for the journal and reads them
 * back. Writing goes straight from the fields; reading passes every field through Take, which
 * tolerates absence but not a wrong type, and only then checks that the keys an entry cannot do
 * without are there. The enumerations travel as words, so each pair of word functions must stay
 * inverse to each other. Nothing here keeps state between calls.
 */
#include "store/Goal.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "store/JsonField.h"

namespace {

using nlohmann::json;

// False only when a value is present but GetJsonField throws, for a wrong type or a number out of
// range. A missing or null field passes and keeps the default it had, so required fields must be
// checked by the caller.
template <class T>
bool Take(const json& j, const char* name, T& field) {
    auto it = j.find(name);
    if (it == j.end() || it->is_null()) return true;
    try {
        GetJsonField(*it, field);
        return true;
    } catch (const json::exception&) {
        return false;
    }
}

}  // namespace

GoalChange RemovalOf(const Goal& goal) {
    GoalChange c;
    // The prefix keeps the two entries apart: goal "K" is removed under "removal|K", so marking
    // one sent does not mark the other. The same goal gives the same removal key each time.
    c.key = "removal|" + goal.key;
    c.remove = true;
    // What a removal needs, and all its journal line carries.
    c.goal.key = goal.key;
    c.goal.patientId = goal.patientId;
    c.goal.patientName = goal.patientName;
    c.goal.workstation = goal.workstation;
    c.goal.madeUnixMs = goal.madeUnixMs;
    return c;
}

const char* MeasureWord(GoalMeasure m) {
    return m == GoalMeasure::Share ? "share" : "reaction";
}

std::optional<GoalMeasure> MeasureOfWord(const std::string& word) {
    if (word == "share") return GoalMeasure::Share;
    if (word == "reaction") return GoalMeasure::Reaction;
    return std::nullopt;
}

const char* KindWord(LevelKind k) {
    switch (k) {
        case LevelKind::Pairs:
            return "pary";
        case LevelKind::Collections:
            return "kolekcje";
        case LevelKind::Any:
            break;
    }
    return "";
}

std::optional<LevelKind> KindOfWord(const std::string& word) {
    if (word.empty()) return LevelKind::Any;
    if (word == "pary") return LevelKind::Pairs;
    if (word == "kolekcje") return LevelKind::Collections;
    return std::nullopt;
}

json GoalChangeJson(const GoalChange& c) {
    const Goal& g = c.goal;
    json j = {{"kind", "goal"},
              {"key", c.key},
              {"remove", c.remove},
              {"goalKey", g.key},
              {"patientId", g.patientId},
              {"patientName", g.patientName},
              {"workstation", g.workstation},
              {"madeUnixMs", g.madeUnixMs}};
    // The fields left out for a removal read back as the defaults of a new Goal, just as RemovalOf
    // leaves them.
    if (!c.remove) {
        j["measure"] = MeasureWord(g.measure);
        j["threshold"] = g.threshold;
        j["level"] = g.level;
        j["levelKind"] = KindWord(g.kind);
        j["inARow"] = g.inARow;
        j["fromDay"] = g.fromDay;
        j["targetDay"] = g.targetDay;
    }
    return j;
}

std::optional<GoalChange> GoalChangeFromJson(const json& j) {
    GoalChange c;
    Goal& g = c.goal;
    // A removal's line has no measure, and MeasureOfWord refuses an empty word, so this default
    // lets it through. An empty kind already means Any.
    std::string measure = "share", kind;
    bool ok = Take(j, "key", c.key) && Take(j, "remove", c.remove) && Take(j, "goalKey", g.key) &&
              Take(j, "patientId", g.patientId) && Take(j, "patientName", g.patientName) &&
              Take(j, "workstation", g.workstation) && Take(j, "madeUnixMs", g.madeUnixMs) &&
              Take(j, "measure", measure) && Take(j, "threshold", g.threshold) && Take(j, "level", g.level) &&
              Take(j, "levelKind", kind) && Take(j, "inARow", g.inARow) && Take(j, "fromDay", g.fromDay) &&
              Take(j, "targetDay", g.targetDay);
    std::optional<GoalMeasure> m = MeasureOfWord(measure);
    std::optional<LevelKind> k = KindOfWord(kind);
    if (!ok || !m || !k || c.key.empty() || g.key.empty()) return std::nullopt;
    g.measure = *m;
    g.kind = *k;
    return c;
}

json NoteJson(const TrainingNote& n) {
    return {{"kind", "note"},
            {"key", n.key},
            {"trainingKey", n.trainingKey},
            {"patientId", n.patientId},
            {"patientName", n.patientName},
            {"text", n.text},
            {"workstation", n.workstation},
            {"madeUnixMs", n.madeUnixMs}};
}

std::optional<TrainingNote> NoteFromJson(const json& j) {
    TrainingNote n;
    bool ok = Take(j, "key", n.key) && Take(j, "trainingKey", n.trainingKey) && Take(j, "patientId", n.patientId) &&
              Take(j, "patientName", n.patientName) && Take(j, "text", n.text) &&
              Take(j, "workstation", n.workstation) && Take(j, "madeUnixMs", n.madeUnixMs);
    if (!ok || n.key.empty() || n.trainingKey.empty()) return std::nullopt;
    return n;
}

bool IsDayText(const std::string& day) {
    int y = 0, m = 0, d = 0;
    char end = 0;
    // The %c catches leftovers: "2024-1-011" has ten characters but yields four conversions, so it
    // is refused.
    if (day.size() != 10 || std::sscanf(day.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &end) != 3) return false;
    if (day[4] != '-' || day[7] != '-' || y < 1900 || m < 1 || m > 12 || d < 1) return false;
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // 2024-02-29 passes as 29 <= 28 + 1; 2023-02-29 fails.
    return d <= lengths[m - 1] + (m == 2 && leap ? 1 : 0);
}
