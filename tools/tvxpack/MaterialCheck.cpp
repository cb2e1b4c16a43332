/*
 * Examines an archive for whatever would keep the module from loading its material or showing and
 * playing its media, and reports it in translated sentences. CheckMaterial has LineChecker read
 * both material files line by line, then runs the module's own reader and loader through
 * ModuleArchive and ends with counts and missing resources; a stage that fails returns what was
 * found so far. CheckMedia decodes pictures and sounds on several workers, and CheckFixedEntries
 * looks up a fixed list of names. NotAnArchive explains, before opening, why a path cannot be an
 * archive.
 */
#include "tools/tvxpack/MaterialCheck.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>

#include "archive/RESDATFILE.h"
#include "engine/Inventory.h"
#include "material/Loader.h"
#include "material/Tolvamirclasses.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Exception.h"
#include "toolkit/Pictures.h"
#include "toolkit/Streams.h"
#include "toolkit/SysUtils.h"
#include "toolkit/Translate.h"
#include "toolkit/Wave.h"
#include "tools/archive_writer/ArchiveWriter.h"
#include "tools/tvxpack/EntryNames.h"
#include "tools/tvxpack/authoring/WorkPool.h"

namespace fs = std::filesystem;

namespace {

// The words of a line start at index 4, whatever stands there; the level number and its padding
// have to fit before that.
constexpr size_t kLevelFieldWidth = 4;
constexpr int kMaxCollectionWords = CZestaw::kMaxElements;

bool IsBlank(char c) {
    // Tabs and carriage returns are blank too. The cast keeps letters from 0x80 up from turning
    // negative, and so blank, where char is signed.
    return static_cast<unsigned char>(c) <= 32;
}

std::string Utf8(std::string_view cp1250) {
    return Cp1250ToUtf8(cp1250);
}

// Words of a material line as a finding shows them: control bytes escaped, a long run cut.
std::string Shown(std::string_view cp1250) {
    return ShownText(EntryNameToUtf8(cp1250));
}

// How many words a collections word part W (trimmed, not empty) holds, split as the loader splits
// it: each word runs up to the next space (character 32 only), and the rest is trimmed before the
// next word.
int CollectionWordCount(std::string w) {
    // In "a  b" the first space ends "a" and the rest is trimmed to "b", which makes 2. A tab does
    // not split, so "a<tab>b" is one word. An empty text would count as 1, hence the precondition.
    int words = 0;
    for (;;) {
        ++words;
        const size_t p = w.find(' ');
        if (p == std::string::npos) break;
        w = Trim(w.substr(p + 1));
        if (w.empty()) break;
    }
    return words;
}

// The strict line checks: everything a material line can hold that the module would read other
// than its author meant, or not at all.
class LineChecker {
public:
    // Both are kept as references, so the archive and the list must outlive the checker.
    LineChecker(const ArchiveFile& archive, std::vector<std::string>& findings)
        : archive_(archive), findings_(findings) {}

    void CheckFile(const std::string& file, int kind) {
        std::string text;
        try {
            // The file must be in the directory: Find returns -1 otherwise, and the cast would
            // make that a huge index. CheckMaterial makes sure of it first.
            text = archive_.ReadData(static_cast<size_t>(archive_.Directory().Find(file)));
        } catch (const std::exception& e) {
            Add(file + ": " + e.what());
            return;
        }
        levelsOpened_ = 0;
        size_t start = 0;
        int lineNumber = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            // The last line may lack its line feed. When the text does end with one, `start`
            // equals the size afterwards and no extra empty line is checked.
            if (end == std::string::npos) end = text.size();
            ++lineNumber;
            CheckLine(kind, file + ":" + std::to_string(lineNumber) + ": ",
                      std::string_view(text).substr(start, end - start));
            start = end + 1;
        }
    }

private:
    void Add(std::string finding) { findings_.push_back(std::move(finding)); }

    void CheckLine(int kind, const std::string& where, std::string_view line) {
        // A carriage return before the line feed is still part of the line here and counts towards
        // its length.
        if (line.size() > kMaxMaterialLine) {
            Add(where + Fmt(Tr("the line has %zu characters, more than the %zu the loader reads"), line.size(),
                            static_cast<size_t>(kMaxMaterialLine)));
            return;
        }
        const size_t nul = line.find('\0');
        if (nul != std::string_view::npos) {
            Add(where + Tr("the line holds a NUL byte: the loader ignores the rest of the line"));
            // The checks go on with the part before the NUL, the part the loader reads.
            line = line.substr(0, nul);
        }
        const std::string trimmed = Trim(std::string(line));
        // The loop that skips leading blanks has no bounds test and relies on this return, so Trim
        // and IsBlank must agree on what is blank.
        if (trimmed.empty()) return;

        size_t tokenStart = 0;
        while (IsBlank(line[tokenStart])) ++tokenStart;
        size_t tokenEnd = tokenStart;
        while (tokenEnd < line.size() && !IsBlank(line[tokenEnd])) ++tokenEnd;
        const std::string token(line.substr(tokenStart, tokenEnd - tokenStart));
        // The loader's own conversion decides what is an integer.
        int level = 0;
        if (!TryStrToInt(token, level)) {
            Add(where + Fmt(Tr("the level number \"%s\" is not an integer: the module would reject the whole file"),
                            Shown(token)));
            // Returns without touching levelsOpened_, so the following lines are judged as if this
            // one were not there.
            return;
        }
        // Getting here with a "$" means the conversion accepted it, so the line is reported and
        // then checked further with the converted value.
        if (token.find('$') != std::string::npos)
            Add(where + Fmt(Tr("the level number \"%s\" is hexadecimal; level numbers are decimal"), Shown(token)));

        // Cuts at the fixed column, not after the number: "1   kot dom" gives "kot dom", but "1
        // kot dom" gives "t dom".
        const std::string wordPart =
            line.size() > kLevelFieldWidth ? Trim(std::string(line.substr(kLevelFieldWidth))) : std::string();
        // Finds the first character after the number that is not blank. It equals the line's size
        // when nothing follows, and the narrow-field test below must not report that case.
        size_t next = tokenEnd;
        while (next < line.size() && IsBlank(line[next])) ++next;
        if (tokenEnd > kLevelFieldWidth) {
            // With "12345 kot" the number ends at 5, so the words would be read as "5 kot".
            Add(where + Fmt(Tr("the level number reaches past the four-character level field: the words would be read "
                               "as \"%s\""),
                            Shown(wordPart)));
        } else if (next < line.size() && next < kLevelFieldWidth) {
            Add(where + Fmt(Tr("the level field is narrower than four characters: the words would be read as \"%s\""),
                            Shown(wordPart)));
        }

        // Levels are counted, not looked up: a higher number opens exactly the next level.
        if (level < 1) {
            Add(where + Fmt(Tr("level %d is below 1"), level));
        } else if (level > levelsOpened_ + 1) {
            Add(where + Fmt(Tr("level %d follows level %d: the loader opens level %d for it"), level, levelsOpened_,
                            levelsOpened_ + 1));
        } else if (level < levelsOpened_) {
            Add(where + Fmt(Tr("level %d comes after level %d: the loader puts the set into level %d"), level,
                            levelsOpened_, levelsOpened_));
        }
        // Rises by one at most, like the loader's own count. After levels 1 and 3 two levels are
        // open and the 3 is reported; another 3 then opens the third level and is accepted.
        if (level > levelsOpened_) ++levelsOpened_;

        if (wordPart.empty()) {
            Add(where +
                (kind == kKindPairs ? Tr("the pairs line has no word") : Tr("the collections line has no word")));
        } else if (kind == kKindPairs) {
            // The word part is trimmed, so a space in it has a word on both sides.
            if (wordPart.find(' ') == std::string::npos)
                Add(where + Fmt(Tr("the pairs line has one word (\"%s\"); a pair needs two"), Shown(wordPart)));
        } else {
            const int words = CollectionWordCount(wordPart);
            if (words > kMaxCollectionWords)
                Add(where + Fmt(Tr("the collections line has %d words; a set holds at most %d (the loader keeps the "
                                   "first %d)"),
                                words, kMaxCollectionWords, kMaxCollectionWords));
        }
    }

    const ArchiveFile& archive_;
    std::vector<std::string>& findings_;
    int levelsOpened_ = 0;  // in the file being checked
};

// A fresh empty folder, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp writes the real name over the X characters, so `pattern` has to be a modifiable
        // string and is the folder's path afterwards.
        std::string pattern = (fs::temp_directory_path() / "tvxpack_XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error(Tr("Cannot create a temporary folder for the check"));
        path_ = pattern;
    }
    ~TempFolder() {
        // The overload with an error code does not report failures by throwing, which a destructor
        // must avoid; a folder that cannot be removed is left behind quietly.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// Sets an environment variable for the object's lifetime and restores the previous state.
class EnvironmentOverride {
public:
    EnvironmentOverride(const char* name, const std::string& value) : name_(name) {
        // Copied before setenv, which may invalidate the pointer getenv returned.
        if (const char* old = std::getenv(name)) previous_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvironmentOverride() {
        // A variable that was not set is removed again, since an empty value is not the same as
        // none.
        if (previous_)
            ::setenv(name_, previous_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; a string literal does.
    const char* name_;
    std::optional<std::string> previous_;
};

// The module's log writes only into its module folder below APPDATA. Below a device no folder can
// exist, so with APPDATA there the loader's log lines go nowhere. A fixed value, too, keeps the
// environment from collecting a new string per check.
constexpr const char* kNoLogFolder = "/dev/null";

// The module's own reader on the archive the tool opened. Its path must be CP1250 text: a path
// that code page cannot hold is reached through a link in a temporary folder, and an archive in
// memory is written there first.
class ModuleArchive {
public:
    explicit ModuleArchive(const ArchiveFile& archive) : quietLog_("APPDATA", kNoLogFolder) {
        std::string cp1250;
        if (archive.InMemory()) {
            // The folder is created here, on demand, so an archive whose path the reader can take
            // directly needs none.
            const fs::path copy = folder_.emplace().Path() / "archive.dat";
            std::ofstream out(copy, std::ios::binary);
            out.write(archive.Bytes().data(), static_cast<std::streamsize>(archive.Bytes().size()));
            out.close();
            // Tested after close, so a failure while the last buffered bytes are written counts as
            // well.
            if (!out) throw std::runtime_error(Tr("Cannot write a copy of the archive for the check"));
            cp1250 = Utf8ToCp1250(copy.string());
        } else if (!Utf8ToCp1250(archive.Path(), cp1250) || Cp1250ToUtf8(cp1250) != archive.Path()) {
            // Also taken when the conversion succeeds but does not lead back to the same UTF-8
            // path, because the reader would then look for a different file.
            const fs::path link = folder_.emplace().Path() / "archive.dat";
            std::error_code ec;
            // The target is made absolute because a relative one would be resolved from the
            // temporary folder that holds the link.
            fs::create_symlink(fs::absolute(archive.Path()), link, ec);
            if (ec) throw std::runtime_error(Fmt(Tr("Cannot link the archive for the check: %s"), ec.message()));
            cp1250 = Utf8ToCp1250(link.string());
        }
        // Otherwise cp1250 holds the path in the code page already (a path with Polish letters).
        reader_ = std::make_unique<RESDATFILE>(cp1250);
    }
    const RESDATFILE& Reader() const { return *reader_; }

private:
    // Declared first and therefore destroyed last: the copy or link stays in place until the
    // reader is gone.
    std::optional<TempFolder> folder_;
    EnvironmentOverride quietLog_;  // set before the reader exists, restored after it is gone
    std::unique_ptr<RESDATFILE> reader_;
};

int32_t SetCount(const CVektorPoziomow& material, int32_t first, int32_t count) {
    int32_t sets = 0;
    // Covers the levels from `first` up to, but not including, first + count; a count of 0 gives
    // 0.
    for (int32_t l = first; l < first + count; ++l) sets += material.SetCount(l);
    return sets;
}

// The lines of a missing-resource report, without the line feed that starts each.
std::vector<std::string> ReportLines(const std::string& report) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < report.size()) {
        // Searches from start + 1 to pass the line feed that opens the current line. For "\na\nb"
        // the first round takes "a" between 0 and 2, the second "b" between 2 and 4.
        size_t end = report.find('\n', start + 1);
        if (end == std::string::npos) end = report.size();
        lines.push_back(Utf8(std::string_view(report).substr(start + 1, end - start - 1)));
        start = end;
    }
    return lines;
}

}  // namespace

// An empty result means no objection, not proof of an archive: it is also returned when the path
// cannot be examined, and the attempt to open it then gives the reason.
std::string NotAnArchive(const std::string& utf8Path) {
    const std::string shown = ShownPath(utf8Path);
    struct stat st {};
    if (::stat(utf8Path.c_str(), &st) != 0) return {};  // opening it says why
    if (S_ISDIR(st.st_mode)) {
        std::error_code ec;
        const fs::path folder(utf8Path);
        if (fs::exists(folder / "material.tsv", ec) || fs::exists(folder / "material.csv", ec))
            return Fmt(Tr("\"%s\" is a material folder, not an archive: build it into one first (tvxpack build %s -o "
                          "ARCHIVE, or \"Zbuduj archiwum\" on the material page)"),
                       shown, shown);
        return Fmt(Tr("\"%s\" is a folder, not an archive"), shown);
    }
    // Comes before fopen, because opening a FIFO for reading would wait until something writes to
    // it.
    if (!S_ISREG(st.st_mode)) return Fmt(Tr("\"%s\" is not a regular file, so it is no archive"), shown);
    std::FILE* f = std::fopen(utf8Path.c_str(), "rb");
    if (!f) return {};
    unsigned char head[16] = {};
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (got < 4) return {};  // the reader says it is too short
    const std::string_view bytes(reinterpret_cast<const char*>(head), got);
    const int32_t count = static_cast<int32_t>(GetUint32(bytes, 0));
    // The shortest record: its reserved word, an empty name's NUL, offset, size and type.
    constexpr int64_t kMinRecordBytes = 4 + 1 + 12;
    // (262144 - 4) / 17 = 15420, the most records that could fit the directory block even with
    // empty names.
    constexpr int64_t kMostRecords = (kDirectoryBlockSize - 4) / kMinRecordBytes;
    // Other formats rarely get through: "RIFF" read as a little-endian number is 1179011410, and a
    // JPEG's FF D8 FF E0 is negative.
    if (count >= 0 && count <= kMostRecords) return {};
    std::string what;
    if (bytes.substr(0, 3) == "\xFF\xD8\xFF" || bytes.substr(0, 4) == "\x89PNG")
        what = Tr("; it is a picture");
    else if (bytes.substr(0, 4) == "RIFF" || bytes.substr(0, 4) == "fLaC" || bytes.substr(0, 4) == "OggS")
        what = Tr("; it is a sound");
    else if (std::all_of(bytes.begin(), bytes.end(), [](char c) {
                 // Bytes from 128 up pass as text, so a table with Polish letters is recognised in
                 // UTF-8 and in CP1250. This test comes last because signatures such as "RIFF"
                 // consist of printable letters themselves.
                 return static_cast<unsigned char>(c) >= 32 || c == '\t' || c == '\n' || c == '\r';
             }))
        what =
            Tr("; it looks like text (a table of sets is built into an archive with its folder: tvxpack build "
               "FOLDER -o ARCHIVE)");
    return Fmt(Tr("\"%s\" is not an archive: its first four bytes give %d entries, which no archive's directory "
                  "holds%s"),
               shown, static_cast<int>(count), what);
}

ArchiveFile OpenMaterialArchive(const std::string& utf8Path) {
    // Asked first so that a folder, picture or table gets a message that says what it is, rather
    // than a complaint about its directory.
    if (std::string why = NotAnArchive(utf8Path); !why.empty()) throw std::runtime_error(why);
    return ArchiveFile::Open(utf8Path);
}

MaterialReport CheckMaterial(const ArchiveFile& archive) {
    MaterialReport report;
    // A flag instead of a return inside the loop, so that both files are reported when both are
    // missing.
    bool present = true;
    for (const char* name : {kPairsMaterialFile, kCollectionsMaterialFile}) {
        if (archive.Directory().Find(name) < 0) {
            report.findings.push_back(Fmt(Tr("%s is missing: the module cannot load its material"), name));
            present = false;
        }
    }
    if (!present) return report;
    // Runs before the loader, so when that fails on the whole material the report already names
    // the lines at fault that were found.
    LineChecker lines(archive, report.findings);
    lines.CheckFile(kPairsMaterialFile, kKindPairs);
    lines.CheckFile(kCollectionsMaterialFile, kKindCollections);

    ModuleArchive module(archive);
    if (module.Reader().status != 0) {
        report.findings.push_back(Tr("the module's reader cannot open the archive"));
        return report;
    }
    CVektorPoziomow material;
    int32_t pairLevels = 0, collectionLevels = 0;
    std::vector<int32_t> elementUsed;
    if (!LoadMaterial(module.Reader(), material, pairLevels, collectionLevels, elementUsed, nullptr)) {
        report.findings.push_back(Tr("the module's loader fails on the material: the exercise would not start"));
        return report;
    }
    // `material` holds the levels of both kinds in one sequence, pairs first; the collections
    // therefore start at index pairLevels.
    const int32_t pairSets = SetCount(material, 0, pairLevels);
    const int32_t collectionSets = SetCount(material, pairLevels, collectionLevels);
    report.pairLevels = pairLevels;
    report.pairSets = pairSets;
    report.collectionLevels = collectionLevels;
    report.collectionSets = collectionSets;
    // An empty kind is a finding but no reason to stop: the summary and the missing resources are
    // still worked out.
    if (pairSets == 0) report.findings.push_back(Fmt(Tr("%s: holds no task set"), kPairsMaterialFile));
    if (collectionSets == 0) report.findings.push_back(Fmt(Tr("%s: holds no task set"), kCollectionsMaterialFile));
    // Each count is passed twice, to TrN to choose the plural form and to Fmt as the number
    // printed.
    report.summary =
        Fmt(Tr("material: %s (%s), %s (%s), %s"),
            Fmt(TrN("%d pairs level", "%d pairs levels", static_cast<unsigned long>(pairLevels)), pairLevels),
            Fmt(TrN("%d set", "%d sets", static_cast<unsigned long>(pairSets)), pairSets),
            Fmt(TrN("%d collections level", "%d collections levels", static_cast<unsigned long>(collectionLevels)),
                collectionLevels),
            Fmt(TrN("%d set", "%d sets", static_cast<unsigned long>(collectionSets)), collectionSets),
            Fmt(TrN("%zu element", "%zu elements", elementUsed.size()), elementUsed.size()));
    // Kept apart from the findings, so a caller can tell absent resources from faults in the
    // material itself.
    report.missing = ReportLines(MissingResources(module.Reader(), material));
    return report;
}

std::vector<std::string> FixedEntryNames() {
    // The names are in CP1250 like those in the directory, because CheckFixedEntries passes them
    // to Find unchanged and converts them for its message.
    std::vector<std::string> names = {
        Pl("pic\\not_found (default).jpg"),
        Pl("not_found (default).jpg"),
        Pl("not_found.wav"),
        Pl("wav\\_ping_dobrze.wav"),
        Pl("wav\\_ping_zle.wav"),
        Pl("std\\wav\\_saytimeexp.wav"),
        Pl("std\\wav\\proszę wskazać właściwy obrazek.wav"),
        Pl("std\\_głośnik.bmp"),
    };
    for (std::string& n : ClockPieceNames()) names.push_back(std::move(n));
    return names;
}

std::vector<std::string> CheckFixedEntries(const ArchiveFile& archive) {
    std::vector<std::string> findings;
    for (const std::string& name : FixedEntryNames())
        if (archive.Directory().Find(name) < 0) findings.push_back(Fmt(Tr("missing %s"), Utf8(name)));
    return findings;
}

namespace {

// Why the module could not show or play the entry's bytes, or empty when it can.
std::string MediumProblem(uint8_t type, const std::string& bytes) {
    // Expects type 2, 3 or 4; whatever is neither 2 nor 4 is parsed as a wave. Pictures report
    // trouble by throwing and ParseWave by returning false, and both end up as one text for the
    // caller.
    try {
        TBytesStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
        if (type == 2) {
            TJPEGImage jpeg;
            // The smallest scale the module ever decodes at: the whole entropy stream is still read.
            jpeg.SetDisplaySize(1, 1);
            jpeg.LoadFromStream(stream);
        } else if (type == 4) {
            TBitmap bitmap;
            bitmap.LoadFromStream(stream);
        } else {
            WaveInfo info;
            if (!ParseWave(bytes.data(), bytes.size(), info))
                return Tr(
                    "not a wave the sound device plays (RIFF/WAVE with a \"fmt \" and a non-empty \"data\" chunk, "
                    "PCM 8 to 32 bits or float 32, 1 to 8 channels, 1000 to 384000 Hz)");
        }
    } catch (const Exception& e) {
        // The exception carries its message in CP1250, so it is converted before it goes into a
        // finding.
        return ForeignText(Utf8(e.Message()), TrMark("the module's reader cannot read it"));
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

}  // namespace

std::vector<std::string> CheckMedia(const ArchiveFile& archive, unsigned workers) {
    const std::vector<ArchiveRecord>& records = archive.Directory().records;
    // Holds record indexes, so the tasks can be numbered from 0 without gaps; why[k] belongs to
    // record media[k].
    std::vector<size_t> media;
    for (size_t i = 0; i < records.size(); ++i) {
        const uint8_t type = records[i].type;
        // Data outside the file is a finding of the directory already.
        if ((type == 2 || type == 3 || type == 4) && records[i].dataInFile) media.push_back(i);
    }
    // Sized in advance, with one slot per task. No two tasks write the same string and the vector
    // never grows, so the results need no lock.
    std::vector<std::string> why(media.size());
    std::mutex reading;  // an archive on disk reads through one file position
    RunTasks(
        media.size(), workers,
        [&](size_t k) {
            const size_t i = media[k];
            try {
                std::string bytes;
                {
                    // The lock covers the read alone. Decoding works on the task's own copy of the
                    // bytes and can run in parallel.
                    std::lock_guard<std::mutex> lock(reading);
                    bytes = archive.ReadData(i);
                }
                why[k] = MediumProblem(records[i].type, bytes);
            } catch (const std::exception& e) {
                // A failure becomes this entry's finding, so one unreadable record does not end
                // the check of the others.
                why[k] = e.what();
            } catch (...) {
                why[k] = Tr("an unexpected error stopped its check");
            }
        },
        nullptr);
    std::vector<std::string> findings;
    // Collected in directory order, so the list is the same whichever worker finished first.
    for (size_t k = 0; k < media.size(); ++k)
        if (!why[k].empty())
            findings.push_back(
                Fmt(Tr("cannot decode %s: %s"), ShownText(EntryNameToUtf8(records[media[k]].name)), why[k]));
    return findings;
}
