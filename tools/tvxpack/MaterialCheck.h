#pragma once
#include <string>
#include <vector>

#include "controlbar/Clocknames.h"
#include "tools/archive_writer/ArchiveReader.h"

// Why `path` cannot be an archive at all, in a sentence that says what to do; empty when it may be
// one (damaged or not). A folder is not (a material folder is to be built into one first), nor is
// anything but a regular file, nor a file whose first four bytes give an entry count that is
// negative or larger than any directory holds (a table of sets, a picture, a sound).
std::string NotAnArchive(const std::string& utf8Path);

// The archive at `path`, for every reader of material (tvxpack, the hosts): std::runtime_error
// with NotAnArchive's sentence, or ArchiveFile::Open's reason, when it cannot be read as one.
ArchiveFile OpenMaterialArchive(const std::string& utf8Path);

// What `tvxpack check` looks at beyond the directory itself. Every finding is one line of UTF-8
// text; an empty list means nothing is wrong.

struct MaterialReport {
    std::vector<std::string> findings;  // the line format of the two files, and whether they load
    // The pictures and sounds the material needs but the archive lacks, one line each, exactly as
    // the module's log lists them below kMissingResourcesHeading: "Poziom: <level>\t<set>:\t<entry>"
    // (UTF-8 here). Empty when nothing is missing or the material did not load.
    std::vector<std::string> missing;
    std::string summary;  // one line: how many levels, sets and elements the module loads
    // The same as numbers, when the material loads.
    int pairLevels = 0, pairSets = 0, collectionLevels = 0, collectionSets = 0;
};

// The line the module's log puts before the list of missing resources (UTF-8).
inline constexpr const char* kMissingResourcesHeading = "Lista brakujących zasobów:";

// Checks "tolvamir1.txt" (pairs) and "tolvamir2.txt" (collections) strictly, line by line: a level
// number that is not a decimal integer or out of sequence, a level field narrower than four
// characters, a NUL inside a line, a line longer than the loader reads, a pairs line without two
// words, a collections line with no word or more than six, a file without a task set. Then loads
// the material with the module's own loader from the module's own reader opened on the same
// archive, and lists what the module's inventory check would find missing.
//
// The loader's log stays silent: while the check runs, APPDATA is "/dev/null", below which the
// module folder the log writes into cannot exist; the previous value is restored afterwards. An
// archive in memory is written to a temporary folder for the module's reader; std::runtime_error
// when that cannot be done.
MaterialReport CheckMaterial(const ArchiveFile& archive);

// The entries the module needs whatever the material: the fallback picture and sound, the
// feedback pings, the spoken prompts, the speaker bitmap and every clock piece.
std::vector<std::string> FixedEntryNames();  // CP1250
std::vector<std::string> CheckFixedEntries(const ArchiveFile& archive);

// Decodes every JPEG (type 2), BMP (type 4) and WAV (type 3) entry with the module's own decoders
// (the toolkit's JPEG and bitmap graphics, its wave check) and names each one that fails, with the
// reason: "cannot decode ENTRY: REASON", in directory order; on `workers` threads at once.
std::vector<std::string> CheckMedia(const ArchiveFile& archive, unsigned workers = 1);
