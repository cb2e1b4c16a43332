/*
 * Wraps a real ResultsStore and forwards calls to it, while AddTraining and AddAnswer throw a
 * StoreError before the real store is reached. It keeps no data of its own, so patients, settings,
 * goals, notes and the trail written through the wrapper can be read from the real store and the
 * other way round. A refused write leaves the real store as it was, which lets a test compare its
 * contents before and after the failure.
 */
#pragma once
// A results store that refuses every training and every answer, as a full disk or a damaged file
// would, and passes everything else to a real store.
#include <string>
#include <vector>

#include "store/Store.h"

class RefusingStore : public ResultsStore {
public:
    // Borrows the store: the caller owns `real` and must keep it alive for as long as this object
    // is used.
    explicit RefusingStore(ResultsStore& real) : real_(real) {}
    std::string Describe() const override { return "refusing"; }
    int SchemaVersion() override { return real_.SchemaVersion(); }
    std::vector<Patient> Patients(const std::string& s, bool a) override { return real_.Patients(s, a); }
    std::optional<Patient> FindPatient(const std::string& n) override { return real_.FindPatient(n); }
    std::optional<Patient> PatientById(int64_t id) override { return real_.PatientById(id); }
    Patient AddPatient(const std::string& n) override { return real_.AddPatient(n); }
    void RenamePatient(int64_t id, const std::string& n) override { real_.RenamePatient(id, n); }
    void SetArchived(int64_t id, bool a) override { real_.SetArchived(id, a); }
    std::optional<StoredSettings> LoadSettings(int64_t id) override { return real_.LoadSettings(id); }
    SettingsWrite WriteSettings(const SettingsChange& c, SettingsPolicy p) override {
        return real_.WriteSettings(c, p);
    }
    std::vector<SettingsNotice> SettingsNotices(int64_t id, const std::string& w) override {
        return real_.SettingsNotices(id, w);
    }
    void MarkNoticeSeen(int64_t id) override { real_.MarkNoticeSeen(id); }
    // Throws without touching the caller's record, so the same record can be kept or sent again.
    // The error carries StoreProblem::DiskFull, so a handler can go by the kind and not only by
    // the text.
    AddOutcome AddTraining(TrainingRecord&) override {
        throw StoreError("the database refusing: the disk is full; make room on it", StoreProblem::DiskFull);
    }
    int32_t NextTrainingNumber(int64_t id) override { return real_.NextTrainingNumber(id); }
    int64_t CountTrainings(int64_t id, const HistoryFilter& f) override { return real_.CountTrainings(id, f); }
    void EachTraining(int64_t id, const HistoryFilter& f, const std::function<void(TrainingRecord&)>& each) override {
        real_.EachTraining(id, f, each);
    }
    AddOutcome AddGoal(Goal& g) override { return real_.AddGoal(g); }
    bool RemoveGoal(const std::string& key) override { return real_.RemoveGoal(key); }
    std::vector<Goal> Goals(int64_t id, bool removed) override { return real_.Goals(id, removed); }
    AddOutcome AddNote(TrainingNote& n) override { return real_.AddNote(n); }
    std::vector<TrainingNote> Notes(int64_t id) override { return real_.Notes(id); }
    void RemovePatient(int64_t id, const std::string& why) override { real_.RemovePatient(id, why); }
    std::vector<Patient> RemovedPatients() override { return real_.RemovedPatients(); }
    PurgeOutcome PurgePatient(int64_t id) override { return real_.PurgePatient(id); }
    void AppendTrail(const std::string& a, const std::string& c, const std::string& d) override {
        real_.AppendTrail(a, c, d);
    }
    std::vector<TrailEntry> Trail() override { return real_.Trail(); }
    void AssignTherapist(int64_t id, const std::string& login) override { real_.AssignTherapist(id, login); }
    // Passes only a text, unlike AddTraining, so the kind of problem is left to StoreError's
    // one-argument constructor.
    AddOutcome AddAnswer(const AnswerRecord&) override { throw StoreError("database or disk is full"); }
    void EachAnswer(int64_t id, const HistoryFilter& f, const std::function<void(AnswerRecord&)>& each) override {
        real_.EachAnswer(id, f, each);
    }

private:
    // Being a reference, it cannot be pointed at another store later.
    ResultsStore& real_;
};
