#pragma once
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/archive_writer/ArchiveReader.h"

// The archive tool's commands, callable from tests without starting a process.

struct TvxpackIo {
    std::ostream& out;
    std::ostream& err;
    bool progress = false;  // show a progress line on `err` while packing many files
};

// Runs one command line (the arguments after the program name). Answers the exit status of
// host/session/ExitCodes.h: 0 success, 1 a problem was found or an operation failed, 2 the command
// line was wrong, 4 the archive is missing, cannot be read or is no archive.
int RunTvxpack(const std::vector<std::string>& args, TvxpackIo io);

// The folder components (UTF-8, escaped as EntryNameToUtf8 does) that entry `cp1250Name` extracts
// to, below the target folder.
// False with a reason when the name would leave the folder (an absolute path, a drive letter, a
// ".." component) or names no file.
bool ExtractionPath(std::string_view cp1250Name, std::vector<std::string>& components, std::string& why);

// Where `extract` writes each of the records records[chosen[k]] (in that order), or why it refuses
// one: a name ExtractionPath refuses, a file an earlier record is extracted to, a path that an
// earlier record uses as a folder or that passes through an earlier record's file. `check` reports
// the same refusals.
struct ExtractionTarget {
    std::vector<std::string> components;  // UTF-8; empty when refused
    std::string refusal;                  // empty when extracted
};
std::vector<ExtractionTarget> PlanExtraction(const std::vector<ArchiveRecord>& records,
                                             const std::vector<size_t>& chosen);
