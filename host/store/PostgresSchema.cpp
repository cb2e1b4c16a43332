// The tables of SqliteSchema.cpp in the server's types: INTEGER -> BIGINT, REAL -> DOUBLE
// PRECISION, BLOB -> BYTEA, INTEGER PRIMARY KEY AUTOINCREMENT -> BIGINT GENERATED ALWAYS AS
// IDENTITY. Names are compared through name_folded, which the host computes (FoldPatientName), so
// both engines fold names alike whatever the server's collation.
//
// Step 4 also makes two functions for the one statement that stores a training:
// - tevuno_write_guard(known, migration_lock) waits for a migration under way (the shared side of
//   the migration lock, whose key the caller passes) and then fails with SQLSTATE TVSCH, the
//   version found as its detail, when the database's schema is newer than `known`;
// - tevuno_number_training(known, migration_lock, patient, key) runs the guard, takes the patient's
//   row lock and, unless a training of that idempotency key is stored already (or there is no such
//   patient: NULL then), moves the patient's counter on and answers the new number.
// Step 7 adds the answers and the unfinished trainings (SqliteSchema.cpp); a login sees the
// answers of the trainings it sees (row-level security as in step 6), and the logins with rights
// on the trainings get SELECT and INSERT on the answers.
//
// Each statement inside a function reads the database anew, so it sees what committed while it
// waited for a lock (a migration, or another room storing the same record), which the calling
// statement, reading as the database was when it began, would not: a record offered by two rooms
// at once is numbered once, and no number is skipped.
//
// Step 6 adds, on the server only, who may read what (see PostgresAccess.h):
//   staff               login TEXT PRIMARY KEY, kind TEXT NOT NULL ('admin' or 'therapist'),
//                       granted_unix_ms BIGINT NOT NULL: the logins `store grant` made
//   row-level security  on patients (a therapist's login sees and writes only the patients whose
//                       `therapist` is that login; every other login with rights on the tables,
//                       an administrator's included, sees all), on patient_settings,
//                       settings_writes, trainings, goals and training_notes (the rows of a
//                       patient the login sees), and on trail (a therapist sees the entries of
//                       their own login)
//   triggers            a new patient's code, and a therapist's new patient assigned to them;
//                       a trail entry's time and db_role stamped by the server (current_user), and
//                       no UPDATE, DELETE or TRUNCATE of the trail for anyone
// The policies' subqueries name their tables when they are made, so a login's own temporary
// table of the same name cannot stand in for them. Logins that had rights on the tables before
// this step (granted by hand) keep them and get what the new tables need.
#include "store/PostgresSchema.h"

const std::vector<SchemaStep>& PostgresMigrations() {
    static const std::vector<SchemaStep> migrations = {
        {1, "patients, their settings and their trainings",
         R"sql(
CREATE TABLE patients (
    id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    name TEXT NOT NULL,
    name_folded TEXT NOT NULL UNIQUE,
    archived BIGINT NOT NULL DEFAULT 0 CHECK (archived IN (0, 1)),
    created_unix_ms BIGINT NOT NULL
);
CREATE TABLE patient_settings (
    patient_id BIGINT PRIMARY KEY REFERENCES patients(id),
    text TEXT NOT NULL,
    version BIGINT NOT NULL,
    workstation TEXT NOT NULL,
    updated_unix_ms BIGINT NOT NULL
);
CREATE TABLE trainings (
    id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    idempotency_key TEXT NOT NULL UNIQUE,
    patient_id BIGINT NOT NULL REFERENCES patients(id),
    patient_name TEXT NOT NULL,
    workstation TEXT NOT NULL,
    module_description TEXT NOT NULL,
    material_name TEXT NOT NULL,
    material_sha256 TEXT NOT NULL,
    material_pair_levels BIGINT NOT NULL,
    material_collection_levels BIGINT NOT NULL,
    started_unix_ms BIGINT NOT NULL,
    ended_unix_ms BIGINT NOT NULL,
    date DOUBLE PRECISION NOT NULL,
    work_time DOUBLE PRECISION NOT NULL,
    pause_time DOUBLE PRECISION NOT NULL,
    host_value1 BIGINT NOT NULL,
    host_value2 BIGINT NOT NULL,
    level_start BIGINT NOT NULL,
    level_stop BIGINT NOT NULL,
    correct BIGINT NOT NULL,
    incorrect BIGINT NOT NULL,
    total BIGINT NOT NULL,
    time_exp BIGINT NOT NULL,
    pauses_used BIGINT NOT NULL,
    repet_used BIGINT NOT NULL,
    correction_used BIGINT NOT NULL,
    score DOUBLE PRECISION NOT NULL,
    min_reaction DOUBLE PRECISION NOT NULL,
    max_reaction DOUBLE PRECISION NOT NULL,
    mean_reaction DOUBLE PRECISION NOT NULL,
    script TEXT NOT NULL,
    props TEXT NOT NULL,
    script_raw BYTEA NOT NULL,
    props_raw BYTEA NOT NULL,
    percent DOUBLE PRECISION NOT NULL,
    user_break BIGINT NOT NULL,
    imported_from TEXT NOT NULL,
    stored_unix_ms BIGINT NOT NULL
);
CREATE INDEX trainings_by_patient ON trainings(patient_id, started_unix_ms);
)sql"},
        {2, "every settings change kept with its key, and who is to be told of one",
         R"sql(
CREATE TABLE settings_writes (
    id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    change_key TEXT NOT NULL UNIQUE,
    patient_id BIGINT NOT NULL REFERENCES patients(id),
    text TEXT NOT NULL,
    read_version BIGINT NOT NULL,
    version BIGINT NOT NULL,
    workstation TEXT NOT NULL,
    made_unix_ms BIGINT NOT NULL,
    stored_unix_ms BIGINT NOT NULL,
    other_workstation TEXT NOT NULL,
    other_version BIGINT NOT NULL,
    seen_unix_ms BIGINT NOT NULL DEFAULT 0
);
CREATE INDEX settings_writes_by_patient ON settings_writes(patient_id);
)sql"},
        {3, "the level a training started at and how it ended",
         R"sql(
ALTER TABLE trainings ADD COLUMN start_level BIGINT NOT NULL DEFAULT 0;
ALTER TABLE trainings ADD COLUMN end_reason TEXT NOT NULL DEFAULT '';
)sql"},
        {4, "each training numbered by the store among its patient's trainings",
         R"sql(
ALTER TABLE patients ADD COLUMN last_training_number BIGINT NOT NULL DEFAULT 0;
ALTER TABLE trainings ADD COLUMN training_number BIGINT NOT NULL DEFAULT 0;
WITH numbered AS (
    SELECT id, ROW_NUMBER() OVER (PARTITION BY patient_id ORDER BY started_unix_ms, id) AS n FROM trainings
)
UPDATE trainings SET training_number = numbered.n FROM numbered WHERE numbered.id = trainings.id;
CREATE UNIQUE INDEX trainings_by_number ON trainings(patient_id, training_number);
UPDATE patients SET last_training_number =
    (SELECT COALESCE(MAX(training_number), 0) FROM trainings WHERE trainings.patient_id = patients.id);
CREATE FUNCTION tevuno_write_guard(known BIGINT, migration_lock BIGINT) RETURNS BOOLEAN LANGUAGE plpgsql VOLATILE AS $guard$
DECLARE
    found BIGINT;
BEGIN
    PERFORM pg_advisory_xact_lock_shared(migration_lock);
    SELECT COALESCE(MAX(version), 0) INTO found FROM schema_migrations;
    IF found > known THEN
        RAISE EXCEPTION 'the database has schema version %, newer than %', found, known
            USING ERRCODE = 'TVSCH', DETAIL = found::text;
    END IF;
    RETURN TRUE;
END
$guard$;
CREATE FUNCTION tevuno_number_training(known BIGINT, migration_lock BIGINT, patient BIGINT, key TEXT)
RETURNS BIGINT LANGUAGE plpgsql VOLATILE AS $number$
DECLARE
    number BIGINT;
BEGIN
    PERFORM tevuno_write_guard(known, migration_lock);
    PERFORM 1 FROM patients WHERE id = patient FOR UPDATE;
    IF EXISTS (SELECT 1 FROM trainings WHERE idempotency_key = key) THEN
        RETURN NULL;
    END IF;
    UPDATE patients SET last_training_number = last_training_number + 1 WHERE id = patient
        RETURNING last_training_number INTO number;
    RETURN number;
END
$number$;
)sql"},
        {5, "a patient's goals and the notes of trainings",
         R"sql(
CREATE TABLE goals (
    id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    goal_key TEXT NOT NULL UNIQUE,
    patient_id BIGINT NOT NULL REFERENCES patients(id),
    measure TEXT NOT NULL CHECK (measure IN ('share', 'reaction')),
    threshold DOUBLE PRECISION NOT NULL,
    level BIGINT NOT NULL,
    level_kind TEXT NOT NULL CHECK (level_kind IN ('', 'pary', 'kolekcje')),
    in_a_row BIGINT NOT NULL,
    from_day TEXT NOT NULL,
    target_day TEXT NOT NULL,
    workstation TEXT NOT NULL,
    made_unix_ms BIGINT NOT NULL,
    stored_unix_ms BIGINT NOT NULL,
    removed_unix_ms BIGINT NOT NULL DEFAULT 0
);
CREATE INDEX goals_by_patient ON goals(patient_id);
CREATE TABLE training_notes (
    id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    note_key TEXT NOT NULL UNIQUE,
    training_key TEXT NOT NULL,
    patient_id BIGINT NOT NULL REFERENCES patients(id),
    text TEXT NOT NULL,
    workstation TEXT NOT NULL,
    made_unix_ms BIGINT NOT NULL,
    stored_unix_ms BIGINT NOT NULL
);
CREATE INDEX training_notes_by_patient ON training_notes(patient_id, training_key);
)sql"},
        {6, "patient codes, trainings by patient id only, removal, the trail",
         R"sql(
ALTER TABLE patients ADD COLUMN code TEXT;
UPDATE patients SET code = 'P-' || lpad(id::text, greatest(4, length(id::text)), '0');
ALTER TABLE patients ALTER COLUMN code SET NOT NULL;
ALTER TABLE patients ADD CONSTRAINT patients_code_key UNIQUE (code);
ALTER TABLE patients
    ADD COLUMN therapist TEXT,
    ADD COLUMN removed_unix_ms BIGINT,
    ADD COLUMN removed_os_user TEXT,
    ADD COLUMN removed_db_role TEXT,
    ADD COLUMN removed_reason TEXT;
ALTER TABLE trainings DROP COLUMN patient_name;
CREATE TABLE staff (
    login TEXT PRIMARY KEY,
    kind TEXT NOT NULL CHECK (kind IN ('admin', 'therapist')),
    granted_unix_ms BIGINT NOT NULL
);
CREATE TABLE trail (
    id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    at_unix_ms BIGINT NOT NULL,
    os_user TEXT NOT NULL,
    db_role TEXT NOT NULL,
    workstation TEXT NOT NULL,
    action TEXT NOT NULL,
    patient_code TEXT NOT NULL,
    detail TEXT NOT NULL
);

CREATE FUNCTION tevuno_new_patient() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    NEW.code := 'P-' || lpad(NEW.id::text, greatest(4, length(NEW.id::text)), '0');
    IF NEW.therapist IS NULL AND EXISTS (SELECT 1 FROM staff WHERE login = current_user AND kind = 'therapist') THEN
        NEW.therapist := current_user;
    END IF;
    RETURN NEW;
END $$;
CREATE TRIGGER patients_new BEFORE INSERT ON patients FOR EACH ROW EXECUTE FUNCTION tevuno_new_patient();

CREATE FUNCTION tevuno_trail_stamp() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    NEW.db_role := current_user;
    NEW.at_unix_ms := (EXTRACT(EPOCH FROM clock_timestamp()) * 1000)::bigint;
    RETURN NEW;
END $$;
CREATE TRIGGER trail_stamp BEFORE INSERT ON trail FOR EACH ROW EXECUTE FUNCTION tevuno_trail_stamp();
CREATE FUNCTION tevuno_trail_kept() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    RAISE EXCEPTION 'the trail is append-only: its entries are never changed or removed';
END $$;
CREATE TRIGGER trail_kept BEFORE UPDATE OR DELETE ON trail FOR EACH ROW EXECUTE FUNCTION tevuno_trail_kept();
CREATE TRIGGER trail_kept_whole BEFORE TRUNCATE ON trail FOR EACH STATEMENT EXECUTE FUNCTION tevuno_trail_kept();

ALTER TABLE patients ENABLE ROW LEVEL SECURITY;
CREATE POLICY patients_of_the_login ON patients
    USING (therapist = current_user
           OR NOT EXISTS (SELECT 1 FROM staff s WHERE s.login = current_user AND s.kind = 'therapist'));
ALTER TABLE patient_settings ENABLE ROW LEVEL SECURITY;
CREATE POLICY settings_of_seen_patients ON patient_settings
    USING (EXISTS (SELECT 1 FROM patients p WHERE p.id = patient_id));
ALTER TABLE settings_writes ENABLE ROW LEVEL SECURITY;
CREATE POLICY settings_writes_of_seen_patients ON settings_writes
    USING (EXISTS (SELECT 1 FROM patients p WHERE p.id = patient_id));
ALTER TABLE goals ENABLE ROW LEVEL SECURITY;
CREATE POLICY goals_of_seen_patients ON goals USING (EXISTS (SELECT 1 FROM patients p WHERE p.id = patient_id));
ALTER TABLE training_notes ENABLE ROW LEVEL SECURITY;
CREATE POLICY notes_of_seen_patients ON training_notes
    USING (EXISTS (SELECT 1 FROM patients p WHERE p.id = patient_id));
ALTER TABLE trainings ENABLE ROW LEVEL SECURITY;
CREATE POLICY trainings_of_seen_patients ON trainings
    USING (EXISTS (SELECT 1 FROM patients p WHERE p.id = patient_id));
ALTER TABLE trail ENABLE ROW LEVEL SECURITY;
CREATE POLICY trail_of_the_login ON trail
    USING (db_role = current_user
           OR NOT EXISTS (SELECT 1 FROM staff s WHERE s.login = current_user AND s.kind = 'therapist'));

DO $$
DECLARE
    grantee oid;
BEGIN
    FOR grantee IN
        SELECT DISTINCT (aclexplode(relacl)).grantee FROM pg_class WHERE oid = 'patients'::regclass
    LOOP
        IF grantee = 0 THEN
            GRANT SELECT ON staff TO PUBLIC;
            GRANT SELECT, INSERT ON trail TO PUBLIC;
        ELSIF grantee <> (SELECT relowner FROM pg_class WHERE oid = 'patients'::regclass) THEN
            EXECUTE format('GRANT SELECT ON staff TO %I', pg_get_userbyid(grantee));
            EXECUTE format('GRANT SELECT, INSERT ON trail TO %I', pg_get_userbyid(grantee));
        END IF;
    END LOOP;
END $$;
)sql"},
        {7, "every answer of a training, and trainings stored as they start",
         R"sql(
ALTER TABLE trainings ADD COLUMN finished BIGINT NOT NULL DEFAULT 1 CHECK (finished IN (0, 1));
CREATE TABLE answers (
    id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    training_id BIGINT NOT NULL REFERENCES trainings(id),
    answer_number BIGINT NOT NULL,
    segment BIGINT NOT NULL,
    input_time DOUBLE PRECISION NOT NULL,
    evaluated_time DOUBLE PRECISION NOT NULL,
    word_end_time DOUBLE PRECISION NOT NULL,
    task_shown_time DOUBLE PRECISION NOT NULL,
    reaction_time DOUBLE PRECISION NOT NULL,
    idle_time DOUBLE PRECISION NOT NULL,
    reaction_ms BIGINT NOT NULL,
    reaction_seconds BIGINT NOT NULL,
    level_index BIGINT NOT NULL,
    level_kind BIGINT NOT NULL,
    level_position BIGINT NOT NULL,
    set_id BIGINT NOT NULL,
    tile_count BIGINT NOT NULL,
    target_tile BIGINT NOT NULL,
    chosen_tile BIGINT NOT NULL,
    correct BIGINT NOT NULL,
    timed_out BIGINT NOT NULL,
    replays BIGINT NOT NULL,
    attempt BIGINT NOT NULL,
    pauses BIGINT NOT NULL,
    corrections BIGINT NOT NULL,
    input BIGINT NOT NULL,
    mode BIGINT NOT NULL,
    tempo BIGINT NOT NULL,
    captions_shown BIGINT NOT NULL,
    words_cut BIGINT NOT NULL,
    tile1_element BIGINT NOT NULL,
    tile2_element BIGINT NOT NULL,
    tile3_element BIGINT NOT NULL,
    tile4_element BIGINT NOT NULL,
    tile5_element BIGINT NOT NULL,
    tile6_element BIGINT NOT NULL,
    tile1_word TEXT NOT NULL,
    tile2_word TEXT NOT NULL,
    tile3_word TEXT NOT NULL,
    tile4_word TEXT NOT NULL,
    tile5_word TEXT NOT NULL,
    tile6_word TEXT NOT NULL,
    stored_unix_ms BIGINT NOT NULL
);
CREATE UNIQUE INDEX answers_by_training ON answers(training_id, answer_number);
ALTER TABLE answers ENABLE ROW LEVEL SECURITY;
CREATE POLICY answers_of_seen_trainings ON answers
    USING (EXISTS (SELECT 1 FROM trainings t WHERE t.id = training_id));
DO $$
DECLARE
    grantee oid;
BEGIN
    FOR grantee IN
        SELECT DISTINCT (aclexplode(relacl)).grantee FROM pg_class WHERE oid = 'trainings'::regclass
    LOOP
        IF grantee = 0 THEN
            GRANT SELECT, INSERT ON answers TO PUBLIC;
        ELSIF grantee <> (SELECT relowner FROM pg_class WHERE oid = 'trainings'::regclass) THEN
            EXECUTE format('GRANT SELECT, INSERT ON answers TO %I', pg_get_userbyid(grantee));
        END IF;
    END LOOP;
END $$;
)sql"},
    };
    return migrations;
}
