/*
 * Checks how an installed file is looked up from the program's folder, and how an environment
 * variable can tell a copy of the program to start from another folder. The lookup test builds
 * each layout of a table under a temporary root and compares the path answered. The other two
 * change the variable through a guard object, because the environment is shared by the whole
 * process and a leftover value would reach later tests.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>

#include "tests/common/TempDir.h"
#include "toolkit/InstalledFiles.h"
#include "toolkit/SysUtils.h"

namespace fs = std::filesystem;

namespace {

// A layout of files under a temporary root, the program folder a lookup starts from, and where it
// must answer (all relative to the root).
struct LookupCase {
    const char* what;
    std::vector<const char*> files;  // a trailing '/' makes a folder
    TInstalledKind kind;
    const char* name;
    const char* programDir;
    const char* expected;
};

// A missing file still gets a path. With usr/lib/tevuno present but empty, the module is expected
// there; where the data case has no usr/share/tevuno, and in a bare build folder, the answer is
// the program's own folder.
const LookupCase kLookups[] = {
    {"the build folder holds everything beside the programs",
     {"build/tevuno-host", "build/tvx_Tolvamir.so", "build/tvx_Tolvamir.dat"},
     TInstalledKind::Module,
     "tvx_Tolvamir.so",
     "build",
     "build/tvx_Tolvamir.so"},
    {"an installed module lies in lib/tevuno",
     {"usr/bin/tevuno-host", "usr/lib/tevuno/tvx_Tolvamir.so", "usr/share/tevuno/tvx_Tolvamir.dat"},
     TInstalledKind::Module,
     "tvx_Tolvamir.so",
     "usr/bin",
     "usr/lib/tevuno/tvx_Tolvamir.so"},
    {"installed data lies in share/tevuno",
     {"usr/bin/tvxpack", "usr/lib/tevuno/tvx_Tolvamir.so", "usr/share/tevuno/tvx_Tolvamir.dat"},
     TInstalledKind::Data,
     "tvx_Tolvamir.dat",
     "usr/bin",
     "usr/share/tevuno/tvx_Tolvamir.dat"},
    {"a folder is found as a file is",
     {"opt/t/bin/tvxpack", "opt/t/share/tevuno/standard/"},
     TInstalledKind::Data,
     "standard",
     "opt/t/bin",
     "opt/t/share/tevuno/standard"},
    {"data is not taken from the module's folder",
     {"usr/bin/tvxpack", "usr/lib/tevuno/tvx_Tolvamir.dat"},
     TInstalledKind::Data,
     "tvx_Tolvamir.dat",
     "usr/bin",
     "usr/bin/tvx_Tolvamir.dat"},
    {"a file beside the program comes first",
     {"usr/bin/tevuno-host", "usr/bin/tvx_Tolvamir.so", "usr/lib/tevuno/tvx_Tolvamir.so"},
     TInstalledKind::Module,
     "tvx_Tolvamir.so",
     "usr/bin",
     "usr/bin/tvx_Tolvamir.so"},
    {"missing from an installed prefix: where it belongs there",
     {"usr/bin/tevuno-host", "usr/lib/tevuno/"},
     TInstalledKind::Module,
     "tvx_Tolvamir.so",
     "usr/bin",
     "usr/lib/tevuno/tvx_Tolvamir.so"},
    {"missing from a build folder: beside the program",
     {"build/tevuno-host"},
     TInstalledKind::Module,
     "tvx_Tolvamir.so",
     "build",
     "build/tvx_Tolvamir.so"},
};

TEST(InstalledFiles, EachLayoutAnswersWhereTheFileIs) {
    for (const LookupCase& c : kLookups) {
        // A new root for each case, so files of an earlier layout cannot answer a later lookup.
        tvxtest::TempDir root("tvx_installed");
        for (const char* f : c.files) {
            const fs::path p = root / f;
            // The slash tells a folder from a file, so that "usr/lib/tevuno/" can stand for an
            // empty folder.
            if (std::string(f).back() == '/') {
                fs::create_directories(p);
            } else {
                fs::create_directories(p.parent_path());
                root.Write(f, "x");
            }
        }
        EXPECT_EQ(FindInstalledFile(c.kind, c.name, (root / c.programDir).string()), (root / c.expected).string())
            << c.what;
    }
}

// Sets or clears the variable for one test and puts the old value back.
class ProgramDirVariable {
public:
    explicit ProgramDirVariable(const char* value) {
        // Copied before the change below, since setenv and unsetenv may invalidate the pointer
        // getenv returned.
        if (const char* old = getenv(kInstalledProgramDirVariable)) old_ = old;
        if (value)
            setenv(kInstalledProgramDirVariable, value, 1);
        else
            unsetenv(kInstalledProgramDirVariable);
    }
    ~ProgramDirVariable() {
        if (old_)
            setenv(kInstalledProgramDirVariable, old_->c_str(), 1);
        else
            unsetenv(kInstalledProgramDirVariable);
    }

private:
    // Without a value the variable was unset before, which differs from set but empty; the
    // destructor restores either state.
    std::optional<std::string> old_;
};

TEST(InstalledFiles, ACopyOfTheProgramIsToldTheOriginalsFolder) {
    tvxtest::TempDir root("tvx_installed");
    fs::create_directories(root / "usr/bin");
    fs::create_directories(root / "usr/share/tevuno");
    root.Write("usr/share/tevuno/tvx_Tolvamir.dat", "sample");
    const std::string origin = (root / "usr/bin").string();
    {
        // The told folder holds no program at all: the lookup goes from usr/bin to
        // usr/share/tevuno by the path alone.
        ProgramDirVariable told(origin.c_str());
        EXPECT_EQ(InstalledProgramDir(), origin);
        EXPECT_EQ(InstalledFile(TInstalledKind::Data, "tvx_Tolvamir.dat"),
                  (root / "usr/share/tevuno/tvx_Tolvamir.dat").string());
    }
    // Only an absolute path to a folder counts; anything else leaves the running program's folder.
    for (const char* ignored : {"usr/bin", "", "/nonexistent/folder/of/tevuno"}) {
        // One is relative, one empty and one absolute but absent, so each fails the rule in its
        // own way.
        ProgramDirVariable told(ignored);
        EXPECT_EQ(InstalledProgramDir(), ProgramDirectory()) << '"' << ignored << '"';
    }
    ProgramDirVariable cleared(nullptr);
    EXPECT_EQ(InstalledProgramDir(), ProgramDirectory());
}

TEST(InstalledFiles, PassingTheFolderOnKeepsTheOneAlreadyTold) {
    tvxtest::TempDir root("tvx_installed");
    {
        // The guard also undoes what PassInstalledProgramDir sets, as its destructor puts back the
        // state found before the call.
        ProgramDirVariable cleared(nullptr);
        PassInstalledProgramDir();
        EXPECT_STREQ(getenv(kInstalledProgramDirVariable), ProgramDirectory().c_str());
    }
    // This root differs from the running program's folder, so finding it afterwards proves that
    // the told folder was not overwritten.
    ProgramDirVariable told(root.Path().c_str());
    PassInstalledProgramDir();
    EXPECT_STREQ(getenv(kInstalledProgramDirVariable), root.Path().c_str());
}

}  // namespace
