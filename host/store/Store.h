#pragma once
// The host's store of patients, their settings and every training's results, behind one narrow
// interface so that the engine behind it can change (an embedded file by default, a clinic's
// server as a second engine). All texts are UTF-8. Every call either does all it says or throws
// StoreError and changes nothing.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/TrainingRecord.h"

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Patient {
    int64_t id = 0;
    std::string name;  // unique among all patients, archived ones included
    bool archived = false;
    int64_t createdUnixMs = 0;
};

// A patient's stored settings text (the module's settings text, UTF-8) with its version, which
// grows by one with every write.
struct StoredSettings {
    std::string text;
    int64_t version = 0;
    std::string workstation;  // who wrote it last
    int64_t updatedUnixMs = 0;
};

struct SettingsWrite {
    int64_t version = 0;  // the version now stored (the caller's write)
    // Someone else wrote since the version the caller had read: the caller's text wins (last write
    // wins) and `overwritten` holds what it replaced, so the therapist can be told.
    std::optional<StoredSettings> overwritten;
};

enum class AddOutcome { Stored, AlreadyStored };

struct HistoryFilter {
    int64_t fromUnixMs = INT64_MIN;  // trainings started at or after
    int64_t toUnixMs = INT64_MAX;    // and before
};

class ResultsStore {
public:
    virtual ~ResultsStore() = default;

    virtual std::string Describe() const = 0;  // "sqlite:/path/file.db", "postgresql://host/db"
    virtual int SchemaVersion() = 0;           // of the database as it is now

    // Patients, sorted by name; `search` matches a part of the name, ignoring case.
    virtual std::vector<Patient> Patients(const std::string& search = "", bool includeArchived = false) = 0;
    virtual std::optional<Patient> FindPatient(const std::string& name) = 0;
    virtual std::optional<Patient> PatientById(int64_t id) = 0;
    virtual Patient AddPatient(const std::string& name) = 0;  // StoreError when the name is taken or empty
    virtual void RenamePatient(int64_t id, const std::string& name) = 0;
    virtual void SetArchived(int64_t id, bool archived) = 0;

    virtual std::optional<StoredSettings> LoadSettings(int64_t patientId) = 0;
    // `readVersion` is the version the caller loaded (0 when it had none).
    virtual SettingsWrite SaveSettings(int64_t patientId, const std::string& text, int64_t readVersion,
                                       const std::string& workstation) = 0;

    // Stores one training in one transaction, committed before it returns. A record whose
    // idempotency key is stored already is not stored again.
    virtual AddOutcome AddTraining(TrainingRecord& record) = 0;  // sets record.id
    // A patient's trainings, oldest first.
    virtual std::vector<TrainingRecord> History(int64_t patientId, const HistoryFilter& filter = {}) = 0;
};
