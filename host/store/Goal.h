#pragma once
// What a therapist plans and writes beside a patient's trainings: goals, and a short note per
// training. Both are kept like the trainings: with a key of their own, so that one offered twice
// (from the journal, by a copy) is stored once, and never changed in place: a removed goal keeps
// its row with the time of its removal, an edited note is a newer note of the same training.
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

// What a goal measures in each training.
enum class GoalMeasure {
    Share,     // the share of right answers, in percent: at least `threshold`
    Reaction,  // the reaction time in seconds: at most `threshold`
};

// Which of the material's levels a goal's level counts: the running level number the exercise's
// bar shows (Any), or the material's own numbers of its pairs or of its collections.
enum class LevelKind { Any, Pairs, Collections };

// "share right >= threshold % at level >= level (of kind) in inARow trainings in a row", or
// "reaction <= threshold s at level >= level ...". How a training meets it: report/GoalProgress.h.
struct Goal {
    int64_t id = 0;           // given by the store; 0 before it is stored
    std::string key;          // MakeEntryKey("goal", workstation): unique
    int64_t patientId = 0;    // the store's patient id
    std::string patientName;  // as the patient was called when the goal was set (journal, messages)
    GoalMeasure measure = GoalMeasure::Share;
    double threshold = 0;  // percent (Share) or seconds (Reaction)
    int level = 1;         // the lowest level that counts, from 1, as `kind` numbers levels
    LevelKind kind = LevelKind::Any;
    int inARow = 1;  // how many trainings in a row must meet it, at least 1
    // Local days as "YYYY-MM-DD". Trainings from `fromDay` on count; "" counts from the day the
    // store took the goal (`storedUnixMs`). `targetDay` is the day it should be met by; "" for none.
    std::string fromDay;
    std::string targetDay;
    std::string workstation;    // where it was set
    int64_t madeUnixMs = 0;     // when it was set, by that workstation's clock (0 when not told)
    int64_t storedUnixMs = 0;   // when the store took it, by the store's clock
    int64_t removedUnixMs = 0;  // when it was removed, by the store's clock; 0 while it stands

    bool operator==(const Goal&) const = default;
};

// A goal to set, or one to remove (by its key), as one entry of the journal.
struct GoalChange {
    std::string key;  // the entry's key: the goal's own key when setting it, "removal|" + it when removing
    bool remove = false;
    Goal goal;  // removing: its key, patient and name are enough
    bool operator==(const GoalChange&) const = default;
};

// The change that removes `goal` (its key, patient and workstation; the rest as a new Goal has it).
GoalChange RemovalOf(const Goal& goal);

// One note of one training: what was practised, how the patient felt. A later note of the same
// training replaces it on every page; an empty text clears it.
struct TrainingNote {
    int64_t id = 0;
    std::string key;          // MakeEntryKey("note", workstation): unique
    std::string trainingKey;  // the training's idempotency key (the training may still wait in a journal)
    int64_t patientId = 0;
    std::string patientName;
    std::string text;  // UTF-8
    std::string workstation;
    int64_t madeUnixMs = 0;  // by the workstation's clock (0 when not told)
    int64_t storedUnixMs = 0;

    bool operator==(const TrainingNote&) const = default;
};

// The words the store and the journal keep for the enumerations: "share", "reaction"; "", "pary",
// "kolekcje". A word that names none gives nullopt.
const char* MeasureWord(GoalMeasure m);
std::optional<GoalMeasure> MeasureOfWord(const std::string& word);
const char* KindWord(LevelKind k);
std::optional<LevelKind> KindOfWord(const std::string& word);

// The journal's lines (see store/Fallback.h): {"kind":"goal",...} and {"kind":"note",...}, and
// back; nullopt when an object lacks what an entry needs.
nlohmann::json GoalChangeJson(const GoalChange& change);
std::optional<GoalChange> GoalChangeFromJson(const nlohmann::json& j);
nlohmann::json NoteJson(const TrainingNote& note);
std::optional<TrainingNote> NoteFromJson(const nlohmann::json& j);

// Whether `day` is a local day written "YYYY-MM-DD" that exists.
bool IsDayText(const std::string& day);
