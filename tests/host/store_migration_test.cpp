// A database of an older schema version, made by that version's own steps with the rows its hosts
// wrote (the patient's name in every training row, no start level or end; from version 5 a goal
// and a note), brought up to the current schema by opening it: every patient, setting, training,
// goal and note is still there, field by field, what the old rows never knew reads back as not
// known, and new trainings go on beside them with the numbers after the old ones.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "PgTestServer.h"
#include "StoreTestSupport.h"
#include "store/Goal.h"
#include "store/OpenStore.h"
#include "store/PgConnection.h"
#include "store/PostgresSchema.h"
#include "store/Schema.h"
#include "store/SqliteSchema.h"
#include "tests/common/TempDir.h"

namespace {

using Value = std::variant<int64_t, double, std::string>;

// The columns of a version 1 training row, as that version named them, with what the record holds
// for each; the raw texts last.
std::vector<std::pair<std::string, Value>> Version1Row(const TrainingRecord& r) {
    static const char* const kColumns[] = {"idempotency_key",
                                           "patient_id",
                                           "patient_name",
                                           "workstation",
                                           "module_description",
                                           "material_name",
                                           "material_sha256",
                                           "material_pair_levels",
                                           "material_collection_levels",
                                           "started_unix_ms",
                                           "ended_unix_ms",
                                           "date",
                                           "work_time",
                                           "pause_time",
                                           "host_value1",
                                           "host_value2",
                                           "level_start",
                                           "level_stop",
                                           "correct",
                                           "incorrect",
                                           "total",
                                           "time_exp",
                                           "pauses_used",
                                           "repet_used",
                                           "correction_used",
                                           "score",
                                           "min_reaction",
                                           "max_reaction",
                                           "mean_reaction",
                                           "script",
                                           "props",
                                           "percent",
                                           "user_break",
                                           "imported_from"};
    std::map<std::string, Value> fields{{"patient_name", r.patientName}};
    VisitTrainingColumns(r, [&](const char* column, const char*, const auto& field) {
        using T = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<T, std::string>) {
            fields[column] = field;
        } else if constexpr (std::is_floating_point_v<T>) {
            fields[column] = static_cast<double>(field);
        } else {
            fields[column] = static_cast<int64_t>(field);
        }
    });
    std::vector<std::pair<std::string, Value>> row;
    for (const char* c : kColumns) row.emplace_back(c, fields.at(c));
    return row;
}

// Patients, settings and trainings of a small clinic, as version 1 kept them: the name of the
// patient as the training ran (one was renamed since) in every row. A store of version 5 or later
// also holds a goal and a note of the first patient.
struct Version1Data {
    struct PatientRow {
        int64_t id;
        std::string name;
        bool archived;
    };
    std::vector<PatientRow> patients = {{1, "Anna Nowak", false}, {2, "Zoë Łęcka", true}, {3, "Bartosz Żak", false}};
    std::map<int64_t, std::string> settings = {{1, "TolvamirEPoziom=3; "}, {3, "TolvamirCBSzybkosc=szybkie; "}};
    std::vector<TrainingRecord> trainings;
    Goal goal;
    TrainingNote note;

    Version1Data() {
        for (int i = 0; i < 7; ++i) {
            const PatientRow& p = patients[i % 3];
            TrainingRecord r =
                tvxtest::MakeTraining(p.id, 1798200000000 + i * 3600000, i, "gabinet-" + std::to_string(i % 2));
            r.id = 10 + i;
            r.patientName = i == 0 ? "Anna Nowakowa" : p.name;
            if (i == 4) tvxtest::MakeUnanswered(r);
            if (i == 5) r.importedFrom = "results.db.fallback.jsonl";
            trainings.push_back(r);
        }
        goal.key = "goal|gabinet-1|1798100000000|1";
        goal.patientId = 1;
        goal.threshold = 80;
        goal.level = 2;
        goal.inARow = 2;
        goal.fromDay = "2026-12-01";
        goal.targetDay = "2027-02-01";
        goal.workstation = "gabinet-1";
        goal.madeUnixMs = 1798100000000;
        goal.storedUnixMs = 1798100000500;
        note.key = "note|gabinet-1|1798210000000|1";
        note.trainingKey = trainings[0].idempotencyKey;
        note.patientId = 1;
        note.text = "zmęczona po nocy";
        note.workstation = "gabinet-1";
        note.madeUnixMs = 1798210000000;
        note.storedUnixMs = 1798210000500;
    }
    // The number the store gives the training among its patient's: in the order they were
    // started, and by id for one start.
    int64_t NumberOf(const TrainingRecord& r) const {
        int64_t number = 1;
        for (const TrainingRecord& o : trainings)
            if (o.patientId == r.patientId &&
                (o.startedUnixMs < r.startedUnixMs || (o.startedUnixMs == r.startedUnixMs && o.id < r.id)))
                ++number;
        return number;
    }
    // The goal and the note as a host of version 5 wrote them; the same SQL on both engines.
    std::string GoalAndNoteSql() const {
        auto text = [](const std::string& t) { return "'" + t + "'"; };
        return "INSERT INTO goals (goal_key, patient_id, measure, threshold, level, level_kind, in_a_row, "
               "from_day, target_day, workstation, made_unix_ms, stored_unix_ms) VALUES (" +
               text(goal.key) + ", " + std::to_string(goal.patientId) + ", 'share', " + std::to_string(goal.threshold) +
               ", " + std::to_string(goal.level) + ", '', " + std::to_string(goal.inARow) + ", " + text(goal.fromDay) +
               ", " + text(goal.targetDay) + ", " + text(goal.workstation) + ", " + std::to_string(goal.madeUnixMs) +
               ", " + std::to_string(goal.storedUnixMs) +
               ");\n"
               "INSERT INTO training_notes (note_key, training_key, patient_id, text, workstation, made_unix_ms, "
               "stored_unix_ms) VALUES (" +
               text(note.key) + ", " + text(note.trainingKey) + ", " + std::to_string(note.patientId) + ", " +
               text(note.text) + ", " + text(note.workstation) + ", " + std::to_string(note.madeUnixMs) + ", " +
               std::to_string(note.storedUnixMs) + ");";
    }
    std::string NameOf(int64_t id) const {
        for (const PatientRow& p : patients)
            if (p.id == id) return p.name;
        return "";
    }
};

constexpr const char* kLastNumbers =
    "UPDATE patients SET last_training_number = "
    "(SELECT COALESCE(MAX(training_number), 0) FROM trainings t WHERE t.patient_id = patients.id)";

std::string Marks(size_t n, bool numbered) {
    std::string marks;
    for (size_t i = 1; i <= n; ++i)
        marks += (i > 1 ? ", " : "") + (numbered ? "$" + std::to_string(i) : std::string("?"));
    return marks;
}

void ExpectEverythingKept(ResultsStore& store, const Version1Data& old, int version) {
    // The rows hold no start level or end: version 1 had no columns for them, and the later rows
    // here leave them at what the step that added them gave the rows before it.
    std::vector<TrainingRecord> before = old.trainings;
    for (TrainingRecord& r : before) {
        r.startLevel = 0;
        r.endReason = "";
        r.trainingNumber = old.NumberOf(r);
    }
    EXPECT_EQ(store.SchemaVersion(), kStoreSchemaVersion);
    ASSERT_EQ(store.Patients("", true).size(), old.patients.size());
    for (const Version1Data::PatientRow& row : old.patients) {
        std::optional<Patient> p = store.PatientById(row.id);
        ASSERT_TRUE(p) << row.name;
        EXPECT_EQ(p->name, row.name);
        EXPECT_EQ(p->archived, row.archived);
        EXPECT_EQ(p->createdUnixMs, 1790000000000 + row.id);
        EXPECT_EQ(p->code, "P-000" + std::to_string(row.id));
        EXPECT_FALSE(p->removal);
        std::optional<StoredSettings> s = store.LoadSettings(row.id);
        EXPECT_EQ(s ? s->text : "", old.settings.count(row.id) ? old.settings.at(row.id) : "") << row.name;
    }
    size_t compared = 0;
    for (const Version1Data::PatientRow& row : old.patients) {
        for (const TrainingRecord& got : store.History(row.id)) {
            auto it =
                std::find_if(before.begin(), before.end(), [&](const TrainingRecord& t) { return t.id == got.id; });
            ASSERT_NE(it, before.end()) << got.id;
            TrainingRecord expected = *it;
            expected.patientName = old.NameOf(it->patientId);  // the patient's name now, from the patient
            EXPECT_EQ(got, expected) << "training " << got.id;
            ++compared;
        }
    }
    EXPECT_EQ(compared, old.trainings.size());
    if (version >= 5) {
        std::vector<Goal> goals = store.Goals(old.goal.patientId, true);
        ASSERT_EQ(goals.size(), 1u);
        Goal expected = old.goal;
        expected.id = goals[0].id;
        expected.patientName = goals[0].patientName;
        EXPECT_EQ(goals[0], expected);
        std::vector<TrainingNote> notes = store.Notes(old.note.patientId);
        ASSERT_EQ(notes.size(), 1u);
        TrainingNote note = old.note;
        note.id = notes[0].id;
        note.patientName = notes[0].patientName;
        EXPECT_EQ(notes[0], note);
    }
    // The keys came along: the same training offered again is not stored twice.
    TrainingRecord again = old.trainings[3];
    again.id = 0;
    EXPECT_EQ(store.AddTraining(again), AddOutcome::AlreadyStored);
    EXPECT_EQ(again.id, old.trainings[3].id);
    // An old patient's next training is numbered after the old ones.
    TrainingRecord next = tvxtest::MakeTraining(1, 1798400000000, 6);
    next.patientName = old.NameOf(1);
    EXPECT_EQ(store.AddTraining(next), AddOutcome::Stored);
    const auto annas = std::count_if(old.trainings.begin(), old.trainings.end(),
                                     [](const TrainingRecord& t) { return t.patientId == 1; });
    EXPECT_EQ(next.trainingNumber, annas + 1);
    // New patients go on after the old ones, and a new training keeps all it has.
    Patient added = store.AddPatient("Ewa Kos");
    EXPECT_EQ(added.code, "P-0004");
    TrainingRecord later = tvxtest::MakeTraining(added.id, 1798300000000, 5);
    later.patientName = added.name;
    store.AddTraining(later);
    ASSERT_EQ(store.History(added.id).size(), 1u);
    EXPECT_EQ(store.History(added.id)[0], later);
}

// The rows of `old` in a database at `version`, made by the engine's own steps 1 .. version.
// Versions 1 and 2 hold trainings alike (step 2 added a table of settings changes only); from
// version 4 on a training row has its number and the patient the last number given.
void WriteSqlite(const std::string& path, int version, const Version1Data& old) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    auto exec = [&](const std::string& sql) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
    };
    exec(
        "CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY, description TEXT NOT NULL, "
        "applied_unix_ms INTEGER NOT NULL)");
    for (int v = 1; v <= version; ++v) {
        ASSERT_EQ(SqliteMigrations()[v - 1].version, v);
        exec(SqliteMigrations()[v - 1].sql);
        exec("INSERT INTO schema_migrations VALUES (" + std::to_string(v) + ", 'old', 0)");
    }
    for (const auto& p : old.patients)
        exec("INSERT INTO patients (id, name, name_folded, archived, created_unix_ms) VALUES (" + std::to_string(p.id) +
             ", '" + p.name + "', '" + FoldPatientName(p.name) + "', " + (p.archived ? "1" : "0") + ", " +
             std::to_string(1790000000000 + p.id) + ")");
    for (const auto& [id, text] : old.settings)
        exec("INSERT INTO patient_settings VALUES (" + std::to_string(id) + ", '" + text + "', 1, 'gabinet-1', 0)");
    for (const TrainingRecord& r : old.trainings) {
        std::vector<std::pair<std::string, Value>> row = Version1Row(r);
        if (version >= 4) row.emplace_back("training_number", old.NumberOf(r));
        std::string columns = "id";
        for (const auto& [c, v] : row) columns += ", " + c;
        sqlite3_stmt* s = nullptr;
        const std::string sql = "INSERT INTO trainings (" + columns +
                                ", script_raw, props_raw, stored_unix_ms) VALUES (" + Marks(row.size() + 3, false) +
                                ", 0)";
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        int i = 0;
        sqlite3_bind_int64(s, ++i, r.id);
        for (const auto& [c, v] : row) {
            ++i;
            if (auto* n = std::get_if<int64_t>(&v)) sqlite3_bind_int64(s, i, *n);
            if (auto* d = std::get_if<double>(&v)) sqlite3_bind_double(s, i, *d);
            if (auto* t = std::get_if<std::string>(&v))
                sqlite3_bind_text(s, i, t->data(), int(t->size()), SQLITE_TRANSIENT);
        }
        sqlite3_bind_blob(s, ++i, r.scriptRaw.data(), int(r.scriptRaw.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(s, ++i, r.propsRaw.data(), int(r.propsRaw.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(s), SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_finalize(s);
    }
    if (version >= 4) exec(kLastNumbers);
    if (version >= 5) exec(old.GoalAndNoteSql());
    sqlite3_close(db);
}

void WritePostgres(const std::string& address, int version, const Version1Data& old) {
    PgConnection db(address);
    db.Exec(
        "CREATE TABLE schema_migrations (version BIGINT PRIMARY KEY, description TEXT NOT NULL, "
        "applied_unix_ms BIGINT NOT NULL)");
    for (int v = 1; v <= version; ++v) {
        ASSERT_EQ(PostgresMigrations()[v - 1].version, v);
        db.ExecScript(PostgresMigrations()[v - 1].sql);
        db.Exec("INSERT INTO schema_migrations VALUES ($1, 'old', 0)", {int64_t{v}});
    }
    for (const auto& p : old.patients)
        db.Exec(
            "INSERT INTO patients (id, name, name_folded, archived, created_unix_ms) OVERRIDING SYSTEM VALUE "
            "VALUES ($1, $2, $3, $4, $5)",
            {p.id, p.name, FoldPatientName(p.name), int64_t{p.archived}, 1790000000000 + p.id});
    db.Exec("SELECT setval(pg_get_serial_sequence('patients', 'id'), 3)");
    for (const auto& [id, text] : old.settings)
        db.Exec("INSERT INTO patient_settings VALUES ($1, $2, 1, 'gabinet-1', 0)", {id, text});
    for (const TrainingRecord& r : old.trainings) {
        std::vector<std::pair<std::string, Value>> row = Version1Row(r);
        if (version >= 4) row.emplace_back("training_number", old.NumberOf(r));
        std::string columns = "id";
        std::vector<PgParam> params{PgParam(r.id)};
        for (const auto& [c, v] : row) {
            columns += ", " + c;
            std::visit([&](const auto& x) { params.push_back(PgParam(x)); }, v);
        }
        params.push_back(PgParam::Bytes(r.scriptRaw));
        params.push_back(PgParam::Bytes(r.propsRaw));
        db.Exec("INSERT INTO trainings (" + columns +
                    ", script_raw, props_raw, stored_unix_ms) OVERRIDING SYSTEM VALUE VALUES (" +
                    Marks(params.size(), true) + ", 0)",
                params);
    }
    db.Exec("SELECT setval(pg_get_serial_sequence('trainings', 'id'), 100)");
    if (version >= 4) db.Exec(kLastNumbers);
    if (version >= 5) db.ExecScript(old.GoalAndNoteSql());
}

class StoreMigration : public ::testing::TestWithParam<int> {};

TEST_P(StoreMigration, AnEmbeddedDatabaseKeepsEveryRecord) {
    tvxtest::TempDir folder("tvx_migrate");
    const std::string path = (folder / "results.db").string();
    const Version1Data old;
    WriteSqlite(path, GetParam(), old);
    std::unique_ptr<ResultsStore> store = OpenStore("sqlite:" + path);
    ExpectEverythingKept(*store, old, GetParam());
    // The earlier names in the training rows are gone from the file with their column.
    store.reset();
    EXPECT_EQ(tvxtest::ReadBytes(path).find("Anna Nowakowa"), std::string::npos);
}

TEST_P(StoreMigration, AServerDatabaseKeepsEveryRecord) {
    TVX_PG_SERVER_OR_SKIP(socketDir);
    const std::string address = pgtest::FreshDatabase(socketDir);
    const Version1Data old;
    WritePostgres(address, GetParam(), old);
    std::unique_ptr<ResultsStore> store = OpenStore(address);
    ExpectEverythingKept(*store, old, GetParam());
}

INSTANTIATE_TEST_SUITE_P(FromVersion, StoreMigration, ::testing::Values(1, 2, 5),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

}  // namespace
