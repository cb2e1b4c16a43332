#pragma once
// The host's store of patients, their settings and every training's results, behind one narrow
// interface so that the engine behind it can change (an embedded file by default, a clinic's
// server as a second engine). All texts are UTF-8. Every call either does all it says or throws
// StoreError and changes nothing.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/AnswerRecord.h"
#include "store/Goal.h"
#include "store/TrainingRecord.h"

// What kind of failure a StoreError is, so that a person can be told it in their own language
// (ReasonWords, ProblemWords.h); the error's text stays the English one of the command line.
enum class StoreProblem {
    Other,
    DiskFull,     // the disk under the database is full
    Damaged,      // the file is damaged or is no results database
    ReadOnly,     // the database or its folder cannot be written
    Busy,         // another program holds the database
    NewerSchema,  // a newer host changed the schema: this one does not write to it
    NoStore,      // no store is there (a reading command's mistyped path)
    NameTaken,    // another patient has that name
    NameRefused,  // the name cannot name a patient (CheckPatientName)
};

class StoreError : public std::runtime_error {
public:
    explicit StoreError(const std::string& what, bool unreachable = false)
        : std::runtime_error(what), unreachable(unreachable) {}
    StoreError(const std::string& what, StoreProblem problem) : std::runtime_error(what), problem(problem) {}
    // The store could not be reached (a server stopped, out of reach or not answering): the same
    // call may work later, and nothing the store says was in it.
    bool unreachable = false;
    StoreProblem problem = StoreProblem::Other;
};

// Who removed a patient, when and why (RemovePatient).
struct Removal {
    int64_t atUnixMs = 0;  // by the store's clock
    std::string osUser;    // the operating system's user of the program that removed the patient
    std::string dbRole;    // the database login on a clinic's server; "" on the embedded engine
    std::string reason;
};

// An answer whose training the store does not hold (yet): its start was not stored before it. The
// answer may be offered again once the training is there; nothing was stored.
class TrainingNotStored : public StoreError {
public:
    using StoreError::StoreError;
};

struct Patient {
    int64_t id = 0;
    std::string name;  // unique among all patients, archived and removed ones included
    bool archived = false;
    int64_t createdUnixMs = 0;
    // "P-0007": given by the store when the patient is added and never changed; it stands for the
    // patient wherever the name must not (pseudonymised exports, the trail).
    std::string code;
    std::string therapist;           // the login the patient is assigned to on a clinic's server, or ""
    std::optional<Removal> removal;  // set once the patient was removed
};

// One entry of the trail: who did what to whose data, kept for good. It never holds a name.
struct TrailEntry {
    int64_t id = 0;
    int64_t atUnixMs = 0;     // by the store's clock
    std::string osUser;       // the operating system's user (LocalUser())
    std::string dbRole;       // the database login, stamped by the server; "" on the embedded engine
    std::string workstation;  // the host name of the machine
    std::string action;       // see kTrail* in store/Trail.h
    std::string patientCode;  // "" when the step concerns no one patient
    std::string detail;       // what else says what was done (a format, a count, a reason)
};

// A patient's stored settings text (the module's settings text, UTF-8) with its version, which
// grows by one with every write.
struct StoredSettings {
    std::string text;
    int64_t version = 0;
    std::string workstation;  // who wrote it last
    int64_t updatedUnixMs = 0;
};

// One change of a patient's settings as a workstation made it, perhaps while its server could not
// be reached (then it waits in the workstation's journal and arrives later).
struct SettingsChange {
    std::string key;  // unique (MakeSettingsChangeKey): a change offered twice is applied once
    int64_t patientId = 0;
    std::string patientName;  // as the patient was called then, for messages
    std::string text;         // the module's settings text, UTF-8
    int64_t readVersion = 0;  // the version the panel was restored from (0: the patient had none)
    std::string workstation;
    int64_t madeUnixMs = 0;  // when it was made, by the workstation's clock
    bool operator==(const SettingsChange&) const = default;
};

// A fresh key for a change made on `workstation`: "settings|WORKSTATION|RANDOM".
std::string MakeSettingsChangeKey(const std::string& workstation);
// This machine's host name ("localhost" when it cannot be told): the workstation of what it writes.
std::string WorkstationName();
// A fresh key for an entry of `kind` ("goal", "note") made on `workstation`: "KIND|WORKSTATION|RANDOM".
std::string MakeEntryKey(const std::string& kind, const std::string& workstation);

enum class SettingsPolicy {
    // The change replaces what is stored, whoever wrote it (a therapist saving in the window while
    // the server answers); `overwritten` says what it replaced.
    LastWriteWins,
    // A change that meets a version another workstation stored after the one it was made on is
    // not applied: it is kept beside it on the store and its workstation is told (a change made
    // while the server could not be reached, arriving later).
    KeepNewer,
};

struct SettingsWrite {
    int64_t version = 0;  // the version now stored (the caller's write, or the newer one that stands)
    // Another workstation wrote since the version the caller had read: the caller's text won and
    // `overwritten` holds what it replaced, so the therapist can be told (and that workstation is
    // told too, the next time it shows the patient: SettingsNotices).
    std::optional<StoredSettings> overwritten;
    // KeepNewer only: false when the change was kept aside; `newer` then holds what stands.
    bool applied = true;
    std::optional<StoredSettings> newer;
    // The change's key was there already (a change offered again): nothing changed now.
    bool repeated = false;
};

// What a workstation is to be told about a patient's settings, once, the next time it shows the
// patient.
struct SettingsNotice {
    enum class Kind {
        Replaced,    // settings this workstation stored were replaced by a workstation that had not seen them
        NotApplied,  // a change this workstation made offline met newer settings and was kept aside
    };
    int64_t id = 0;  // pass to MarkNoticeSeen
    Kind kind = Kind::Replaced;
    std::string text;              // Replaced: the text that replaced ours; NotApplied: our change, kept aside
    std::string otherWorkstation;  // who replaced ours, or who stored the newer settings
    int64_t atUnixMs = 0;          // when the store took the write the notice is about
};

enum class AddOutcome { Stored, AlreadyStored };

struct PurgeOutcome {
    size_t trainings = 0;  // erased
    bool settings = false;
    // The embedded engine could not yet clear its write-ahead log or free pages of earlier
    // versions of the rows, because another program has the file open: that happens when the
    // last one closes it.
    bool tracesLeft = false;
};

struct HistoryFilter {
    int64_t fromUnixMs = INT64_MIN;  // trainings started at or after
    int64_t toUnixMs = INT64_MAX;    // and before
    // A page of those trainings in their order (oldest first): the first `offset` are skipped and
    // at most `limit` follow (every one when `limit` is negative).
    int64_t offset = 0;
    int64_t limit = -1;
};

class ResultsStore {
public:
    virtual ~ResultsStore() = default;

    virtual std::string Describe() const = 0;  // "sqlite:/path/file.db", "postgresql://host/db"
    virtual int SchemaVersion() = 0;           // of the database as it is now

    // Patients, sorted by name; `search` matches a part of the name, ignoring case.
    virtual std::vector<Patient> Patients(const std::string& search = "", bool includeArchived = false) = 0;
    // By name (ignoring case), else by code ("P-0007", "p-0007").
    virtual std::optional<Patient> FindPatient(const std::string& name) = 0;
    virtual std::optional<Patient> PatientById(int64_t id) = 0;
    virtual Patient AddPatient(const std::string& name) = 0;  // StoreError when the name is taken or empty
    virtual void RenamePatient(int64_t id, const std::string& name) = 0;
    virtual void SetArchived(int64_t id, bool archived) = 0;

    virtual std::optional<StoredSettings> LoadSettings(int64_t patientId) = 0;
    // Writes one change in one transaction; every change is kept with its key (a history of the
    // patient's settings), including one kept aside under KeepNewer. StoreError when the patient
    // does not exist.
    virtual SettingsWrite WriteSettings(const SettingsChange& change, SettingsPolicy policy) = 0;
    // A change of the caller's own, made now, last write wins. `readVersion` is the version the
    // caller loaded (0 when it had none).
    SettingsWrite SaveSettings(int64_t patientId, const std::string& text, int64_t readVersion,
                               const std::string& workstation);
    // What `workstation` has not been told yet about the patient's settings, oldest first.
    virtual std::vector<SettingsNotice> SettingsNotices(int64_t patientId, const std::string& workstation) = 0;
    virtual void MarkNoticeSeen(int64_t noticeId) = 0;

    // Stores one training in one transaction, committed before it returns, and gives it the
    // patient's next training number in that transaction. A record whose idempotency key is stored
    // already is not stored again. Sets record.id and record.trainingNumber (the stored ones).
    // A training starts as a record with `finished` 0 (the host's fields, no results yet); the
    // finished record of the same key completes that row, keeping its id and number (Stored). A
    // finished training is never changed again, and a start offered after it changes nothing.
    virtual AddOutcome AddTraining(TrainingRecord& record) = 0;
    // Stores one answer in one transaction, committed before it returns, under the training of
    // its `trainingKey`; an answer of that training and number stored already is not stored again
    // (AlreadyStored). While the training is not finished its counts (total, correct, incorrect,
    // time-outs, replays, pauses, corrections, levels) take the answer in the same transaction,
    // so a training that never finished still says what was answered. Throws TrainingNotStored
    // when the store has no training of that key.
    virtual AddOutcome AddAnswer(const AnswerRecord& answer) = 0;
    // Hands the answers of a patient's trainings within the filter (the filter chooses trainings,
    // its page included) to `each`, ordered by the trainings' start and then by answer number,
    // one at a time as they are read. `each` must not call the store.
    virtual void EachAnswer(int64_t patientId, const HistoryFilter& filter,
                            const std::function<void(AnswerRecord&)>& each) = 0;
    // The same, gathered.
    std::vector<AnswerRecord> Answers(int64_t patientId, const HistoryFilter& filter = {});
    // The number AddTraining would give the patient's next training now (1 before the first): the
    // second host value a training is started with.
    virtual int32_t NextTrainingNumber(int64_t patientId) = 0;
    // How many of a patient's trainings lie within the filter's dates (its page is not counted).
    virtual int64_t CountTrainings(int64_t patientId, const HistoryFilter& filter = {}) = 0;
    // Hands a patient's trainings within the filter to `each`, oldest first, one at a time as they
    // are read, so that no caller needs the whole history in memory. `each` must not call the store.
    virtual void EachTraining(int64_t patientId, const HistoryFilter& filter,
                              const std::function<void(TrainingRecord&)>& each) = 0;
    // The same, gathered: a patient's trainings within the filter, oldest first.
    std::vector<TrainingRecord> History(int64_t patientId, const HistoryFilter& filter = {});
    // The newest `count` of them, oldest first: a count and a page, never the whole history.
    std::vector<TrainingRecord> Latest(int64_t patientId, const HistoryFilter& filter, int64_t count);

    // Goals and notes (store/Goal.h). An engine that keeps none throws StoreError from each.
    //
    // Stores a goal in one transaction; one whose key is stored already is not stored again. Sets
    // goal.id and goal.storedUnixMs. StoreError when the patient does not exist.
    virtual AddOutcome AddGoal(Goal& goal);
    // Marks the goal of that key removed (its row stays); false when there is no such goal. A
    // goal removed already keeps the time of its first removal.
    virtual bool RemoveGoal(const std::string& goalKey);
    // The patient's goals in the order they were set; removed ones only when asked for.
    virtual std::vector<Goal> Goals(int64_t patientId, bool includeRemoved = false);
    // Stores one note in one transaction (a note whose key is stored already is not stored again);
    // sets note.id and note.storedUnixMs. StoreError when the patient does not exist.
    virtual AddOutcome AddNote(TrainingNote& note);
    // The note that stands for each of the patient's trainings (the latest one made; none where it
    // is empty), in the order they were stored.
    virtual std::vector<TrainingNote> Notes(int64_t patientId);

    // Removal. A removed patient leaves every list, search and count (Patients, FindPatient);
    // PatientById still answers them, with `removal` set. RemovePatient marks the patient with who
    // removed them, when and why, and writes the trail entry, in one transaction; StoreError when
    // there is no such patient or the patient was removed already.
    virtual void RemovePatient(int64_t id, const std::string& reason) = 0;
    virtual std::vector<Patient> RemovedPatients() = 0;  // sorted by name
    // Erases a removed patient for good: every training and answer, the settings and their
    // changes, the goals and notes, and the patient's row, in one transaction with the trail entry
    // (the code, the removal's date and reason). StoreError unless the patient was removed before.
    // The embedded engine also clears the freed bytes from its file.
    virtual PurgeOutcome PurgePatient(int64_t id) = 0;

    // The trail. AppendTrail adds one entry by this program's user and workstation (the server
    // stamps the time and the login itself); Trail answers the entries oldest first, on a server
    // those the login may see.
    virtual void AppendTrail(const std::string& action, const std::string& patientCode, const std::string& detail) = 0;
    virtual std::vector<TrailEntry> Trail() = 0;

    // On a clinic's server: gives the patient to the therapist's login (one that `store grant
    // --therapist` made), with a trail entry. StoreError on an engine without logins.
    virtual void AssignTherapist(int64_t id, const std::string& login) = 0;
};
