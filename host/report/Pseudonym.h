#pragma once
// What `--pseudonymise` does to an export or a report: the patient's code stands wherever the name
// would, in the texts, the records, the document's metadata and the names of the files written,
// so that a reader outside the clinic (a doctor, a researcher) learns nothing of who it was.
#include <string>

#include "report/Report.h"
#include "store/Store.h"

// The patient as a pseudonymised output names them: the code as the name; who they are assigned
// to is left out.
Patient Pseudonymised(const Patient& patient);

// A training of `patient` as a pseudonymised output shows it: the code as the patient's name, and
// the name (and each word of it) replaced by the code in every text a person typed or chose (the
// material's file name, the workstation, the settings texts).
void Pseudonymise(TrainingRecord& record, const Patient& patient);

// A whole report's or export's input: the patient, every training, the notes (what a therapist
// typed may name the patient) and the goals.
void Pseudonymise(ReportInput& input);

// The file a command writes to: `given` itself, or inside `given` when it is a folder, a file named
// after the patient's code with `extension` ("P-0007.csv"). With `pseudonymise`, a file name that
// holds the patient's name is refused: empty with the reason in `why`.
std::string OutputFileFor(const std::string& given, const Patient& patient, const std::string& extension,
                          bool pseudonymise, std::string& why);
