/*
 * Turns the module's per-answer record into an AnswerRecord, and an AnswerRecord into one JSON
 * object and back. CopyAnswer takes what the sender's record covers and converts the words to
 * UTF-8. The column list, ToJson and AnswerFromJson all walk VisitAnswerColumns, so a column added
 * there reaches all three, while CopyAnswer names its fields itself and has to be extended by
 * hand.
 */
#include "store/AnswerRecord.h"

#include <cstddef>
#include <cstring>
#include <nlohmann/json.hpp>

#include "records/Trnanswer.h"
#include "store/JsonField.h"
#include "toolkit/Cp1250.h"

namespace {

using nlohmann::json;

// TargetWord and ChosenWord return references, so their "no word" answer needs a string that
// outlives the call.
const std::string kNoWord;

// A text field of the module's record: up to its terminating zero, never past its end.
std::string Word(const char* text, size_t size) {
    // A word that fills its field has no terminating zero; strnlen then answers `size` and the
    // whole field is taken.
    return Cp1250ToUtf8(std::string(text, strnlen(text, size)));
}

}  // namespace

const std::string& AnswerRecord::TargetWord() const {
    return targetTile >= 0 && targetTile < kAnswerTiles ? tileWords[static_cast<size_t>(targetTile)] : kNoWord;
}

const std::string& AnswerRecord::ChosenWord() const {
    return chosenTile >= 0 && chosenTile < kAnswerTiles ? tileWords[static_cast<size_t>(chosenTile)] : kNoWord;
}

std::string AnswerColumnList() {
    // The default record only gives the visitor something to walk; its values are not used. The
    // list starts "answer_number, segment, input_time", in visiting order, so values bound by the
    // same visit line up with it.
    std::string list;
    AnswerRecord r;
    VisitAnswerColumns(r, [&](const char* name, const char*, auto&) {
        if (!list.empty()) list += ", ";
        list += name;
    });
    return list;
}

void CopyAnswer(const TRN_ANSWER& a, AnswerRecord& r) {
    // A field is read only when the sender's record reaches past its end.
    const size_t size = a.size;
// A 4-byte field at offset 8, for example, is read only from a `size` of 12 up.
#define TVX_ANSWER_FIELD(from, to)                            \
    if (size >= offsetof(TRN_ANSWER, from) + sizeof a.from) { \
        r.to = a.from;                                        \
    }
    TVX_ANSWER_FIELD(answerNumber, answerNumber)
    TVX_ANSWER_FIELD(segment, segment)
    TVX_ANSWER_FIELD(inputTime, inputTime)
    TVX_ANSWER_FIELD(evaluatedTime, evaluatedTime)
    TVX_ANSWER_FIELD(wordEndTime, wordEndTime)
    TVX_ANSWER_FIELD(taskShownTime, taskShownTime)
    TVX_ANSWER_FIELD(reactionTime, reactionTime)
    TVX_ANSWER_FIELD(idleTime, idleTime)
    TVX_ANSWER_FIELD(reactionMs, reactionMs)
    TVX_ANSWER_FIELD(reactionSeconds, reactionSeconds)
    TVX_ANSWER_FIELD(levelIndex, levelIndex)
    TVX_ANSWER_FIELD(levelKind, levelKind)
    TVX_ANSWER_FIELD(levelPosition, levelPosition)
    TVX_ANSWER_FIELD(setId, setId)
    TVX_ANSWER_FIELD(tileCount, tileCount)
    TVX_ANSWER_FIELD(targetTile, targetTile)
    TVX_ANSWER_FIELD(chosenTile, chosenTile)
    TVX_ANSWER_FIELD(correct, correct)
    TVX_ANSWER_FIELD(timedOut, timedOut)
    TVX_ANSWER_FIELD(replays, replays)
    TVX_ANSWER_FIELD(attempt, attempt)
    TVX_ANSWER_FIELD(pauses, pauses)
    TVX_ANSWER_FIELD(corrections, corrections)
    TVX_ANSWER_FIELD(input, input)
    TVX_ANSWER_FIELD(mode, mode)
    TVX_ANSWER_FIELD(tempo, tempo)
    TVX_ANSWER_FIELD(captionsShown, captionsShown)
    TVX_ANSWER_FIELD(wordsCut, wordsCut)
#undef TVX_ANSWER_FIELD
    for (size_t i = 0; i < TRN_ANSWER_TILES; ++i) {
        // Each tile is checked on its own: tile i needs i + 1 whole elements inside `size`.
        // TRN_ANSWER_TILES must not exceed kAnswerTiles, the length of the arrays written here.
        if (size >= offsetof(TRN_ANSWER, tileElements) + (i + 1) * sizeof a.tileElements[0])
            r.tileElements[i] = a.tileElements[i];
        if (size >= offsetof(TRN_ANSWER, tileWords) + (i + 1) * sizeof a.tileWords[0])
            r.tileWords[i] = Word(a.tileWords[i], sizeof a.tileWords[i]);
    }
}

std::string AnswerKey(const AnswerRecord& answer) {
    return "answer|" + answer.trainingKey + "|" + std::to_string(answer.answerNumber);
}

std::string ToJson(const AnswerRecord& answer) {
    json j = json::object();
    j["trainingKey"] = answer.trainingKey;
    j["patientId"] = answer.patientId;
    // 0 means the store has not given a number yet, so the key is left out.
    if (answer.trainingNumber) j["trainingNumber"] = answer.trainingNumber;
    VisitAnswerColumns(answer, [&](const char*, const char* key, const auto& field) { j[key] = field; });
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<AnswerRecord> AnswerFromJson(const std::string& text, std::string* error) {
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        if (error) *error = "not a JSON object";
        return std::nullopt;
    }
    AnswerRecord r;
    std::string bad;
    // Missing and null values leave the default in place. Only the first bad key is kept for the
    // message, and reading goes on after it.
    auto read = [&](const char* key, auto& field) {
        auto it = j.find(key);
        if (it == j.end() || it->is_null()) return;
        try {
            GetJsonField(*it, field);
        } catch (const json::exception&) {
            if (bad.empty()) bad = key;
        }
    };
    read("trainingKey", r.trainingKey);
    read("patientId", r.patientId);
    read("trainingNumber", r.trainingNumber);
    VisitAnswerColumns(r, [&](const char*, const char* key, auto& field) { read(key, field); });
    // Without its training's key an answer could not be matched to a training, so an empty one is
    // refused like a wrong type.
    if (bad.empty() && r.trainingKey.empty()) bad = "trainingKey";
    if (!bad.empty()) {
        if (error) *error = "the field \"" + bad + "\" has a wrong value";
        return std::nullopt;
    }
    return r;
}
