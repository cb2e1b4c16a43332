#pragma once
// What a host sees of its results store: the store worker, the journal and the local copy
// together. What it reads comes from the store when it can be reached and else from what the
// host saw last (the copy, and its own changes still waiting in the journal); what it writes goes
// to the journal first (synced, at once) and then to the store through the worker. Nothing here
// waits for the store: answers come at Deliver, on the caller's thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/Fallback.h"
#include "store/LocalCopy.h"
#include "store/StoreWorker.h"

class StoreClient {
public:
    struct Setup {
        std::string address;  // as ResolveStoreAddress answers it
        StoreOptions options;
        std::string workstation;
        std::string journalFile;  // empty: FallbackFileFor(address), with the default alternate folders
        std::string copyFile;     // empty: LocalCopy::FileFor(address)
        std::function<void()> wake;
        int firstRetryMs = 1000;
        int lastRetryMs = 10000;
    };
    explicit StoreClient(Setup setup);
    ~StoreClient();

    FallbackJournal& Journal() { return *journal_; }
    LocalCopy& Copy() { return *copy_; }
    StoreWorker& Worker() { return *worker_; }
    const std::string& Address() const { return setup_.address; }
    const std::string& Workstation() const { return setup_.workstation; }
    StoreWorker::State State() const { return worker_->CurrentState(); }
    bool Online() const { return State().link == StoreWorker::Link::Online; }

    // What the host knows of a patient's settings without asking the store.
    struct KnownSettings {
        enum class From {
            Journal,  // a change of this workstation that still waits: the newest there is
            Copy,     // what the store held when it was last asked (perhaps nothing)
            Unknown,  // never read on this workstation
        };
        From from = From::Unknown;
        std::optional<std::string> text;  // none: the patient has no settings stored
        int64_t readVersion = 0;          // the version a change made on them is based on
    };
    KnownSettings Known(int64_t patientId) const;

    // The trainings of the patient that wait in the journal.
    int WaitingTrainings(int64_t patientId) const;

    // What the store says of a patient now: the settings and the number of trainings (both kept in
    // the copy) and what this workstation is to be told about the settings.
    struct PatientNews {
        bool read = false;  // the store answered; else `offline`/`error` say why not
        bool offline = false;
        std::string error;
        std::optional<StoredSettings> settings;
        std::vector<SettingsNotice> notices;
        int64_t trainings = 0;
    };
    void AskPatient(int64_t patientId, std::function<void(PatientNews)> done);

    // The whole list of patients anew from the store (kept in the copy); `done` says whether the
    // store answered.
    void RefreshPatients(std::function<void(bool read, const std::string& error)> done);

    // A settings change, kept in the journal first (StoreError when no place takes it), then
    // offered to the store (last write wins). `done` may be null.
    void SaveSettings(const SettingsChange& change, std::function<void(const StoreWorker::Sent&)> done);

    // An entry the host has kept in the journal (a training, from the recorder): offered to the
    // store. `done` may be null.
    void Send(JournalEntry entry, std::function<void(const StoreWorker::Sent&)> done);

    void MarkNoticeSeen(int64_t noticeId);

    int Deliver() { return worker_->Deliver(); }

private:
    Setup setup_;
    std::unique_ptr<FallbackJournal> journal_;
    std::unique_ptr<LocalCopy> copy_;
    std::unique_ptr<StoreWorker> worker_;
};
