#pragma once
// Patients as the host handles them, for the window and the headless host alike.
#include <cstdint>
#include <string>

#include "store/Store.h"
#include "store/StoreClient.h"

// The patient `--patient NAME` names: the stored one of that name (an archived one is brought
// back), else a new patient of that name. StoreError when the name cannot name a patient
// (CheckPatientName; the reason in English, for the command line) or the store fails.
Patient ChoosePatient(ResultsStore& store, const std::string& name, bool* created = nullptr);

// A name a therapist typed, as it is stored; empty with a reason (Polish, for the window) when it
// cannot name a patient (CheckPatientName).
std::string CleanPatientName(const std::string& typed, std::string& why);

// The two values the host hands to ShowExerForm, which come back in the training's record:
//   hostValue1: the store's id of the patient;
//   hostValue2: the number the store will give the training among that patient's trainings (1
//               for the first), as it stands when the training starts (the store numbers the
//               training itself when it stores it: TrainingRecord::trainingNumber).
struct HostValues {
    int32_t patient = 0;
    int32_t training = 0;
};
HostValues NextHostValues(ResultsStore& store, const Patient& patient);

// The patient `--patient NAME` names, for a host that starts with its store client: the one this
// computer knows by that name (the local copy) at once, else ChoosePatient on the store, waiting
// at most `waitMs` for the store's answer. nullopt with the reason (English) in `why` when the
// store cannot be reached and this computer does not know the patient, or the store refuses.
std::optional<Patient> ResolvePatient(StoreClient& client, const std::string& name, int waitMs, std::string& why);
