#pragma once
// What `--version` says for every program: the program's name with the project's version, then the
// exercise module that comes with the program, by the description the module gives of itself.
#include <string>

struct VersionReport {
    std::string text;           // the lines to print, each ending in '\n'
    bool moduleLoaded = false;  // false: the module could not be loaded, and the text says why
};

// `program` is the name the first line starts with ("tevuno-host").
VersionReport ProgramVersion(const std::string& program);
