#pragma once
// `tevuno-host patient ...`: a patient's data as health data, without the window.
//
//   patient list [--removed] [--store STORE]
//       the patients (code, name, archived); with --removed, the removed ones with who removed
//       them, when and why
//   patient export NAME -o FILE.zip|FOLDER [--pseudonymise] [--store STORE]
//       the patient's whole data in one archive (report/PatientArchive.h)
//   patient remove NAME --reason TEXT [--store STORE]
//       marks the patient and their data removed: they leave every list, history, export and count
//   patient purge NAME [--yes] [--store STORE]
//       erases a removed patient for good (the trail keeps the code, the dates and the reason);
//       asks for the code to be typed unless --yes
//   patient assign NAME --therapist LOGIN [--store STORE]
//       on a clinic's server: the therapist's login sees and writes the patient
//
// NAME is the patient's name (ignoring case) or code ("P-0007"). Every step that touches a
// patient's data is written to the store's trail first; a step the trail cannot take is not taken.
#include <cstdio>
#include <string>
#include <vector>

// `args` are the arguments after "patient". `confirm` is where a typed confirmation is read from
// (the terminal), null when there is none: purge then needs --yes. Exit codes as the host's:
// 0 done, 1 the archive could not be written, 2 a wrong command line or no such patient (or a
// purge not confirmed), 6 the store cannot be opened or refused the step.
int RunPatientCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, std::FILE* confirm);

extern const char* const kPatientCommandSynopsis;
extern const char* const kPatientCommandSummary;
