/*
 * Keeps patients, settings, trainings, answers, goals, notes and the trail in one SQLite file. The
 * constructor opens and checks the file, sets the connection up and migrates the schema, so the
 * methods can count on the current tables. Reads prepare a Statement, bind values and copy rows
 * into records; writes do the same inside a WriteTransaction, which takes the write lock first and
 * rolls back unless committed. Records offered again are recognised by their keys and not stored
 * twice. Library failures become StoreErrors through Failure, and BackupTo copies the database
 * into a separate file that is checked before it gets its name.
 */
#include "store/SqliteStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "store/PatientName.h"
#include "store/PatientRules.h"
#include "store/Schema.h"
#include "store/SqliteSchema.h"
#include "store/Trail.h"
#include "toolkit/Translate.h"

namespace {

// Milliseconds since 1970 by the database's clock, so that the host itself reads no clock.
constexpr const char* kNowMs = "CAST(ROUND((julianday('now') - 2440587.5) * 86400000.0) AS INTEGER)";

// What to do about a damaged database, for every message that says it is one.
constexpr const char* kDamagedAdvice = TrMark(
    "; put the latest backup in its place (made with tevuno-host store backup FILE), or move the file aside "
    "and the host starts a new one (what waits in the fallback file comes in then)");

// The library's result in a person's words: what happened and, where there is something to do,
// what. The library's own text ("disk I/O error", "database disk image is malformed") is kept
// only for what has no words of ours.
// The kind of failure the library's result is (what ErrorText tells).
StoreProblem ProblemOf(sqlite3* db, int code) {
    // The system's error number is kept by the connection, so without one there is no cause to
    // tell and 0 stands for none.
    const int cause = db ? sqlite3_system_errno(db) : 0;
    // Extended codes carry the primary code in their low byte: SQLITE_IOERR_WRITE is 778, and 778
    // & 0xff is 10, SQLITE_IOERR. Without the mask, the extended codes switched on in the
    // constructor would fall through to the default.
    switch (code & 0xff) {
        case SQLITE_FULL:
            return StoreProblem::DiskFull;
        case SQLITE_IOERR:
            // A full disk or an exhausted quota can surface as an I/O error, so the system's cause
            // decides whether it counts as DiskFull.
            return cause == ENOSPC || cause == EDQUOT ? StoreProblem::DiskFull : StoreProblem::Other;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return StoreProblem::Busy;
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
            return StoreProblem::ReadOnly;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return StoreProblem::Damaged;
        default:
            return StoreProblem::Other;
    }
}

// Groups the codes as ProblemOf does, so that the words and the StoreProblem of one failure agree.
// A code moved to another group here has to move there too.
std::string ErrorText(sqlite3* db, int code) {
    const int primary = code & 0xff;
    // The operating system's reason behind an I/O error: a full disk shows as one when the
    // library learns of it while writing its log or syncing.
    const int cause = db ? sqlite3_system_errno(db) : 0;
    switch (primary) {
        case SQLITE_FULL:
            return Tr("the disk is full; make room on it");
        case SQLITE_IOERR:
            if (cause == ENOSPC || cause == EDQUOT) return Tr("the disk is full; make room on it");
            // This cause has words of its own but no kind of its own: ProblemOf answers Other for
            // it.
            if (cause == EFBIG) return Tr("the file has reached the largest size this system allows a file");
            return cause ? Fmt(Tr("the disk could not be written or read (%s)"), std::strerror(cause))
                         : std::string(Tr("the disk could not be written or read (the system gave no reason: look at "
                                          "the disk, its free space and the file's size limit)"));
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Tr("another program holds the database; try again when it has finished");
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
            return cause ? Fmt(Tr("the database or its folder cannot be written (%s)"), std::strerror(cause))
                         : std::string(Tr("the database or its folder cannot be written"));
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return std::string(Tr("the file is damaged or is no results database")) + Tr(kDamagedAdvice);
        default:
            // With a connection its latest message is used, which can name the table or constraint
            // concerned; without one there is just the general text for the code.
            return ForeignText(db ? sqlite3_errmsg(db) : sqlite3_errstr(code),
                               TrMark("the database library reported a fault it gives no reason for"));
    }
}

// The library's failure as a StoreError: `where` ("the database PATH: ") and ErrorText's words.
StoreError Failure(sqlite3* db, int code, const std::string& where) {
    // Both calls read the connection's latest error, so this has to run before the connection is
    // closed or used for another call.
    return StoreError(where + ErrorText(db, code), ProblemOf(db, code));
}

// One prepared statement; binding counts from 1, reading columns from 0.
class Statement {
public:
    // The path is held by reference for later error messages, so the caller's string must outlive
    // the statement. When preparing fails, SQLite leaves the handle null, so throwing here, where
    // no destructor will run, leaks nothing.
    Statement(sqlite3* db, const std::string& sql, const std::string& path) : db_(db), path_(path) {
        int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr);
        if (rc != SQLITE_OK) throw Failure(db_, rc, Fmt(Tr("the database %s: "), path_));
    }
    // Finalizing also ends a query left before its last row, which releases the read it held. A
    // null handle is accepted.
    ~Statement() { sqlite3_finalize(stmt_); }
    // Two copies would finalize the same handle twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // The overloads return the statement itself, so bindings can be chained and end in Step. The
    // overload chosen by the argument's type decides how SQLite stores the value, which is why the
    // column visitors can pass fields straight in.
    Statement& Bind(int i, int64_t v) { return Check(sqlite3_bind_int64(stmt_, i, v)); }
    Statement& Bind(int i, int32_t v) { return Check(sqlite3_bind_int(stmt_, i, v)); }
    Statement& Bind(int i, double v) { return Check(sqlite3_bind_double(stmt_, i, v)); }
    // Widening a float to double is exact, so Read gets the same float back from a REAL column.
    Statement& Bind(int i, float v) { return Check(sqlite3_bind_double(stmt_, i, v)); }
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. Callers bind temporaries such
    // as std::string(MeasureWord(...)), which are gone before a later Step.
    Statement& Bind(int i, const std::string& v) {
        return Check(sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    }
    // Bound as a blob, the bytes are not taken for UTF-8 text. An empty string still has a
    // non-null data pointer, so it becomes an empty blob and not NULL, which the NOT NULL raw
    // columns would refuse.
    Statement& BindBlob(int i, const std::string& v) {
        return Check(sqlite3_bind_blob(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    }

    // True while there is a row to read; false when the statement is done.
    bool Step() {
        // Statements that return no rows do their whole work in this one call and give false. A
        // statement with RETURNING gives true first and has to be stepped again until false before
        // it is finished.
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw Failure(db_, rc, Fmt(Tr("the database %s: "), path_));
    }

    void Read(int i, int64_t& v) const { v = sqlite3_column_int64(stmt_, i); }
    void Read(int i, int32_t& v) const { v = sqlite3_column_int(stmt_, i); }
    void Read(int i, double& v) const { v = sqlite3_column_double(stmt_, i); }
    void Read(int i, float& v) const { v = static_cast<float>(sqlite3_column_double(stmt_, i)); }
    // Serves TEXT and BLOB columns alike. The pointer is fetched before the length, the order
    // SQLite asks for, and the explicit length keeps zero bytes inside the value. SQLite gives a
    // null pointer for NULL and for an empty blob; both become an empty string.
    void Read(int i, std::string& v) const {
        const void* p = sqlite3_column_blob(stmt_, i);
        int n = sqlite3_column_bytes(stmt_, i);
        v.assign(p ? static_cast<const char*>(p) : "", static_cast<size_t>(n));
    }
    // NULL reads as 0, so where the two differ in meaning IsNull has to be asked first.
    int64_t Int(int i) const { return sqlite3_column_int64(stmt_, i); }
    // Ask this before reading the column: SQLite leaves the type undefined once a read has
    // converted the value.
    bool IsNull(int i) const { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }
    std::string Text(int i) const {
        std::string v;
        Read(i, v);
        return v;
    }

private:
    // Catches a parameter number the SQL does not have (SQLITE_RANGE) as well as lack of memory,
    // so a mismatch between placeholders and bindings fails before the statement runs.
    Statement& Check(int rc) {
        if (rc != SQLITE_OK) throw Failure(db_, rc, Fmt(Tr("the database %s: "), path_));
        return *this;
    }

    sqlite3* db_;
    const std::string& path_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Runs a script of several statements, as the migration steps are, and stops at the first that
// fails. What ran before it stays done unless the caller holds a transaction.
void Exec(sqlite3* db, const char* sql, const std::string& path) {
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // The text is freed unused, because Failure asks the connection for the error itself.
        sqlite3_free(message);
        throw Failure(db, rc, Fmt(Tr("the database %s: "), path));
    }
}

// Gives 0 when no step is recorded yet. The table itself must exist, or preparing the query
// throws. An aggregate without grouping yields exactly one row, so the result of Step needs no
// look.
int SchemaVersionOf(sqlite3* db, const std::string& path) {
    Statement s(db, "SELECT COALESCE(MAX(version), 0) FROM schema_migrations", path);
    s.Step();
    return static_cast<int>(s.Int(0));
}

// The library's integrity check of one table and its indexes, or of the whole file when `table` is
// empty. Its own findings ("btreeInitPage() returns error code 11", ...) mean nothing to the
// person told: how many there are is said, and what to do.
void CheckIntegrity(sqlite3* db, const std::string& path, const std::string& table) {
    // The name comes from the file's own list of tables, never from outside.
    Statement check(db, table.empty() ? "PRAGMA quick_check(100)" : "PRAGMA quick_check(\"" + table + "\")", path);
    // A sound table gives the single row "ok"; a damaged one gives a row per problem and stops at
    // 100. A count of 100 can therefore mean more, which the message says.
    int findings = 0;
    while (check.Step())
        if (check.Text(0) != "ok") ++findings;
    if (findings > 0)
        throw StoreError(
            (findings >= 100
                 ? Fmt(Tr("the database %s is damaged (its integrity check found 100 or more problems)"), path)
                 : Fmt(TrN("the database %s is damaged (its integrity check found %d problem)",
                           "the database %s is damaged (its integrity check found %d problems)",
                           static_cast<unsigned long>(findings)),
                       path, findings)) +
                Tr(kDamagedAdvice),
            StoreProblem::Damaged);
}

// One write transaction: begun IMMEDIATE, rolled back unless committed. Unless `guard` is off (the
// migration itself), it first checks the schema under the write lock: a newer host that changed
// the schema while this one was running has made this host's writes meaningless there.
class WriteTransaction {
public:
    // IMMEDIATE takes the write lock at the start, so what a method reads inside the transaction
    // cannot be changed by another program before it writes. If the lock is held elsewhere, the
    // wait lasts up to the busy timeout and then ends in a Busy error.
    WriteTransaction(sqlite3* db, const std::string& path, bool guard = true) : db_(db), path_(path) {
        Exec(db_, "BEGIN IMMEDIATE", path_);
        if (!guard) return;
        int version = 0;
        try {
            version = SchemaVersionOf(db_, path_);
        } catch (const StoreError&) {
            // The destructor does not run for a constructor that throws, so the lock has to be
            // given up by hand here.
            Rollback();
            throw;
        }
        if (version > kStoreSchemaVersion) {
            // A constructor that throws has no destructor run: the write lock goes here.
            Rollback();
            throw StoreError(Fmt(Tr("the database %s was brought to schema version %d by a newer host while this one "
                                    "(schema %d) was running; this host no longer writes to it, update it"),
                                 path_, version, kStoreSchemaVersion),
                             StoreProblem::NewerSchema);
        }
    }
    // Leaving a method early, by a throw or by a plain return such as AddGoal's for a known key,
    // undoes whatever it wrote.
    ~WriteTransaction() {
        if (!done_) Rollback();
    }
    // The flag is set after COMMIT has succeeded. If COMMIT throws, because the disk is full for
    // instance, the destructor still rolls back.
    void Commit() {
        Exec(db_, "COMMIT", path_);
        done_ = true;
    }

private:
    // The result is ignored: after some errors SQLite has already rolled back by itself and this
    // reports that no transaction is open. It also runs in the destructor during unwinding, where
    // a second exception would end the program.
    void Rollback() { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }

    sqlite3* db_;
    const std::string& path_;
    bool done_ = false;
};

// Reads by position, 0 to 9 in the order of kPatientColumns, so a change to that list has to be
// made here as well.
Patient ReadPatient(const Statement& s) {
    Patient p;
    p.id = s.Int(0);
    // A name stored before names were checked may hold bytes that are no UTF-8: shown repaired.
    p.name = RepairedUtf8(s.Text(1));
    p.archived = s.Int(2) != 0;
    p.createdUnixMs = s.Int(3);
    p.code = s.Text(4);
    p.therapist = s.Text(5);
    // The removal time decides whether the patient counts as removed: with NULL there, `removal`
    // stays empty. It is tested with IsNull because Int would turn NULL into 0.
    if (!s.IsNull(6)) p.removal = Removal{s.Int(6), s.Text(7), s.Text(8), s.Text(9)};
    return p;
}

// Ends after the table's name with a space, so that callers append their own WHERE.
constexpr const char* kPatientColumns =
    "SELECT id, name, archived, created_unix_ms, code, therapist, removed_unix_ms, removed_os_user, removed_db_role, "
    "removed_reason FROM patients ";
// Begins with AND, so it can follow only an existing condition; a condition containing OR needs
// parentheses around it first, as in FindPatient.
constexpr const char* kNotRemoved = " AND removed_unix_ms IS NULL";

}  // namespace

// The order of steps matters: refusals that must leave the file untouched come first, then the
// connection's settings, then the integrity checks, and the migration last, so no schema step runs
// on tables found damaged.
SqliteStore::SqliteStore(const std::string& path, int busyTimeoutMs, bool create) : path_(path) {
    // A new database is made readable by its owner only; SQLite gives its write-ahead log and its
    // shared-memory index the same mode. An existing file keeps the mode it has.
    if (create) {
        // O_EXCL makes this fail for a file that exists, which is then left alone. A failure is
        // not reported here, because the library's open just below meets the same obstacle and
        // words it. SQLite accepts the empty file made here as a new database.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) ::close(fd);
    }
    // Without the create flag a missing file is an error, so a mistyped path does not leave an
    // empty database behind.
    int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0), nullptr);
    if (rc != SQLITE_OK) {
        // The error is built before the close because its text comes from the connection. SQLite
        // usually hands out a connection even when opening fails, and it has to be closed all the
        // same.
        StoreError failure = Failure(db_, rc, Fmt(Tr("cannot open the database %s: "), path));
        sqlite3_close(db_);
        db_ = nullptr;
        throw failure;
    }
    try {
        // From here on results carry their detail in the upper bits, which is why ProblemOf and
        // ErrorText mask them.
        sqlite3_extended_result_codes(db_, 1);
        // A write-protected file opens for reading only; the host must be told now, not when the
        // first training is to be stored.
        if (sqlite3_db_readonly(db_, "main") == 1)
            throw StoreError(
                Fmt(Tr("the database %s can only be read (the file, or the disk it is on, is write-protected)"), path_),
                StoreProblem::ReadOnly);
        // Set before the first statement, so that the checks and the migration below also wait for
        // another program's lock instead of failing at once.
        sqlite3_busy_timeout(db_, busyTimeoutMs);
        if (!create) {
            // Asked before anything is written (the write-ahead log's setting writes even an empty
            // file's first page): a file that holds no store is left exactly as it is.
            Statement tables(
                db_, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_migrations'", path_);
            // COUNT gives one row even for an empty file, with 0 in it.
            tables.Step();
            if (tables.Int(0) == 0)
                throw StoreError(
                    Fmt(Tr("the file %s holds no results store yet (nothing was ever stored in it)"), path_),
                    StoreProblem::NoStore);
        }
        // SQLite keeps this setting per connection and ignores it inside a transaction, so it is
        // switched on here before Migrate begins one. The REFERENCES clauses of the schema are
        // enforced because of it.
        Exec(db_, "PRAGMA foreign_keys = ON", path_);
        // What is deleted or replaced is overwritten in the file, not only unlinked: a patient
        // purged, renamed or migrated leaves no readable trace in free pages.
        Exec(db_, "PRAGMA secure_delete = ON", path_);
        // The journal mode is kept in the file; asking again on an open WAL database is cheap.
        // A full synchronisation makes every commit durable across a power cut, not only a crash.
        {
            Statement wal(db_, "PRAGMA journal_mode = WAL", path_);
            if (wal.Step() && wal.Text(0) != "wal")
                throw StoreError("the database " + path_ + " cannot use a write-ahead log (journal mode " +
                                 wal.Text(0) + ")");
        }
        Exec(db_, "PRAGMA synchronous = FULL", path_);
        // What a start reads is checked now, so that damage there is told at once and not in the
        // middle of a training; the whole file (the history above all, which grows with every
        // training) is checked by store check and by every backup, not at each start.
        {
            // In a new database none of the three tables exists, so the list stays empty and
            // nothing is checked. Names are collected first and checked after the query has run to
            // its end.
            std::vector<std::string> tables;
            Statement existing(db_,
                               "SELECT name FROM sqlite_master WHERE type = 'table' AND name IN ('schema_migrations', "
                               "'patients', 'patient_settings')",
                               path_);
            while (existing.Step()) tables.push_back(existing.Text(0));
            for (const std::string& table : tables) CheckIntegrity(db_, path_, table);
        }
        Migrate();
    } catch (const StoreError&) {
        // The destructor will not run for this object, so the connection is closed here. The
        // statements made in the block above are finalized by unwinding before this point;
        // otherwise sqlite3_close would refuse with SQLITE_BUSY.
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

SqliteStore::~SqliteStore() {
    sqlite3_close(db_);
}

std::string SqliteStore::Describe() const {
    return "sqlite:" + path_;
}

// Looks first without a lock, then takes the write lock, looks again and applies the missing
// steps. All of them commit together or not at all, so a failure in a later step leaves the
// database at the version it had.
void SqliteStore::Migrate() {
    {
        // A database that is up to date is opened without the write lock, so a host opening it
        // (or a backup, an export) never waits for another host storing a training meanwhile.
        Statement s(db_, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_migrations'",
                    path_);
        s.Step();
        // Any other version goes on, a newer one too: it is refused below, before a step is
        // applied.
        if (s.Int(0) == 1 && SchemaVersion() == kStoreSchemaVersion) return;
    }
    // The guard would read schema_migrations, which a new database does not have yet. The version
    // is compared further down instead.
    WriteTransaction tx(db_, path_, /*guard=*/false);
    {
        // Tables but no record of schema steps: some other program's database, which is left alone.
        Statement s(db_,
                    "SELECT COUNT(*), COUNT(CASE WHEN name = 'schema_migrations' THEN 1 END) FROM sqlite_master "
                    "WHERE type = 'table' AND name NOT LIKE 'sqlite_%'",
                    path_);
        // The two counts tell three cases apart: 0 and 0 is a new database, 9 and 1 is a results
        // store, and 4 and 0 is a foreign one. SQLite's own tables, such as sqlite_sequence, are
        // left out of the first count.
        s.Step();
        if (s.Int(0) > 0 && s.Int(1) == 0)
            throw StoreError(Fmt(
                Tr("the database %s belongs to another program (it has tables, but none of a results store)"), path_));
    }
    Exec(db_,
         "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, description TEXT NOT NULL, "
         "applied_unix_ms INTEGER NOT NULL)",
         path_);
    // Read again under the lock, because another host may have migrated the file since the first
    // look. In that case the loop below skips every step and the commit changes nothing.
    int version = SchemaVersion();
    if (version > kStoreSchemaVersion)
        throw StoreError(Fmt(Tr("the database %s has schema version %d, newer than this host knows (%d); it was "
                                "written by a newer host, use that one"),
                             path_, version, kStoreSchemaVersion),
                         StoreProblem::NewerSchema);
    // The steps must be listed in ascending order, since each builds on the tables the earlier
    // ones left. A database at version 5 skips steps 1 to 5 and runs 6 and 7.
    for (const SchemaStep& m : SqliteMigrations()) {
        if (m.version <= version) continue;
        Exec(db_, m.sql, path_);
        Statement s(
            db_,
            std::string("INSERT INTO schema_migrations (version, description, applied_unix_ms) VALUES (?, ?, ") +
                kNowMs + ")",
            path_);
        // The step is recorded in the same transaction that runs it, so a recorded version cannot
        // be ahead of the tables.
        s.Bind(1, static_cast<int64_t>(m.version)).Bind(2, std::string(m.description)).Step();
    }
    tx.Commit();
}

int SqliteStore::SchemaVersion() {
    return SchemaVersionOf(db_, path_);
}

// Matches the search text anywhere in the folded name. instr takes % and _ literally, unlike LIKE,
// and finds an empty search text in every name, so an empty search lists all patients not removed.
// Archived ones need `includeArchived`.
std::vector<Patient> SqliteStore::Patients(const std::string& search, bool includeArchived) {
    std::string sql = std::string(kPatientColumns) + "WHERE instr(name_folded, ?) > 0" + kNotRemoved;
    if (!includeArchived) sql += " AND archived = 0";
    sql += " ORDER BY name_folded, id";
    Statement s(db_, sql, path_);
    // The search text goes through the same tidying and folding as the stored names; without that,
    // case or doubled spaces would hide a match.
    s.Bind(1, FoldPatientName(TidyPatientName(search)));
    std::vector<Patient> out;
    while (s.Step()) out.push_back(ReadPatient(s));
    return out;
}

// Accepts a name or a patient code. One text could match one patient by name and another by code,
// so the ordering puts the name match first: the comparison yields 1 or 0, sorted descending.
// Archived patients are found, removed ones are not.
std::optional<Patient> SqliteStore::FindPatient(const std::string& name) {
    Statement s(db_,
                std::string(kPatientColumns) + "WHERE (name_folded = ? OR code = ?)" + kNotRemoved +
                    " ORDER BY name_folded = ? DESC",
                path_);
    const std::string folded = FoldPatientName(TidyPatientName(name));
    // The folded name is bound twice, once for the condition and once for the ordering.
    s.Bind(1, folded).Bind(2, NormalisedPatientCode(name)).Bind(3, folded);
    if (!s.Step()) return std::nullopt;
    return ReadPatient(s);
}

// Unlike Patients and FindPatient, this finds removed patients too. RemovePatient and PurgePatient
// depend on that to tell a removed patient from an unknown number.
std::optional<Patient> SqliteStore::PatientById(int64_t id) {
    Statement s(db_, std::string(kPatientColumns) + "WHERE id = ?", path_);
    s.Bind(1, id);
    if (!s.Step()) return std::nullopt;
    return ReadPatient(s);
}

// The name is checked before the transaction begins, so a refused name does not take the write
// lock. The lookup, the insert and the reading back then happen under one lock.
Patient SqliteStore::AddPatient(const std::string& name) {
    const NameCheck check = CheckPatientName(name);
    if (check.fault != NameFault::None) throw StoreError(NameFaultText(check), StoreProblem::NameRefused);
    const std::string& tidy = check.name;
    WriteTransaction tx(db_, path_);
    {
        // Archived and removed patients are not filtered out, because the unique index on
        // name_folded counts them as well. Asking first lets the refusal say who has the name; the
        // index alone would give a bare constraint error.
        Statement taken(db_, std::string(kPatientColumns) + "WHERE name_folded = ?", path_);
        taken.Bind(1, FoldPatientName(tidy));
        if (taken.Step()) throw StoreError(NameTakenWhy(ReadPatient(taken)), StoreProblem::NameTaken);
    }
    int64_t id = 0;
    {
        // The code comes from a trigger (see SqliteSchema.cpp), so the row is read back whole.
        Statement s(
            db_,
            std::string("INSERT INTO patients (name, name_folded, archived, created_unix_ms) VALUES (?, ?, 0, ") +
                kNowMs + ") RETURNING id",
            path_);
        s.Bind(1, tidy).Bind(2, FoldPatientName(tidy));
        s.Step();
        id = s.Int(0);
        // Stepping until false finishes the insert, so that no statement is still under way when
        // the transaction commits.
        while (s.Step()) {
        }
    }
    // Read before the commit, in the transaction that inserted the row, so the row is there and no
    // other program can have altered it.
    std::optional<Patient> p = PatientById(id);
    tx.Commit();
    return *p;
}

void SqliteStore::RenamePatient(int64_t id, const std::string& name) {
    const NameCheck check = CheckPatientName(name);
    if (check.fault != NameFault::None) throw StoreError(NameFaultText(check), StoreProblem::NameRefused);
    const std::string& tidy = check.name;
    WriteTransaction tx(db_, path_);
    {
        // The patient's own row is excluded, so a change of case alone is allowed: "jan kowalski"
        // can become "Jan Kowalski" although both fold to the same text.
        Statement taken(db_, std::string(kPatientColumns) + "WHERE name_folded = ? AND id <> ?", path_);
        taken.Bind(1, FoldPatientName(tidy)).Bind(2, id);
        if (taken.Step()) throw StoreError(NameTakenWhy(ReadPatient(taken)), StoreProblem::NameTaken);
    }
    Statement s(db_, "UPDATE patients SET name = ?, name_folded = ? WHERE id = ?", path_);
    // The name and its folding change together; a stale name_folded would break searching and the
    // uniqueness of names.
    s.Bind(1, tidy).Bind(2, FoldPatientName(tidy)).Bind(3, id).Step();
    // SQLite counts the rows the WHERE matched, even where the new values equal the old. Zero
    // therefore means there is no such patient, and the throw rolls back.
    if (sqlite3_changes(db_) == 0) throw StoreError(NoPatientWhy(id));
    tx.Commit();
}

// Archiving a patient who is archived already succeeds, since the row still counts as changed. An
// unknown number throws.
void SqliteStore::SetArchived(int64_t id, bool archived) {
    WriteTransaction tx(db_, path_);
    Statement s(db_, "UPDATE patients SET archived = ? WHERE id = ?", path_);
    s.Bind(1, static_cast<int64_t>(archived ? 1 : 0)).Bind(2, id).Step();
    if (sqlite3_changes(db_) == 0) throw StoreError(NoPatientWhy(id));
    tx.Commit();
}

// Nothing is returned for a patient whose settings were never written, which WriteSettings treats
// as a first write. It is also called inside that method's transaction, so it begins none of its
// own.
std::optional<StoredSettings> SqliteStore::LoadSettings(int64_t patientId) {
    Statement s(db_, "SELECT text, version, workstation, updated_unix_ms FROM patient_settings WHERE patient_id = ?",
                path_);
    s.Bind(1, patientId);
    if (!s.Step()) return std::nullopt;
    StoredSettings out;
    out.text = s.Text(0);
    out.version = s.Int(1);
    out.workstation = s.Text(2);
    out.updatedUnixMs = s.Int(3);
    return out;
}

// Applies a settings change, or keeps it aside when newer settings from another workstation stand
// and the policy protects them. Either way the change is logged under its key, in the same
// transaction, and SettingsNotices later reads that log.
SettingsWrite SqliteStore::WriteSettings(const SettingsChange& change, SettingsPolicy policy) {
    WriteTransaction tx(db_, path_);
    if (!PatientById(change.patientId)) throw StoreError(NoPatientWhy(change.patientId));
    SettingsWrite result;
    {
        // A change offered again is answered from the log and not applied a second time, which
        // could put old settings back over newer ones. Returning without a commit is fine here
        // because nothing was written.
        Statement seen(db_, "SELECT version FROM settings_writes WHERE change_key = ?", path_);
        seen.Bind(1, change.key);
        if (seen.Step()) {
            result.repeated = true;
            result.version = seen.Int(0);
            // The log holds version 0 for a change that was kept aside, so the sign of the version
            // is enough to recover the first outcome.
            result.applied = result.version > 0;
            // These are the settings standing now, which may be newer than those that stood when
            // the change was first kept aside.
            if (!result.applied) result.newer = LoadSettings(change.patientId);
            return result;
        }
    }
    std::optional<StoredSettings> current = LoadSettings(change.patientId);
    // Settings of this same workstation are its own earlier change, never another's to protect.
    const bool unseen = current && current->version != change.readVersion && current->workstation != change.workstation;
    // Under KeepNewer an unseen change is set aside; under another policy it is applied and the
    // settings it replaces are reported.
    const bool apply = !(unseen && policy == SettingsPolicy::KeepNewer);
    if (apply) {
        if (unseen) result.overwritten = current;
        // Counted on from what stands, not from what the writer had read: a change made on version
        // 4 while 5 stands becomes 6, so no version number is given twice.
        result.version = current ? current->version + 1 : 1;
        // One statement covers both cases: it inserts the patient's first settings or replaces the
        // single row the patient has. `excluded` names the values offered to the insert.
        Statement s(db_,
                    std::string("INSERT INTO patient_settings (patient_id, text, version, workstation, "
                                "updated_unix_ms) VALUES (?, ?, ?, ?, ") +
                        kNowMs +
                        ") ON CONFLICT(patient_id) DO UPDATE SET text = excluded.text, version = excluded.version, "
                        "workstation = excluded.workstation, updated_unix_ms = excluded.updated_unix_ms",
                    path_);
        s.Bind(1, change.patientId).Bind(2, change.text).Bind(3, result.version).Bind(4, change.workstation).Step();
    } else {
        result.applied = false;
        result.newer = current;
        // `current` has a value here, since a change is kept aside only when `unseen` found
        // settings standing.
        result.version = current->version;
    }
    // The other side of the conflict: the settings that were replaced or those that stood in the
    // way. It is empty for an ordinary change, which is then logged with an empty workstation and
    // version 0.
    const std::optional<StoredSettings>& other = apply ? result.overwritten : result.newer;
    Statement w(db_,
                std::string("INSERT INTO settings_writes (change_key, patient_id, text, read_version, version, "
                            "workstation, made_unix_ms, stored_unix_ms, other_workstation, other_version) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ") +
                    kNowMs + ", ?, ?)",
                path_);
    // The fifth value is the mark other queries rely on: the new version for an applied change, 0
    // for one kept aside.
    w.Bind(1, change.key)
        .Bind(2, change.patientId)
        .Bind(3, change.text)
        .Bind(4, change.readVersion)
        .Bind(5, apply ? result.version : int64_t{0})
        .Bind(6, change.workstation)
        .Bind(7, change.madeUnixMs)
        .Bind(8, other ? other->workstation : std::string())
        .Bind(9, other ? other->version : int64_t{0})
        .Step();
    // The settings and their log entry become visible together. Were they apart, a failure between
    // them could leave an applied change without its key, and a repeat would apply it again.
    tx.Commit();
    return result;
}

// Finds what a workstation has still to be told about a patient: its own changes that were kept
// aside, and its settings that another workstation replaced. Entries already marked seen are left
// out.
std::vector<SettingsNotice> SqliteStore::SettingsNotices(int64_t patientId, const std::string& workstation) {
    Statement s(db_,
                "SELECT id, version, text, workstation, stored_unix_ms, other_workstation FROM settings_writes "
                "WHERE patient_id = ? AND seen_unix_ms = 0 AND ((version = 0 AND workstation = ?) OR "
                "(version > 0 AND other_workstation = ? AND workstation <> ?)) ORDER BY id",
                path_);
    // The workstation fills three placeholders: the writer of a change kept aside, the one that
    // was replaced, and the test that it did not replace itself.
    s.Bind(1, patientId).Bind(2, workstation).Bind(3, workstation).Bind(4, workstation);
    std::vector<SettingsNotice> out;
    while (s.Step()) {
        SettingsNotice n;
        n.id = s.Int(0);
        n.kind = s.Int(1) == 0 ? SettingsNotice::Kind::NotApplied : SettingsNotice::Kind::Replaced;
        n.text = s.Text(2);
        n.atUnixMs = s.Int(4);
        // The partner sits in a different column for each kind. For a replacement it is the writer
        // of the row, for a change kept aside it is the recorded other workstation.
        n.otherWorkstation = n.kind == SettingsNotice::Kind::Replaced ? s.Text(3) : s.Text(5);
        out.push_back(std::move(n));
    }
    return out;
}

// An unknown number changes no row and is not an error.
void SqliteStore::MarkNoticeSeen(int64_t noticeId) {
    WriteTransaction tx(db_, path_);
    Statement s(db_, std::string("UPDATE settings_writes SET seen_unix_ms = ") + kNowMs + " WHERE id = ?", path_);
    s.Bind(1, noticeId).Step();
    tx.Commit();
}

// Handles three cases by key: a new training is inserted with the next number, a stored start is
// completed by its finished record, and anything else known is left as it is. In all three the
// record gets the id and number of its row.
AddOutcome SqliteStore::AddTraining(TrainingRecord& record) {
    // An empty key has to be filled before the lookup; otherwise unrelated trainings without a key
    // would be taken for the same one.
    if (record.idempotencyKey.empty()) record.idempotencyKey = MakeIdempotencyKey(record);
    WriteTransaction tx(db_, path_);
    {
        Statement existing(db_, "SELECT id, training_number, finished FROM trainings WHERE idempotency_key = ?", path_);
        existing.Bind(1, record.idempotencyKey);
        if (existing.Step()) {
            record.id = existing.Int(0);
            record.trainingNumber = static_cast<int32_t>(existing.Int(1));
            // A stored start offered again changes nothing, nor does any record for a finished
            // row. Only an unfinished row and a finished record together go on to the completion
            // below.
            if (existing.Int(2) != 0 || record.finished == 0) return AddOutcome::AlreadyStored;
        }
    }
    // The id was set from the row found above. A training new to the store must therefore arrive
    // with id 0, or it would take this branch.
    if (record.id != 0) {
        // The training's start is stored: its results complete that row, whose key, patient and
        // number stay (the number is the patient's).
        std::string sets;
        // Builds pieces such as "workstation = ?, ", with the trailing comma leading on to
        // script_raw. The counts AddAnswer had summed up are among the columns set, so the
        // finished record's own figures replace them.
        VisitTrainingColumns(record, [&](const char* name, const char*, auto&) {
            if (!KeptWhenCompleted(name)) sets += std::string(name) + " = ?, ";
        });
        Statement s(db_,
                    "UPDATE trainings SET " + sets + "script_raw = ?, props_raw = ?, stored_unix_ms = " + kNowMs +
                        " WHERE id = ?",
                    path_);
        int i = 0;
        // Visits the columns in the same order and with the same test as the pass that built the
        // SQL. If the two passes differed, values would land in the wrong columns.
        VisitTrainingColumns(std::as_const(record), [&](const char* name, const char*, const auto& field) {
            if (!KeptWhenCompleted(name)) s.Bind(++i, field);
        });
        s.BindBlob(++i, record.scriptRaw);
        s.BindBlob(++i, record.propsRaw);
        s.Bind(++i, record.id);
        s.Step();
        tx.Commit();
        return AddOutcome::Stored;
    }
    // The patient's counter, moved on in this transaction: the number is the patient's whoever
    // else stores trainings of the patient.
    int64_t number = 0;
    {
        // Raises the counter and reads it in one statement. A patient at 4 gets 5 for this
        // training, and if the insert below fails the rollback puts the counter back to 4. No row
        // returned means the patient is unknown.
        Statement counter(db_,
                          "UPDATE patients SET last_training_number = last_training_number + 1 WHERE id = ? "
                          "RETURNING last_training_number",
                          path_);
        counter.Bind(1, record.patientId);
        if (!counter.Step())
            throw StoreError(Fmt(Tr("the training belongs to no known patient (number %lld)"),
                                 static_cast<long long>(record.patientId)));
        number = counter.Int(0);
        // Runs the update to its end before the next statement and the commit.
        while (counter.Step()) {
        }
    }
    std::string marks;
    int count = 0;
    VisitTrainingColumns(record, [&](const char*, const char*, auto&) { ++count; });
    // The three extra placeholders are for script_raw, props_raw and the training number. With 36
    // visited columns that makes 39, and the last comma leads on to the time expression.
    for (int i = 0; i < count + 3; ++i) marks += "?, ";
    Statement s(db_,
                "INSERT INTO trainings (" + TrainingColumnList() + ", training_number, stored_unix_ms) VALUES (" +
                    marks + kNowMs + ") RETURNING id",
                path_);
    int i = 0;
    // TrainingColumnList names the columns in this visiting order, so positions 1 to 36 fit them;
    // the raw texts follow as 37 and 38 and the number as 39.
    VisitTrainingColumns(std::as_const(record),
                         [&](const char*, const char*, const auto& field) { s.Bind(++i, field); });
    s.BindBlob(++i, record.scriptRaw);
    s.BindBlob(++i, record.propsRaw);
    s.Bind(++i, number);
    s.Step();
    int64_t id = s.Int(0);
    while (s.Step()) {
    }
    tx.Commit();
    // The id and number are handed out after the commit, so a failed commit leaves the caller's
    // record without an id that does not exist.
    record.id = id;
    record.trainingNumber = static_cast<int32_t>(number);
    return AddOutcome::Stored;
}

// Stores one answer under its training and, while that training is unfinished, adds it to the
// row's running counts. Both happen in one transaction, so the counts match the stored answers
// even if the host stops midway.
AddOutcome SqliteStore::AddAnswer(const AnswerRecord& answer) {
    WriteTransaction tx(db_, path_);
    int64_t trainingId = 0;
    bool finished = true;
    {
        Statement t(db_, "SELECT id, finished FROM trainings WHERE idempotency_key = ?", path_);
        t.Bind(1, answer.trainingKey);
        // An answer needs its training's row first. The separate exception type lets a caller tell
        // this case from a failing database.
        if (!t.Step()) throw TrainingNotStored("the training of the answer (" + answer.trainingKey + ") is not stored");
        trainingId = t.Int(0);
        finished = t.Int(1) != 0;
    }
    std::string marks;
    // An empty record that serves to visit the columns and write one placeholder for each; its
    // values are not used.
    AnswerRecord shape;
    VisitAnswerColumns(shape, [&](const char*, const char*, auto&) { marks += "?, "; });
    Statement s(db_,
                "INSERT INTO answers (training_id, " + AnswerColumnList() + ", stored_unix_ms) VALUES (?, " + marks +
                    kNowMs + ") ON CONFLICT (training_id, answer_number) DO NOTHING",
                path_);
    int i = 0;
    s.Bind(++i, trainingId);
    VisitAnswerColumns(answer, [&](const char*, const char*, const auto& field) { s.Bind(++i, field); });
    s.Step();
    // A repeated answer number inserts nothing and the change count is 0. Returning here, before
    // the counts are touched, keeps the answer from being counted twice.
    if (sqlite3_changes(db_) == 0) return AddOutcome::AlreadyStored;
    // A finished row holds the totals of its final record, so a late answer is stored without
    // changing them.
    if (!finished) {
        // level_start keeps the lowest level seen and level_stop the latest. From a level_start of
        // 3, answers at levels 4 and then 2 leave level_start at 3 and then 2, and level_stop at 4
        // and then 2.
        Statement counts(db_,
                         "UPDATE trainings SET total = total + 1, correct = correct + ?, incorrect = incorrect + ?, "
                         "time_exp = time_exp + ?, repet_used = repet_used + ?, pauses_used = pauses_used + ?, "
                         "correction_used = correction_used + ?, level_start = MIN(level_start, ?), level_stop = ? "
                         "WHERE id = ?",
                         path_);
        // A correct answer with two replays adds 1 to total and correct, 0 to incorrect and 2 to
        // repet_used.
        counts.Bind(1, answer.correct ? 1 : 0)
            .Bind(2, answer.correct ? 0 : 1)
            .Bind(3, answer.timedOut)
            .Bind(4, answer.replays)
            .Bind(5, answer.pauses)
            .Bind(6, answer.corrections)
            .Bind(7, answer.levelPosition)
            .Bind(8, answer.levelPosition)
            .Bind(9, trainingId)
            .Step();
    }
    tx.Commit();
    return AddOutcome::Stored;
}

// Hands over the answers of the chosen trainings one by one, ordered by training start and then by
// answer number, without holding them all in memory.
void SqliteStore::EachAnswer(int64_t patientId, const HistoryFilter& filter,
                             const std::function<void(AnswerRecord&)>& each) {
    std::string columns;
    AnswerRecord shape;
    // Each name gets the prefix "a.", because both sides of the join have an id and other names
    // could clash as well.
    VisitAnswerColumns(shape, [&](const char* name, const char*, auto&) { columns += std::string(", a.") + name; });
    // The limit and offset apply to trainings inside the subquery, not to answers: a limit of 2
    // gives all answers of two trainings. A training without answers uses up its place but yields
    // no rows.
    Statement s(db_,
                "SELECT a.id, t.id, t.training_number, t.idempotency_key" + columns +
                    " FROM (SELECT id, training_number, idempotency_key, started_unix_ms FROM trainings "
                    "WHERE patient_id = ? AND started_unix_ms >= ? AND started_unix_ms < ? "
                    "ORDER BY started_unix_ms, id LIMIT ? OFFSET ?) t JOIN answers a ON a.training_id = t.id "
                    "ORDER BY t.started_unix_ms, t.id, a.answer_number",
                path_);
    // The range includes its start and excludes its end, so two adjoining ranges share no
    // training.
    s.Bind(1, patientId).Bind(2, filter.fromUnixMs).Bind(3, filter.toUnixMs);
    // SQLite takes a limit of -1 as no limit. A negative offset is treated as 0.
    s.Bind(4, filter.limit < 0 ? int64_t{-1} : filter.limit).Bind(5, filter.offset < 0 ? int64_t{0} : filter.offset);
    while (s.Step()) {
        AnswerRecord a;
        // The fields are read in the order of the SELECT: four fixed columns, then the visited
        // ones. Adding a fixed column means adding a read at the same place.
        int i = 0;
        s.Read(i++, a.id);
        s.Read(i++, a.trainingId);
        s.Read(i++, a.trainingNumber);
        s.Read(i++, a.trainingKey);
        a.patientId = patientId;
        VisitAnswerColumns(a, [&](const char*, const char*, auto& field) { s.Read(i++, field); });
        // The query is still open during the callback. If the callback throws, the statement is
        // finalized as the exception passes through.
        each(a);
    }
}

// A forecast, not a reservation: AddTraining gives the number under the write lock, and another
// host may store a training of this patient in between.
int32_t SqliteStore::NextTrainingNumber(int64_t patientId) {
    Statement s(db_, "SELECT last_training_number FROM patients WHERE id = ?", path_);
    s.Bind(1, patientId);
    if (!s.Step()) throw StoreError(NoPatientWhy(patientId));
    return static_cast<int32_t>(s.Int(0) + 1);
}

// Counts with the range of EachTraining but leaves its limit and offset aside, so it gives the
// total a paged listing is part of.
int64_t SqliteStore::CountTrainings(int64_t patientId, const HistoryFilter& filter) {
    Statement s(db_,
                "SELECT COUNT(*) FROM trainings WHERE patient_id = ? AND started_unix_ms >= ? AND started_unix_ms < ?",
                path_);
    s.Bind(1, patientId).Bind(2, filter.fromUnixMs).Bind(3, filter.toUnixMs);
    s.Step();
    return s.Int(0);
}

// Reads the patient's trainings in order of their start, with the id settling equal times so that
// pages do not overlap. Unfinished trainings are included.
void SqliteStore::EachTraining(int64_t patientId, const HistoryFilter& filter,
                               const std::function<void(TrainingRecord&)>& each) {
    Statement s(db_,
                "SELECT id, training_number, " + TrainingColumnList() +
                    ", (SELECT p.name FROM patients p WHERE p.id = trainings.patient_id)"
                    " FROM trainings WHERE patient_id = ? AND started_unix_ms >= ? AND started_unix_ms < ? "
                    "ORDER BY started_unix_ms, id LIMIT ? OFFSET ?",
                path_);
    s.Bind(1, patientId).Bind(2, filter.fromUnixMs).Bind(3, filter.toUnixMs);
    s.Bind(4, filter.limit < 0 ? int64_t{-1} : filter.limit).Bind(5, filter.offset < 0 ? int64_t{0} : filter.offset);
    while (s.Step()) {
        TrainingRecord r;
        // The index runs through id, number, visited columns, the two raw texts and the patient's
        // name, exactly as the SELECT lists them.
        int i = 0;
        s.Read(i++, r.id);
        s.Read(i++, r.trainingNumber);
        VisitTrainingColumns(r, [&](const char*, const char*, auto& field) { s.Read(i++, field); });
        s.Read(i++, r.scriptRaw);
        s.Read(i++, r.propsRaw);
        s.Read(i++, r.patientName);
        r.patientName = RepairedUtf8(r.patientName);  // as ReadPatient answers the name
        each(r);
    }
}

namespace {

// The positions count for two readers: ReadGoal takes all of them, and AddGoal takes the id at 0
// and the stored time at 12.
constexpr const char* kGoalColumns =
    "SELECT id, goal_key, patient_id, measure, threshold, level, level_kind, in_a_row, from_day, target_day, "
    "workstation, made_unix_ms, stored_unix_ms, removed_unix_ms FROM goals ";

Goal ReadGoal(const Statement& s) {
    Goal g;
    g.id = s.Int(0);
    g.key = s.Text(1);
    g.patientId = s.Int(2);
    // A word that is not recognised falls back to Share instead of failing the whole list; an
    // unknown level kind likewise becomes Any.
    g.measure = MeasureOfWord(s.Text(3)).value_or(GoalMeasure::Share);
    s.Read(4, g.threshold);
    s.Read(5, g.level);
    g.kind = KindOfWord(s.Text(6)).value_or(LevelKind::Any);
    s.Read(7, g.inARow);
    g.fromDay = s.Text(8);
    g.targetDay = s.Text(9);
    g.workstation = s.Text(10);
    g.madeUnixMs = s.Int(11);
    g.storedUnixMs = s.Int(12);
    g.removedUnixMs = s.Int(13);
    return g;
}

// The newest note made of each training (the store's time stands in for a workstation's that was
// not told), then the empty ones left out.
constexpr const char* kStandingNotes =
    "SELECT id, note_key, training_key, patient_id, text, workstation, made_unix_ms, stored_unix_ms FROM ("
    "SELECT *, ROW_NUMBER() OVER (PARTITION BY training_key ORDER BY CASE WHEN made_unix_ms > 0 THEN made_unix_ms "
    "ELSE stored_unix_ms END DESC, id DESC) AS newest FROM training_notes WHERE patient_id = ?) "
    "WHERE newest = 1 AND text <> '' ORDER BY id";

}  // namespace

// A goal offered again under its key gets the id and time of the stored one and changes nothing,
// even if its other fields differ.
AddOutcome SqliteStore::AddGoal(Goal& goal) {
    WriteTransaction tx(db_, path_);
    {
        Statement existing(db_, std::string(kGoalColumns) + "WHERE goal_key = ?", path_);
        existing.Bind(1, goal.key);
        if (existing.Step()) {
            goal.id = existing.Int(0);
            goal.storedUnixMs = existing.Int(12);
            return AddOutcome::AlreadyStored;
        }
    }
    // The foreign key would refuse an unknown patient too, but in the library's words; this names
    // the patient's number.
    if (!PatientById(goal.patientId))
        throw StoreError(
            Fmt(Tr("the goal belongs to no known patient (number %lld)"), static_cast<long long>(goal.patientId)));
    Statement s(db_,
                std::string("INSERT INTO goals (goal_key, patient_id, measure, threshold, level, level_kind, in_a_row, "
                            "from_day, target_day, workstation, made_unix_ms, stored_unix_ms) VALUES (?, ?, ?, ?, ?, "
                            "?, ?, ?, ?, ?, ?, ") +
                    kNowMs + ") RETURNING id, stored_unix_ms",
                path_);
    // The eleven values follow the column list; removed_unix_ms is left out and takes its default
    // of 0, meaning the goal stands.
    s.Bind(1, goal.key)
        .Bind(2, goal.patientId)
        .Bind(3, std::string(MeasureWord(goal.measure)))
        .Bind(4, goal.threshold)
        .Bind(5, static_cast<int32_t>(goal.level))
        .Bind(6, std::string(KindWord(goal.kind)))
        .Bind(7, static_cast<int32_t>(goal.inARow))
        .Bind(8, goal.fromDay)
        .Bind(9, goal.targetDay)
        .Bind(10, goal.workstation)
        .Bind(11, goal.madeUnixMs);
    s.Step();
    // Read before the loop below, because stepping on discards the current row.
    const int64_t id = s.Int(0), stored = s.Int(1);
    while (s.Step()) {
    }
    tx.Commit();
    goal.id = id;
    goal.storedUnixMs = stored;
    goal.removedUnixMs = 0;
    return AddOutcome::Stored;
}

// The row stays and gets a removal time. Removing a goal twice keeps the first time and still
// answers true, since the row is matched again; false means the key is unknown.
bool SqliteStore::RemoveGoal(const std::string& goalKey) {
    WriteTransaction tx(db_, path_);
    Statement s(db_,
                std::string("UPDATE goals SET removed_unix_ms = CASE WHEN removed_unix_ms = 0 THEN ") + kNowMs +
                    " ELSE removed_unix_ms END WHERE goal_key = ?",
                path_);
    s.Bind(1, goalKey).Step();
    const bool found = sqlite3_changes(db_) > 0;
    tx.Commit();
    return found;
}

std::vector<Goal> SqliteStore::Goals(int64_t patientId, bool includeRemoved) {
    Statement s(db_,
                std::string(kGoalColumns) + "WHERE patient_id = ?" +
                    (includeRemoved ? "" : " AND removed_unix_ms = 0") + " ORDER BY id",
                path_);
    s.Bind(1, patientId);
    std::vector<Goal> out;
    while (s.Step()) out.push_back(ReadGoal(s));
    return out;
}

// Notes are added, not altered: an edit comes with a new key, and an empty text takes the note
// away when Notes picks the newest. The training's key has no foreign key, so a note can arrive
// before its training.
AddOutcome SqliteStore::AddNote(TrainingNote& note) {
    WriteTransaction tx(db_, path_);
    {
        Statement existing(db_, "SELECT id, stored_unix_ms FROM training_notes WHERE note_key = ?", path_);
        existing.Bind(1, note.key);
        if (existing.Step()) {
            note.id = existing.Int(0);
            note.storedUnixMs = existing.Int(1);
            return AddOutcome::AlreadyStored;
        }
    }
    if (!PatientById(note.patientId))
        throw StoreError(
            Fmt(Tr("the note belongs to no known patient (number %lld)"), static_cast<long long>(note.patientId)));
    Statement s(db_,
                std::string("INSERT INTO training_notes (note_key, training_key, patient_id, text, workstation, "
                            "made_unix_ms, stored_unix_ms) VALUES (?, ?, ?, ?, ?, ?, ") +
                    kNowMs + ") RETURNING id, stored_unix_ms",
                path_);
    s.Bind(1, note.key)
        .Bind(2, note.trainingKey)
        .Bind(3, note.patientId)
        .Bind(4, note.text)
        .Bind(5, note.workstation)
        .Bind(6, note.madeUnixMs);
    s.Step();
    const int64_t id = s.Int(0), stored = s.Int(1);
    while (s.Step()) {
    }
    tx.Commit();
    note.id = id;
    note.storedUnixMs = stored;
    return AddOutcome::Stored;
}

// Gives at most one note for a training. If "tired" was made at 100 and an empty text at 200, the
// empty one is the newest and the training has no note; the older text does not come back.
std::vector<TrainingNote> SqliteStore::Notes(int64_t patientId) {
    Statement s(db_, kStandingNotes, path_);
    s.Bind(1, patientId);
    std::vector<TrainingNote> out;
    while (s.Step()) {
        TrainingNote n;
        n.id = s.Int(0);
        n.key = s.Text(1);
        n.trainingKey = s.Text(2);
        n.patientId = s.Int(3);
        n.text = s.Text(4);
        n.workstation = s.Text(5);
        n.madeUnixMs = s.Int(6);
        n.storedUnixMs = s.Int(7);
        out.push_back(std::move(n));
    }
    return out;
}

// Marks the patient as removed and leaves the results in place; PurgePatient deletes them later
// and insists on this step first. The mark and the trail entry are committed together.
void SqliteStore::RemovePatient(int64_t id, const std::string& reason) {
    // Tidying strips white space, so a reason made of spaces alone is refused as well. The reason
    // itself is kept as given, apart from the name.
    if (TidyPatientName(reason).empty()) throw StoreError(Tr("a removal needs a reason"));
    WriteTransaction tx(db_, path_);
    std::optional<Patient> p = PatientById(id);
    if (!p) throw StoreError(NoPatientWhy(id));
    // A second removal would overwrite who removed the patient, when and why.
    if (p->removal) throw StoreError(RemovedAlreadyWhy(*p));
    // The reason outlives the patient in the trail, so it never keeps the name.
    const std::string kept = WithoutName(reason, p->name, p->code);
    const int64_t at = WriteTrail(kTrailRemove, p->code, kept);  // one moment for both
    Statement s(
        db_,
        "UPDATE patients SET removed_unix_ms = ?, removed_os_user = ?, removed_db_role = '', removed_reason = ? "
        "WHERE id = ?",
        path_);
    s.Bind(1, at).Bind(2, LocalUser()).Bind(3, kept).Bind(4, id).Step();
    tx.Commit();
}

std::vector<Patient> SqliteStore::RemovedPatients() {
    Statement s(db_, std::string(kPatientColumns) + "WHERE removed_unix_ms IS NOT NULL ORDER BY name_folded, id",
                path_);
    std::vector<Patient> out;
    while (s.Step()) out.push_back(ReadPatient(s));
    return out;
}

// Deletes a removed patient and all rows that refer to the patient in one transaction, then cleans
// the file. Failed cleaning is reported through `tracesLeft`, because by then the deletion is
// committed.
PurgeOutcome SqliteStore::PurgePatient(int64_t id) {
    PurgeOutcome outcome;
    {
        WriteTransaction tx(db_, path_);
        std::optional<Patient> p = PatientById(id);
        if (!p) throw StoreError(NoPatientWhy(id));
        if (!p->removal) throw StoreError(NotRemovedWhy(*p));
        // Answers go before trainings and the patient goes last. With foreign keys enforced,
        // deleting a row that others still refer to would fail.
        Statement answers(
            db_, "DELETE FROM answers WHERE training_id IN (SELECT id FROM trainings WHERE patient_id = ?)", path_);
        answers.Bind(1, id).Step();
        Statement trainings(db_, "DELETE FROM trainings WHERE patient_id = ?", path_);
        trainings.Bind(1, id).Step();
        // Read straight after its own delete, as the next one replaces the count.
        outcome.trainings = static_cast<size_t>(sqlite3_changes(db_));
        Statement settings(db_, "DELETE FROM patient_settings WHERE patient_id = ?", path_);
        settings.Bind(1, id).Step();
        outcome.settings = sqlite3_changes(db_) > 0;
        // These three need no count for the report, so one loop does for them. The table names are
        // literals, since a name cannot be bound as a parameter.
        for (const char* table : {"settings_writes", "goals", "training_notes"}) {
            Statement rows(db_, std::string("DELETE FROM ") + table + " WHERE patient_id = ?", path_);
            rows.Bind(1, id).Step();
        }
        Statement patient(db_, "DELETE FROM patients WHERE id = ?", path_);
        patient.Bind(1, id).Step();
        // The trail keeps the code and the numbers deleted. It refers to the patient by code and
        // not by a foreign key, so it does not block the deletion.
        WriteTrail(kTrailPurge, p->code, PurgeDetail(*p, outcome.trainings, outcome.settings));
        tx.Commit();
    }
    // The deleted rows were overwritten (secure_delete); what a file of an older host had left in
    // free pages goes with a rebuild, and the write-ahead log, which holds earlier versions of the
    // pages, is emptied. Both need the other programs on the file to be done with it.
    if (sqlite3_exec(db_, "VACUUM", nullptr, nullptr, nullptr) != SQLITE_OK) outcome.tracesLeft = true;
    Statement checkpoint(db_, "PRAGMA wal_checkpoint(TRUNCATE)", path_);
    if (!checkpoint.Step() || checkpoint.Int(0) != 0) outcome.tracesLeft = true;
    return outcome;
}

// Begins no transaction itself, so the entry shares the fate of the step it describes. The time
// returned is the one stored, which RemovePatient also puts on the patient.
int64_t SqliteStore::WriteTrail(const std::string& action, const std::string& patientCode, const std::string& detail) {
    Statement s(db_,
                std::string("INSERT INTO trail (at_unix_ms, os_user, db_role, workstation, action, patient_code, "
                            "detail) VALUES (") +
                    kNowMs + ", ?, '', ?, ?, ?, ?) RETURNING at_unix_ms",
                path_);
    // The role is a literal empty text in the SQL and takes no placeholder, so the workstation is
    // the second value.
    s.Bind(1, LocalUser()).Bind(2, LocalHostName()).Bind(3, action).Bind(4, patientCode).Bind(5, detail);
    s.Step();
    const int64_t at = s.Int(0);
    while (s.Step()) {
    }
    return at;
}

// For steps that change nothing else in the database, and so have no transaction to join.
void SqliteStore::AppendTrail(const std::string& action, const std::string& patientCode, const std::string& detail) {
    WriteTransaction tx(db_, path_);
    WriteTrail(action, patientCode, detail);
    tx.Commit();
}

std::vector<TrailEntry> SqliteStore::Trail() {
    Statement s(
        db_,
        "SELECT id, at_unix_ms, os_user, db_role, workstation, action, patient_code, detail FROM trail ORDER BY "
        "id",
        path_);
    std::vector<TrailEntry> out;
    while (s.Step())
        out.push_back(TrailEntry{s.Int(0), s.Int(1), s.Text(2), s.Text(3), s.Text(4), s.Text(5), s.Text(6), s.Text(7)});
    return out;
}

// Refuses in every case: this engine has no logins to assign a patient to.
void SqliteStore::AssignTherapist(int64_t, const std::string&) {
    throw StoreError("the database " + path_ +
                     " is a workstation's own file, which has no logins; patients are assigned to therapists on a "
                     "clinic's server (postgresql://...)");
}

namespace {

// Whether the file holds a results store (an earlier backup, say) or nothing at all: the only
// files a backup may replace.
bool ReplaceableByBackup(const std::string& file) {
    std::error_code ec;
    // An empty file holds nothing to lose. If its size cannot be read, the error code is set and
    // the file is tried as a database.
    if (std::filesystem::file_size(file, ec) == 0 && !ec) return true;
    sqlite3* db = nullptr;
    bool store = false;
    // Opened for reading only, so looking creates and changes nothing. SQLite reads the content at
    // the first query, so a file of another kind fails at the prepare and counts as not
    // replaceable.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'schema_migrations'",
                               -1, &s, nullptr) == SQLITE_OK)
            store = sqlite3_step(s) == SQLITE_ROW;
        sqlite3_finalize(s);
    }
    // The statement is finalized first, since an open one would keep the connection from closing.
    sqlite3_close(db);
    return store;
}

// Forces what was written to the path onto the disk. The flags let it serve a directory too, whose
// entries need their own sync.
bool SyncPath(const std::string& path, int flags) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

}  // namespace

// Copies the database into a hidden file beside the target, checks and syncs it, and renames it at
// the end. Until that rename an earlier backup of the same name stays whole, whatever fails
// before.
SqliteStore::BackupReport SqliteStore::BackupTo(const std::string& file) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Made absolute and normalised, so that "./x/../store.db" is compared in its plain form below.
    const fs::path target = fs::absolute(file, ec).lexically_normal();
    const std::string shown = target.string();
    // Besides the database this covers its write-ahead log, its shared-memory index and the
    // fallback file with the waiting records.
    for (const char* own : {"", "-wal", "-shm", ".fallback.jsonl"})
        if (shown == path_ + own) throw StoreError("the backup " + shown + " would overwrite the database's own file");
    if (!fs::is_directory(target.parent_path(), ec))
        throw StoreError("the folder " + target.parent_path().string() + " of the backup does not exist");
    if (fs::exists(target, ec) && !ReplaceableByBackup(shown))
        throw StoreError(shown + " is there already and is no results database; name another file");

    // The copy lies in the target's own folder because a rename replaces a file in one step only
    // within one file system. For "b.db" the name starts with ".b.db.part-", and mkstemp fills in
    // the six X's.
    std::string part = (target.parent_path() / ("." + target.filename().string() + ".part-XXXXXX")).string();
    const int fd = mkstemp(part.data());
    if (fd < 0) throw StoreError("cannot write the backup beside " + shown + ": " + std::strerror(errno));
    // mkstemp was needed to make the file under an unused name; SQLite opens it again for itself.
    close(fd);
    sqlite3* out = nullptr;
    BackupReport report;
    try {
        auto fail = [&](const std::string& what, int rc) {
            throw StoreError("cannot make the backup " + shown + ": " + what + ": " + ErrorText(out, rc));
        };
        int rc = sqlite3_open_v2(part.c_str(), &out, SQLITE_OPEN_READWRITE, nullptr);
        if (rc != SQLITE_OK) fail("cannot open the copy", rc);
        sqlite3_extended_result_codes(out, 1);
        // When this fails, SQLite leaves the error on the destination connection, which is why
        // `out` is asked.
        sqlite3_backup* backup = sqlite3_backup_init(out, "main", db_, "main");
        if (!backup) fail("cannot start copying", sqlite3_errcode(out));
        // All pages in one step: one read transaction of the database, so the copy is what it held
        // at one moment, however other hosts write meanwhile.
        rc = sqlite3_backup_step(backup, -1);
        // Finishing comes before either result is looked at, because it has to be called even when
        // copying failed; a backup left open would keep the destination from closing.
        const int finished = sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE) fail("copying", rc);
        if (finished != SQLITE_OK) fail("copying", finished);
        // A file that stands alone: copied, mailed or burnt, it needs no log beside it.
        Exec(out, "PRAGMA journal_mode = DELETE", shown);
        {
            // The copy is checked, not the original, so faults made in copying show too. The inner
            // block finalizes the statement before `out` is closed.
            Statement check(out, "PRAGMA quick_check", shown);
            if (check.Step() && check.Text(0) != "ok")
                throw StoreError("the backup " + shown +
                                 " did not pass its integrity check; the database may be damaged");
        }
        {
            // Counted in the copy, so the report describes what the backup holds even if the
            // database has moved on.
            Statement counts(out,
                             "SELECT (SELECT COUNT(*) FROM patients), (SELECT COUNT(*) FROM trainings), "
                             "(SELECT COALESCE(MAX(version), 0) FROM schema_migrations)",
                             shown);
            counts.Step();
            report.patients = counts.Int(0);
            report.trainings = counts.Int(1);
            report.schemaVersion = static_cast<int>(counts.Int(2));
        }
        rc = sqlite3_close(out);
        // Cleared before the result is examined, so the handler below does not close the same
        // connection twice.
        out = nullptr;
        if (rc != SQLITE_OK) throw StoreError("cannot finish the backup " + shown);
        // The content has to be on the disk before the name is. The other way round, a power cut
        // could leave the target's name on an incomplete file in place of a good backup.
        if (!SyncPath(part, O_RDONLY))
            throw StoreError("cannot write the backup " + shown + ": " + std::strerror(errno));
        if (rename(part.c_str(), shown.c_str()) != 0)
            throw StoreError("cannot name the backup " + shown + ": " + std::strerror(errno));
        // Makes the rename itself last through a power cut. Its result is not examined, as the
        // backup is complete under its name by now.
        SyncPath(target.parent_path().string(), O_RDONLY | O_DIRECTORY);
    } catch (const StoreError&) {
        // An open connection is closed before its file is removed. Removal uses the form with an
        // error code, so it cannot replace the exception on its way out.
        if (out) sqlite3_close(out);
        fs::remove(part, ec);
        throw;
    }
    report.bytes = static_cast<int64_t>(fs::file_size(target, ec));
    return report;
}

void SqliteStore::CheckWholeFile() {
    // An empty table name selects the check of the whole file, which the constructor leaves out to
    // keep starts short.
    CheckIntegrity(db_, path_, "");
}
