#pragma once
// What every engine of the results store shares: the schema version this host writes, the columns
// of a stored training under their names (one table, so that no engine's reading and writing can
// drift apart), and how patient names are tidied and compared. The tables themselves are
// described where the embedded engine's migrations are (SqliteSchema.cpp); a server engine
// mirrors them.
#include <string>

#include "store/TrainingRecord.h"

// The newest schema this host knows. A database at a higher version was written by a newer host:
// this one refuses to write to it.
constexpr int kStoreSchemaVersion = 1;

// Every column of the `trainings` table except `id`, `stored_unix_ms` and the raw texts
// (`script_raw`, `props_raw`, kept as bytes), with the record's member it holds. `Record` is
// TrainingRecord or const TrainingRecord.
template <class Record, class Visit>
void VisitTrainingColumns(Record& r, Visit&& v) {
    v("idempotency_key", r.idempotencyKey);
    v("patient_id", r.patientId);
    v("patient_name", r.patientName);
    v("workstation", r.workstation);
    v("module_description", r.moduleDescription);
    v("material_name", r.materialName);
    v("material_sha256", r.materialSha256);
    v("material_pair_levels", r.pairLevels);
    v("material_collection_levels", r.collectionLevels);
    v("started_unix_ms", r.startedUnixMs);
    v("ended_unix_ms", r.endedUnixMs);
    v("date", r.date);
    v("work_time", r.workTime);
    v("pause_time", r.pauseTime);
    v("host_value1", r.hostValue1);
    v("host_value2", r.hostValue2);
    v("level_start", r.levelStart);
    v("level_stop", r.levelStop);
    v("correct", r.correct);
    v("incorrect", r.incorrect);
    v("total", r.total);
    v("time_exp", r.timeExp);
    v("pauses_used", r.pausesUsed);
    v("repet_used", r.repetUsed);
    v("correction_used", r.correctionUsed);
    v("score", r.score);
    v("min_reaction", r.minReaction);
    v("max_reaction", r.maxReaction);
    v("mean_reaction", r.meanReaction);
    v("script", r.script);
    v("props", r.props);
    v("percent", r.percent);
    v("user_break", r.userBreak);
    v("imported_from", r.importedFrom);
}

// The names of VisitTrainingColumns joined with ", ", then "script_raw, props_raw": the column list
// of every engine's INSERT and SELECT of trainings.
std::string TrainingColumnList();

// A patient's name as stored: leading and trailing white space removed, inner runs of white space
// made one space. Empty when nothing is left.
std::string TidyPatientName(const std::string& utf8);

// The name in lower case (every script the C library's Unicode tables know, Polish letters
// included), for comparing names and searching in them. Names are unique under this folding, so
// "jan kowalski" finds "Jan Kowalski" and cannot be added beside it.
std::string FoldPatientName(const std::string& utf8);
