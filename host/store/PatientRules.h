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

// `text` with the patient's name, and every word of it of two letters or more, replaced by `by`
// (the patient's code), ignoring case: what a person typed about a patient (a removal's reason, a
// note) as a text without the name may show it.
std::string WithoutName(const std::string& text, const std::string& name, const std::string& by);
// Whether `text` holds the patient's name or a word of it (as WithoutName finds them).
bool HoldsName(const std::string& text, const std::string& name);
