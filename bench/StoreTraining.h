#pragma once
// The training the store benchmarks store: every field set as the host sets them, a settings text
// of a real length, its own start (n seconds apart) and so its own idempotency key.
#include <cstdint>
#include <string>

#include "records/ScriptTypes.h"
#include "store/TrainingRecord.h"
#include "toolkit/Cp1250.h"

inline TrainingRecord BenchTraining(int64_t patient, int64_t n, const std::string& workstation = "gabinet-1") {
    TRN_RESULTS in;
    in.date = 46380.0 + n;
    in.workTime = 0.0104;
    in.levelStart = 1 + n % 5;
    in.levelStop = 2 + n % 5;
    in.total = in.correct = 20;
    in.score = 55.5f;
    in.props = AnsiString(Pl("TolvamirCBSzybkosc=normalne; TolvamirEPoziom=2; ") + std::string(900, 'x'));
    TrainingRecord r;
    r.patientId = patient;
    r.patientName = "Anna Nowak";
    r.workstation = workstation;
    r.startedUnixMs = 1798200000000 + n * 1000;
    r.endedUnixMs = r.startedUnixMs + 900000;
    CopyResults(in, r);
    r.idempotencyKey = MakeIdempotencyKey(r);
    return r;
}
