/*
 * Turns a typed patient name into a stored patient, and a patient into the two numbers handed to
 * the module. Both lookups check the name first and search by its cleaned form. ResolvePatient
 * tries the client's local copy, then runs ChoosePatient on the worker and remembers what it
 * returns.
 */
#include "session/Patients.h"

#include "store/PatientName.h"
#include "toolkit/Translate.h"

Patient ChoosePatient(ResultsStore& store, const std::string& name, bool* created) {
    const NameCheck check = CheckPatientName(name);
    if (check.fault != NameFault::None) throw StoreError(Fmt(Tr("--patient: %s"), NameFaultText(check)));
    const std::string& clean = check.name;
    if (created) *created = false;
    if (std::optional<Patient> p = store.FindPatient(clean)) {
        if (p->archived) {
            store.SetArchived(p->id, false);
            // The copy in hand was read before the flag changed in the store, so it is corrected
            // here before it is returned.
            p->archived = false;
        }
        return *p;
    }
    try {
        Patient added = store.AddPatient(clean);
        // Set only once the add has succeeded; a patient found after a failed add is reported as
        // not created.
        if (created) *created = true;
        return added;
    } catch (const StoreError&) {
        // Another room added the same new patient in the meantime (one shared server): take it.
        if (std::optional<Patient> p = store.FindPatient(clean)) return *p;
        throw;
    }
}

std::string CleanPatientName(const std::string& typed, std::string& why) {
    const NameCheck check = CheckPatientName(typed);
    why = NameFaultWords(check);
    // The empty string marks a refused name, and ResolvePatient tests for it.
    return check.fault == NameFault::None ? check.name : "";
}

HostValues NextHostValues(ResultsStore& store, const Patient& patient) {
    HostValues v;
    v.patient = static_cast<int32_t>(patient.id);
    v.training = store.NextTrainingNumber(patient.id);
    return v;
}

std::optional<Patient> ResolvePatient(StoreClient& client, const std::string& name, int waitMs, std::string& why) {
    std::string cleanWhy;
    const std::string clean = CleanPatientName(name, cleanWhy);
    if (clean.empty()) {
        why = "--patient: " + cleanWhy;
        return std::nullopt;
    }
    std::optional<Patient> known = client.Copy().FindPatient(clean);
    // An archived patient goes on to the store, where ChoosePatient clears the flag.
    if (known && !known->archived) return known;
    std::optional<StoreWorker::Answer<Patient>> answer;
    client.Worker().Ask<Patient>([clean](ResultsStore& store) { return ChoosePatient(store, clean); },
                                 [&](StoreWorker::Answer<Patient> a) { answer = std::move(a); });
    // Each round counts as 100 ms, so 20000 allows up to 200 rounds; zero or less allows none.
    for (int waited = 0; !answer && waited < waitMs; waited += 100) {
        client.Worker().WaitIdle(100);
        client.Deliver();
    }
    if (answer && answer->value) {
        client.Copy().RememberPatient(*answer->value);
        return answer->value;
    }
    // An archived patient known here is trained as they are; the store brings them back later.
    if (known) return known;
    why = answer ? answer->error : Tr("the results store did not answer");
    // No answer in time is worded like an offline store; a refusal keeps the store's own error.
    if (!answer || answer->offline)
        why = "the patient \"" + clean + "\" is not known on this computer and the results store cannot be reached (" +
              why + ")";
    return std::nullopt;
}
