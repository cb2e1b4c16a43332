#pragma once
// What both engines of the results store say and compare alike about patients.
#include <string>

#include "store/Store.h"

// A patient's code as typed ("p-0007", " P-0007 ") as it is stored ("P-0007").
std::string NormalisedPatientCode(const std::string& typed);

// Why a name cannot be given: `holder` has it already (a removed patient keeps the name until
// purged).
std::string NameTakenWhy(const Patient& holder);

// StoreError texts for a patient that is not there, is not removed or is removed already.
std::string NoPatientWhy(int64_t id);
std::string NotRemovedWhy(const Patient& p);
std::string RemovedAlreadyWhy(const Patient& p);

// The detail of a purge's trail entry: when the patient was removed and why, and what went.
std::string PurgeDetail(const Patient& removed, size_t trainings, bool settings);
