// The results store's schema and how a database is brought up to it.
//
// Every database records the steps applied to it in `schema_migrations`; its schema version is
// the highest `version` there (0 for a new, empty database). Opening a database applies, in one
// transaction, every step above its version; a database whose version is above
// kStoreSchemaVersion was written by a newer host and is refused (the newer host may have changed
// what a column means). A step is never changed once released: a change of schema is a new step.
//
// Schema version 1 (a server engine mirrors it with its own types: INTEGER -> BIGINT, REAL ->
// DOUBLE PRECISION, BLOB -> BYTEA, INTEGER PRIMARY KEY AUTOINCREMENT -> BIGINT GENERATED ALWAYS
// AS IDENTITY; times are milliseconds since 1970 UTC from the database's own clock):
//
//   schema_migrations   version INTEGER PRIMARY KEY, description TEXT NOT NULL,
//                       applied_unix_ms INTEGER NOT NULL
//   patients            id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL (tidied, see
//                       TidyPatientName), name_folded TEXT NOT NULL UNIQUE (FoldPatientName of the
//                       name, so names are unique ignoring case and search ignores case),
//                       archived INTEGER NOT NULL DEFAULT 0 (0 or 1),
//                       created_unix_ms INTEGER NOT NULL
//   patient_settings    patient_id INTEGER PRIMARY KEY REFERENCES patients(id), text TEXT NOT NULL
//                       (the module's settings text in UTF-8), version INTEGER NOT NULL (1 at
//                       the first write, one more with every write), workstation TEXT NOT NULL
//                       (who wrote last), updated_unix_ms INTEGER NOT NULL
//   trainings           id INTEGER PRIMARY KEY AUTOINCREMENT,
//                       idempotency_key TEXT NOT NULL UNIQUE ("workstation|startedUnixMs|
//                       hostValue1|hostValue2": a training offered twice is stored once),
//                       patient_id INTEGER NOT NULL REFERENCES patients(id),
//                       patient_name, workstation, module_description, material_name,
//                       material_sha256 TEXT NOT NULL; material_pair_levels,
//                       material_collection_levels INTEGER NOT NULL; started_unix_ms,
//                       ended_unix_ms INTEGER NOT NULL; date, work_time, pause_time REAL NOT NULL
//                       (days, as the module counts them); host_value1, host_value2, level_start,
//                       level_stop, correct, incorrect, total, time_exp, pauses_used, repet_used,
//                       correction_used INTEGER NOT NULL; score, min_reaction, max_reaction,
//                       mean_reaction REAL NOT NULL (reactions in seconds); script, props TEXT
//                       NOT NULL (UTF-8); script_raw, props_raw BLOB NOT NULL (the CP1250 bytes as
//                       the module delivered them); percent REAL NOT NULL; user_break INTEGER NOT
//                       NULL; imported_from TEXT NOT NULL ('' when stored during the training,
//                       else the fallback file's name); stored_unix_ms INTEGER NOT NULL
//                       index trainings_by_patient (patient_id, started_unix_ms)
//
// Schema version 2 adds the history of settings changes:
//
//   settings_writes     id INTEGER PRIMARY KEY AUTOINCREMENT, change_key TEXT NOT NULL UNIQUE (a
//                       change offered twice is applied once), patient_id INTEGER NOT NULL
//                       REFERENCES patients(id), text TEXT NOT NULL, read_version INTEGER NOT NULL
//                       (the version the change was made on), version INTEGER NOT NULL (the version
//                       it became; 0 when it was kept aside because newer settings stood),
//                       workstation TEXT NOT NULL, made_unix_ms INTEGER NOT NULL (the workstation's
//                       clock; 0 when not told), stored_unix_ms INTEGER NOT NULL,
//                       other_workstation TEXT NOT NULL, other_version INTEGER NOT NULL (for an
//                       applied change, the version it replaced without its writer having read it
//                       and who had stored that one, else '' and 0; for a change kept aside, the
//                       newer version that stood and its writer), seen_unix_ms INTEGER NOT NULL
//                       DEFAULT 0 (when the workstation concerned was told: the replaced one, or
//                       the writer of a change kept aside)
//                       index settings_writes_by_patient (patient_id)
//
// Schema version 3 adds to `trainings`: start_level INTEGER NOT NULL DEFAULT 0 (the level number
// the training started at, 0 when not known), end_reason TEXT NOT NULL DEFAULT '' (how it ended,
// see TrainingRecord::endReason; '' when not known).
//
// Schema version 4: every training gets its number among its patient's trainings from the store
// itself, in the transaction that stores it, so two rooms storing one patient's trainings at once
// or trainings that waited offline never share a number:
//
//   patients            + last_training_number INTEGER NOT NULL DEFAULT 0 (the number given to
//                       the patient's latest training; the next one gets one more)
//   trainings           + training_number INTEGER NOT NULL (1 for the patient's first training),
//                       unique index trainings_by_number (patient_id, training_number)
//
// The trainings stored before get their numbers in the order they were started, and each
// patient's counter the highest of them.
//
// Schema version 5 adds a patient's goals and the notes of trainings (store/Goal.h):
//
//   goals               id INTEGER PRIMARY KEY AUTOINCREMENT, goal_key TEXT NOT NULL UNIQUE,
//                       patient_id INTEGER NOT NULL REFERENCES patients(id), measure TEXT NOT NULL
//                       ('share' or 'reaction'), threshold REAL NOT NULL (percent or seconds),
//                       level INTEGER NOT NULL, level_kind TEXT NOT NULL ('', 'pary' or 'kolekcje'),
//                       in_a_row INTEGER NOT NULL, from_day, target_day TEXT NOT NULL (YYYY-MM-DD or
//                       ''), workstation TEXT NOT NULL, made_unix_ms INTEGER NOT NULL (the
//                       workstation's clock, 0 when not told), stored_unix_ms INTEGER NOT NULL,
//                       removed_unix_ms INTEGER NOT NULL DEFAULT 0 (0 while the goal stands)
//                       index goals_by_patient (patient_id)
//   training_notes      id INTEGER PRIMARY KEY AUTOINCREMENT, note_key TEXT NOT NULL UNIQUE,
//                       training_key TEXT NOT NULL (the training's idempotency key), patient_id
//                       INTEGER NOT NULL REFERENCES patients(id), text TEXT NOT NULL, workstation
//                       TEXT NOT NULL, made_unix_ms, stored_unix_ms INTEGER NOT NULL; an edit is a
//                       new row, the newest made stands
//                       index training_notes_by_patient (patient_id, training_key)
//
// Schema version 6: the patient's identity apart from the results, removal, and a trail.
//
//   patients            + code TEXT UNIQUE ("P-0007": "P-" and the id, at least four digits; given
//                       by a trigger when the row is made, so every writer gets one), therapist TEXT
//                       (the login a patient is assigned to on a clinic's server; NULL for none),
//                       removed_unix_ms INTEGER, removed_os_user, removed_db_role, removed_reason
//                       TEXT (NULL while the patient is not removed; see RemovePatient)
//   trainings           - patient_name: a training names its patient by patient_id only
//   trail               id INTEGER PRIMARY KEY AUTOINCREMENT, at_unix_ms INTEGER NOT NULL,
//                       os_user, db_role ('' on the embedded engine), workstation, action,
//                       patient_code ('' when the step concerns no one patient), detail TEXT NOT
//                       NULL. Append-only: triggers refuse every UPDATE and DELETE. It never holds
//                       a patient's name, so it can outlive the patient.
//
// Schema version 7: every answer of a training, stored on its own as it is given, and a training
// stored as it starts, completed by its results:
//
//   trainings           + finished INTEGER NOT NULL DEFAULT 1 (0 while only the training's start
//                       is stored: a training whose host ended before the results came stays so;
//                       the trainings stored before were all finished)
//   answers             id INTEGER PRIMARY KEY AUTOINCREMENT, training_id INTEGER NOT NULL
//                       REFERENCES trainings(id), answer_number INTEGER NOT NULL (1 for the
//                       training's first; unique within the training: an answer offered twice is
//                       stored once), segment INTEGER NOT NULL (the level pass, from 1);
//                       input_time, evaluated_time, word_end_time, task_shown_time REAL NOT NULL
//                       (days since 30 December 1899 on the module's clock, local time);
//                       reaction_time, idle_time REAL NOT NULL (days, the module's own figures);
//                       reaction_ms INTEGER NOT NULL (from the end of the word to the input event,
//                       pauses left out); reaction_seconds, level_index, level_kind,
//                       level_position, set_id, tile_count, target_tile, chosen_tile (-1: none),
//                       correct, timed_out, replays, attempt, pauses, corrections, input (0
//                       unknown, 1 mouse, 2 touch, 3 keyboard), mode (0 detection, 1 analysis),
//                       tempo, captions_shown, words_cut, tile1_element .. tile6_element INTEGER
//                       NOT NULL; tile1_word .. tile6_word TEXT NOT NULL (UTF-8, as the patient
//                       saw them; '' past tile_count); stored_unix_ms INTEGER NOT NULL
//                       unique index answers_by_training (training_id, answer_number)
#include "store/SqliteSchema.h"

const std::vector<SchemaStep>& SqliteMigrations() {
    static const std::vector<SchemaStep> migrations = {
        {1, "patients, their settings and their trainings",
         R"sql(
CREATE TABLE patients (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    name_folded TEXT NOT NULL UNIQUE,
    archived INTEGER NOT NULL DEFAULT 0 CHECK (archived IN (0, 1)),
    created_unix_ms INTEGER NOT NULL
);
CREATE TABLE patient_settings (
    patient_id INTEGER PRIMARY KEY REFERENCES patients(id),
    text TEXT NOT NULL,
    version INTEGER NOT NULL,
    workstation TEXT NOT NULL,
    updated_unix_ms INTEGER NOT NULL
);
CREATE TABLE trainings (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    idempotency_key TEXT NOT NULL UNIQUE,
    patient_id INTEGER NOT NULL REFERENCES patients(id),
    patient_name TEXT NOT NULL,
    workstation TEXT NOT NULL,
    module_description TEXT NOT NULL,
    material_name TEXT NOT NULL,
    material_sha256 TEXT NOT NULL,
    material_pair_levels INTEGER NOT NULL,
    material_collection_levels INTEGER NOT NULL,
    started_unix_ms INTEGER NOT NULL,
    ended_unix_ms INTEGER NOT NULL,
    date REAL NOT NULL,
    work_time REAL NOT NULL,
    pause_time REAL NOT NULL,
    host_value1 INTEGER NOT NULL,
    host_value2 INTEGER NOT NULL,
    level_start INTEGER NOT NULL,
    level_stop INTEGER NOT NULL,
    correct INTEGER NOT NULL,
    incorrect INTEGER NOT NULL,
    total INTEGER NOT NULL,
    time_exp INTEGER NOT NULL,
    pauses_used INTEGER NOT NULL,
    repet_used INTEGER NOT NULL,
    correction_used INTEGER NOT NULL,
    score REAL NOT NULL,
    min_reaction REAL NOT NULL,
    max_reaction REAL NOT NULL,
    mean_reaction REAL NOT NULL,
    script TEXT NOT NULL,
    props TEXT NOT NULL,
    script_raw BLOB NOT NULL,
    props_raw BLOB NOT NULL,
    percent REAL NOT NULL,
    user_break INTEGER NOT NULL,
    imported_from TEXT NOT NULL,
    stored_unix_ms INTEGER NOT NULL
);
CREATE INDEX trainings_by_patient ON trainings(patient_id, started_unix_ms);
)sql"},
        {2, "every settings change kept with its key, and who is to be told of one",
         R"sql(
CREATE TABLE settings_writes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    change_key TEXT NOT NULL UNIQUE,
    patient_id INTEGER NOT NULL REFERENCES patients(id),
    text TEXT NOT NULL,
    read_version INTEGER NOT NULL,
    version INTEGER NOT NULL,
    workstation TEXT NOT NULL,
    made_unix_ms INTEGER NOT NULL,
    stored_unix_ms INTEGER NOT NULL,
    other_workstation TEXT NOT NULL,
    other_version INTEGER NOT NULL,
    seen_unix_ms INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX settings_writes_by_patient ON settings_writes(patient_id);
)sql"},
        {3, "the level a training started at and how it ended",
         R"sql(
ALTER TABLE trainings ADD COLUMN start_level INTEGER NOT NULL DEFAULT 0;
ALTER TABLE trainings ADD COLUMN end_reason TEXT NOT NULL DEFAULT '';
)sql"},
        {4, "each training numbered by the store among its patient's trainings",
         R"sql(
ALTER TABLE patients ADD COLUMN last_training_number INTEGER NOT NULL DEFAULT 0;
ALTER TABLE trainings ADD COLUMN training_number INTEGER NOT NULL DEFAULT 0;
WITH numbered AS (
    SELECT id, ROW_NUMBER() OVER (PARTITION BY patient_id ORDER BY started_unix_ms, id) AS n FROM trainings
)
UPDATE trainings SET training_number = numbered.n FROM numbered WHERE numbered.id = trainings.id;
CREATE UNIQUE INDEX trainings_by_number ON trainings(patient_id, training_number);
UPDATE patients SET last_training_number =
    (SELECT COALESCE(MAX(training_number), 0) FROM trainings WHERE trainings.patient_id = patients.id);
)sql"},
        {5, "a patient's goals and the notes of trainings",
         R"sql(
CREATE TABLE goals (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    goal_key TEXT NOT NULL UNIQUE,
    patient_id INTEGER NOT NULL REFERENCES patients(id),
    measure TEXT NOT NULL CHECK (measure IN ('share', 'reaction')),
    threshold REAL NOT NULL,
    level INTEGER NOT NULL,
    level_kind TEXT NOT NULL CHECK (level_kind IN ('', 'pary', 'kolekcje')),
    in_a_row INTEGER NOT NULL,
    from_day TEXT NOT NULL,
    target_day TEXT NOT NULL,
    workstation TEXT NOT NULL,
    made_unix_ms INTEGER NOT NULL,
    stored_unix_ms INTEGER NOT NULL,
    removed_unix_ms INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX goals_by_patient ON goals(patient_id);
CREATE TABLE training_notes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    note_key TEXT NOT NULL UNIQUE,
    training_key TEXT NOT NULL,
    patient_id INTEGER NOT NULL REFERENCES patients(id),
    text TEXT NOT NULL,
    workstation TEXT NOT NULL,
    made_unix_ms INTEGER NOT NULL,
    stored_unix_ms INTEGER NOT NULL
);
CREATE INDEX training_notes_by_patient ON training_notes(patient_id, training_key);
)sql"},
        {6, "patient codes, trainings by patient id only, removal, the trail",
         R"sql(
ALTER TABLE patients ADD COLUMN code TEXT;
UPDATE patients SET code = printf('P-%04d', id);
CREATE UNIQUE INDEX patients_by_code ON patients(code);
CREATE TRIGGER patients_code AFTER INSERT ON patients WHEN NEW.code IS NULL BEGIN
    UPDATE patients SET code = printf('P-%04d', NEW.id) WHERE id = NEW.id;
END;
ALTER TABLE patients ADD COLUMN therapist TEXT;
ALTER TABLE patients ADD COLUMN removed_unix_ms INTEGER;
ALTER TABLE patients ADD COLUMN removed_os_user TEXT;
ALTER TABLE patients ADD COLUMN removed_db_role TEXT;
ALTER TABLE patients ADD COLUMN removed_reason TEXT;
ALTER TABLE trainings DROP COLUMN patient_name;
CREATE TABLE trail (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    at_unix_ms INTEGER NOT NULL,
    os_user TEXT NOT NULL,
    db_role TEXT NOT NULL,
    workstation TEXT NOT NULL,
    action TEXT NOT NULL,
    patient_code TEXT NOT NULL,
    detail TEXT NOT NULL
);
CREATE TRIGGER trail_never_changed BEFORE UPDATE ON trail BEGIN
    SELECT RAISE(ABORT, 'the trail is append-only: its entries are never changed');
END;
CREATE TRIGGER trail_never_deleted BEFORE DELETE ON trail BEGIN
    SELECT RAISE(ABORT, 'the trail is append-only: its entries are never removed');
END;
)sql"},
        {7, "every answer of a training, and trainings stored as they start",
         R"sql(
ALTER TABLE trainings ADD COLUMN finished INTEGER NOT NULL DEFAULT 1 CHECK (finished IN (0, 1));
CREATE TABLE answers (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    training_id INTEGER NOT NULL REFERENCES trainings(id),
    answer_number INTEGER NOT NULL,
    segment INTEGER NOT NULL,
    input_time REAL NOT NULL,
    evaluated_time REAL NOT NULL,
    word_end_time REAL NOT NULL,
    task_shown_time REAL NOT NULL,
    reaction_time REAL NOT NULL,
    idle_time REAL NOT NULL,
    reaction_ms INTEGER NOT NULL,
    reaction_seconds INTEGER NOT NULL,
    level_index INTEGER NOT NULL,
    level_kind INTEGER NOT NULL,
    level_position INTEGER NOT NULL,
    set_id INTEGER NOT NULL,
    tile_count INTEGER NOT NULL,
    target_tile INTEGER NOT NULL,
    chosen_tile INTEGER NOT NULL,
    correct INTEGER NOT NULL,
    timed_out INTEGER NOT NULL,
    replays INTEGER NOT NULL,
    attempt INTEGER NOT NULL,
    pauses INTEGER NOT NULL,
    corrections INTEGER NOT NULL,
    input INTEGER NOT NULL,
    mode INTEGER NOT NULL,
    tempo INTEGER NOT NULL,
    captions_shown INTEGER NOT NULL,
    words_cut INTEGER NOT NULL,
    tile1_element INTEGER NOT NULL,
    tile2_element INTEGER NOT NULL,
    tile3_element INTEGER NOT NULL,
    tile4_element INTEGER NOT NULL,
    tile5_element INTEGER NOT NULL,
    tile6_element INTEGER NOT NULL,
    tile1_word TEXT NOT NULL,
    tile2_word TEXT NOT NULL,
    tile3_word TEXT NOT NULL,
    tile4_word TEXT NOT NULL,
    tile5_word TEXT NOT NULL,
    tile6_word TEXT NOT NULL,
    stored_unix_ms INTEGER NOT NULL
);
CREATE UNIQUE INDEX answers_by_training ON answers(training_id, answer_number);
)sql"},
    };
    return migrations;
}
