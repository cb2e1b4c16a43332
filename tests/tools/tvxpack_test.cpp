/*
 * Drives tvxpack's create, list, extract and check commands and judges them by exit status, by the
 * text on both streams and by what is left on disk. A test that needs files builds them in a
 * temporary folder of its own. Sound archives come from create or BuildArchive, while damaged or
 * hostile ones are laid out record by record with RawArchiveBytes. Most commands go through
 * RunCommand; RunProgram starts the built program through the shell where the test wants the real
 * process. The statuses expected here are 0 for success, 1 for work refused or only partly done, 2
 * for a wrong command line and 4 for an archive that cannot be read as one.
 */
#include "tools/tvxpack/Tvxpack.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "tests/common/TestJpeg.h"
#include "tests/common/TvxpackRun.h"
#include "tests/tools/ToolsTestSupport.h"
#include "toolkit/Cp1250.h"
#include "tools/archive_writer/ArchiveReader.h"
#include "tools/archive_writer/ArchiveWriter.h"
#include "tools/tvxpack/MaterialCheck.h"

namespace fs = std::filesystem;

namespace {

using Result = tvxtest::TvxpackResult;
using tvxtest::RunCommand;

// Every file below `root` with its bytes, keyed by its path relative to root.
std::map<std::string, std::string> Tree(const fs::path& root) {
    // Folders are not recorded, so an empty one goes unnoticed. The iterator throws when root does
    // not exist, so a test comparing the tree also demands that the target folder was made. Keys
    // use forward slashes, unlike the names inside an archive.
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files[e.path().lexically_relative(root).generic_string()] = ReadFile(e.path());
    return files;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Runs the built program through the shell; standard output and error go to files in `tmp`.
Result RunProgram(const TempDir& tmp, const std::string& arguments) {
    // Each run overwrites these two files, so the result carries their contents and not their
    // paths. They lie in the test's own folder and would show up in a listing of all of it.
    const fs::path out = tmp / "stdout.txt", err = tmp / "stderr.txt";
    // Only the program and the two output paths are quoted here. The caller's arguments reach the
    // shell as they are, so paths among them must go through Q.
    std::string command =
        std::string("'") + TVXPACK_PATH + "' " + arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
    int raw = std::system(command.c_str());
    // An exit status lies between 0 and 255, so -1 cannot be mistaken for one; it marks a shell
    // that did not exit normally.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out), ReadFile(err)};
}

// Single quotes keep spaces and other special characters from the shell, but a path that itself
// holds a single quote would end the quoting early.
std::string Q(const fs::path& p) {
    return "'" + p.string() + "'";
}

TEST(Tvxpack, CreateListExtractRoundTripWithPolishNamesEveryTypeAndAnEmptyFile) {
    TempDir tmp;
    const fs::path src = tmp / "źródło";
    // The names cover each type number the listing below expects: 1 for .txt, 2 for .jpg and
    // .JPEG, 3 for .wav, 4 for .bmp and 255 for the rest. The JPEG header holds a zero byte, so
    // its length of 10 is given explicitly; without it the string would stop after four bytes.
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
    // The archive is opened directly as well, because list and extract both translate names for
    // display and could hide a wrong byte stored in the directory.
    EXPECT_TRUE(a.Directory().problems.empty());
    EXPECT_GE(a.Directory().Find(Pl("pic\\żółw.jpg")), 0);

    Result listed = RunProgram(tmp, "list " + Q(archive));
    ASSERT_EQ(listed.status, 0) << listed.err;
    std::map<std::string, std::string> typeAndSize;
    std::istringstream lines(listed.out);
    // A line holds name, type, size and offset separated by tabs. The offset is read but not
    // compared, since it depends on how the archive is laid out. For tolvamir1.txt the pair
    // becomes "1 12": type 1 and the 12 bytes of its single line.
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string name, type, size, offset;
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

    Result extracted = RunProgram(tmp, "extract " + Q(archive) + " -C " + Q(tmp / "out"));
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    // Comparing whole trees checks names, bytes and the empty file at once, and also fails on any
    // extra file in the target folder.
    EXPECT_EQ(Tree(tmp / "out"), files);
}

TEST(Tvxpack, ExtractsChosenEntriesByNameIgnoringCase) {
    TempDir tmp;
    WriteFile(tmp / "a.dat", BuildArchive({{Pl("pic\\żaba.jpg"), "frog", 2}, {"wav\\kot.wav", "cat", 3}}));
    // One name matches only if Ż and ż count as the same letter, the other matches nothing. The
    // missing name sets the status to 1 but must not stop the found entry from being written, and
    // the unrequested wav\kot.wav must stay out.
    Result r =
        RunCommand({"extract", (tmp / "a.dat").string(), "-C", (tmp / "out").string(), "PIC/ŻABA.JPG", "nie ma.wav"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "nie ma.wav: not in the archive")) << r.err;
    EXPECT_EQ(Tree(tmp / "out"), (std::map<std::string, std::string>{{"pic/żaba.jpg", "frog"}}));
}

TEST(Tvxpack, ExtractRefusesNamesThatLeaveTheTargetFolder) {
    TempDir tmp;
    // These are the ways a name can leave the folder: climbing with either separator, climbing
    // after first going down, starting at the root, naming a drive with or without a separator,
    // and being nothing but "..".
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
        // The offsets can be set only once the records exist, because the data starts where the
        // directory ends. Both records point at the same four bytes, which is enough for two
        // entries of equal content.
        records[0].offset = records[1].offset = static_cast<int32_t>(RawDirectorySize(records));
        WriteFile(folder / "a.dat", RawArchiveBytes(2, records, "data"));
        // The target lies two levels below the case's folder, so a name that climbs would still
        // land inside tmp, where the sweep after the loop can find it. For example, "..\evil.txt"
        // would end up as deep/evil.txt.
        const fs::path out = folder / "deep" / "out";

        Result r = RunCommand({"extract", (folder / "a.dat").string(), "-C", out.string()});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_TRUE(Contains(r.err, "refusing to extract")) << name << ": " << r.err;
        // The harmless entry is still extracted.
        EXPECT_EQ(ReadFile(out / "good.txt"), "data") << name;
    }
    // Only paths are searched, not contents, so the archives may hold the word "evil" without
    // tripping the check.
    for (const auto& [path, bytes] : Tree(tmp.Path()))
        EXPECT_EQ(path.find("evil"), std::string::npos) << path << " was written";
}

TEST(Tvxpack, ExtractionPathDropsEmptyAndDotComponents) {
    std::vector<std::string> parts;
    std::string why;
    // The name splits into "pic", ".", an empty part and "żaba.jpg"; the middle two are dropped
    // and the rest comes back in UTF-8.
    ASSERT_TRUE(ExtractionPath(Pl("pic\\.\\\\żaba.jpg"), parts, why)) << why;
    EXPECT_EQ(parts, (std::vector<std::string>{"pic", "żaba.jpg"}));
    // An empty part is harmless in the middle but not at the end, where the file name would have
    // to be. The two names after this one leave no part at all once dots and empty parts are
    // dropped.
    EXPECT_FALSE(ExtractionPath("pic\\", parts, why));
    EXPECT_FALSE(ExtractionPath(".\\.", parts, why));
    EXPECT_FALSE(ExtractionPath("", parts, why));
}

TEST(Tvxpack, ExtractDoesNotFollowASymbolicLinkOutOfTheTargetFolder) {
    TempDir tmp;
    WriteFile(tmp / "a.dat", BuildArchive({{"pic\\kot.jpg", "cat", 2}}));
    fs::create_directories(tmp / "out");
    fs::create_directories(tmp / "elsewhere");
    // The entry's name is harmless as text; only the link already waiting in the target folder
    // leads it elsewhere. A check of the name alone would therefore not be enough, and the folders
    // on disk have to be looked at too.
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
    // One unusable name fails the whole command, even though kot.jpg could be packed. Neither an
    // archive nor a temporary file may remain, so nobody takes an incomplete archive for a
    // finished one.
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
    // The second run matters most: now the archive of the first run lies in the source folder and
    // would be packed as a second record if it were not left out.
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
    // The cases with control characters expect each such byte as \x and two capital hex digits, so
    // the escape byte 1B comes out as the four characters \x1B. A wrong command line gives 2,
    // while a well-formed one that fails on its files gives 4 or 1.
    const Case cases[] = {
        {{}, 2, nullptr, "no command given"},
        {{"pack", "a"}, 2, nullptr, "unknown command pack"},
        {{"create", "a.dat"}, 2, nullptr, "create needs ARCHIVE and DIR"},
        {{"list"}, 2, nullptr, "list needs one ARCHIVE"},
        {{"extract"}, 2, nullptr, "extract needs an ARCHIVE"},
        {{"extract", "a.dat", "-C"}, 2, nullptr, "-C needs a folder"},
        {{"extract", "a.dat", "-x"}, 2, nullptr, "unknown option -x"},
        {{"check", "a.dat", "b.dat"}, 2, nullptr, "check needs one ARCHIVE"},
        // What was typed is shown, never acted on by the terminal.
        {{"p\x1b[2Jack"}, 2, nullptr, "unknown command p\\x1B[2Jack"},
        {{"extract", "a.dat", "-\x07"}, 2, nullptr, "unknown option -\\x07"},
        {{"create", "-\x1b[1m", "a.dat", "dir"}, 2, nullptr, "unknown option -\\x1B[1m"},
        {{"build", "-\x1b[1m"}, 2, nullptr, "unknown option -\\x1B[1m"},
        {{"--help"}, 0, "Usage: tvxpack COMMAND", nullptr},
        {{"create", "--help"}, 0, "Usage: tvxpack create [-L|--follow-links] ARCHIVE DIR", nullptr},
        {{"create", "-x", "a.dat", "dir"}, 2, nullptr, "unknown option -x"},
        {{"list", "--help"}, 0, "Usage: tvxpack list ARCHIVE", nullptr},
        {{"extract", "--help"}, 0, "Usage: tvxpack extract ARCHIVE", nullptr},
        {{"check", "--help"}, 0, "Usage: tvxpack check ARCHIVE", nullptr},
        {{"list", "/nonexistent/a.dat"}, 4, nullptr, "Cannot open /nonexistent/a.dat"},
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
    // Both entries start right behind the directory, where only the two bytes "ok" follow. The
    // first asks for 2 and fits; the second asks for 5000 and cannot.
    records[0].offset = records[1].offset = static_cast<int32_t>(RawDirectorySize(records));
    // The count says 3 although two records are written, so a reader looking for the third runs
    // into the data and has to report it.
    WriteFile(tmp / "a.dat", RawArchiveBytes(3, records, "ok"));

    Result listed = RunCommand({"list", (tmp / "a.dat").string()});
    EXPECT_EQ(listed.status, 1);
    // The sound entry is listed in spite of the errors. substr copes with output shorter than six
    // characters, so an empty listing fails the comparison instead of throwing.
    EXPECT_EQ(listed.out.substr(0, 6), "a.txt\t");
    EXPECT_TRUE(Contains(listed.err, "reaches past the end of the file")) << listed.err;
    EXPECT_TRUE(Contains(listed.err, "Record 3 of 3")) << listed.err;

    Result extracted = RunCommand({"extract", (tmp / "a.dat").string(), "-C", (tmp / "out").string()});
    EXPECT_EQ(extracted.status, 1);
    // The exact tree shows that b.txt was not left behind, not even cut short.
    EXPECT_EQ(Tree(tmp / "out"), (std::map<std::string, std::string>{{"a.txt", "ok"}}));
}

// The names of the files and folders directly in `folder`.
std::set<std::string> Listing(const fs::path& folder) {
    // Unlike Tree, this names links, FIFOs and folders too and opens none of them, so it can show
    // leftovers of any kind, even a dangling link.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

TEST(Tvxpack, CreateNeverWritesThroughALinkPlantedBesideTheArchive) {
    TempDir tmp;
    WriteFile(tmp / "src" / "tolvamir1.txt", "1   kot kos\n");
    WriteFile(tmp / "victim", "precious");
    fs::create_directories(tmp / "out");
    // The link sits at the archive's name plus ".tmp", an easily guessed place for a temporary
    // file. Opening it for writing would overwrite the victim, so create has to succeed with the
    // link untouched and the victim's bytes unchanged.
    fs::create_symlink(tmp / "victim", tmp / "out" / "a.dat.tmp");
    const fs::path archive = tmp / "out" / "a.dat";

    Result r = RunCommand({"create", archive.string(), (tmp / "src").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(tmp / "victim"), "precious");
    EXPECT_TRUE(fs::is_symlink(tmp / "out" / "a.dat.tmp"));
    EXPECT_EQ(ArchiveFile::Open(archive.string()).Directory().records.size(), 1u);
    // The temporary file is gone, on success and on failure alike.
    EXPECT_EQ(Listing(tmp / "out"), (std::set<std::string>{"a.dat", "a.dat.tmp"}));
    // This needs a file system that tells letter case apart; otherwise the line would overwrite
    // the first file and create would find no clash. Here it makes create fail, to show that
    // cleaning up works on that path too.
    WriteFile(tmp / "src" / "TOLVAMIR1.TXT", "twice");  // a name only the letter case tells apart
    r = RunCommand({"create", archive.string(), (tmp / "src").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Listing(tmp / "out"), (std::set<std::string>{"a.dat", "a.dat.tmp"}));
}

TEST(Tvxpack, CreateRefusesADestinationThatIsNotARegularFile) {
    TempDir tmp;
    WriteFile(tmp / "src" / "tolvamir1.txt", "1   kot kos\n");
    WriteFile(tmp / "old.dat", "old");
    fs::create_directories(tmp / "folder");
    // A FIFO opened for writing waits for a reader, so create has to look at the destination's
    // type before opening it, or this test would hang.
    ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0);
    fs::create_symlink(tmp / "fifo", tmp / "link to fifo");
    // Nothing exists under the name "nothing", and the full listing at the end of the test shows
    // that create did not bring it into being through this link.
    fs::create_symlink(tmp / "nothing", tmp / "dangling");
    fs::create_symlink(tmp / "old.dat", tmp / "link to file");

    struct Case {
        const char* name;
        const char* why;
    };
    const Case refused[] = {
        {"folder", "it is a folder"},
        {"fifo", "it is a FIFO"},
        {"link to fifo", "symbolic link that does not lead to a regular file"},
        {"dangling", "symbolic link that does not lead to a regular file"},
    };
    for (const Case& c : refused) {
        Result r = RunCommand({"create", (tmp / c.name).string(), (tmp / "src").string()});
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_TRUE(Contains(r.err, "Refusing to replace")) << c.name << ": " << r.err;
        EXPECT_TRUE(Contains(r.err, c.why)) << c.name << ": " << r.err;
    }
    // A refusal must leave the destination as it was: none of the four may be removed or replaced
    // on the way to the error.
    EXPECT_TRUE(fs::is_directory(tmp / "folder"));
    EXPECT_TRUE(fs::is_fifo(tmp / "fifo"));
    EXPECT_TRUE(fs::is_symlink(tmp / "link to fifo"));
    EXPECT_TRUE(fs::is_symlink(tmp / "dangling"));

    // A link to a regular file is replaced by the archive, as renaming over a link does; the
    // file it led to stays as it was.
    Result r = RunCommand({"create", (tmp / "link to file").string(), (tmp / "src").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::is_symlink(tmp / "link to file"));
    EXPECT_EQ(ArchiveFile::Open((tmp / "link to file").string()).Directory().records.size(), 1u);
    EXPECT_EQ(ReadFile(tmp / "old.dat"), "old");
    // The seven names are exactly what the test made itself, so neither the refused runs nor the
    // successful one left a temporary file.
    EXPECT_EQ(Listing(tmp.Path()),
              (std::set<std::string>{"src", "old.dat", "folder", "fifo", "link to fifo", "dangling", "link to file"}));
}

TEST(Tvxpack, CreateSkipsLinksAndSpecialFilesAndNamesEachOne) {
    TempDir tmp;
    const fs::path src = tmp / "src";
    WriteFile(src / "tolvamir1.txt", "1   kot kos\n");
    WriteFile(tmp / "outside" / "secret.txt", "outside");
    // The same outside file can be reached in two ways, through this link and through the folder
    // link "pic" below. That is why following links yields two entries for it later.
    fs::create_symlink(tmp / "outside" / "secret.txt", src / "secret.txt");
    fs::create_directory_symlink(tmp / "outside", src / "pic");
    fs::create_symlink(src / "loop", src / "loop");  // a link to itself
    fs::create_directories(src / "sub");
    fs::create_directory_symlink(src, src / "sub" / "up");  // back to a folder that holds it
    fs::create_symlink(tmp / "nothing", src / "dangling");
    ASSERT_EQ(::mkfifo((src / "fifo").c_str(), 0600), 0);

    const fs::path archive = tmp / "a.dat";
    Result r = RunCommand({"create", archive.string(), src.string()});
    // Skipping is not a failure: the status stays 0 and standard error is the only place where the
    // user learns what was left out.
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names;
    const ArchiveFile packed = ArchiveFile::Open(archive.string());
    for (const ArchiveRecord& rec : packed.Directory().records) names.push_back(rec.name);
    EXPECT_EQ(names, (std::vector<std::string>{"tolvamir1.txt"}));
    for (const char* skipped : {"secret.txt", "pic", "loop", "sub/up", "dangling"})
        EXPECT_TRUE(Contains(r.err, "skipping \"" + (src / skipped).string() + "\": a symbolic link"))
            << skipped << r.err;
    EXPECT_TRUE(Contains(r.err, "skipping \"" + (src / "fifo").string() + "\": not a regular file")) << r.err;

    // Followed on request: the files links lead to are packed, and the links that loop are named.
    for (const char* option : {"-L", "--follow-links"}) {
        // Both spellings of the option write over the same archive, so the second round also
        // replaces an existing one.
        r = RunCommand({"create", option, archive.string(), src.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        ArchiveFile a = ArchiveFile::Open(archive.string());
        names.clear();
        for (const ArchiveRecord& rec : a.Directory().records) names.push_back(rec.name);
        // The vectors are compared in order, so this also fixes the order of the records, and
        // ReadData(1) below relies on it to mean "secret.txt".
        EXPECT_EQ(names, (std::vector<std::string>{"pic\\secret.txt", "secret.txt", "tolvamir1.txt"}));
        EXPECT_EQ(a.ReadData(1), "outside");
        EXPECT_TRUE(Contains(r.err, "skipping \"" + (src / "loop").string() + "\": a symbolic link that loops"))
            << r.err;
        EXPECT_TRUE(Contains(r.err, "skipping \"" + (src / "sub" / "up").string() + "\": a symbolic link that loops"))
            << r.err;
        EXPECT_TRUE(
            Contains(r.err, "skipping \"" + (src / "dangling").string() + "\": a symbolic link that leads nowhere"))
            << r.err;
    }
}

TEST(Tvxpack, ExtractGivesControlAndUndefinedBytesDistinctReversibleNames) {
    TempDir tmp;
    // The names hold the control bytes 1B, 07, 09 and 7F and the five bytes code page 1250 leaves
    // undefined: 81, 83, 88, 90 and 98. In the second name the byte 07 is followed by a real
    // separator and then "x.txt", which must not be confused with an escape.
    const std::vector<std::string> names = {
        "a\x1B[31mred.txt", "bell\x07\\x.txt", "\x81.txt",      "\x83.txt",    "\x88.txt",
        "\x90.txt",         "\x98.txt",        "tab\there.txt", "del\x7F.txt",
    };
    std::vector<ArchiveEntryIn> entries;
    // Each entry's content is its own index, so two names that fell together or changed places
    // would show in the extracted tree.
    for (size_t i = 0; i < names.size(); ++i) entries.push_back({names[i], std::to_string(i), 1});
    WriteFile(tmp / "a.dat", BuildArchive(entries));

    Result r = RunCommand({"extract", (tmp / "a.dat").string(), "-C", (tmp / "out").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::map<std::string, std::string> expected = {
        {"a\\x1B[31mred.txt", "0"}, {"bell\\x07/x.txt", "1"},  {"\\x81.txt", "2"},
        {"\\x83.txt", "3"},         {"\\x88.txt", "4"},        {"\\x90.txt", "5"},
        {"\\x98.txt", "6"},         {"tab\\x09here.txt", "7"}, {"del\\x7F.txt", "8"},
    };
    EXPECT_EQ(Tree(tmp / "out"), expected);

    // list shows the names as extract writes them.
    Result listed = RunCommand({"list", (tmp / "a.dat").string()});
    for (const auto& [path, bytes] : expected) {
        std::string shown = path;
        // The expected paths use the disk's separator, while list prints the archive's. The second
        // entry becomes bell\x07\x.txt, where \x07 is an escape but the later \x is a separator
        // and a letter, as no two hex digits follow.
        std::replace(shown.begin(), shown.end(), '/', '\\');
        EXPECT_TRUE(Contains(listed.out, shown + "\t1\t")) << shown << "\n" << listed.out;
        // ...and extract takes a name as list shows it.
        const fs::path one = tmp / ("one" + bytes);
        // Each pick goes to a folder of its own, so the tree can show that exactly one entry was
        // chosen.
        Result picked = RunCommand({"extract", (tmp / "a.dat").string(), shown, "-C", one.string()});
        EXPECT_EQ(picked.status, 0) << shown << ": " << picked.err;
        EXPECT_EQ(Tree(one), (std::map<std::string, std::string>{{path, bytes}})) << shown;
    }

    // Packing the extracted files gives the very names back.
    ASSERT_EQ(RunCommand({"create", (tmp / "b.dat").string(), (tmp / "out").string()}).status, 0);
    std::set<std::string> repacked;
    const ArchiveFile b = ArchiveFile::Open((tmp / "b.dat").string());
    for (const ArchiveRecord& rec : b.Directory().records) repacked.insert(rec.name);
    // Compared as sets, because create may order the entries differently from the hand-made
    // archive. Equality means that each escape turned back into its single byte.
    EXPECT_EQ(repacked, std::set<std::string>(names.begin(), names.end()));
}

TEST(Tvxpack, ExtractNeverOverwritesAFileItExtractedInTheSameRun) {
    TempDir tmp;
    // Three names, one file: both separators and a "." component.
    std::vector<RawRecord> records = {{"pic/kot.txt", 0, 5, 1},
                                      {"pic\\.\\kot.txt", 0, 5, 1},
                                      {"pic\\kot.txt", 0, 5, 1},
                                      {"pic\\kot.txt\\x.txt", 0, 5, 1}};
    const int32_t data = static_cast<int32_t>(RawDirectorySize(records));
    // Each entry has its own five bytes, at data + 0, 5, 10 and 15, so the surviving file tells
    // which entry wrote it: "first" for the first one.
    for (size_t i = 0; i < records.size(); ++i) records[i].offset = data + static_cast<int32_t>(5 * i);
    WriteFile(tmp / "a.dat", RawArchiveBytes(4, records, "firstsecndthirdforth"));

    Result r = RunCommand({"extract", (tmp / "a.dat").string(), "-C", (tmp / "out").string()});
    EXPECT_EQ(r.status, 1);
    // The first entry wins and the later ones are refused instead of replacing it. The fourth
    // fails for another reason: it needs a folder where pic/kot.txt already is a file.
    EXPECT_EQ(Tree(tmp / "out"), (std::map<std::string, std::string>{{"pic/kot.txt", "first"}}));
    EXPECT_TRUE(Contains(r.err,
                         "refusing to extract \"pic\\.\\kot.txt\": the entry \"pic/kot.txt\" is extracted to "
                         "the same file"))
        << r.err;
    EXPECT_TRUE(Contains(r.err, "refusing to extract \"pic\\kot.txt\\x.txt\": its folder \"pic/kot.txt\" is the file"))
        << r.err;
}

TEST(Tvxpack, ExtractRemovesAFileWhoseWritingFailed) {
    TempDir tmp;
    // A file size limit of one block stands in for a full disk: the second write fails.
    WriteFile(tmp / "a.dat", BuildArchive({{"big.txt", std::string(8192, 'b'), 1}, {"small.txt", "s", 1}}));
    // The run without a limit shows that the archive itself is sound, so the failure below can
    // come only from the limit.
    Result r = RunProgram(tmp, "extract " + Q(tmp / "a.dat") + " -C " + Q(tmp / "out"));
    ASSERT_EQ(r.status, 0) << r.err;
    // Ignoring XFSZ carries over through exec, so a write past the limit returns an error instead
    // of killing the program. Shells count ulimit -f in blocks of 512 or 1024 bytes, giving 2048
    // or 4096 bytes: too few for the 8192 of big.txt, plenty for small.txt. The inner single
    // quotes protect the paths in the second shell.
    const std::string limited = "sh -c \"trap '' XFSZ; ulimit -f 4; exec '" + std::string(TVXPACK_PATH) +
                                "' extract '" + (tmp / "a.dat").string() + "' -C '" + (tmp / "full").string() +
                                "'\" 2>'" + (tmp / "err.txt").string() + "'";
    const int raw = std::system(limited.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
    const std::string err = ReadFile(tmp / "err.txt");
    EXPECT_TRUE(Contains(err, "cannot extract \"big.txt\"")) << err;
    EXPECT_TRUE(Contains(err, "the partial file was removed")) << err;
    // Extraction goes on after the failed entry, and the cut-off big.txt is gone instead of
    // passing for a whole file.
    EXPECT_EQ(Tree(tmp / "full"), (std::map<std::string, std::string>{{"small.txt", "s"}}));
}

// What is no archive at all is said to be none, with what to do, instead of read as one; a FIFO
// is not opened (which would wait for a writer).
TEST(Tvxpack, WhatIsNoArchiveIsSaidToBeNone) {
    TempDir tmp;
    WriteFile(tmp / "folder/material.tsv", "pary\t1\tkot\tkos\n");
    // A folder without material.tsv gets only the plain message; the hint to build it is for
    // folders that have one.
    fs::create_directories(tmp / "empty");
    ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0);
    const std::vector<uint8_t> jpeg = tvxtest::SolidJpeg(8, 8, 1, 2, 3);
    WriteFile(tmp / "kot.jpg", std::string(jpeg.begin(), jpeg.end()));
    struct Case {
        std::string path;
        const char* said;
    };
    // The counts are the first four bytes read as a signed little-endian integer. A JPEG begins FF
    // D8 FF E0, which gives 0xE0FFD8FF, or -520103681 once the top bit counts as the sign.
    const Case cases[] = {
        {(tmp / "folder").string(), "is a material folder, not an archive: build it into one first (tvxpack build"},
        {(tmp / "folder/material.tsv").string(),
         "is not an archive: its first four bytes give 2037539184 entries, which no archive's directory holds; it "
         "looks like text"},
        {(tmp / "empty").string(), "is a folder, not an archive"},
        {(tmp / "fifo").string(), "is not a regular file, so it is no archive"},
        {(tmp / "kot.jpg").string(), "is not an archive: its first four bytes give -520103681 entries"},
    };
    for (const Case& c : cases)
        for (const char* command : {"check", "list"}) {
            Result r = RunCommand({command, c.path});
            EXPECT_EQ(r.status, 4) << command << " " << c.path;
            // The path in quotes directly before the text shows that the message is about the file
            // named on the command line.
            EXPECT_NE(r.err.find("\"" + c.path + "\" " + c.said), std::string::npos) << command << "\n" << r.err;
        }
    // The table's text for the JPEG stops at the count, so the ending that says what the file
    // really is gets checked here, straight from the function.
    EXPECT_NE(NotAnArchive((tmp / "kot.jpg").string()).find("; it is a picture"), std::string::npos);
}

}  // namespace
