#pragma once
// What the store tests share: a training record with every field set, made the way the host makes
// one (from a results record the module delivered), and the engines every store test runs on.
#include <functional>
#include <string>
#include <vector>

#include "records/ScriptTypes.h"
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

}  // namespace tvxtest
