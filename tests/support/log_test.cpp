/*
 * Drives the log functions against a real folder tree in a temporary directory and compares the
 * bytes, folders and standard error they leave behind. The fixture points APPDATA at that
 * directory and installs a fake clock as the current backend, so day file names and record times
 * are fixed. A test normally calls LogInit first, since LogWrite creates no folders, then writes
 * records and reads the day file back. Failure notices are held back after the first one until
 * LogNoticeFailuresAgain is called, so tests that count them call it before capturing.
 */
#include "support/Log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/common/FakeClock.h"
#include "tests/common/TempDir.h"
#include "toolkit/Backend.h"
#include "toolkit/Cp1250.h"
#include "toolkit/SysUtils.h"

namespace fs = std::filesystem;

namespace {

using tvxtest::ReadBytes;

// The first four characters are no part of the word stripped from records: here the word is
// "Tolvamir", matched in any letter case.
const std::string kModule = "tvx_Tolvamir";

// Every test has its own APPDATA folder holding the host product's base folder.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A TDateTime counts days, with the time of day as the fraction. The clock stands still
        // unless a test moves it, so records start with "09:41:07 > ".
        clock_.now = EncodeDate(2026, 12, 22) + EncodeTime(9, 41, 7, 0);
        SetCurrentBackend(&clock_);
    }
    // Runs before the members are destroyed, so the backend pointer never outlives clock_.
    void TearDown() override { SetCurrentBackend(nullptr); }

    std::string ModuleFolder() const { return base_ + "/Log/" + kModule; }
    std::string DayFile(const char* date) const { return ModuleFolder() + "/" + date + ".log"; }

    // Declaration order matters: appDataAt_ and appData_ read dir_, and base_ is built from
    // appData_, so each must come after what it uses.
    tvxtest::FakeClock clock_;
    tvxtest::TempDir dir_{"tvx_log"};
    tvxtest::AppDataAt appDataAt_{dir_.Path()};
    const std::string appData_ = dir_.Path();
    const std::string base_ = appData_ + "/Quendel/Tevuno";
};

TEST_F(LogTest, RecordsAreAppendedToTheDayFileInCp1250WithCrLf) {
    LogInit(kModule);
    EXPECT_TRUE(fs::is_directory(base_ + "/Log"));
    EXPECT_TRUE(fs::is_directory(ModuleFolder()));
    EXPECT_EQ(LogDayFile(kModule), DayFile("2026-12-22"));

    // The expected bytes below are split after some escapes because a C++ hex escape takes every
    // hex digit that follows: "\xB3a" would be read as one escape, not as ł and "a".
    LogWrite(kModule, Pl("Właściwości: ") + "CkPodpis=1;");
    // Two seconds as a fraction of a day, which takes the record time from 09:41:07 to 09:41:09.
    clock_.now += 2.0 / 86400;
    LogWrite(kModule, Pl("Zamknięcie: ") + "x");
    // ł 0xB3, ś 0x9C, ę 0xEA in code page 1250.
    EXPECT_EQ(ReadBytes(DayFile("2026-12-22")),
              "09:41:07 > W\xB3"
              "a\x9C"
              "ciwo\x9C"
              "ci: CkPodpis=1;\r\n"
              "09:41:09 > Zamkni\xEA"
              "cie: x\r\n");

    // Past midnight the records go to the next day's file.
    clock_.now = EncodeDate(2026, 12, 23) + EncodeTime(0, 0, 1, 0);
    LogWrite(kModule, Pl("nowy dzień"));
    EXPECT_EQ(ReadBytes(DayFile("2026-12-23")), "00:00:01 > nowy dzie\xF1\r\n");
    // Two entries, one for each date, show that the new day got a file of its own and that nothing
    // else was left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(ModuleFolder()), fs::directory_iterator()), 2);
}

TEST_F(LogTest, TextLosesSpacesAfterSemicolonsAndTheModuleWord) {
    struct Case {
        std::string text, recorded;
    };
    // The NUL case passes its length, 8 (five letters, the NUL, two letters), because a string
    // built from the bare literal would already end at the NUL and test nothing.
    const Case cases[] = {
        {"a; b; c", "a;b;c"},
        {"a ;b ; c", "a ;b ;c"},  // a space before a semicolon stays
        {"a;  b", "a; b"},        // one space per semicolon
        {"TolvamirCkPoziom=1; TolvamirEPoziom=2;", "CkPoziom=1;EPoziom=2;"},
        {"TOLVAMIRx", "x"},
        {"ntolvamirs tOlVaMiR", "ns "},
        {kModule, "tvx_"},
        {"jeden\ndwa", "jeden\r\ndwa"},
        {std::string("przed\0po", 8), "przed"},  // the record's text ends at a NUL
        {"", ""},
    };
    LogInit(kModule);
    // All cases go to one day file, so a record that lost its line end or ran on would also spoil
    // the comparison of those after it. Empty text still makes a record: the time, " > " and CR
    // LF.
    std::string expected;
    for (const Case& c : cases) {
        LogWrite(kModule, c.text);
        expected += "09:41:07 > " + c.recorded + "\r\n";
    }
    EXPECT_EQ(ReadBytes(DayFile("2026-12-22")), expected);
}

TEST_F(LogTest, AModuleNameOfFourCharactersOrLessRemovesNothing) {
    LogInit("tvx_");
    // With the first four characters set aside, no word is left to strip, so the text is recorded
    // whole.
    LogWrite("tvx_", "tvx_ a");
    EXPECT_EQ(ReadBytes(base_ + "/Log/tvx_/2026-12-22.log"), "09:41:07 > tvx_ a\r\n");
}

TEST_F(LogTest, NothingIsWrittenWithoutTheModuleFolder) {
    LogWrite(kModule, "przed LogInit");
    EXPECT_FALSE(fs::exists(base_ + "/Log"));

    LogInit(kModule);
    // LogWrite does not bring back a folder removed after LogInit; the record is dropped and the
    // parent Log folder stays as it was.
    fs::remove_all(ModuleFolder());
    LogWrite(kModule, "po usunięciu");
    EXPECT_FALSE(fs::exists(ModuleFolder()));
    EXPECT_TRUE(fs::is_directory(base_ + "/Log"));
}

TEST_F(LogTest, InitDoesNotCreateTheBaseFolder) {
    // Takes away the base folder the fixture starts with. LogInit makes folders only below an
    // existing base, so neither call may bring it back.
    fs::remove_all(appData_ + "/Quendel");
    LogInit(kModule);
    LogWrite(kModule, "x");
    EXPECT_FALSE(fs::exists(appData_ + "/Quendel"));
}

// How often the log's failure notice appears in what went to standard error.
int Notices(const std::string& err) {
    int n = 0;
    // Each search starts one byte past the last match; starting at the match itself would find it
    // again without end.
    for (size_t p = err.find("nie można zapisać dziennika"); p != std::string::npos;
         p = err.find("nie można zapisać dziennika", p + 1))
        ++n;
    return n;
}

TEST_F(LogTest, ARecordThatCannotBeWrittenIsSaidOnceOnStandardErrorUntilNoticedAgain) {
    struct Case {
        const char* what;
        std::function<void(const std::string& dayFile)> breakIt;
        const char* reason;
    };
    // Two different failures: /dev/full can be opened but refuses the data, while a directory at
    // the day file's path cannot be opened for writing at all. Removing permissions would not do,
    // as root ignores them.
    const Case cases[] = {
        // Holds for root as well, as CI runs.
        {"a full disk", [](const std::string& f) { fs::create_symlink("/dev/full", f); }, "No space left on device"},
        {"no file can be made", [](const std::string& f) { fs::create_directories(f); }, "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogInit(kModule);
        const std::string dayFile = DayFile("2026-12-22");
        // The path must be free before breakIt, because create_symlink fails on an existing name.
        // LogInit comes earlier since the link needs its parent folder. remove_all deletes the
        // link itself, not /dev/full.
        fs::remove_all(dayFile);
        c.breakIt(dayFile);
        // Without this the second case would see no notice, as the first has already used it up.
        LogNoticeFailuresAgain();

        testing::internal::CaptureStderr();
        for (int i = 0; i < 3; ++i) LogWrite(kModule, "zapis");
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Notices(err), 1) << err;
        EXPECT_NE(err.find(dayFile), std::string::npos) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;

        // A new showing says it again, once.
        LogNoticeFailuresAgain();
        testing::internal::CaptureStderr();
        LogWrite(kModule, "zapis");
        LogWrite(kModule, "zapis");
        err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Notices(err), 1) << err;
        fs::remove_all(dayFile);
    }
}

TEST_F(LogTest, AFolderThatCannotBeMadeIsSaidAndAWorkingLogSaysNothing) {
    LogNoticeFailuresAgain();
    testing::internal::CaptureStderr();
    LogInit(kModule);
    LogWrite(kModule, "x");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // A file where the module folder belongs.
    fs::remove_all(base_ + "/Log");
    fs::create_directories(base_ + "/Log");
    // The temporary stream closes at the end of this statement, so the file is in place before
    // LogInit tries to make a folder there.
    std::ofstream(ModuleFolder()) << "in the way";
    LogNoticeFailuresAgain();
    testing::internal::CaptureStderr();
    LogInit(kModule);
    LogWrite(kModule, "x");
    const std::string err = testing::internal::GetCapturedStderr();
    // LogInit and LogWrite both meet the blocked path, yet together they give one notice.
    EXPECT_EQ(Notices(err), 1) << err;
    EXPECT_NE(err.find(ModuleFolder()), std::string::npos) << err;
}

TEST_F(LogTest, InitKeepsWhatExists) {
    LogInit(kModule);
    LogWrite(kModule, "x");
    // A second LogInit neither empties the day file nor adds a record to it.
    LogInit(kModule);
    EXPECT_EQ(ReadBytes(DayFile("2026-12-22")), "09:41:07 > x\r\n");
}

TEST_F(LogTest, CleanupDeletesDayFilesOlderThan92Days) {
    LogInit(kModule);
    // The afternoon hour shows that age is counted from midnight: a file 92.0 days before midnight
    // is over 92.6 days older than this moment, yet it is kept, while one at 92.5 is deleted.
    clock_.now = EncodeDate(2026, 12, 22) + EncodeTime(15, 30, 0, 0);
    const TDateTime midnight = EncodeDate(2026, 12, 22);
    struct Case {
        const char* name;
        double daysBeforeMidnight;
        bool kept;
    };
    // Age comes from the file's time, not its name, as STARY.LOG shows by having no date. The
    // limit falls on 2026-09-21, 92 days before 2026-12-22.
    const Case cases[] = {
        {"2026-09-20.log", 92.5, false}, {"2026-01-01.log", 355.0, false},
        {"STARY.LOG", 200.0, false},  // the pattern ignores letter case
        {"2026-09-21.log", 92.0, true},  {"2026-09-22.log", 91.9, true},
        {"2026-12-22.log", -0.5, true},  {"notatka.txt", 200.0, true},
        {"kopia.log.bak", 200.0, true},
    };
    for (const Case& c : cases) {
        const std::string path = ModuleFolder() + "/" + c.name;
        // The stream is closed before SetFileTime runs; a later flush would set the file's time to
        // the present again.
        std::ofstream(path) << "x";
        ASSERT_TRUE(SetFileTime(path, midnight - c.daysBeforeMidnight)) << c.name;
    }
    fs::create_directory(ModuleFolder() + "/folder.log");

    LogCleanup(kModule);
    for (const Case& c : cases) EXPECT_EQ(fs::exists(ModuleFolder() + "/" + c.name), c.kept) << c.name;
    EXPECT_TRUE(fs::is_directory(ModuleFolder() + "/folder.log"));
}

TEST_F(LogTest, CleanupOfAMissingFolderDoesNothing) {
    // LogInit has not run, so there is no Log folder to search, and cleaning must not create one.
    EXPECT_NO_THROW(LogCleanup(kModule));
    EXPECT_FALSE(fs::exists(base_ + "/Log"));
}

TEST_F(LogTest, WithoutAClockNothingIsRaised) {
    LogInit(kModule);
    // The backend goes only after LogInit has made the folder, so the missing clock is the one
    // reason no day file appears.
    SetCurrentBackend(nullptr);
    EXPECT_NO_THROW(LogWrite(kModule, "x"));
    EXPECT_NO_THROW(LogCleanup(kModule));
    EXPECT_FALSE(fs::exists(DayFile("2026-12-22")));
}

TEST_F(LogTest, BaseFolderIsBesideTheProgramWithoutAppData) {
    const std::string program = fs::read_symlink("/proc/self/exe").parent_path().string();
    EXPECT_EQ(LogBaseFolder(), base_);
    // An empty APPDATA counts the same as an unset one: both lead to the folder of the running
    // program, read from /proc/self/exe.
    setenv("APPDATA", "", 1);
    EXPECT_EQ(LogBaseFolder(), program);
    unsetenv("APPDATA");
    EXPECT_EQ(LogBaseFolder(), program);
    EXPECT_EQ(LogModuleFolder(kModule), program + "/Log/" + kModule);

    // A module name of this test alone, so parallel runs do not share the folder.
    const std::string module = "tvx_Beside" + std::to_string(getpid());
    LogInit(module);
    LogWrite(module, "obok programu");
    const std::string folder = program + "/Log/" + module;
    EXPECT_EQ(ReadBytes(folder + "/2026-12-22.log"), "09:41:07 > obok programu\r\n");
    // This folder lies outside the temporary directory, so the test must remove it itself. The
    // parent goes through fs::remove, which refuses a folder that is not empty, and the error code
    // keeps that refusal from throwing.
    fs::remove_all(folder);
    std::error_code ignored;
    fs::remove(program + "/Log", ignored);  // only when no other folder is left in it
}

}  // namespace
