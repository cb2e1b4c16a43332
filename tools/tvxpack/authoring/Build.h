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
    std::string standard;  // archive or folder with the standard resources; "" for the sample material
    // Called before each picture and recording is converted: (done, total).
    std::function<void(size_t, size_t)> progress;
};

struct BuildResult {
    bool written = false;
    std::vector<std::string> problems;  // why nothing was written (UTF-8 sentences)
    std::vector<std::string> notes;     // worth knowing, not in the way
    std::vector<std::string> check;     // what the archive's check says, its last line a summary
};

// Reads and checks everything first: the table, every picture and recording (converted in memory),
// the standard resources; then assembles the archive in memory and runs the check of `tvxpack
// check` on it, and only when all of that found nothing writes it (to a temporary file renamed
// over the archive). Never throws for bad input.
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
