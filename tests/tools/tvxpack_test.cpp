/*
 * Tests the packing tool through its create, list and extract commands. The round trip runs the
 * built program in a shell by way of RunProgram; the other command tests use RunCommand, and
 * ExtractionPath is also called directly. Results are judged by exit status, by text in the two
 * output streams and by what is on disk, for which Tree turns a folder into a map that can be
 * compared as a whole. Broken or hostile archives come from RawArchiveBytes, and every test that
 * touches the disk has its own TempDir.
 */
#include "tools/tvxpack/Tvxpack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "tests/common/TvxpackRun.h"
#include "tests/tools/ToolsTestSupport.h"
#include "toolkit/Cp1250.h"
#include "tools/archive_writer/ArchiveReader.h"
#include "tools/archive_writer/ArchiveWriter.h"

namespace fs = std::filesystem;

namespace {

using Result = tvxtest::TvxpackResult;
using tvxtest::RunCommand;

// Every file below `root` with its bytes, keyed by its path relative to root.
std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> files;
    // The iterator does not descend into symbolic links to folders by default. Folders get no
    // entry of their own, so an empty one leaves no trace in the map, and root has to exist.
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files[e.path().lexically_relative(root).generic_string()] = ReadFile(e.path());
    return files;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Runs the built program through the shell; standard output and error go to files in `tmp`.
Result RunProgram(const TempDir& tmp, const std::string& arguments) {
    // Both files are overwritten by the next run, so a result is read back at once. They lie
    // directly in tmp, outside the folders that are packed and compared.
    const fs::path out = tmp / "stdout.txt", err = tmp / "stderr.txt";
    std::string command =
        std::string("'") + TVXPACK_PATH + "' " + arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
    int raw = std::system(command.c_str());
    // std::system returns a wait status, not the exit code. A program ended by a signal gives -1,
    // which matches none of the expected codes.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out), ReadFile(err)};
}

// Quotes a path for the shell, which protects spaces and backslashes. The path itself must not
// contain a single quote.
std::string Q(const fs::path& p) {
    return "'" + p.string() + "'";
}

TEST(Tvxpack, CreateListExtractRoundTripWithPolishNamesEveryTypeAndAnEmptyFile) {
    TempDir tmp;
    const fs::path src = tmp / "źródło";
    // Keys are UTF-8 with forward slashes, the form Tree returns, so the same map serves as input
    // and as expected result. The explicit length 10 keeps the zero byte inside the picture data.
    const std::map<std::string, std::string> files = {
        {"tolvamir1.txt", "1   kot kos\n"},
        {"pusty.txt", ""},
        {"pic/żółw.jpg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10)},
        {"pic/Wąż Ćma.JPEG", "jpeg"},
        {"wav/źrebię.wav", "RIFF....WAVE"},
        {"std/_głośnik.bmp", "BM"},
        {"std/wav/proszę wskazać właściwy obrazek.wav", "RIFF"},
        {"inne/dane.bin", std::string(1000, '\x7F')},
    };
    for (const auto& [name, bytes] : files) WriteFile(src / name, bytes);
    const fs::path archive = tmp / "a.dat";

    Result created = RunProgram(tmp, "create " + Q(archive) + " " + Q(src));
    ASSERT_EQ(created.status, 0) << created.err;
    EXPECT_EQ(created.err, "");
    EXPECT_FALSE(fs::exists(archive.string() + ".tmp"));

    // Entry names carry backslashes and code page 1250 bytes.
    ArchiveFile a = ArchiveFile::Open(archive.string());
    EXPECT_TRUE(a.Directory().problems.empty());
    // Find gives an index, so any value from 0 up is a hit. The name has to be passed in code page
    // 1250.
    EXPECT_GE(a.Directory().Find(Pl("pic\\żółw.jpg")), 0);

    Result listed = RunProgram(tmp, "list " + Q(archive));
    ASSERT_EQ(listed.status, 0) << listed.err;
    std::map<std::string, std::string> typeAndSize;
    std::istringstream lines(listed.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string name, type, size, offset;
        // Splits at tabs because names contain spaces. The offset is read but not compared, since
        // it depends on the directory size and the order of the entries.
        std::getline(fields, name, '\t');
        std::getline(fields, type, '\t');
        std::getline(fields, size, '\t');
        std::getline(fields, offset, '\t');
        typeAndSize[name] = type + " " + size;
    }
    EXPECT_EQ(typeAndSize, (std::map<std::string, std::string>{
                               {"tolvamir1.txt", "1 12"},
                               {"pusty.txt", "1 0"},
                               {"pic\\żółw.jpg", "2 10"},
                               {"pic\\Wąż Ćma.JPEG", "2 4"},
                               {"wav\\źrebię.wav", "3 12"},
                               {"std\\_głośnik.bmp", "4 2"},
                               {"std\\wav\\proszę wskazać właściwy obrazek.wav", "3 4"},
                               {"inne\\dane.bin", "255 1000"},
                           }));

    // The target folder does not exist yet; extract has to create it along with the subfolders.
    Result extracted = RunProgram(tmp, "extract " + Q(archive) + " -C " + Q(tmp / "out"));
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    EXPECT_EQ(Tree(tmp / "out"), files);
}

TEST(Tvxpack, ExtractsChosenEntriesByNameIgnoringCase) {
    TempDir tmp;
    WriteFile(tmp / "a.dat", BuildArchive({{Pl("pic\\żaba.jpg"), "frog", 2}, {"wav\\kot.wav", "cat", 3}}));
    Result r =
        RunCommand({"extract", (tmp / "a.dat").string(), "-C", (tmp / "out").string(), "PIC/ŻABA.JPG", "nie ma.wav"});
    // A name that is not found makes the status 1 but does not stop the extraction of the others.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "nie ma.wav: not in the archive")) << r.err;
    // The file takes its spelling from the archive, not from the command line. wav\kot.wav was not
    // asked for and must not appear.
    EXPECT_EQ(Tree(tmp / "out"), (std::map<std::string, std::string>{{"pic/żaba.jpg", "frog"}}));
}

TEST(Tvxpack, ExtractRefusesNamesThatLeaveTheTargetFolder) {
    TempDir tmp;
    // Covers parent steps with both kinds of slash, a leading backslash, an absolute path, drive
    // letters with and without a slash, and a bare "..".
    const std::vector<std::string> escaping = {
        "..\\evil.txt",
        "pic\\..\\..\\evil.txt",
        "pic/../../evil.txt",
        "\\evil.txt",
        (tmp / "evil.txt").string(),
        "C:\\evil.txt",
        "c:evil.txt",
        "..",
    };
    for (size_t i = 0; i < escaping.size(); ++i) {
        const std::string& name = escaping[i];
        const fs::path folder = tmp / ("case" + std::to_string(i));
        std::vector<RawRecord> records = {{name, 0, 4, 1}, {"good.txt", 0, 4, 1}};
        // The directory size depends on the names and not on the offsets, so it can be computed
        // first and filled in afterwards. For ".." it is 4 + 19 + 25 = 48. Both records point at
        // the same four bytes.
        records[0].offset = records[1].offset = static_cast<int32_t>(RawDirectorySize(records));
        WriteFile(folder / "a.dat", RawArchiveBytes(2, records, "data"));
        // Two levels down, so that a name climbing out with ".." would still land inside tmp,
        // where the final sweep can find it.
        const fs::path out = folder / "deep" / "out";

        Result r = RunCommand({"extract", (folder / "a.dat").string(), "-C", out.string()});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_TRUE(Contains(r.err, "refusing to extract")) << name << ": " << r.err;
        // The harmless entry is still extracted.
        EXPECT_EQ(ReadFile(out / "good.txt"), "data") << name;
    }
    // Runs once after all cases. The paths are relative to tmp, so its own location cannot affect
    // the search.
    for (const auto& [path, bytes] : Tree(tmp.Path()))
        EXPECT_EQ(path.find("evil"), std::string::npos) << path << " was written";
}

TEST(Tvxpack, ExtractionPathDropsEmptyAndDotComponents) {
    std::vector<std::string> parts;
    std::string why;
    ASSERT_TRUE(ExtractionPath(Pl("pic\\.\\\\żaba.jpg"), parts, why)) << why;
    // The input splits into pic, ".", an empty part and żaba.jpg. The two parts without meaning
    // go, and the rest comes back as UTF-8.
    EXPECT_EQ(parts, (std::vector<std::string>{"pic", "żaba.jpg"}));
    // A trailing separator leaves no file name, so this is refused rather than reduced to "pic".
    // The next two inputs have no component left at all.
    EXPECT_FALSE(ExtractionPath("pic\\", parts, why));
    EXPECT_FALSE(ExtractionPath(".\\.", parts, why));
    EXPECT_FALSE(ExtractionPath("", parts, why));
}

TEST(Tvxpack, ExtractDoesNotFollowASymbolicLinkOutOfTheTargetFolder) {
    TempDir tmp;
    WriteFile(tmp / "a.dat", BuildArchive({{"pic\\kot.jpg", "cat", 2}}));
    fs::create_directories(tmp / "out");
    fs::create_directories(tmp / "elsewhere");
    // The entry name is harmless as text; only the state of the disk makes it lead elsewhere. A
    // check of the name alone would let this one through.
    fs::create_directory_symlink(tmp / "elsewhere", tmp / "out" / "pic");
    Result r = RunCommand({"extract", (tmp / "a.dat").string(), "-C", (tmp / "out").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "symbolic link")) << r.err;
    EXPECT_FALSE(fs::exists(tmp / "elsewhere" / "kot.jpg"));
}

TEST(Tvxpack, CreateNamesTheFileWhoseNameCodePage1250CannotHold) {
    TempDir tmp;
    WriteFile(tmp / "src" / "pic" / "kot.jpg", "cat");
    WriteFile(tmp / "src" / "pic" / "猫.jpg", "cat");
    // One unusable name fails the whole command: kot.jpg could be stored, yet no archive and no
    // temporary file may remain.
    Result r = RunCommand({"create", (tmp / "a.dat").string(), (tmp / "src").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "猫.jpg")) << r.err;
    EXPECT_FALSE(fs::exists(tmp / "a.dat"));
    EXPECT_FALSE(fs::exists(tmp / "a.dat.tmp"));
}

TEST(Tvxpack, CreateLeavesOutTheArchiveItIsWriting) {
    TempDir tmp;
    WriteFile(tmp / "src" / "tolvamir1.txt", "1   kot kos\n");
    const std::string archive = (tmp / "src" / "a.dat").string();
    ASSERT_EQ(RunCommand({"create", archive, (tmp / "src").string()}).status, 0);
    // The second run is the real test: a.dat now exists inside the source folder and would be
    // packed into itself if it were not skipped.
    ASSERT_EQ(RunCommand({"create", archive, (tmp / "src").string()}).status, 0);
    ArchiveFile a = ArchiveFile::Open(archive);
    ASSERT_EQ(a.Directory().records.size(), 1u);
    EXPECT_EQ(a.Directory().records[0].name, "tolvamir1.txt");
}

TEST(Tvxpack, CommandLineErrorsAndHelp) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* inOut;  // expected in standard output, or null
        const char* inErr;  // expected in standard error, or null
    };
    // Status 2 stands for a faulty command line, 1 for a command that failed on its files, 0 for
    // success. The usage cases name an a.dat that is not created, so the arguments have to be
    // judged before a file is opened. Help takes precedence over missing arguments.
    const Case cases[] = {
        {{}, 2, nullptr, "no command given"},
        {{"pack", "a"}, 2, nullptr, "unknown command pack"},
        {{"create", "a.dat"}, 2, nullptr, "create needs ARCHIVE and DIR"},
        {{"list"}, 2, nullptr, "list needs one ARCHIVE"},
        {{"extract"}, 2, nullptr, "extract needs an ARCHIVE"},
        {{"extract", "a.dat", "-C"}, 2, nullptr, "-C needs a folder"},
        {{"extract", "a.dat", "-x"}, 2, nullptr, "unknown option -x"},
        {{"check", "a.dat", "b.dat"}, 2, nullptr, "check needs one ARCHIVE"},
        {{"--help"}, 0, "Usage: tvxpack COMMAND", nullptr},
        {{"create", "--help"}, 0, "Usage: tvxpack create ARCHIVE DIR", nullptr},
        {{"list", "--help"}, 0, "Usage: tvxpack list ARCHIVE", nullptr},
        {{"extract", "--help"}, 0, "Usage: tvxpack extract ARCHIVE", nullptr},
        {{"check", "--help"}, 0, "Usage: tvxpack check ARCHIVE", nullptr},
        {{"list", "/nonexistent/a.dat"}, 1, nullptr, "Cannot open /nonexistent/a.dat"},
        {{"create", "/tmp/x.dat", "/nonexistent/folder"}, 1, nullptr, "is not a folder"},
    };
    for (const Case& c : cases) {
        Result r = RunCommand(c.args);
        std::string shown = c.args.empty() ? "(none)" : c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        EXPECT_EQ(r.status, c.status) << shown;
        if (c.inOut) {
            EXPECT_TRUE(Contains(r.out, c.inOut)) << shown << ": " << r.out;
        }
        if (c.inErr) {
            EXPECT_TRUE(Contains(r.err, c.inErr)) << shown << ": " << r.err;
        }
    }
}

TEST(Tvxpack, ListAndExtractOfABrokenArchiveReportInsteadOfCrashing) {
    TempDir tmp;
    // One sound entry, one whose data runs past the file, then a count that promises more.
    std::vector<RawRecord> records = {{"a.txt", 0, 2, 1}, {"b.txt", 0, 5000, 1}};
    // Both data blocks start at 4 + 2 * (5 + 17) = 48 and the file ends at 50. That suits a.txt
    // with its 2 bytes, while b.txt would reach 5048. A third record would have to begin at 48,
    // where two bytes are left.
    records[0].offset = records[1].offset = static_cast<int32_t>(RawDirectorySize(records));
    WriteFile(tmp / "a.dat", RawArchiveBytes(3, records, "ok"));

    Result listed = RunCommand({"list", (tmp / "a.dat").string()});
    EXPECT_EQ(listed.status, 1);
    // The readable record is still listed, and comes first, although the command ends with status
    // 1.
    EXPECT_EQ(listed.out.substr(0, 6), "a.txt\t");
    EXPECT_TRUE(Contains(listed.err, "reaches past the end of the file")) << listed.err;
    EXPECT_TRUE(Contains(listed.err, "Record 3 of 3")) << listed.err;

    Result extracted = RunCommand({"extract", (tmp / "a.dat").string(), "-C", (tmp / "out").string()});
    EXPECT_EQ(extracted.status, 1);
    // b.txt must not appear at all, not even cut short to the bytes that exist.
    EXPECT_EQ(Tree(tmp / "out"), (std::map<std::string, std::string>{{"a.txt", "ok"}}));
}

}  // namespace
