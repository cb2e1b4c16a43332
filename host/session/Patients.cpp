#include "session/Patients.h"

#include "toolkit/SysUtils.h"

Patient ChoosePatient(ResultsStore& store, const std::string& name, bool* created) {
    std::string why;
    const std::string clean = CleanPatientName(name, why);
    if (clean.empty()) throw StoreError("--patient: " + why);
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
    const std::string name = Trim(typed);
    if (name.empty()) {
        why = "imię i nazwisko pacjenta nie może być puste";
        return "";
    }
    if (name.size() > 200) {
        why = "imię i nazwisko pacjenta jest za długie (najwyżej 200 znaków)";
        return "";
    }
    for (unsigned char ch : name)
        if (ch < 32 || ch == 127) {
            why = "imię i nazwisko pacjenta nie może zawierać znaków sterujących";
            return "";
        }
    return name;
}

HostValues NextHostValues(ResultsStore& store, const Patient& patient) {
    HostValues v;
    v.patient = static_cast<int32_t>(patient.id);
    v.training = store.NextTrainingNumber(patient.id);
    return v;
}
