#pragma once
// A patient's history as a clinic would have it after some weeks: trainings on most working days,
// the level rising from pairs into collections, a few broken off, one without any answer.
#include <vector>

#include "StoreTestSupport.h"
#include "store/Store.h"
#include "toolkit/SysUtils.h"

namespace tvxtest {

// `count` trainings from 1 December 2026, 10:00 local time, one a day; stored in `store` for
// `patient` and answered oldest first.
inline std::vector<TrainingRecord> StoreClinicHistory(ResultsStore& store, const Patient& patient, int count) {
    std::vector<TrainingRecord> out;
    for (int i = 0; i < count; ++i) {
        TrainingRecord r = MakeTraining(patient.id, 1796115600000 + int64_t(i) * 86400000, i);
        r.patientName = patient.name;
        r.date = EncodeDate(2026, 12, 1) + i + EncodeTime(10, 0, 0, 0);
        r.levelStart = 1 + i / 4;
        r.levelStop = std::min(7, 2 + i / 4);
        r.levelStart = std::min(r.levelStart, 7);
        r.total = 20;
        r.correct = 10 + (i * 7) % 10;
        r.incorrect = r.total - r.correct;
        r.timeExp = i % 3;
        r.score = static_cast<float>((r.correct / 20.0 - 0.5) * 200.0 / (1 + 0.8 * r.timeExp / 20.0));
        r.userBreak = i % 9 == 8;
        if (i == 5) {
            MakeUnanswered(r);
            r.userBreak = 1;
        }
        // Every other training started a level above the lowest it reached.
        r.startLevel = std::min(r.levelStart + i % 2, 7);
        r.endReason = r.userBreak ? "esc" : "time";
        store.AddTraining(r);
        out.push_back(r);
    }
    return out;
}

}  // namespace tvxtest
