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
            p->archived = false;
        }
        return *p;
    }
    try {
        Patient added = store.AddPatient(clean);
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
    return check.fault == NameFault::None ? check.name : "";
}

HostValues NextHostValues(ResultsStore& store, const Patient& patient) {
    HostValues v;
    v.patient = static_cast<int32_t>(patient.id);
    v.training = store.NextTrainingNumber(patient.id);
    return v;
}
