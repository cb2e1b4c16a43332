/*
 * Checks the file, folder and environment helpers against a real file system and the process's own
 * environment. Each file test works in its own temporary folder: it builds names with the
 * fixture's Path, fills files through AppendToFile, then looks at the result with another helper
 * or with std::filesystem. Refusals are reported as false, and several tests go on to check that a
 * refused call left nothing behind or changed nothing. The environment tests need no folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/common/TempDir.h"
#include "toolkit/Cp1250.h"
#include "toolkit/SysUtils.h"

namespace {

// A fresh folder per test (tests may run in parallel), removed afterwards.
class FileServices : public testing::Test {
protected:
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    // The bytes are appended, so writing one name twice in a test would join both texts. A failed
    // ASSERT here leaves only this helper; the test itself runs on.
    void Write(const std::string& name, const std::string& bytes) const {
        ASSERT_TRUE(AppendToFile(Path(name), bytes)) << name;
    }
    static std::vector<std::string> Names(const std::vector<TSearchRec>& found) {
        std::vector<std::string> names;
        for (const TSearchRec& r : found) names.push_back(r.Name);
        return names;
    }

    tvxtest::TempDir tmp{"tvx_sysutils"};
    // Initialised from tmp, so it must stay declared after it: members are built in declaration
    // order.
    const std::string dir = tmp.Path();
};

TEST_F(FileServices, CreateDirMakesOneLevelOnly) {
    EXPECT_TRUE(CreateDir(Path("Log")));
    EXPECT_TRUE(DirectoryExists(Path("Log")));
    EXPECT_FALSE(FileExists(Path("Log")));
    EXPECT_FALSE(CreateDir(Path("Log")));  // exists already
    EXPECT_FALSE(CreateDir(Path("missing/Log")));
    EXPECT_FALSE(DirectoryExists(Path("missing")));
    EXPECT_TRUE(CreateDir(Path("Log/tvx_Tolvamir")));
    EXPECT_FALSE(RemoveDir(Path("Log")));  // not empty
    EXPECT_TRUE(RemoveDir(Path("Log/tvx_Tolvamir")));
    EXPECT_TRUE(RemoveDir(Path("Log")));
    EXPECT_FALSE(DirectoryExists(Path("Log")));
}

TEST_F(FileServices, AppendCreatesThenAppendsAndReadGivesTheBytesBack) {
    const std::string first("09:41:07 > a\r\n", 14);
    // The length is given because the text holds a zero byte; built from the literal alone, the
    // string would end after "b" and a cut at the zero would go unnoticed.
    const std::string second("b\0c", 3);
    EXPECT_TRUE(AppendToFile(Path("day.log"), first));
    EXPECT_TRUE(AppendToFile(Path("day.log"), second));
    // Old content shows that a read replaces the string instead of adding to it, and further down
    // that a failed read empties it.
    std::string bytes = "old";
    EXPECT_TRUE(ReadFileBytes(Path("day.log"), bytes));
    EXPECT_EQ(bytes, first + second);
    EXPECT_TRUE(FileExists(Path("day.log")));

    EXPECT_FALSE(AppendToFile(Path("missing/day.log"), "x"));
    EXPECT_FALSE(DirectoryExists(Path("missing")));
    bytes = "old";
    EXPECT_FALSE(ReadFileBytes(Path("nothing.log"), bytes));
    EXPECT_EQ(bytes, "");
    EXPECT_FALSE(ReadFileBytes(dir, bytes));  // a folder is not a file
    EXPECT_FALSE(FileExists(Path("nothing.log")));
}

TEST_F(FileServices, PolishNamesAreUtf8OnDisk) {
    // Pl gives CP1250, where ż is the single byte BF; the plain literals below are UTF-8, where it
    // is C5 BC. Using both forms checks the conversion to the disk and back.
    const std::string name = Pl("żółw.log");
    Write(name, "x");
    EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/żółw.log"));
    EXPECT_TRUE(FileExists(Path(name)));
    EXPECT_EQ(Names(FindFiles(dir, Pl("ŻÓŁW.*"))), std::vector<std::string>{name});
    EXPECT_TRUE(DeleteFile(Path(name)));
    EXPECT_FALSE(std::filesystem::exists(dir + "/żółw.log"));
}

TEST_F(FileServices, FindFilesListsMatchingVisibleFilesByName) {
    Write("b.log", "12345");
    Write("A.LOG", "");
    Write("c.txt", "x");
    Write(".hidden.log", "x");
    Write("b.log.old", "x");
    ASSERT_TRUE(CreateDir(Path("d.log")));  // folders are not listed
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"*.log", {"A.LOG", "b.log"}},
        {"?.txt", {"c.txt"}},
        {"*", {"A.LOG", "b.log", "b.log.old", "c.txt"}},
        {"*.*", {"A.LOG", "b.log", "b.log.old", "c.txt"}},
        {"b*", {"b.log", "b.log.old"}},
        {"*o*g", {"A.LOG", "b.log"}},
        {"??.log", {}},
        {"a.log", {"A.LOG"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(Names(FindFiles(dir, c.pattern)), c.names);
    }
    EXPECT_EQ(Names(FindFiles(dir + "/", "*.txt")), std::vector<std::string>{"c.txt"});
    EXPECT_TRUE(FindFiles(Path("missing"), "*").empty());
}

TEST_F(FileServices, FindFilesReportsSizeTimeAndWriteProtection) {
    Write("old.log", "12345");
    Write("new.log", "");
    // A TDateTime counts in days, so date and time of day are simply added; the 500 ms check that
    // fractions of a second survive in the file's time.
    const TDateTime old = EncodeDate(2011, 3, 7) + EncodeTime(9, 41, 7, 500);
    const TDateTime recent = EncodeDate(2026, 12, 22) + EncodeTime(23, 59, 59, 0);
    ASSERT_TRUE(SetFileTime(Path("old.log"), old));
    ASSERT_TRUE(SetFileTime(Path("new.log"), recent));
    ASSERT_EQ(chmod(Path("old.log").c_str(), 0444), 0);

    const std::vector<TSearchRec> found = FindFiles(dir, "*.log");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].Name, "new.log");
    EXPECT_EQ(found[0].Size, 0);
    EXPECT_FALSE(found[0].ReadOnly);
    EXPECT_EQ(DateTimeToStr(found[0].Time), "2026-12-22 23:59:59");
    EXPECT_EQ(found[1].Name, "old.log");
    EXPECT_EQ(found[1].Size, 5);
    EXPECT_TRUE(found[1].ReadOnly);
    EXPECT_NEAR(found[1].Time, old, 0.5 / 86400000);  // within half a millisecond

    EXPECT_FALSE(SetFileTime(Path("missing.log"), old));
}

TEST_F(FileServices, DeleteAndRenameNeverTouchTheWrongThing) {
    Write("a.log", "a");
    Write("b.log", "b");
    ASSERT_TRUE(CreateDir(Path("sub")));
    EXPECT_FALSE(DeleteFile(Path("sub")));
    EXPECT_TRUE(DirectoryExists(Path("sub")));

    // A plain POSIX rename would silently replace b.log, so both the refusal and the untouched
    // content are checked.
    EXPECT_FALSE(RenameFile(Path("a.log"), Path("b.log")));  // the target exists
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(Path("b.log"), bytes));
    EXPECT_EQ(bytes, "b");
    EXPECT_TRUE(RenameFile(Path("a.log"), Path("c.log")));
    EXPECT_FALSE(FileExists(Path("a.log")));
    ASSERT_TRUE(ReadFileBytes(Path("c.log"), bytes));
    EXPECT_EQ(bytes, "a");

    EXPECT_TRUE(DeleteFile(Path("c.log")));
    EXPECT_FALSE(FileExists(Path("c.log")));
    EXPECT_FALSE(DeleteFile(Path("c.log")));
}

TEST(Environment, VariablesAreReadAsCp1250) {
    const char* name = "TVX_SYSUTILS_TEST_VALUE";
    // The snowman has no place in CP1250 and arrives as a question mark.
    ASSERT_EQ(setenv(name, "C:\\Użytkownicy\\zażółć ☃", 1), 0);
    std::string value;
    EXPECT_TRUE(GetEnvironmentVariable(name, value));
    EXPECT_EQ(value, Pl("C:\\Użytkownicy\\zażółć ?"));
    // An empty value still belongs to a variable that exists, unlike the unset one below.
    ASSERT_EQ(setenv(name, "", 1), 0);
    EXPECT_TRUE(GetEnvironmentVariable(name, value));
    EXPECT_EQ(value, "");
    ASSERT_EQ(unsetenv(name), 0);
    EXPECT_FALSE(GetEnvironmentVariable(name, value));
    EXPECT_FALSE(GetEnvironmentVariable("", value));
}

TEST(Environment, ProgramPathAndDirectory) {
    const std::string self = ParamStr0();
    EXPECT_TRUE(FileExists(self)) << self;
    EXPECT_EQ(ExtractFileName(self), "toolkit_sysutils_files_test");
    const std::string folder = ProgramDirectory();
    EXPECT_TRUE(DirectoryExists(folder)) << folder;
    EXPECT_EQ(folder + "/" + ExtractFileName(self), self);
}

}  // namespace
