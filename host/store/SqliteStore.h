#pragma once
// The embedded engine of the results store: one SQLite file, opened with write-ahead logging
// (readers never wait for a writer, and a crash at any point keeps every committed transaction),
// full synchronisation (a commit is on the disk before it returns), foreign keys on, and a busy
// timeout, so that two hosts on one file take turns instead of failing. Every write is one
// transaction begun IMMEDIATE (the write lock is taken first, so it never has to be upgraded
// half-way) that checks first, under that lock, that no newer host has changed the schema
// meanwhile. Opening brings the file up to the current schema (SqliteSchema.cpp) and runs the
// library's quick integrity check over what a start reads (the schema steps, the patients, their
// settings), so damage there is reported when the host starts and not in the middle of a
// training; the whole file, whose history grows with every training, is checked by
// CheckWholeFile (store check) and by every backup, so no start reads all of it. Damage met later
// is reported where it is met, in the same words.
#include <string>

#include "store/Store.h"

struct sqlite3;

class SqliteStore : public ResultsStore {
public:
    // `path` is made when missing (its folder must exist) and `create` is true; without `create` a
    // file that holds no results store yet is refused as well. Throws StoreError when the file
    // cannot be opened, is no database or a damaged one, or has a newer schema than this host knows.
    SqliteStore(const std::string& path, int busyTimeoutMs, bool create = true);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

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

    // A consistent copy of the database as it is now, through the library's online backup, while
    // other hosts go on writing: `file` receives every committed transaction and nothing of one under
    // way, as a database of its own (a rollback journal, no write-ahead log beside it), checked
    // with the library's integrity check before it takes the name. The copy is made beside `file`
    // and renamed to it, so `file` is whole or untouched. An existing `file` is replaced only when
    // it is a results database (an earlier backup) or empty. Answers what the copy holds.
    // The library's quick integrity check over the whole file; StoreError saying what to do when
    // it finds damage.
    void CheckWholeFile();

    struct BackupReport {
        int64_t patients = 0, trainings = 0, bytes = 0;
        int schemaVersion = 0;
    };
    BackupReport BackupTo(const std::string& file);

private:
    void Migrate();
    // Inside a write transaction; answers the entry's time.
    int64_t WriteTrail(const std::string& action, const std::string& patientCode, const std::string& detail);

    std::string path_;
    sqlite3* db_ = nullptr;
};
