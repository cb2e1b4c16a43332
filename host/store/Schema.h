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
constexpr int kStoreSchemaVersion = 7;

// One numbered step of the schema, as each engine writes it in its own types.
struct SchemaStep {
    int version;              // the schema version the database has after this step
    const char* description;  // one line, kept in schema_migrations; the same on every engine
    const char* sql;          // statements run inside the migration's transaction
};

// Every column of the `trainings` table except `id`, `training_number` (both given by the store
// when it stores a training), `stored_unix_ms` and the raw texts (`script_raw`, `props_raw`, kept
// as bytes): its column name, the record's JSON key (results lines,
// the fallback file, exports) and the record's member it holds, so the store and the JSON lines
// cannot drift apart. `Record` is TrainingRecord or const TrainingRecord. The patient's name is no
// column: a stored training names its patient by id only.
template <class Record, class Visit>
void VisitTrainingColumns(Record& r, Visit&& v) {
    v("idempotency_key", "idempotencyKey", r.idempotencyKey);
    v("patient_id", "patientId", r.patientId);
    v("workstation", "workstation", r.workstation);
    v("module_description", "moduleDescription", r.moduleDescription);
    v("material_name", "materialName", r.materialName);
    v("material_sha256", "materialSha256", r.materialSha256);
    v("material_pair_levels", "pairLevels", r.pairLevels);
    v("material_collection_levels", "collectionLevels", r.collectionLevels);
    v("started_unix_ms", "startedUnixMs", r.startedUnixMs);
    v("ended_unix_ms", "endedUnixMs", r.endedUnixMs);
    v("date", "date", r.date);
    v("work_time", "workTime", r.workTime);
    v("pause_time", "pauseTime", r.pauseTime);
    v("host_value1", "hostValue1", r.hostValue1);
    v("host_value2", "hostValue2", r.hostValue2);
    v("level_start", "levelStart", r.levelStart);
    v("level_stop", "levelStop", r.levelStop);
    v("start_level", "startLevel", r.startLevel);
    v("correct", "correct", r.correct);
    v("incorrect", "incorrect", r.incorrect);
    v("total", "total", r.total);
    v("time_exp", "timeExp", r.timeExp);
    v("pauses_used", "pausesUsed", r.pausesUsed);
    v("repet_used", "repetUsed", r.repetUsed);
    v("correction_used", "correctionUsed", r.correctionUsed);
    v("score", "score", r.score);
    v("min_reaction", "minReaction", r.minReaction);
    v("max_reaction", "maxReaction", r.maxReaction);
    v("mean_reaction", "meanReaction", r.meanReaction);
    v("script", "script", r.script);
    v("props", "props", r.props);
    v("percent", "percent", r.percent);
    v("user_break", "userBreak", r.userBreak);
    v("end_reason", "endReason", r.endReason);
    v("finished", "finished", r.finished);
    v("imported_from", "importedFrom", r.importedFrom);
}

// The columns of a training's row that its finished record does not change when it completes the
// row its start made: the key and the patient (whose number the training has).
bool KeptWhenCompleted(const char* column);

// The names of VisitTrainingColumns joined with ", ", then "script_raw, props_raw": the column list
// of every engine's INSERT and SELECT of trainings.
std::string TrainingColumnList();

// A patient's name as stored: in its composed form (NFC) when it is UTF-8, every kind of space a
// plain one, leading and trailing white space removed, inner runs of white space made one space.
// Empty when nothing is left. What a name may hold is CheckPatientName's (PatientName.h).
std::string TidyPatientName(const std::string& utf8);

// The name in lower case (every script the C library's Unicode tables know, Polish letters
// included), for comparing names and searching in them. Names are unique under this folding, so
// "jan kowalski" finds "Jan Kowalski" and cannot be added beside it.
std::string FoldPatientName(const std::string& utf8);
