#pragma once
// The clinic server's engine of the results store: one PostgreSQL database shared by every
// workstation, through libpq (PgConnection). The tables are those of the embedded engine
// (SqliteSchema.cpp) in the server's types, brought up to date by the same numbered steps
// (PostgresSchema.cpp); several hosts opening one database at once take turns at the steps.
//
// Every write is one transaction, and it first checks the schema version under a lock that
// migrations take exclusively, so a host left running while a newer one changes the schema stops
// writing instead of writing what the new schema no longer means. A training is one statement,
// prepared once per connection, so storing it is one round trip to the server: the schema guard
// (tevuno_write_guard), the patient's training counter and the insert are all inside it. A
// training's idempotency key is unique and a repeated offer is ignored by the server itself (ON
// CONFLICT DO NOTHING), so a record sent again after a lost connection, from the fallback file or
// by two hosts at once, is stored and numbered once. An answer is one prepared statement too, found
// by its training's key and its number, so it is stored once however often it is offered. Settings writes of one
// patient take that patient's row lock, so two therapists saving at once are put in order: the later write wins and
// learns what it replaced.
//
// A lost connection is opened again at the next call. A call whose first statement found the
// connection gone is retried once on the new connection (nothing of it reached the server); a
// training is retried whenever, since offering it twice is harmless. Otherwise the call throws
// StoreError and the host keeps the record in its fallback file.
#include <memory>
#include <string>

#include "store/OpenStore.h"
#include "store/Store.h"

class PgConnection;

class PostgresStore : public ResultsStore {
public:
    // `conninfo` is a libpq URI ("postgresql://user@host/database", or for a Unix socket
    // "postgresql:///database?host=/socket/folder"). Connects, brings the database to the current
    // schema, and throws StoreError when the server cannot be reached or the database was written
    // by a newer host. `busyTimeoutMs` bounds how long a write waits for another workstation's lock.
    PostgresStore(const std::string& conninfo, const StoreOptions& options);
    ~PostgresStore() override;
    PostgresStore(const PostgresStore&) = delete;
    PostgresStore& operator=(const PostgresStore&) = delete;

    std::string Describe() const override;
    int SchemaVersion() override;
    std::vector<Patient> Patients(const std::string& search, bool includeArchived) override;
    std::optional<Patient> FindPatient(const std::string& name) override;
    std::optional<Patient> PatientById(int64_t id) override;
    Patient AddPatient(const std::string& name) override;
    void RenamePatient(int64_t id, const std::string& name) override;
    void SetArchived(int64_t id, bool archived) override;
    std::optional<StoredSettings> LoadSettings(int64_t patientId) override;
    SettingsWrite WriteSettings(const SettingsChange& change, SettingsPolicy policy) override;
    std::vector<SettingsNotice> SettingsNotices(int64_t patientId, const std::string& workstation) override;
    void MarkNoticeSeen(int64_t noticeId) override;
    AddOutcome AddTraining(TrainingRecord& record) override;
    AddOutcome AddAnswer(const AnswerRecord& answer) override;
    void EachAnswer(int64_t patientId, const HistoryFilter& filter,
                    const std::function<void(AnswerRecord&)>& each) override;
    int32_t NextTrainingNumber(int64_t patientId) override;
    int64_t CountTrainings(int64_t patientId, const HistoryFilter& filter) override;
    void EachTraining(int64_t patientId, const HistoryFilter& filter,
                      const std::function<void(TrainingRecord&)>& each) override;
    AddOutcome AddGoal(Goal& goal) override;
    bool RemoveGoal(const std::string& goalKey) override;
    std::vector<Goal> Goals(int64_t patientId, bool includeRemoved) override;
    AddOutcome AddNote(TrainingNote& note) override;
    std::vector<TrainingNote> Notes(int64_t patientId) override;
    void RemovePatient(int64_t id, const std::string& reason) override;
    std::vector<Patient> RemovedPatients() override;
    PurgeOutcome PurgePatient(int64_t id) override;
    void AppendTrail(const std::string& action, const std::string& patientCode, const std::string& detail) override;
    std::vector<TrailEntry> Trail() override;
    void AssignTherapist(int64_t id, const std::string& login) override;

private:
    enum class Retry { IfUntouched, Always };
    template <class Call>
    auto Run(Retry retry, Call&& call) -> decltype(call());
    void Migrate();
    void GuardSchema();  // inside a write transaction: StoreError when a newer host changed the schema
    std::string NewerSchema(const std::string& version) const;  // what a host told so by GuardSchema says
    static std::string AddTrainingStatement();
    static std::string AddAnswerStatement();
    void Prepare();
    std::optional<StoredSettings> LoadSettingsNow(int64_t patientId);
    // Inside a write transaction; answers the entry's time.
    int64_t WriteTrail(const std::string& action, const std::string& patientCode, const std::string& detail);

    std::string conninfo_;
    StoreOptions options_;
    std::unique_ptr<PgConnection> db_;
    std::string describe_;
    bool lost_ = false;                 // the connection failed; open it again before the next statement
    bool addTrainingPrepared_ = false;  // on this connection (opening it again forgets it)
    bool addAnswerPrepared_ = false;
};
