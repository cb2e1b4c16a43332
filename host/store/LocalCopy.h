#pragma once
// What a workstation saw last of its store, so that a host that cannot reach it works on: every
// patient (archived ones included) and, per patient, the settings the store held for them or
// that it held none. The store worker keeps it up to date from what the store answers; the window
// reads it while the store cannot be reached, and never writes through it (what cannot be stored
// now is read-only; settings changes and trainings wait in the journal).
//
// It lives in one file beside the journal (FallbackFileFor with ".copy.json" for
// ".fallback.jsonl"), readable by the user alone, replaced whole (a temporary file renamed over
// it). A file that cannot be read counts as an empty copy. All members may be called from any
// thread.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/Store.h"

class LocalCopy {
public:
    explicit LocalCopy(std::string file);  // reads the file when there is one
    static std::string FileFor(const std::string& address);

    const std::string& File() const { return file_; }

    // The store's whole list of patients, replacing what was kept.
    void RememberPatients(const std::vector<Patient>& all);
    // One patient as the store answered (added, renamed, archived).
    void RememberPatient(const Patient& patient);
    // A patient the store no longer shows (removed): nothing of it stays on this computer.
    void ForgetPatient(int64_t patientId);
    // A patient's settings as the store answered: nullopt when it held none.
    void RememberSettings(int64_t patientId, const std::optional<StoredSettings>& settings);
    // How many trainings the store held for the patient (for the next training's number).
    void RememberTrainingCount(int64_t patientId, int64_t count);

    // Patients as ResultsStore::Patients answers them: sorted by the folded name, `search` a part
    // of the name ignoring case.
    std::vector<Patient> Patients(const std::string& search, bool includeArchived) const;
    std::optional<Patient> PatientById(int64_t id) const;
    std::optional<Patient> FindPatient(const std::string& name) const;
    // The settings kept for the patient: nullopt when the copy does not know them; an empty inner
    // value when the store held none.
    std::optional<std::optional<StoredSettings>> Settings(int64_t patientId) const;
    std::optional<int64_t> TrainingCount(int64_t patientId) const;
    bool Empty() const;

    // Writes the file when something changed since it was read or last written. StoreError when
    // it cannot be written.
    void Save();

private:
    struct Kept {
        Patient patient;
        bool settingsKnown = false;
        std::optional<StoredSettings> settings;
        std::optional<int64_t> trainings;
    };
    void Load();

    std::string file_;
    mutable std::mutex mutex_;
    std::unordered_map<int64_t, Kept> patients_;
    bool changed_ = false;
};
