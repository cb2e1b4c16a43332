#pragma once
// What the store tests share: a training record with every field set, made the way the host makes
// one (from a results record the module delivered), and the engines every store test runs on.
#include <functional>
#include <string>
#include <vector>

#include "records/ScriptTypes.h"
#include "store/AnswerRecord.h"
#include "store/TrainingRecord.h"
#include "toolkit/Cp1250.h"

namespace tvxtest {

// A training of `patientId` started at `startedUnixMs`; `n` varies the counts so that records
// differ in more than their key.
inline TrainingRecord MakeTraining(int64_t patientId, int64_t startedUnixMs, int n = 1,
                                   const std::string& workstation = "gabinet-1") {
    TRN_RESULTS in;
    in.date = 46380.0 + startedUnixMs / 86400000.0;
    in.workTime = 0.0104 + n * 1e-5;
    in.pauseTime = 0.0003;
    in.hostValue1 = static_cast<int32_t>(patientId);
    in.hostValue2 = n;
    in.levelStart = 1 + n % 3;
    in.levelStop = 3 + n % 4;
    in.correct = 10 + n;
    in.incorrect = 4;
    in.total = 14 + n + 1;
    in.timeExp = 1;
    in.pausesUsed = n % 2;
    in.repetUsed = 3;
    in.correctionUsed = 2;
    in.score = 12.5f + static_cast<float>(n) / 3.0f;
    in.minReaction = 1.0f;
    in.maxReaction = 9.0f;
    in.meanReaction = 3.2f + static_cast<float>(n) / 7.0f;
    // Bytes that are no UTF-8 and one the code page leaves undefined (0x98) must come back as they went in.
    in.props =
        AnsiString(Pl("TolvamirCBSzybkosc=normalne; TolvamirEPoziom=2; Łódź; ") + "\x81\x98" + std::to_string(n) + ";");
    in.script = AnsiString(Pl("żółw"));
    in.percent = 99.0;
    in.userBreak = n % 2;
    TrainingRecord r;
    r.patientId = patientId;
    r.patientName = "Zoë Łęcka";
    r.workstation = workstation;
    r.moduleDescription = "Tolvamir - Rozumienie";
    r.materialName = "tvx_Tolvamir.dat";
    r.materialSha256 = std::string(64, 'c');
    r.pairLevels = 4;
    r.collectionLevels = 3;
    r.startedUnixMs = startedUnixMs;
    r.endedUnixMs = startedUnixMs + 900123;
    CopyResults(in, r);
    r.startLevel = 2 + n % 3;
    r.endReason = r.userBreak ? "esc" : "material";
    r.idempotencyKey = MakeIdempotencyKey(r);
    return r;
}

// Makes `r` what the module delivers for a training in which nothing was answered.
inline void MakeUnanswered(TrainingRecord& r) {
    r.total = r.correct = r.incorrect = r.timeExp = 0;
    r.levelStart = 100;
    r.levelStop = 0;
    r.score = 0;
    r.minReaction = 60;
    r.maxReaction = 0;
    r.meanReaction = 0;
}

// What the host stores as a training starts: the record's host fields, no results yet.
inline TrainingRecord MakeBegun(const TrainingRecord& finished) {
    TrainingRecord r;
    r.patientId = finished.patientId;
    r.patientName = finished.patientName;
    r.workstation = finished.workstation;
    r.moduleDescription = finished.moduleDescription;
    r.materialName = finished.materialName;
    r.materialSha256 = finished.materialSha256;
    r.pairLevels = finished.pairLevels;
    r.collectionLevels = finished.collectionLevels;
    r.startedUnixMs = finished.startedUnixMs;
    r.hostValue1 = finished.hostValue1;
    r.hostValue2 = finished.hostValue2;
    r.startLevel = finished.startLevel;
    r.idempotencyKey = finished.idempotencyKey;
    r.levelStart = 100;
    r.minReaction = 60;
    r.finished = 0;
    return r;
}

// Answer `number` of the training of `trainingKey`: a task of four pictures whose words carry
// Polish letters; `correct` chooses the target, else the tile after it.
inline AnswerRecord MakeAnswer(const std::string& trainingKey, int number, bool correct, int position = 2) {
    AnswerRecord a;
    a.trainingKey = trainingKey;
    a.answerNumber = number;
    a.segment = 1 + number / 10;
    a.taskShownTime = 46380.4 + number * 1e-4;
    a.wordEndTime = a.taskShownTime + 1.0 / 86400;
    a.inputTime = a.wordEndTime + (700 + 13 * number) / 86400000.0;
    a.evaluatedTime = a.inputTime + 0.15 / 86400;
    a.reactionTime = a.evaluatedTime - a.taskShownTime;
    a.reactionMs = 700 + 13 * number;
    a.reactionSeconds = 1 + number % 3;
    a.levelIndex = position - 1;
    a.levelKind = 0;
    a.levelPosition = position;
    a.setId = 10 + number;
    a.tileCount = 4;
    a.targetTile = number % 4;
    a.chosenTile = correct ? a.targetTile : (a.targetTile + 1) % 4;
    a.correct = correct ? 1 : 0;
    a.timedOut = number % 5 == 0 ? 1 : 0;
    a.replays = number % 2;
    a.attempt = correct ? 1 : 2;
    a.pauses = number % 7 == 0 ? 1 : 0;
    a.corrections = correct ? 0 : 1;
    a.input = 1 + number % 3;
    a.mode = 1;
    a.tempo = 2;
    a.captionsShown = 1;
    const char* const words[] = {"żaba", "źrebię", "łódź", "Ćma"};
    for (int i = 0; i < 4; ++i) {
        a.tileElements[static_cast<size_t>(i)] = 100 + number + i;
        a.tileWords[static_cast<size_t>(i)] = words[(i + number) % 4];
    }
    return a;
}

}  // namespace tvxtest
