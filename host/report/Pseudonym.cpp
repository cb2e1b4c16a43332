/*
 * Puts the patient's code where the name stands in records, notes and a whole report input, and
 * settles the path an output goes to. The report input's overload runs the record overload on each
 * training, rewrites the notes itself and replaces the patient last.
 */
#include "report/Pseudonym.h"

#include <filesystem>
#include <system_error>
#include <type_traits>

#include "store/PatientRules.h"
#include "store/Schema.h"
#include "toolkit/Translate.h"

Patient Pseudonymised(const Patient& patient) {
    Patient p = patient;
    p.name = patient.code;
    p.therapist.clear();
    return p;
}

void Pseudonymise(TrainingRecord& record, const Patient& patient) {
    record.patientName = patient.code;
    // The visitor gets fields of several types. Only std::string ones are rewritten, so numbers
    // pass through unchanged.
    VisitTrainingColumns(record, [&](const char*, const char*, auto& field) {
        if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::string>)
            field = WithoutName(field, patient.name, patient.code);
    });
}

void Pseudonymise(ReportInput& in) {
    // A copy, since the real name is searched for in the loops while `in.patient` is overwritten
    // at the end.
    const Patient patient = in.patient;
    for (TrainingRecord& r : in.history) Pseudonymise(r, patient);
    for (TrainingNote& n : in.notes) {
        n.patientName = patient.code;
        n.text = WithoutName(n.text, patient.name, patient.code);
        n.trainingKey = WithoutName(n.trainingKey, patient.name, patient.code);
        n.workstation = WithoutName(n.workstation, patient.name, patient.code);
    }
    in.patient = Pseudonymised(patient);
}

std::string OutputFileFor(const std::string& given, const Patient& patient, const std::string& extension,
                          bool pseudonymise, std::string& why) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string file = given;
    // With `ec` the folder test does not throw; a path that cannot be examined counts as a plain
    // file name.
    if (!given.empty() && fs::is_directory(given, ec))
        file = (fs::path(given) / (patient.code + "." + extension)).string();
    if (pseudonymise && HoldsName(fs::path(file).filename().string(), patient.name)) {
        why = Fmt(Tr("the file's name holds the patient's name, which a pseudonymised output never shows; name the "
                     "file after the code (%s.%s) or give a folder"),
                  patient.code, extension);
        return "";
    }
    return file;
}
