#pragma once
// Where a program finds the files that come with it. Run from the build folder, everything lies
// beside the program. Installed, the programs are PREFIX/bin/NAME, the exercise module lies in
// PREFIX/lib/tevuno/ and the read-only data (the sample archive) in PREFIX/share/tevuno/; the
// build writes where those folders lie relative to bin/, so no path of the machine that built the
// program is inside it and a prefix can be moved as a whole.
//
// Paths here are as the file system spells them (UTF-8), not the module's CP1250 texts.
#include <string>

enum class TInstalledKind {
    Module,  // a loadable library: PREFIX/lib/tevuno/
    Data,    // read-only data: PREFIX/share/tevuno/
    Locale,  // the message catalogs: PREFIX/share/locale/ (locale/ in the build folder)
};

// The environment variable that tells a copy of a program, run from another folder (the host's
// staging folder, which holds a copy of the host beside the archive its module reads), the folder
// of the program it was copied from.
constexpr const char kInstalledProgramDirVariable[] = "TEVUNO_PROGRAM_DIR";

// The folder the installed files are found from: the value of kInstalledProgramDirVariable when
// it names a folder by an absolute path, else the running program's own folder.
std::string InstalledProgramDir();

// `name` (a file or folder name) of the given kind, looked for from the program folder `programDir`:
// first beside it (the build folder; the catalogs in its locale/), then in the installed folder of
// that kind relative to it. An empty name of the kind Locale is the catalogs' folder itself.
// When neither exists: the installed place if its folder exists, else the place beside, so that a
// message names where the file was expected.
std::string FindInstalledFile(TInstalledKind kind, const std::string& name, const std::string& programDir);

// FindInstalledFile from InstalledProgramDir().
std::string InstalledFile(TInstalledKind kind, const std::string& name);

// Before a program runs a copy of itself from another folder: the copy, and whatever it starts,
// find the installed files where this program finds them.
void PassInstalledProgramDir();
