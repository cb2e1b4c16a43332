#pragma once
// One answer of a training as the host keeps it: every field of the module's per-answer record
// (TRN_ANSWER), its words in UTF-8, and which training it belongs to. An answer is stored on its
// own as it arrives, under its training's idempotency key and its number within the training, so
// the same answer offered twice (a retry, the journal, a copy) is stored once.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

struct TRN_ANSWER;

constexpr int kAnswerTiles = 6;

struct AnswerRecord {
    // Given by the store when it is read back; 0 before.
    int64_t id = 0;
    int64_t trainingId = 0;
    int32_t trainingNumber = 0;  // the training's number among its patient's trainings

    std::string trainingKey;   // the idempotency key of the training it belongs to
    int64_t patientId = 0;     // the training's patient, for the journal's messages; not stored
    int32_t answerNumber = 0;  // 1 for the training's first answer
    int32_t segment = 0;       // 1 for the first level pass

    // OLE automation dates on the module's clock (days since 30 December 1899, local time).
    double inputTime = 0.0;      // the input event's own time stamp
    double evaluatedTime = 0.0;  // when the module evaluated the answer
    double wordEndTime = 0.0;    // when the last presentation of the word before the answer ended
    double taskShownTime = 0.0;  // when the task's pictures were shown
    double reactionTime = 0.0;   // days: the module's own reaction time (task shown to evaluation, less idle)
    double idleTime = 0.0;       // days of the task spent outside the waiting state

    int32_t reactionMs = 0;       // end of the word to the input event, less pauses; negative: before it ended
    int32_t reactionSeconds = 0;  // the module's whole seconds of reactionTime
    int32_t levelIndex = 0;       // 0-based, pairs levels first
    int32_t levelKind = 0;        // 0 pairs, 1 collections, -1 neither
    int32_t levelPosition = 0;    // 1-based position in the level progression, as the bar shows it
    int32_t setId = 0;            // -1 once a tile was replaced
    int32_t tileCount = 0;
    int32_t targetTile = 0;  // 0-based
    int32_t chosenTile = 0;  // 0-based, -1 when none was chosen
    int32_t correct = 0;
    int32_t timedOut = 0;
    int32_t replays = 0;
    int32_t attempt = 0;  // 1 for the first answer given in the task
    int32_t pauses = 0;
    int32_t corrections = 0;
    int32_t input = 0;  // TRN_INPUT_...: 0 unknown, 1 mouse, 2 touch, 3 keyboard
    int32_t mode = 0;   // 0 detection, 1 analysis
    int32_t tempo = 0;  // 1 slow, 2 normal, 3 fast
    int32_t captionsShown = 0;
    int32_t wordsCut = 0;
    std::array<int32_t, kAnswerTiles> tileElements{-1, -1, -1, -1, -1, -1};
    std::array<std::string, kAnswerTiles> tileWords;  // UTF-8; "" past tileCount

    // The word that was played and the word of the tile chosen ("" when none was).
    const std::string& TargetWord() const;
    const std::string& ChosenWord() const;

    bool operator==(const AnswerRecord&) const = default;
};

// Every stored column of an answer except `id`, `training_id` (the store's) and `stored_unix_ms`:
// its column name in the `answers` table, its JSON key and the record's member, so that the
// engines and the JSON lines cannot drift apart. `Record` is AnswerRecord or const AnswerRecord.
template <class Record, class Visit>
void VisitAnswerColumns(Record& r, Visit&& v) {
    v("answer_number", "answerNumber", r.answerNumber);
    v("segment", "segment", r.segment);
    v("input_time", "inputTime", r.inputTime);
    v("evaluated_time", "evaluatedTime", r.evaluatedTime);
    v("word_end_time", "wordEndTime", r.wordEndTime);
    v("task_shown_time", "taskShownTime", r.taskShownTime);
    v("reaction_time", "reactionTime", r.reactionTime);
    v("idle_time", "idleTime", r.idleTime);
    v("reaction_ms", "reactionMs", r.reactionMs);
    v("reaction_seconds", "reactionSeconds", r.reactionSeconds);
    v("level_index", "levelIndex", r.levelIndex);
    v("level_kind", "levelKind", r.levelKind);
    v("level_position", "levelPosition", r.levelPosition);
    v("set_id", "setId", r.setId);
    v("tile_count", "tileCount", r.tileCount);
    v("target_tile", "targetTile", r.targetTile);
    v("chosen_tile", "chosenTile", r.chosenTile);
    v("correct", "correct", r.correct);
    v("timed_out", "timedOut", r.timedOut);
    v("replays", "replays", r.replays);
    v("attempt", "attempt", r.attempt);
    v("pauses", "pauses", r.pauses);
    v("corrections", "corrections", r.corrections);
    v("input", "input", r.input);
    v("mode", "mode", r.mode);
    v("tempo", "tempo", r.tempo);
    v("captions_shown", "captionsShown", r.captionsShown);
    v("words_cut", "wordsCut", r.wordsCut);
    v("tile1_element", "tile1Element", r.tileElements[0]);
    v("tile2_element", "tile2Element", r.tileElements[1]);
    v("tile3_element", "tile3Element", r.tileElements[2]);
    v("tile4_element", "tile4Element", r.tileElements[3]);
    v("tile5_element", "tile5Element", r.tileElements[4]);
    v("tile6_element", "tile6Element", r.tileElements[5]);
    v("tile1_word", "tile1Word", r.tileWords[0]);
    v("tile2_word", "tile2Word", r.tileWords[1]);
    v("tile3_word", "tile3Word", r.tileWords[2]);
    v("tile4_word", "tile4Word", r.tileWords[3]);
    v("tile5_word", "tile5Word", r.tileWords[4]);
    v("tile6_word", "tile6Word", r.tileWords[5]);
}

// The names of VisitAnswerColumns joined with ", ": the column list of every engine's INSERT and
// SELECT of answers.
std::string AnswerColumnList();

// Copies every field of a delivered answer that its `size` covers (a module of an older version
// sends fewer; the rest keep their defaults), the words converted to UTF-8.
void CopyAnswer(const TRN_ANSWER& answer, AnswerRecord& record);

// The key an answer goes under in the journal: "answer|TRAININGKEY|NUMBER".
std::string AnswerKey(const AnswerRecord& answer);

// One JSON object: every column under its JSON key, with "trainingKey" and "patientId" (and, when
// read from the store, "trainingNumber").
std::string ToJson(const AnswerRecord& answer);
// Reads what ToJson wrote; fields it does not know are ignored, missing ones keep their defaults.
// Not an object, a field of a wrong type or no trainingKey: nullopt and why in `error`.
std::optional<AnswerRecord> AnswerFromJson(const std::string& text, std::string* error = nullptr);
