/*
 * Gives a program its patients' data while the store may be out of reach. Calls to the store go
 * through one worker, which shares a journal and a local copy with this class. Reads refresh the
 * copy on their way back, and a settings change enters the journal before it is sent. Known and
 * WaitingTrainings answer without the worker.
 */
#include "store/StoreClient.h"

#include "store/OpenStore.h"

StoreClient::StoreClient(Setup setup) : setup_(std::move(setup)) {
    journal_ = setup_.journalFile.empty()
                   ? std::make_unique<FallbackJournal>(FallbackJournal::ForStore(setup_.address))
                   : std::make_unique<FallbackJournal>(setup_.journalFile, std::vector<std::string>{});
    copy_ = std::make_unique<LocalCopy>(setup_.copyFile.empty() ? LocalCopy::FileFor(setup_.address) : setup_.copyFile);
    StoreWorker::Setup w;
    w.address = setup_.address;
    w.options = setup_.options;
    // The worker holds plain pointers to the journal and the copy, so both must outlive it.
    w.journal = journal_.get();
    w.copy = copy_.get();
    w.wake = setup_.wake;
    w.firstRetryMs = setup_.firstRetryMs;
    w.lastRetryMs = setup_.lastRetryMs;
    worker_ = std::make_unique<StoreWorker>(w);
}

StoreClient::~StoreClient() {
    // The destructor's body runs before the members are destroyed, so the journal and the copy
    // still exist during the stop.
    worker_->Stop(0);
}

StoreClient::KnownSettings StoreClient::Known(int64_t patientId) const {
    KnownSettings k;
    // There is no early exit: of several pending changes for the patient, the last in the
    // journal's order wins.
    for (const JournalEntry& e : journal_->Pending()) {
        const auto* change = std::get_if<SettingsChange>(&e.record);
        if (!change || change->patientId != patientId) continue;
        k.from = KnownSettings::From::Journal;
        k.text = change->text;
        k.readVersion = change->readVersion;
    }
    if (k.from == KnownSettings::From::Journal) return k;
    // The outer optional is empty when the copy has nothing on the patient, the inner one when it
    // knows of no settings. The second case still counts as an answer from the copy.
    if (std::optional<std::optional<StoredSettings>> kept = copy_->Settings(patientId)) {
        k.from = KnownSettings::From::Copy;
        if (*kept) {
            k.text = (*kept)->text;
            k.readVersion = (*kept)->version;
        }
    }
    return k;
}

int StoreClient::WaitingTrainings(int64_t patientId) const {
    int n = 0;
    for (const TrainingRecord& r : journal_->Waiting())
        if (r.patientId == patientId) ++n;
    return n;
}

void StoreClient::AskPatient(int64_t patientId, std::function<void(PatientNews)> done) {
    LocalCopy* copy = copy_.get();
    const std::string workstation = setup_.workstation;
    worker_->Ask<PatientNews>(
        [=](ResultsStore& store) {
            PatientNews news;
            news.settings = store.LoadSettings(patientId);
            news.notices = store.SettingsNotices(patientId, workstation);
            news.trainings = store.CountTrainings(patientId);
            news.read = true;
            // The copy is touched only after all three reads, so one that throws leaves it as it
            // was.
            copy->RememberSettings(patientId, news.settings);
            copy->RememberTrainingCount(patientId, news.trainings);
            try {
                copy->Save();
            } catch (const StoreError&) {
                // The copy only helps while offline; the answer itself is good.
            }
            return news;
        },
        [done](StoreWorker::Answer<PatientNews> a) {
            // Without a value the callback still runs, with default news plus the offline flag and
            // the error.
            PatientNews news = a.value ? std::move(*a.value) : PatientNews{};
            news.offline = a.offline;
            news.error = a.error;
            done(std::move(news));
        });
}

void StoreClient::RefreshPatients(std::function<void(bool, const std::string&)> done) {
    LocalCopy* copy = copy_.get();
    worker_->Ask<bool>(
        [=](ResultsStore& store) {
            copy->RememberPatients(store.Patients("", true));
            try {
                copy->Save();
            } catch (const StoreError&) {
            }
            return true;
        },
        [done](StoreWorker::Answer<bool> a) { done(a.value.has_value(), a.error); });
}

void StoreClient::SaveSettings(const SettingsChange& change, std::function<void(const StoreWorker::Sent&)> done) {
    JournalEntry entry{journal_->Append(change), change.key, change};
    Send(std::move(entry), [this, done](const StoreWorker::Sent& sent) {
        // Only an applied change enters the copy, under the version the store answered: made on
        // version 4 and stored as 5, it is remembered as 5. One kept aside stays out, as newer
        // settings stand on the store.
        if (sent.stored && sent.result.settings.applied) {
            const auto& c = std::get<SettingsChange>(sent.entry.record);
            copy_->RememberSettings(c.patientId,
                                    StoredSettings{c.text, sent.result.settings.version, c.workstation, 0});
        }
        if (done) done(sent);
    });
}

void StoreClient::Send(JournalEntry entry, std::function<void(const StoreWorker::Sent&)> done) {
    worker_->Send(std::move(entry), std::move(done));
}

void StoreClient::MarkNoticeSeen(int64_t noticeId) {
    worker_->Ask<bool>(
        [noticeId](ResultsStore& store) {
            store.MarkNoticeSeen(noticeId);
            return true;
        },
        [](StoreWorker::Answer<bool>) {});
}
