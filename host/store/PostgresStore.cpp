/*
 * Keeps patients, their settings, trainings, answers, goals, notes and the trail in a PostgreSQL
 * database that several workstations share. Public calls that reach the database go through Run,
 * which reopens a lost connection and decides from the Retry value whether the work may be done
 * again. Trainings and answers go as one prepared statement with its own schema guard; the other
 * writes open a transaction, call GuardSchema first and reach Commit last. The calls share one
 * connection, with the lost_ flag and two prepared flags that must follow its state.
 */
#include "store/PostgresStore.h"

#include <type_traits>
#include <utility>

#include "store/PatientName.h"
#include "store/PatientRules.h"
#include "store/PgConnection.h"
#include "store/PostgresSchema.h"
#include "store/Schema.h"
#include "store/StoreInterrupt.h"
#include "store/Trail.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Translate.h"

namespace {

// Milliseconds since 1970 by the server's clock, as the embedded engine takes its database's.
constexpr const char* kNowMs = "(EXTRACT(EPOCH FROM clock_timestamp()) * 1000)::bigint";

// Hosts opening one database at once take turns at the schema steps under this lock.
constexpr int64_t kMigrationLock = 0x74657675'6e6f0001;  // "tevuno", step lock 1

// Names are ordered by their bytes, whatever the server's collation, so both engines list
// patients in the same order.
constexpr const char* kPatientColumns =
    "SELECT id, name, archived, created_unix_ms, code, therapist, removed_unix_ms, removed_os_user, removed_db_role, "
    "removed_reason FROM patients ";
// Starts with AND, so it can only follow a WHERE condition. Queries that leave it out see removed
// patients too, which the checks for a taken name rely on.
constexpr const char* kNotRemoved = " AND removed_unix_ms IS NULL";

// Reads by position: the order here must match kPatientColumns and also the RETURNING list in
// AddPatient, which repeats those columns by hand. A column added in one place has to be added in
// all three.
Patient ReadPatient(const PgResult& r, int row) {
    Patient p;
    p.id = r.Int(row, 0);
    p.name = r.Text(row, 1);
    p.archived = r.Int(row, 2) != 0;
    p.createdUnixMs = r.Int(row, 3);
    p.code = r.Text(row, 4);
    p.therapist = r.Text(row, 5);
    // removed_unix_ms decides alone whether the patient counts as removed; the other three removal
    // columns are read only when it is not null.
    if (!r.IsNull(row, 6)) p.removal = Removal{r.Int(row, 6), r.Text(row, 7), r.Text(row, 8), r.Text(row, 9)};
    return p;
}

// The server keeps texts in UTF-8 only and refuses a record with any other byte in a text, which
// would then wait in the fallback file for ever. Such a text (a material file named on a
// system that wrote its names in CP1250) is taken as CP1250, the module's own encoding.
PgParam Param(const std::string& v) {
    // Text that is valid UTF-8 already passes unchanged, plain ASCII included, so conversion
    // touches only texts the server would refuse.
    return PgParam(IsUtf8(v) ? v : Cp1250ToUtf8(v));
}
PgParam Param(int64_t v) {
    return PgParam(v);
}
PgParam Param(int32_t v) {
    return PgParam(v);
}
PgParam Param(double v) {
    return PgParam(v);
}
// Widened to double because SqlType casts float fields to double precision as well; Read narrows
// the value back to float, which gives the same number.
PgParam Param(float v) {
    return PgParam(static_cast<double>(v));
}

// The Read overloads are the counterpart of Param: the column visitors hand over a field and its
// type picks the overload, so a record is read with the same field list that wrote it. A new field
// type needs a Param, a Read and a look at SqlType.
void Read(const PgResult& r, int row, int column, std::string& v) {
    v = r.Text(row, column);
}
void Read(const PgResult& r, int row, int column, int64_t& v) {
    v = r.Int(row, column);
}
void Read(const PgResult& r, int row, int column, int32_t& v) {
    // The server holds the value as bigint and the cast does no range check, so the column must
    // only hold what fits in 32 bits.
    v = static_cast<int32_t>(r.Int(row, column));
}
void Read(const PgResult& r, int row, int column, double& v) {
    v = r.Double(row, column);
}
void Read(const PgResult& r, int row, int column, float& v) {
    v = static_cast<float>(r.Double(row, column));
}

std::string NoPatient(int64_t id) {
    return NoPatientWhy(id);
}

}  // namespace

// The order matters. The description is taken before Migrate, whose errors quote it, and Prepare
// sets the session's time limits before the first schema statement, so waiting for another host's
// migration is bounded too.
PostgresStore::PostgresStore(const std::string& conninfo, const StoreOptions& options)
    : conninfo_(conninfo), options_(options) {
    // When the options carry no interrupt, -1 goes to the connection in place of a descriptor.
    db_ = std::make_unique<PgConnection>(
        conninfo_, PgLimits{options_.statementTimeoutMs, options_.interrupt ? options_.interrupt->Fd() : -1});
    describe_ = db_->Describe();
    Prepare();
    Run(Retry::IfUntouched, [&] { Migrate(); });
}

// Defined here, where PgConnection is a complete type, as std::unique_ptr needs for deleting it.
PostgresStore::~PostgresStore() = default;

// The last argument of set_config, false, makes each setting last for the session and not just for
// one transaction. A new connection starts without them, so Run calls this again after each
// reconnect. With a statement limit of 10000 ms the idle limit becomes 30000ms.
void PostgresStore::Prepare() {
    // A write that waits for another workstation's lock gives up after the busy timeout, as the
    // embedded engine's does; no statement runs longer than the statement limit; and a host that
    // stopped in the middle of a transaction (frozen, its network gone) holds no patient's row
    // lock for longer than a few statements would take.
    db_->Exec(
        "SELECT set_config('lock_timeout', $1, false), set_config('statement_timeout', $2, false), "
        "set_config('idle_in_transaction_session_timeout', $3, false)",
        {std::to_string(options_.busyTimeoutMs) + "ms", std::to_string(options_.statementTimeoutMs) + "ms",
         std::to_string(3 * options_.statementTimeoutMs) + "ms"});
}

// Runs the call at most twice, and the second time only after a lost connection. Retry::Always is
// for work that may safely be repeated: reads, writes that set the same value, and records found
// again by their key. Retry::IfUntouched is for the rest and repeats only if no statement had
// succeeded in the failed attempt. The call is run again from its start, so a lambda must open its
// own transaction and must not depend on what an earlier attempt left behind.
template <class Call>
auto PostgresStore::Run(Retry retry, Call&& call) -> decltype(call()) {
    for (int attempt = 0;; ++attempt) {
        // Prepared statements and session settings live in the server's session and vanish with
        // it. The flags are therefore cleared so that the statements are prepared again, and
        // Prepare sets the limits again. lost_ is cleared last: if Prepare throws, a flag that was
        // set stays set and the next call reconnects once more.
        if (lost_ || !db_->Healthy()) {
            db_->Reconnect();
            addTrainingPrepared_ = false;
            addAnswerPrepared_ = false;
            Prepare();
            lost_ = false;
        }
        // Taken after any reconnect, so that the statements of Prepare do not count as work of the
        // call.
        uint64_t before = db_->Succeeded();
        try {
            return call();
        } catch (const PgError& e) {
            // Errors the server reported, such as a broken constraint or a timeout, would come
            // back the same way and go to the caller at once.
            if (!e.connectionLost) throw;
            // libpq may not have noticed yet; the connection is opened again before its next use.
            lost_ = true;
            // A statement that succeeded before the loss may have had an effect. If the answer to
            // a commit was lost, nobody here knows whether the server carried it out, and an equal
            // counter is the proof that nothing had been done.
            bool untouched = db_->Succeeded() == before;
            if (attempt > 0 || (retry == Retry::IfUntouched && !untouched)) throw;
        }
    }
}

// Brings the database to this host's schema in one transaction: either all outstanding steps are
// committed or none. The lock comes first and lasts until the transaction ends, so a second host
// waits and then reads the version the first one left.
void PostgresStore::Migrate() {
    PgTransaction tx(*db_);
    db_->Exec("SELECT pg_advisory_xact_lock($1)", {kMigrationLock});
    // Asked first, so that a workstation's account without the right to create tables can still
    // open a database that is up to date.
    if (db_->Exec("SELECT to_regclass('schema_migrations') IS NULL").Bool(0, 0)) {
        // A command that only reads makes no tables.
        if (!options_.create)
            throw StoreError(
                Fmt(Tr("the database %s holds no results store yet; tevuno-host store migrate makes its tables"),
                    describe_),
                StoreProblem::NoStore);
        // The table is made inside the same transaction as the steps, so no other host can find it
        // without them. COALESCE then gives version 0 for the empty table and the steps start from
        // the first.
        db_->Exec(
            "CREATE TABLE schema_migrations (version BIGINT PRIMARY KEY, description TEXT NOT NULL, "
            "applied_unix_ms BIGINT NOT NULL)");
    }
    int version = static_cast<int>(db_->Exec("SELECT COALESCE(MAX(version), 0) FROM schema_migrations").Int(0, 0));
    if (version > kStoreSchemaVersion)
        throw StoreError(Fmt(Tr("the database %s has schema version %d, newer than this host knows (%d); it was "
                                "written by a newer host, use that one"),
                             describe_, version, kStoreSchemaVersion),
                         StoreProblem::NewerSchema);
    // Steps up to the stored version are skipped: at version 3, step 3 is passed over and step 4
    // runs. Each step records its own row, from which MAX(version) finds the place next time. This
    // relies on the steps being listed oldest first.
    for (const SchemaStep& m : PostgresMigrations()) {
        if (m.version <= version) continue;
        db_->ExecScript(m.sql);
        db_->Exec(
            std::string("INSERT INTO schema_migrations (version, description, applied_unix_ms) VALUES ($1, $2, ") +
                kNowMs + ")",
            {int64_t{m.version}, std::string(m.description)});
    }
    tx.Commit();
}

// Must be called inside a transaction and before its writes. The advisory lock belongs to the
// transaction, so outside one it would be released as soon as this statement ended and would hold
// off no migration during the write. The version is in column 1, because column 0 is the empty
// result of the lock call.
void PostgresStore::GuardSchema() {
    // Shared with every other writer, exclusive with a migration: a newer host that changes the
    // schema waits for the writes under way, and every write after it sees the new version.
    int version = static_cast<int>(
        db_->Exec("SELECT pg_advisory_xact_lock_shared($1), COALESCE(MAX(version), 0) FROM schema_migrations",
                  {kMigrationLock})
            .Int(0, 1));
    if (version > kStoreSchemaVersion)
        throw StoreError(NewerSchema(std::to_string(version)), StoreProblem::NewerSchema);
}

// Takes the version as text because it comes from two places: GuardSchema has a number, while the
// prepared statements deliver it in the detail of a server error.
std::string PostgresStore::NewerSchema(const std::string& version) const {
    return Fmt(Tr("the database %s was brought to schema version %s by a newer host while this one (schema %d) was "
                  "running; this host no longer writes to it, update it"),
               describe_, version, kStoreSchemaVersion);
}

std::string PostgresStore::Describe() const {
    return describe_;
}

int PostgresStore::SchemaVersion() {
    return Run(Retry::Always, [&] {
        return static_cast<int>(db_->Exec("SELECT COALESCE(MAX(version), 0) FROM schema_migrations").Int(0, 0));
    });
}

std::vector<Patient> PostgresStore::Patients(const std::string& search, bool includeArchived) {
    return Run(Retry::Always, [&] {
        // strpos looks for plain text, so % and _ in a search have no special meaning as they
        // would with LIKE. A search that folds to empty text is found at position 1 of every name
        // and so lists everyone.
        std::string sql = std::string(kPatientColumns) + "WHERE strpos(name_folded, $1) > 0" + kNotRemoved;
        if (!includeArchived) sql += " AND archived = 0";
        sql += " ORDER BY name_folded COLLATE \"C\", id";
        PgResult r = db_->Exec(sql, {FoldPatientName(TidyPatientName(search))});
        std::vector<Patient> out;
        for (int i = 0; i < r.Rows(); ++i) out.push_back(ReadPatient(r, i));
        return out;
    });
}

// Accepts either a name or a patient code and tries both in one query. Removed patients are left
// out, archived ones are not.
std::optional<Patient> PostgresStore::FindPatient(const std::string& name) {
    return Run(Retry::Always, [&]() -> std::optional<Patient> {
        const std::string folded = FoldPatientName(TidyPatientName(name));
        // One patient's name can equal another's code. True sorts after false, so DESC puts the
        // match by name first and row 0 prefers it to the match by code.
        PgResult r = db_->Exec(std::string(kPatientColumns) + "WHERE (name_folded = $1 OR code = $2)" + kNotRemoved +
                                   " ORDER BY name_folded = $1 DESC",
                               {folded, NormalisedPatientCode(name)});
        if (r.Rows() == 0) return std::nullopt;
        return ReadPatient(r, 0);
    });
}

// Unlike FindPatient, this also returns removed patients; a caller that must not act on them has
// to look at the removal field.
std::optional<Patient> PostgresStore::PatientById(int64_t id) {
    return Run(Retry::Always, [&]() -> std::optional<Patient> {
        PgResult r = db_->Exec(std::string(kPatientColumns) + "WHERE id = $1", {id});
        if (r.Rows() == 0) return std::nullopt;
        return ReadPatient(r, 0);
    });
}

// The name is checked and tidied before any database work, and the folded form decides whether two
// names are the same. A new patient has no key by which a repeat could be recognised: after a lost
// answer, a second attempt could meet its own row and report the name as taken, hence
// Retry::IfUntouched.
Patient PostgresStore::AddPatient(const std::string& name) {
    const NameCheck check = CheckPatientName(name);
    if (check.fault != NameFault::None) throw StoreError(NameFaultText(check), StoreProblem::NameRefused);
    const std::string& tidy = check.name;
    std::string folded = FoldPatientName(tidy);
    return Run(Retry::IfUntouched, [&] {
        try {
            PgTransaction tx(*db_);
            GuardSchema();
            // Asked without kNotRemoved, so a removed patient holds the name until the purge.
            // Asking first also gives a message that can say who has the name, which the error
            // from the insert cannot.
            PgResult taken = db_->Exec(std::string(kPatientColumns) + "WHERE name_folded = $1", {folded});
            if (taken.Rows() > 0) throw StoreError(NameTakenWhy(ReadPatient(taken, 0)), StoreProblem::NameTaken);
            // The code (and, for a therapist's login, the therapist) come from a trigger.
            PgResult r = db_->Exec(std::string("INSERT INTO patients (name, name_folded, archived, created_unix_ms) "
                                               "VALUES ($1, $2, 0, ") +
                                       kNowMs +
                                       ") RETURNING id, name, archived, created_unix_ms, code, therapist, "
                                       "removed_unix_ms, removed_os_user, removed_db_role, removed_reason",
                                   {tidy, folded});
            Patient p = ReadPatient(r, 0);
            tx.Commit();
            return p;
        } catch (const PgError& e) {
            // Another workstation added the same name between the question and the insert.
            if (e.sqlState == "23505")
                throw StoreError(Fmt(Tr("there is a patient called \"%s\" already"), tidy), StoreProblem::NameTaken);
            throw;
        }
    });
}

// Follows the same path as AddPatient, with the unique index as the last word when two
// workstations choose one name at the same moment.
void PostgresStore::RenamePatient(int64_t id, const std::string& name) {
    const NameCheck check = CheckPatientName(name);
    if (check.fault != NameFault::None) throw StoreError(NameFaultText(check), StoreProblem::NameRefused);
    const std::string& tidy = check.name;
    std::string folded = FoldPatientName(tidy);
    Run(Retry::IfUntouched, [&] {
        try {
            PgTransaction tx(*db_);
            GuardSchema();
            // The patient's own row is left out of the check, so a change of spelling that folds
            // to the same text is allowed.
            PgResult taken =
                db_->Exec(std::string(kPatientColumns) + "WHERE name_folded = $1 AND id <> $2", {folded, id});
            if (taken.Rows() > 0) throw StoreError(NameTakenWhy(ReadPatient(taken, 0)), StoreProblem::NameTaken);
            PgResult r = db_->Exec("UPDATE patients SET name = $1, name_folded = $2 WHERE id = $3", {tidy, folded, id});
            // No row changed means there is no such patient. The throw comes before Commit, as for
            // the other refusals here.
            if (r.Affected() == 0) throw StoreError(NoPatient(id));
            tx.Commit();
        } catch (const PgError& e) {
            if (e.sqlState == "23505")
                throw StoreError(Fmt(Tr("there is a patient called \"%s\" already"), tidy), StoreProblem::NameTaken);
            throw;
        }
    });
}

// Setting the flag to the same value twice leaves the same row, so this may be retried freely. An
// unknown id is an error and not a silent success.
void PostgresStore::SetArchived(int64_t id, bool archived) {
    Run(Retry::Always, [&] {
        PgTransaction tx(*db_);
        GuardSchema();
        PgResult r = db_->Exec("UPDATE patients SET archived = $1 WHERE id = $2", {int64_t{archived ? 1 : 0}, id});
        if (r.Affected() == 0) throw StoreError(NoPatient(id));
        tx.Commit();
    });
}

// Has no Run of its own, because WriteSettings calls it inside a transaction. A connection lost
// here must reach the outer Run, which repeats the whole transaction; a retry at this level would
// go on with a new connection and without the transaction's locks.
std::optional<StoredSettings> PostgresStore::LoadSettingsNow(int64_t patientId) {
    PgResult r = db_->Exec(
        "SELECT text, version, workstation, updated_unix_ms FROM patient_settings WHERE patient_id = $1", {patientId});
    if (r.Rows() == 0) return std::nullopt;
    StoredSettings out;
    out.text = r.Text(0, 0);
    out.version = r.Int(0, 1);
    out.workstation = r.Text(0, 2);
    out.updatedUnixMs = r.Int(0, 3);
    return out;
}

std::optional<StoredSettings> PostgresStore::LoadSettings(int64_t patientId) {
    return Run(Retry::Always, [&] { return LoadSettingsNow(patientId); });
}

// Stores one workstation's change to a patient's settings and notices when it would replace
// settings that workstation had not read. Example: version 5 is stored by room A, and room B sends
// a change based on version 4. Under KeepNewer the change is refused and version 5 comes back in
// newer; otherwise it becomes version 6 and the old settings come back in overwritten. Either way
// the change is logged in settings_writes, which serves both repeats and notices.
SettingsWrite PostgresStore::WriteSettings(const SettingsChange& change, SettingsPolicy policy) {
    // A change offered again (its first answer lost with the connection) finds its key: retrying
    // is harmless.
    return Run(Retry::Always, [&] {
        PgTransaction tx(*db_);
        GuardSchema();
        // The patient's row lock puts concurrent writers of one patient's settings in order, the
        // first write of all included (there is no settings row yet to lock).
        if (db_->Exec("SELECT id FROM patients WHERE id = $1 FOR UPDATE", {change.patientId}).Rows() == 0)
            throw StoreError(NoPatient(change.patientId));
        SettingsWrite result;
        // Asked after the row lock is held, so two offers of one change cannot both find the key
        // absent.
        PgResult seen = db_->Exec("SELECT version FROM settings_writes WHERE change_key = $1", {change.key});
        if (seen.Rows() > 0) {
            result.repeated = true;
            result.version = seen.Int(0, 0);
            // A logged version of 0 means the change was refused, since applied versions start at
            // 1. In that case the settings are loaded afresh and may be newer than those that
            // caused the refusal.
            result.applied = result.version > 0;
            if (!result.applied) result.newer = LoadSettingsNow(change.patientId);
            tx.Commit();
            return result;
        }
        std::optional<StoredSettings> current = LoadSettingsNow(change.patientId);
        // Settings of this same workstation are its own earlier change, never another's to protect.
        const bool unseen =
            current && current->version != change.readVersion && current->workstation != change.workstation;
        const bool apply = !(unseen && policy == SettingsPolicy::KeepNewer);
        if (apply) {
            if (unseen) result.overwritten = current;
            result.version = current ? current->version + 1 : 1;
            // One statement covers the first write and later ones. Overwriting without comparing
            // versions is sound here because the patient's row lock keeps other writers out
            // between the read of current and this line.
            db_->Exec(std::string("INSERT INTO patient_settings (patient_id, text, version, workstation, "
                                  "updated_unix_ms) VALUES ($1, $2, $3, $4, ") +
                          kNowMs +
                          ") ON CONFLICT (patient_id) DO UPDATE SET text = EXCLUDED.text, version = "
                          "EXCLUDED.version, workstation = EXCLUDED.workstation, updated_unix_ms = "
                          "EXCLUDED.updated_unix_ms",
                      {change.patientId, Param(change.text), result.version, Param(change.workstation)});
        } else {
            result.applied = false;
            result.newer = current;
            // current is certain to hold a value here: a change is refused only when unseen is
            // true, and that requires stored settings.
            result.version = current->version;
        }
        // The opposite side of a conflict: the settings replaced by an applied change, or those
        // that made a refused change give way. Without a conflict it is empty, and the log row
        // gets an empty workstation and version 0, so that no notice arises from it.
        const std::optional<StoredSettings>& other = apply ? result.overwritten : result.newer;
        db_->Exec(std::string("INSERT INTO settings_writes (change_key, patient_id, text, read_version, version, "
                              "workstation, made_unix_ms, stored_unix_ms, other_workstation, other_version) "
                              "VALUES ($1, $2, $3, $4, $5, $6, $7, ") +
                      kNowMs + ", $8, $9)",
                  {Param(change.key), change.patientId, Param(change.text), change.readVersion,
                   apply ? result.version : int64_t{0}, Param(change.workstation), change.madeUnixMs,
                   Param(other ? other->workstation : std::string()), other ? other->version : int64_t{0}});
        tx.Commit();
        return result;
    });
}

// Picks the unseen log rows that concern this workstation, in two kinds. Rows with version 0 are
// its own refused changes; rows with a higher version are changes by another workstation that
// replaced its settings. If room B's change replaced room A's, asking for A finds the row and
// asking for B does not.
std::vector<SettingsNotice> PostgresStore::SettingsNotices(int64_t patientId, const std::string& workstation) {
    return Run(Retry::Always, [&] {
        PgResult r = db_->Exec(
            "SELECT id, version, text, workstation, stored_unix_ms, other_workstation FROM settings_writes "
            "WHERE patient_id = $1 AND seen_unix_ms = 0 AND ((version = 0 AND workstation = $2) OR "
            "(version > 0 AND other_workstation = $2 AND workstation <> $2)) ORDER BY id",
            {patientId, Param(workstation)});
        std::vector<SettingsNotice> out;
        for (int row = 0; row < r.Rows(); ++row) {
            SettingsNotice n;
            n.id = r.Int(row, 0);
            n.kind = r.Int(row, 1) == 0 ? SettingsNotice::Kind::NotApplied : SettingsNotice::Kind::Replaced;
            // This is the text of the logged change: the workstation's own refused settings for
            // NotApplied, the other workstation's new settings for Replaced.
            n.text = r.Text(row, 2);
            n.atUnixMs = r.Int(row, 4);
            // Column 3 is the writer of the change and column 5 the other side, so the one that is
            // not the asking workstation depends on the kind.
            n.otherWorkstation = n.kind == SettingsNotice::Kind::Replaced ? r.Text(row, 3) : r.Text(row, 5);
            out.push_back(std::move(n));
        }
        return out;
    });
}

// Any time other than 0 takes the row out of SettingsNotices. An unknown id changes nothing and is
// not reported; a repeat only moves the time on.
void PostgresStore::MarkNoticeSeen(int64_t noticeId) {
    Run(Retry::Always, [&] {
        PgTransaction tx(*db_);
        GuardSchema();
        db_->Exec(std::string("UPDATE settings_writes SET seen_unix_ms = ") + kNowMs + " WHERE id = $1", {noticeId});
        tx.Commit();
    });
}

// The server's type of a record's field, for the casts of a prepared statement.
template <class Field>
constexpr const char* SqlType() {
    // Everything that is neither text nor a floating-point number is cast to bigint, so a field of
    // any other kind needs a branch of its own before this return.
    if constexpr (std::is_same_v<Field, std::string>) return "text";
    if constexpr (std::is_same_v<Field, double> || std::is_same_v<Field, float>) return "double precision";
    return "bigint";
}

// A training in one statement, so one round trip: the schema guard, the patient's counter moved on
// (tevuno_number_training, PostgresSchema.cpp) and the insert, in the one transaction the
// statement is. Offered again (a retry after a lost answer, the fallback file, another host), the
// record is found by its key and neither stored nor numbered a second time. A finished record
// whose start is stored completes that row (`completed`); the row of a finished training is never
// changed. When nothing comes back (no such patient, or the same record stored by another room
// while this statement waited for the patient's lock, which it cannot see) the caller asks why.
std::string PostgresStore::AddTrainingStatement() {
    // Numbers the parameters in the order the visitor names the columns, then adds four more. With
    // 30 columns the script is $31, the props $32, the schema version $33 and the lock $34.
    // AddTraining must push its parameters in exactly this order. The record r only lends its
    // field types; its values are not used.
    std::string columns, values, sets;
    int n = 0, key = 0, patient = 0, finished = 0;
    TrainingRecord r;
    VisitTrainingColumns(r, [&](const char* name, const char*, const auto& field) {
        ++n;
        const std::string value = "$" + std::to_string(n) + "::" + SqlType<std::decay_t<decltype(field)>>();
        columns += std::string(name) + ", ";
        values += value + ", ";
        // sets is the column list for completing a started training. The columns KeptWhenCompleted
        // names stay as the start stored them, and the training number is not set either, so a
        // completed training keeps its number.
        if (!KeptWhenCompleted(name)) sets += std::string(name) + " = " + value + ", ";
        if (std::string(name) == "idempotency_key") key = n;
        if (std::string(name) == "patient_id") patient = n;
        if (std::string(name) == "finished") finished = n;
    });
    const std::string k = "$" + std::to_string(key) + "::text";
    const std::string script = "$" + std::to_string(n + 1) + "::bytea", props = "$" + std::to_string(n + 2) + "::bytea";
    // All parts of a WITH statement see the table as it was when the statement began, so a row
    // just inserted or completed does not show its new state to the last SELECT. That SELECT
    // therefore excludes by hand the case that completed handles, an unfinished row offered as
    // finished, or it would come back twice. TRUE marks a row written now, FALSE one that was
    // there before.
    return "WITH numbered AS (SELECT tevuno_number_training($" + std::to_string(n + 3) + "::bigint, $" +
           std::to_string(n + 4) + "::bigint, $" + std::to_string(patient) + "::bigint, " + k +
           ") AS number), stored AS (INSERT INTO trainings (" + columns +
           "script_raw, props_raw, training_number, stored_unix_ms) SELECT " + values + script + ", " + props +
           ", number, " + kNowMs +
           " FROM numbered WHERE number IS NOT NULL ON CONFLICT (idempotency_key) DO NOTHING RETURNING id, "
           "training_number), completed AS (UPDATE trainings SET " +
           sets + "script_raw = " + script + ", props_raw = " + props + ", stored_unix_ms = " + kNowMs +
           " FROM numbered WHERE idempotency_key = " + k + " AND finished = 0 AND $" + std::to_string(finished) +
           "::bigint = 1 RETURNING trainings.id, trainings.training_number) SELECT id, training_number, TRUE FROM "
           "stored UNION ALL SELECT id, training_number, TRUE FROM completed UNION ALL SELECT id, training_number, "
           "FALSE FROM trainings WHERE idempotency_key = " +
           k + " AND NOT (finished = 0 AND $" + std::to_string(finished) + "::bigint = 1)";
}

AddOutcome PostgresStore::AddTraining(TrainingRecord& record) {
    // The made key is written into the caller's record, so offering the same record again later
    // uses the same key and finds the stored row.
    if (record.idempotencyKey.empty()) record.idempotencyKey = MakeIdempotencyKey(record);
    std::vector<PgParam> params;
    VisitTrainingColumns(std::as_const(record),
                         [&](const char*, const char*, const auto& field) { params.push_back(Param(field)); });
    params.push_back(PgParam::Bytes(record.scriptRaw));
    params.push_back(PgParam::Bytes(record.propsRaw));
    params.push_back(PgParam(int64_t{kStoreSchemaVersion}));
    params.push_back(PgParam(kMigrationLock));
    return Run(Retry::Always, [&] {
        // Tested inside the call and not before it: when Run has reconnected, the flag is false
        // again and the second attempt prepares the statement on the new connection.
        if (!addTrainingPrepared_) {
            db_->Prepare("add_training", AddTrainingStatement(), static_cast<int>(params.size()));
            addTrainingPrepared_ = true;
        }
        // A second attempt sees a row another connection stored while the first waited for the
        // patient's lock, so a start stored meanwhile is completed.
        for (int attempt = 0;; ++attempt) {
            PgResult r = [&] {
                try {
                    return db_->ExecPrepared("add_training", params);
                } catch (const PgError& e) {
                    // The server reports a newer schema with this state and gives the version in
                    // the detail; callers get the same error GuardSchema raises.
                    if (e.sqlState == "TVSCH") throw StoreError(NewerSchema(e.detail), StoreProblem::NewerSchema);
                    throw;
                }
            }();
            if (r.Rows() == 0) {
                // A new statement sees rows committed while the first one waited. If the key is
                // still absent, no other room stored the record, and what remains is an unknown
                // patient.
                PgResult again =
                    db_->Exec("SELECT id, training_number, finished FROM trainings WHERE idempotency_key = $1",
                              {record.idempotencyKey});
                if (again.Rows() == 0)
                    throw StoreError(Fmt(Tr("the training belongs to no known patient (number %lld)"),
                                         static_cast<long long>(record.patientId)));
                // Goes round once more only if the row found is an unfinished start and this
                // record is finished; the second pass then completes it. After that the answer is
                // AlreadyStored, so the loop cannot run on.
                if (again.Int(0, 2) == 0 && record.finished != 0 && attempt == 0) continue;
                record.id = again.Int(0, 0);
                record.trainingNumber = static_cast<int32_t>(again.Int(0, 1));
                return AddOutcome::AlreadyStored;
            }
            bool stored = false;
            // The rows all belong to one key and so to one training, which is why the id and
            // number may be taken from row 0 while TRUE in any row counts as stored.
            for (int row = 0; row < r.Rows(); ++row) stored = stored || r.Bool(row, 2);
            record.id = r.Int(0, 0);
            record.trainingNumber = static_cast<int32_t>(r.Int(0, 1));
            return stored ? AddOutcome::Stored : AddOutcome::AlreadyStored;
        }
    });
}

// An answer in one statement: the schema guard, the training found by its key, the insert (an
// answer of that training and number is there already: nothing) and, while the training is not
// finished, its counts. The last column tells whether the training was found.
std::string PostgresStore::AddAnswerStatement() {
    // As in AddTrainingStatement, the visitor's columns come first and the extra parameters
    // follow. p(i) stands for the i-th extra one: with 12 columns p(1) is $13 and p(10) is $22.
    // The third, the training's key, is text and so is written out without p.
    std::string columns, values;
    int n = 0;
    AnswerRecord a;
    VisitAnswerColumns(a, [&](const char* name, const char*, const auto& field) {
        ++n;
        columns += std::string(name) + ", ";
        values += "$" + std::to_string(n) + "::" + SqlType<std::decay_t<decltype(field)>>() + ", ";
    });
    auto p = [&](int i) { return "$" + std::to_string(n + i) + "::bigint"; };
    // The parts form a chain. guard is joined in FROM because PostgreSQL does not run a plain
    // SELECT in WITH that nothing refers to. ins returns a row only for a new answer, and counted
    // joins ins, so a repeated answer is not counted twice. level_start keeps the lowest level
    // seen, level_stop the level of the answer stored last. A finished training keeps its totals
    // even when a late answer is added.
    return "WITH guard AS (SELECT tevuno_write_guard(" + p(1) + ", " + p(2) +
           ") AS ok), t AS (SELECT trainings.id, trainings.finished FROM trainings, guard WHERE idempotency_key = $" +
           std::to_string(n + 3) + "::text), ins AS (INSERT INTO answers (training_id, " + columns +
           "stored_unix_ms) SELECT t.id, " + values + kNowMs +
           " FROM t ON CONFLICT (training_id, answer_number) DO NOTHING RETURNING training_id), counted AS (UPDATE "
           "trainings SET total = total + 1, correct = correct + " +
           p(4) + ", incorrect = incorrect + " + p(5) + ", time_exp = time_exp + " + p(6) +
           ", repet_used = repet_used + " + p(7) + ", pauses_used = pauses_used + " + p(8) +
           ", correction_used = correction_used + " + p(9) + ", level_start = LEAST(level_start, " + p(10) +
           "), level_stop = " + p(10) +
           " FROM ins WHERE trainings.id = ins.training_id AND trainings.finished = 0 RETURNING 1) SELECT (SELECT "
           "COUNT(*) FROM ins), (SELECT COUNT(*) FROM counted), (SELECT COUNT(*) FROM t)";
}

AddOutcome PostgresStore::AddAnswer(const AnswerRecord& answer) {
    std::vector<PgParam> params;
    VisitAnswerColumns(answer, [&](const char*, const char*, const auto& field) { params.push_back(Param(field)); });
    params.push_back(PgParam(int64_t{kStoreSchemaVersion}));
    params.push_back(PgParam(kMigrationLock));
    params.push_back(Param(answer.trainingKey));
    // These are p(4) to p(10) of the statement, in that order. A right answer with 2 replays at
    // level 7 sends 1 and 0 first, then its timeout value, 2 for the replays, the pauses, the
    // corrections and last 7.
    for (int32_t v : {answer.correct ? 1 : 0, answer.correct ? 0 : 1, answer.timedOut, answer.replays, answer.pauses,
                      answer.corrections, answer.levelPosition})
        params.push_back(PgParam(v));
    // Offering an answer twice is harmless: it is stored once.
    return Run(Retry::Always, [&] {
        if (!addAnswerPrepared_) {
            db_->Prepare("add_answer", AddAnswerStatement(), static_cast<int>(params.size()));
            addAnswerPrepared_ = true;
        }
        PgResult r = [&] {
            try {
                return db_->ExecPrepared("add_answer", params);
            } catch (const PgError& e) {
                if (e.sqlState == "TVSCH") throw StoreError(NewerSchema(e.detail), StoreProblem::NewerSchema);
                throw;
            }
        }();
        // The statement always returns one row of three counts. Zero in the last means that no
        // training has this key, so nothing was written; TrainingNotStored lets the caller tell
        // this from other failures.
        if (r.Int(0, 2) == 0)
            throw TrainingNotStored("the training of the answer (" + answer.trainingKey + ") is not stored");
        return r.Int(0, 0) > 0 ? AddOutcome::Stored : AddOutcome::AlreadyStored;
    });
}

// The limit and offset count trainings and not answers: with a limit of 10, all answers of up to
// ten trainings are handed on, and a training without answers still uses up a place. The start of
// the time range is included and its end is not, so adjoining ranges share no training.
void PostgresStore::EachAnswer(int64_t patientId, const HistoryFilter& filter,
                               const std::function<void(AnswerRecord&)>& each) {
    std::string columns;
    AnswerRecord shape;
    VisitAnswerColumns(shape, [&](const char* name, const char*, auto&) { columns += std::string(", a.") + name; });
    Run(Retry::Always, [&] {
        bool handed = false;
        try {
            db_->Each(
                "SELECT a.id, t.id, t.training_number, t.idempotency_key" + columns +
                    " FROM (SELECT id, training_number, idempotency_key, started_unix_ms FROM trainings WHERE "
                    "patient_id = $1 AND started_unix_ms >= $2 AND started_unix_ms < $3 ORDER BY started_unix_ms, "
                    "id LIMIT $4 OFFSET $5) t JOIN answers a ON a.training_id = t.id ORDER BY t.started_unix_ms, "
                    "t.id, a.answer_number",
                {patientId, filter.fromUnixMs, filter.toUnixMs, filter.limit < 0 ? PgParam() : PgParam(filter.limit),
                 PgParam(filter.offset < 0 ? int64_t{0} : filter.offset)},
                [&](const PgResult& r) {
                    // Reads the four leading columns and then the visitor's, in the order the
                    // SELECT names them. The patient's id is not selected; it is the one asked
                    // for.
                    AnswerRecord a;
                    int column = 0;
                    a.id = r.Int(0, column++);
                    a.trainingId = r.Int(0, column++);
                    a.trainingNumber = static_cast<int32_t>(r.Int(0, column++));
                    a.trainingKey = r.Text(0, column++);
                    a.patientId = patientId;
                    VisitAnswerColumns(a, [&](const char*, const char*, auto& field) { Read(r, 0, column++, field); });
                    // Set before the callback runs, so a record counts as handed on even if the
                    // connection fails while the callback works on it.
                    handed = true;
                    each(a);
                });
        } catch (const PgError& e) {
            // Rows already handed on must not be handed on again by a retry.
            if (handed) throw StoreError(e.what());
            throw;
        }
    });
}

// Only a forecast: the last number plus one, 42 after 41. Nothing is reserved, and another
// workstation may store a training first. The binding number is the one AddTraining writes into
// the record.
int32_t PostgresStore::NextTrainingNumber(int64_t patientId) {
    return Run(Retry::Always, [&] {
        PgResult r = db_->Exec("SELECT last_training_number FROM patients WHERE id = $1", {patientId});
        if (r.Rows() == 0) throw StoreError(NoPatient(patientId));
        return static_cast<int32_t>(r.Int(0, 0) + 1);
    });
}

// Uses the same time range as EachTraining but ignores the filter's limit and offset, so it gives
// the total over all pages.
int64_t PostgresStore::CountTrainings(int64_t patientId, const HistoryFilter& filter) {
    return Run(Retry::Always, [&] {
        return db_
            ->Exec(
                "SELECT COUNT(*) FROM trainings WHERE patient_id = $1 AND started_unix_ms >= $2 AND "
                "started_unix_ms < $3",
                {patientId, filter.fromUnixMs, filter.toUnixMs})
            .Int(0, 0);
    });
}

// Hands on trainings one at a time, oldest first; the id settles the order of equal start times,
// so that pages taken with limit and offset do not overlap. Retry and handed work as in
// EachAnswer.
void PostgresStore::EachTraining(int64_t patientId, const HistoryFilter& filter,
                                 const std::function<void(TrainingRecord&)>& each) {
    Run(Retry::Always, [&] {
        bool handed = false;
        try {
            db_->Each(
                "SELECT id, training_number, " + TrainingColumnList() +
                    ", (SELECT p.name FROM patients p WHERE p.id = trainings.patient_id)"
                    " FROM trainings WHERE patient_id = $1 AND started_unix_ms >= $2 AND "
                    "started_unix_ms < $3 ORDER BY started_unix_ms, id LIMIT $4 OFFSET $5",
                {patientId, filter.fromUnixMs, filter.toUnixMs, filter.limit < 0 ? PgParam() : PgParam(filter.limit),
                 PgParam(filter.offset < 0 ? int64_t{0} : filter.offset)},
                [&](const PgResult& r) {
                    TrainingRecord t;
                    int column = 0;
                    t.id = r.Int(0, column++);
                    t.trainingNumber = static_cast<int32_t>(r.Int(0, column++));
                    // The visitor moves column on by one for each field. The reads after it need
                    // TrainingColumnList to end with the script and the props, followed by the
                    // patient's name from the subquery.
                    VisitTrainingColumns(t,
                                         [&](const char*, const char*, auto& field) { Read(r, 0, column++, field); });
                    t.scriptRaw = r.Bytes(0, column++);
                    t.propsRaw = r.Bytes(0, column++);
                    t.patientName = r.Text(0, column++);
                    handed = true;
                    each(t);
                });
        } catch (const PgError& e) {
            // Rows already handed on must not be handed on again by a retry.
            if (handed) throw StoreError(e.what());
            throw;
        }
    });
}

namespace {

constexpr const char* kGoalColumns =
    "SELECT id, goal_key, patient_id, measure, threshold, level, level_kind, in_a_row, from_day, target_day, "
    "workstation, made_unix_ms, stored_unix_ms, removed_unix_ms FROM goals ";

// Reads by position in the order of kGoalColumns.
Goal ReadGoal(const PgResult& r, int row) {
    Goal g;
    g.id = r.Int(row, 0);
    g.key = r.Text(row, 1);
    g.patientId = r.Int(row, 2);
    // A word this host does not know falls back to Share, and an unknown level kind below to Any,
    // so one odd row does not make the whole list fail.
    g.measure = MeasureOfWord(r.Text(row, 3)).value_or(GoalMeasure::Share);
    g.threshold = r.Double(row, 4);
    g.level = static_cast<int>(r.Int(row, 5));
    g.kind = KindOfWord(r.Text(row, 6)).value_or(LevelKind::Any);
    g.inARow = static_cast<int>(r.Int(row, 7));
    g.fromDay = r.Text(row, 8);
    g.targetDay = r.Text(row, 9);
    g.workstation = r.Text(row, 10);
    g.madeUnixMs = r.Int(row, 11);
    g.storedUnixMs = r.Int(row, 12);
    g.removedUnixMs = r.Int(row, 13);
    return g;
}

// As the embedded engine's: the newest note made of each training, the empty ones left out.
constexpr const char* kStandingNotes =
    "SELECT id, note_key, training_key, patient_id, text, workstation, made_unix_ms, stored_unix_ms FROM ("
    "SELECT *, ROW_NUMBER() OVER (PARTITION BY training_key ORDER BY CASE WHEN made_unix_ms > 0 THEN made_unix_ms "
    "ELSE stored_unix_ms END DESC, id DESC) AS newest FROM training_notes WHERE patient_id = $1) AS n "
    "WHERE newest = 1 AND text <> '' ORDER BY id";

}  // namespace

// Stores the goal once and fills in the id and time of the stored row in both outcomes.
AddOutcome PostgresStore::AddGoal(Goal& goal) {
    const std::string insert =
        std::string(
            "INSERT INTO goals (goal_key, patient_id, measure, threshold, level, level_kind, in_a_row, "
            "from_day, target_day, workstation, made_unix_ms, stored_unix_ms) VALUES ($1, $2, $3, $4, $5, $6, "
            "$7, $8, $9, $10, $11, ") +
        kNowMs + ") ON CONFLICT (goal_key) DO NOTHING RETURNING id, stored_unix_ms";
    // Offered again (a retry after a lost answer, the journal), the goal is found by its key.
    return Run(Retry::Always, [&] {
        PgTransaction tx(*db_);
        GuardSchema();
        // Set inside the call so that a retry starts from it again. ON CONFLICT DO NOTHING returns
        // no row when the key exists, and the outcome then stays AlreadyStored.
        AddOutcome outcome = AddOutcome::AlreadyStored;
        try {
            PgResult r = db_->Exec(
                insert, {Param(goal.key), goal.patientId, std::string(MeasureWord(goal.measure)), goal.threshold,
                         int64_t{goal.level}, std::string(KindWord(goal.kind)), int64_t{goal.inARow},
                         Param(goal.fromDay), Param(goal.targetDay), Param(goal.workstation), goal.madeUnixMs});
            if (r.Rows() == 1) {
                goal.id = r.Int(0, 0);
                goal.storedUnixMs = r.Int(0, 1);
                goal.removedUnixMs = 0;
                outcome = AddOutcome::Stored;
            }
        } catch (const PgError& e) {
            // 23503 is a broken foreign key: the row points to a patient who does not exist.
            if (e.sqlState == "23503")
                throw StoreError(Fmt(Tr("the goal belongs to no known patient (number %lld)"),
                                     static_cast<long long>(goal.patientId)));
            throw;
        }
        if (outcome == AddOutcome::AlreadyStored) {
            // The stored row gives the id and time, as the insert returned neither. The other
            // fields of the caller's goal are left as they are, even if the stored goal differs or
            // was removed since.
            PgResult r = db_->Exec("SELECT id, stored_unix_ms FROM goals WHERE goal_key = $1", {Param(goal.key)});
            goal.id = r.Int(0, 0);
            goal.storedUnixMs = r.Int(0, 1);
        }
        tx.Commit();
        return outcome;
    });
}

// The row is only marked. A repeat keeps the first removal time, which makes the retry harmless,
// and still returns true; false means there is no goal with this key.
bool PostgresStore::RemoveGoal(const std::string& goalKey) {
    return Run(Retry::Always, [&] {
        PgTransaction tx(*db_);
        GuardSchema();
        PgResult r = db_->Exec(std::string("UPDATE goals SET removed_unix_ms = CASE WHEN removed_unix_ms = 0 THEN ") +
                                   kNowMs + " ELSE removed_unix_ms END WHERE goal_key = $1",
                               {Param(goalKey)});
        tx.Commit();
        return r.Affected() > 0;
    });
}

std::vector<Goal> PostgresStore::Goals(int64_t patientId, bool includeRemoved) {
    return Run(Retry::Always, [&] {
        PgResult r = db_->Exec(std::string(kGoalColumns) + "WHERE patient_id = $1" +
                                   (includeRemoved ? "" : " AND removed_unix_ms = 0") + " ORDER BY id",
                               {patientId});
        std::vector<Goal> out;
        for (int row = 0; row < r.Rows(); ++row) out.push_back(ReadGoal(r, row));
        return out;
    });
}

// A note is added as a new row and earlier ones of the same training are not changed; which one
// counts is decided when reading, by kStandingNotes. Storing an empty text is thus the way to
// withdraw a note.
AddOutcome PostgresStore::AddNote(TrainingNote& note) {
    const std::string insert =
        std::string(
            "INSERT INTO training_notes (note_key, training_key, patient_id, text, workstation, made_unix_ms, "
            "stored_unix_ms) VALUES ($1, $2, $3, $4, $5, $6, ") +
        kNowMs + ") ON CONFLICT (note_key) DO NOTHING RETURNING id, stored_unix_ms";
    return Run(Retry::Always, [&] {
        PgTransaction tx(*db_);
        GuardSchema();
        AddOutcome outcome = AddOutcome::AlreadyStored;
        try {
            PgResult r = db_->Exec(insert, {Param(note.key), Param(note.trainingKey), note.patientId, Param(note.text),
                                            Param(note.workstation), note.madeUnixMs});
            if (r.Rows() == 1) {
                note.id = r.Int(0, 0);
                note.storedUnixMs = r.Int(0, 1);
                outcome = AddOutcome::Stored;
            }
        } catch (const PgError& e) {
            if (e.sqlState == "23503")
                throw StoreError(Fmt(Tr("the note belongs to no known patient (number %lld)"),
                                     static_cast<long long>(note.patientId)));
            throw;
        }
        if (outcome == AddOutcome::AlreadyStored) {
            PgResult r =
                db_->Exec("SELECT id, stored_unix_ms FROM training_notes WHERE note_key = $1", {Param(note.key)});
            note.id = r.Int(0, 0);
            note.storedUnixMs = r.Int(0, 1);
        }
        tx.Commit();
        return outcome;
    });
}

// Gives at most one note for each training. The newest is chosen before empty texts are dropped:
// if a training has "tired" and later an empty note, it gets none, whereas filtering first would
// bring "tired" back.
std::vector<TrainingNote> PostgresStore::Notes(int64_t patientId) {
    return Run(Retry::Always, [&] {
        PgResult r = db_->Exec(kStandingNotes, {patientId});
        std::vector<TrainingNote> out;
        for (int row = 0; row < r.Rows(); ++row) {
            TrainingNote n;
            n.id = r.Int(row, 0);
            n.key = r.Text(row, 1);
            n.trainingKey = r.Text(row, 2);
            n.patientId = r.Int(row, 3);
            n.text = r.Text(row, 4);
            n.workstation = r.Text(row, 5);
            n.madeUnixMs = r.Int(row, 6);
            n.storedUnixMs = r.Int(row, 7);
            out.push_back(std::move(n));
        }
        return out;
    });
}

// Marks the patient as removed and writes the trail in one transaction, so neither can exist
// without the other. Trainings and other data stay until PurgePatient.
void PostgresStore::RemovePatient(int64_t id, const std::string& reason) {
    if (TidyPatientName(reason).empty()) throw StoreError(Tr("a removal needs a reason"));
    Run(Retry::IfUntouched, [&] {
        PgTransaction tx(*db_);
        GuardSchema();
        // The row lock makes a second removal wait and then find the first one's mark, so a
        // patient is not removed twice.
        PgResult found = db_->Exec(std::string(kPatientColumns) + "WHERE id = $1 FOR UPDATE", {id});
        if (found.Rows() == 0) throw StoreError(NoPatient(id));
        const Patient p = ReadPatient(found, 0);
        if (p.removal) throw StoreError(RemovedAlreadyWhy(p));
        // The reason outlives the patient in the trail, so it never keeps the name.
        const std::string kept = WithoutName(reason, p.name, p.code);
        // One moment for both: the trail's, which the server stamps.
        const int64_t at = WriteTrail(kTrailRemove, p.code, kept);
        db_->Exec(
            "UPDATE patients SET removed_unix_ms = $1, removed_os_user = $2, removed_db_role = current_user, "
            "removed_reason = $3 WHERE id = $4",
            {at, Param(LocalUser()), Param(kept), id});
        tx.Commit();
    });
}

std::vector<Patient> PostgresStore::RemovedPatients() {
    return Run(Retry::Always, [&] {
        PgResult r = db_->Exec(std::string(kPatientColumns) +
                               "WHERE removed_unix_ms IS NOT NULL ORDER BY name_folded COLLATE \"C\", id");
        std::vector<Patient> out;
        for (int i = 0; i < r.Rows(); ++i) out.push_back(ReadPatient(r, i));
        return out;
    });
}

// Erases a patient for good, which is allowed only after RemovePatient. The row lock holds the
// patient in that state until the end, and a failure at any step is thrown before Commit.
PurgeOutcome PostgresStore::PurgePatient(int64_t id) {
    return Run(Retry::IfUntouched, [&] {
        PgTransaction tx(*db_);
        GuardSchema();
        PgResult found = db_->Exec(std::string(kPatientColumns) + "WHERE id = $1 FOR UPDATE", {id});
        if (found.Rows() == 0) throw StoreError(NoPatient(id));
        const Patient p = ReadPatient(found, 0);
        if (!p.removal) throw StoreError(NotRemovedWhy(p));
        PurgeOutcome outcome;
        try {
            // Answers go first: they are found through the patient's trainings, and once those
            // rows were deleted the subquery would match nothing. The patient's own row goes last,
            // after the rows that carry its id.
            db_->Exec("DELETE FROM answers WHERE training_id IN (SELECT id FROM trainings WHERE patient_id = $1)",
                      {id});
            outcome.trainings =
                static_cast<size_t>(db_->Exec("DELETE FROM trainings WHERE patient_id = $1", {id}).Affected());
            outcome.settings = db_->Exec("DELETE FROM patient_settings WHERE patient_id = $1", {id}).Affected() > 0;
            // A table name cannot be a statement parameter, so it is joined into the text; the
            // names come from this fixed list and not from input.
            for (const char* table : {"settings_writes", "goals", "training_notes"})
                db_->Exec(std::string("DELETE FROM ") + table + " WHERE patient_id = $1", {id});
            db_->Exec("DELETE FROM patients WHERE id = $1", {id});
        } catch (const PgError& e) {
            // 42501: the login has no right to delete; only the clinic's administrator erases data.
            if (e.sqlState == "42501")
                throw StoreError(Tr("this login may not erase patients for good; the clinic's administrator does"));
            throw;
        }
        // Uses the patient read at the start, since the row is gone by now. The entry is committed
        // together with the deletion.
        WriteTrail(kTrailPurge, p.code, PurgeDetail(p, outcome.trainings, outcome.settings));
        tx.Commit();
        return outcome;
    });
}

// Has neither Run nor GuardSchema, because it belongs to the caller's transaction: the entry then
// stands or falls with the change it describes. RETURNING gives the time as stored and not the 0
// sent, which is what RemovePatient relies on.
int64_t PostgresStore::WriteTrail(const std::string& action, const std::string& patientCode,
                                  const std::string& detail) {
    // The server stamps the time and the login (see PostgresSchema.cpp); these are placeholders.
    return db_
        ->Exec(
            "INSERT INTO trail (at_unix_ms, os_user, db_role, workstation, action, patient_code, detail) "
            "VALUES (0, $1, '', $2, $3, $4, $5) RETURNING at_unix_ms",
            {Param(LocalUser()), Param(LocalHostName()), Param(action), Param(patientCode), Param(detail)})
        .Int(0, 0);
}

// An entry has no key, so a repeat after a lost commit answer could put it in the trail twice;
// hence Retry::IfUntouched.
void PostgresStore::AppendTrail(const std::string& action, const std::string& patientCode, const std::string& detail) {
    Run(Retry::IfUntouched, [&] {
        PgTransaction tx(*db_);
        GuardSchema();
        WriteTrail(action, patientCode, detail);
        tx.Commit();
    });
}

// Ordered by id and not by time. The columns fill TrailEntry by position, so the SELECT must keep
// the order of its fields.
std::vector<TrailEntry> PostgresStore::Trail() {
    return Run(Retry::Always, [&] {
        PgResult r = db_->Exec(
            "SELECT id, at_unix_ms, os_user, db_role, workstation, action, patient_code, detail FROM trail ORDER BY "
            "id");
        std::vector<TrailEntry> out;
        for (int i = 0; i < r.Rows(); ++i)
            out.push_back(TrailEntry{r.Int(i, 0), r.Int(i, 1), r.Text(i, 2), r.Text(i, 3), r.Text(i, 4), r.Text(i, 5),
                                     r.Text(i, 6), r.Text(i, 7)});
        return out;
    });
}

// The login must be listed as a therapist in staff, and the patient must exist and not be removed.
// The assignment and its trail entry are committed together.
void PostgresStore::AssignTherapist(int64_t id, const std::string& login) {
    Run(Retry::IfUntouched, [&] {
        PgTransaction tx(*db_);
        GuardSchema();
        // Checked first so that a mistyped login gets a message that names it and the command that
        // would help.
        if (db_->Exec("SELECT 1 FROM staff WHERE login = $1 AND kind = 'therapist'", {login}).Rows() == 0)
            throw StoreError(
                Fmt(Tr("\"%s\" is no therapist's login of %s (tevuno-host store grant --therapist %s makes "
                       "it one)"),
                    login, describe_, login));
        PgResult found = db_->Exec(std::string(kPatientColumns) + "WHERE id = $1" + kNotRemoved, {id});
        if (found.Rows() == 0) throw StoreError(NoPatient(id));
        const Patient p = ReadPatient(found, 0);
        try {
            db_->Exec("UPDATE patients SET therapist = $1 WHERE id = $2", {login, id});
        } catch (const PgError& e) {
            // 42501: no right to change the row so; a therapist cannot give a patient away.
            if (e.sqlState == "42501")
                throw StoreError(
                    Tr("this login may not assign patients to therapists; the clinic's administrator does"));
            throw;
        }
        WriteTrail(kTrailAssign, p.code, "to " + login);
        tx.Commit();
    });
}

// Linked into every program that links the host's core (see host/CMakeLists.txt), so that
// "postgresql://" and "postgres://" addresses, libpq's two spellings, reach this engine.
extern "C" const bool tvx_postgres_engine_registered =
    RegisterStoreEngine("postgresql://",
                        [](const std::string& address, const StoreOptions& options) {
                            // The address is passed on as the connection string. This runs while
                            // the program's static objects are set up, and && registers the second
                            // spelling only if the first call returned true.
                            return std::make_unique<PostgresStore>(address, options);
                        }) &&
    RegisterStoreEngine("postgres://", [](const std::string& address, const StoreOptions& options) {
        return std::make_unique<PostgresStore>(address, options);
    });
