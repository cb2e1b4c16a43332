#pragma once
#include <functional>
#include <string>
#include <vector>

#include "tools/archive_writer/ArchiveReader.h"
#include "tools/tvxpack/Tvxpack.h"

// `tvxpack build FOLDER -o ARCHIVE`: a complete, checked archive from a material folder (see
// MaterialFolder.h for the layout).

struct BuildOptions {
    std::string folder;   // UTF-8 path
    std::string archive;  // UTF-8 path of the archive to write
    double slow = 1.0;    // time stretch of every word recording; 1 for none
    bool speakMissing = false;
    std::string standard;      // archive or folder with the standard resources; "" for the sample material
    bool followLinks = false;  // symbolic links inside the folder are skipped (and named) unless set
    unsigned workers = 0;      // conversions at once; 0 for every core the process may use
    // Called on the calling thread as conversions complete: (done, total).
    std::function<void(size_t, size_t)> progress;
};

// Problems and notes kept in full in a result; beyond them they are counted.
inline constexpr size_t kKeptBuildProblems = 1000;

struct BuildResult {
    bool written = false;
    std::vector<std::string> problems;  // why nothing was written (UTF-8 sentences)
    size_t omittedProblems = 0;         // found beyond those kept
    std::vector<std::string> notes;     // worth knowing, not in the way
    size_t omittedNotes = 0;
    std::vector<std::string> check;  // what the archive's check says, its last line a summary
};

// Reads and checks everything first: the table, every picture and recording (converted in memory,
// on all workers at once, within a budget of memory), the standard resources, reporting every
// problem of the table and of the files in one run; then assembles the archive in memory, in the
// table's order whatever the number of workers, and runs the check of `tvxpack check` on it, and
// only when all of that found nothing writes it (to a temporary file renamed over the archive).
// Files are measured before they are read: a picture larger than kMaxPictureFileBytes, a table
// larger than kMaxTableBytes or a recording longer than kMaxRecordingSeconds is refused unread.
// Messages show outside text (names, words) with its control characters escaped and cut when
// long. Never throws for bad input.
BuildResult BuildMaterialArchive(const BuildOptions& options);

// The command line form; writes to io.out / io.err and answers the exit status (0, 1, 2).
int RunBuild(const std::vector<std::string>& args, TvxpackIo& io);

// The archive entry where build records how it made the archive (CP1250 lines "slowed\tFACTOR",
// "synthesised\tWORD").
inline constexpr const char* kBuildNotesEntry = "tvxpack_build.txt";

// What `tvxpack check` says about an archive made by build: that it is a slowed variant, and which
// words have a synthesised recording. Empty for other archives.
std::vector<std::string> BuildNotes(const ArchiveFile& archive);

// The sample material the standard resources come from when no other is given.
std::string DefaultStandardSource();
