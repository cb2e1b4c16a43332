#pragma once
// A patient's whole data in one archive, for the patient to take away (or, pseudonymised, for a
// reader outside the clinic): a zip file, or a folder, holding one file per part (the patient, the
// trainings in JSON and CSV, the printable report, the settings, the goals, the notes, the trail
// of what was done with the data) and CZYTAJ.txt, which says what each file holds.
//
// The parts are a list that grows: a piece that keeps more of a patient's data adds its own part
// with RegisterPatientArchivePart from its own source file, and the archive and its CZYTAJ.txt take
// it in without a change here.
#include <functional>
#include <string>
#include <vector>

#include "store/Store.h"

struct PatientArchiveInput {
    ResultsStore* store = nullptr;
    Patient patient;  // as the store has them
    bool pseudonymise = false;
    Patient shown;  // as the archive names them: the code instead of the name when pseudonymised
};

struct PatientArchivePart {
    std::string file;         // the file's name in the archive: ASCII, no folder ("treningi.json")
    std::string description;  // one or two sentences for CZYTAJ.txt (Polish, UTF-8)
    // The file's bytes. Throws StoreError when the store cannot be read, std::runtime_error else.
    std::function<std::string(const PatientArchiveInput&)> write;
};

// Adds a part after those there are; answers true, so that a registration can initialise a static
// variable. A part whose file name is taken replaces nothing: it is refused (false).
bool RegisterPatientArchivePart(PatientArchivePart part);
const std::vector<PatientArchivePart>& PatientArchiveParts();

struct PatientArchiveOutcome {
    std::vector<std::string> files;  // in the archive, CZYTAJ.txt last
    bool zip = false;
};

// Writes the archive to `target`: a zip file when the name ends in ".zip", else a folder that must
// not exist yet (or be empty). Nothing is left behind when it fails; throws StoreError when the
// store cannot be read, std::runtime_error when the archive cannot be written.
PatientArchiveOutcome WritePatientArchive(const std::string& target, const PatientArchiveInput& input);

// The text of CZYTAJ.txt for these parts.
std::string PatientArchiveReadme(const PatientArchiveInput& input, const std::vector<std::string>& files);
