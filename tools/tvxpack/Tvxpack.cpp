/*
 * Runs the tvxpack commands: it picks one by the first argument, passes it the whole argument list
 * and returns its exit status. Creating an archive gathers and checks file names first, then reads
 * the files into memory and hands them to the archive writer. Listing, extracting and checking
 * open the archive through one helper and carry on when its directory has problems, so readable
 * records are still used, but they then end with status 1. Extraction turns each stored name into
 * checked path components before anything of that entry is written.
 */
#include "tools/tvxpack/Tvxpack.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "toolkit/Cp1250.h"
#include "tools/archive_writer/ArchiveReader.h"
#include "tools/archive_writer/ArchiveWriter.h"
#include "tools/tvxpack/MaterialCheck.h"

namespace fs = std::filesystem;

namespace {

// These values are the exit statuses the general help promises, so the two must change together.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Folders with at least this many files get a progress line while they are read.
constexpr size_t kProgressThreshold = 100;

const char* const kGeneralHelp =
    "Usage: tvxpack COMMAND ARGUMENTS\n"
    "Packs, lists, extracts and checks resource archives (tvx_Tolvamir.dat).\n"
    "\n"
    "Commands:\n"
    "  create ARCHIVE DIR                 pack every file under DIR into ARCHIVE\n"
    "  list ARCHIVE                       show name, type, size and offset of every entry\n"
    "  extract ARCHIVE [-C DIR] [NAME...] unpack all entries, or the NAMEs, into DIR (default .)\n"
    "  check ARCHIVE                      validate the directory, the material and the resources\n"
    "\n"
    "'tvxpack COMMAND --help' describes one command. Exit status: 0 success, 1 a problem was\n"
    "found or an operation failed, 2 wrong command line.\n";

// The list of types repeats what TypeFromName decides and has to be kept in step with it.
const char* const kCreateHelp =
    "Usage: tvxpack create ARCHIVE DIR\n"
    "Packs every regular file under DIR (recursively) into ARCHIVE. An entry is named by the file's\n"
    "path relative to DIR with backslashes between folders (pic/kot.jpg becomes pic\\kot.jpg),\n"
    "converted from UTF-8 to code page 1250; a name that code page cannot hold is an error. The\n"
    "type comes from the extension (.txt 1, .jpg/.jpeg 2, .wav 3, .bmp 4, others 255). ARCHIVE is\n"
    "written to ARCHIVE.tmp and renamed when complete, so a failed run leaves no partial archive.\n";

const char* const kListHelp =
    "Usage: tvxpack list ARCHIVE\n"
    "Prints one line per entry in directory order: name (UTF-8), type, size and offset, separated\n"
    "by tabs. Problems of the directory are reported on standard error (exit status 1).\n";

const char* const kExtractHelp =
    "Usage: tvxpack extract ARCHIVE [-C DIR] [NAME...]\n"
    "Unpacks every entry, or only the entries NAME (compared without regard to letter case; use\n"
    "backslashes or slashes between folders), into DIR (default: the current folder, created when\n"
    "missing). Entry names become paths with '/' between folders. A name that would leave DIR\n"
    "(an absolute path, a drive letter, a '..' component) is refused, and so is a path through a\n"
    "symbolic link.\n";

const char* const kCheckHelp =
    "Usage: tvxpack check ARCHIVE\n"
    "Validates the directory (records inside the directory block and the file, data inside the\n"
    "file, duplicate names), checks the lines of tolvamir1.txt and tolvamir2.txt, loads them with\n"
    "the module's own loader, and lists the pictures (pic\\<word>.jpg) and sounds (wav\\<word>.wav)\n"
    "the material needs but the archive lacks the way the module's log lists them, one line\n"
    "\"Poziom: LEVEL<tab>SET:<tab>ENTRY\" each; then the fixed entries it lacks: fallback picture\n"
    "and sound, pings, prompts, speaker and clock bitmaps. Prints one line per finding; exit status\n"
    "0 only when nothing is wrong. Nothing is written to the module's log.\n";

bool IsHelp(const std::string& a) {
    return a == "--help" || a == "-h";
}

// Names as shown to the user: UTF-8, with control characters escaped so one entry stays one line.
std::string ShowName(std::string_view cp1250) {
    std::string utf8 = Cp1250ToUtf8(cp1250);
    std::string out;
    for (unsigned char c : utf8) {
        // Tabs are escaped too, which keeps the tab-separated columns of the list command apart: a
        // tab in a name shows as \x09. The bytes of multi-byte UTF-8 characters are 128 or more
        // and pass unchanged.
        if (c < 32 || c == 127) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string Quoted(const fs::path& p) {
    return "\"" + p.string() + "\"";
}

// The characters of a UTF-8 text that code page 1250 cannot hold, for the error message.
std::string UnholdableCharacters(const std::string& utf8) {
    std::string bad, tmp;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte tells the length of the sequence: 0xC4 starts a character of two bytes. A
        // stray continuation byte counts as one, so the loop advances on malformed text too, and
        // substr shortens a sequence cut off at the end.
        size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        std::string one = utf8.substr(i, len);
        if (!Utf8ToCp1250(one, tmp)) {
            if (!bad.empty()) bad += " ";
            // A character that occurs twice in the name is listed twice.
            bad += one;
        }
        i += len;
    }
    return bad;
}

// The command must be empty or end in a space, because "--help" follows it directly: "create "
// gives 'tvxpack create --help'.
int Usage(TvxpackIo& io, const std::string& message, const char* command) {
    io.err << "tvxpack: " << message << "\nTry 'tvxpack " << command << "--help'.\n";
    return kUsage;
}

struct SourceFile {
    fs::path path;
    std::string entryName;  // CP1250
};

// Works in two stages. Names are checked for the whole folder first, so one run reports each
// unusable name; contents are read only when there were none.
int Create(const std::vector<std::string>& args, TvxpackIo& io) {
    if (args.size() == 2 && IsHelp(args[1])) {
        io.out << kCreateHelp;
        return kOk;
    }
    if (args.size() != 3) return Usage(io, "create needs ARCHIVE and DIR", "create ");
    const fs::path archive = args[1];
    const fs::path dir = args[2];
    std::error_code ec;
    // With the error_code form a path that does not exist simply counts as no folder instead of
    // throwing.
    if (!fs::is_directory(dir, ec)) {
        io.err << "tvxpack: " << Quoted(dir) << " is not a folder\n";
        return kFailed;
    }

    // The archive may be written inside the folder it packs; it must not pack itself.
    const fs::path archiveFull = fs::weakly_canonical(fs::absolute(archive), ec);
    // Has to match the temporary name WriteArchiveFile builds, so that one left by an interrupted
    // run is not packed.
    const fs::path tmpFull = fs::path(archiveFull.string() + ".tmp");

    std::vector<SourceFile> files;
    int errors = 0;
    try {
        for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
            const fs::directory_entry& e = *it;
            // Folders get no entry of their own, so empty ones leave no trace in the archive. A
            // symbolic link to a folder is passed over here as well, and the iterator does not
            // descend into it by default.
            if (e.is_directory()) continue;
            // Things such as sockets or dangling links are named but do not count as errors, so
            // the exit status can still be 0.
            if (!e.is_regular_file()) {
                io.err << "tvxpack: skipping " << Quoted(e.path()) << ": not a regular file\n";
                continue;
            }
            // Resolving both sides to full paths lets the archive be recognised when it is reached
            // through another spelling or a link. If resolving fails, the file is kept.
            fs::path full = fs::weakly_canonical(fs::absolute(e.path()), ec);
            if (!ec && (full == archiveFull || full == tmpFull)) continue;
            // For the folder "data", "data/pic/kot.jpg" becomes "pic/kot.jpg", with '/' between
            // the folders.
            std::string rel = e.path().lexically_relative(dir).generic_string();
            // Must come before the replacement below: a file called "a\b" would otherwise get the
            // same entry name as the file b in folder a.
            if (rel.find('\\') != std::string::npos) {
                io.err << "tvxpack: cannot pack " << Quoted(e.path())
                       << ": its name holds a backslash, which separates folders inside the archive\n";
                ++errors;
                continue;
            }
            std::replace(rel.begin(), rel.end(), '/', '\\');
            std::string name;
            if (!Utf8ToCp1250(rel, name)) {
                io.err << "tvxpack: cannot pack " << Quoted(e.path()) << ": code page 1250 cannot hold the characters "
                       << UnholdableCharacters(rel) << " of its name\n";
                ++errors;
                continue;
            }
            files.push_back({e.path(), name});
        }
    } catch (const fs::filesystem_error& e) {
        // Raised when a folder cannot be entered or a file cannot be queried. The walk ends there,
        // since a partial list would give an incomplete archive.
        io.err << "tvxpack: cannot read the folder " << Quoted(dir) << ": " << e.code().message() << "\n";
        return kFailed;
    }
    if (errors > 0) {
        io.err << "tvxpack: " << errors << " file name(s) cannot be archive entries; nothing was written\n";
        return kFailed;
    }
    // The order of a directory walk is unspecified. Sorting makes the order of reading repeatable,
    // and with it which unreadable file is reported first; the order inside the archive is set
    // later by PlanArchive.
    std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });

    const bool progress = io.progress && files.size() >= kProgressThreshold;
    // Holds the contents of the whole folder at once, so memory use grows with the total size of
    // the files.
    std::vector<ArchiveEntryIn> entries;
    entries.reserve(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        std::ifstream in(files[i].path, std::ios::binary);
        std::string data;
        if (in.is_open()) data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in.is_open() || in.bad()) {
            // Ends the progress line, which has no line feed of its own, so that the message
            // starts on a fresh line.
            if (progress) io.err << "\n";
            io.err << "tvxpack: cannot read " << Quoted(files[i].path) << "\n";
            return kFailed;
        }
        entries.push_back({files[i].entryName, std::move(data), TypeFromName(files[i].entryName)});
        // Updates after every 25 files and after the last: 110 files show 25, 50, 75, 100 and 110.
        // The carriage return makes each update overwrite the one before.
        if (progress && ((i + 1) % 25 == 0 || i + 1 == files.size()))
            io.err << "\rtvxpack: reading " << (i + 1) << "/" << files.size() << " files" << std::flush;
    }
    if (progress) io.err << "\n";

    try {
        // Limits on the whole archive show up here, for instance two names that differ only in
        // letter case or a directory that is too large.
        WriteArchiveFile(archive.string(), entries);
    } catch (const std::exception& e) {
        io.err << "tvxpack: " << e.what() << "\n";
        return kFailed;
    }
    return kOk;
}

// An empty result means the message has already been printed, so callers just return the failure
// status. Problems inside the directory do not count as a failure to open; they stay in the
// archive's list for the caller.
std::optional<ArchiveFile> OpenArchive(const std::string& path, TvxpackIo& io) {
    try {
        return ArchiveFile::Open(path);
    } catch (const std::exception& e) {
        io.err << "tvxpack: " << e.what() << "\n";
        return std::nullopt;
    }
}

int List(const std::vector<std::string>& args, TvxpackIo& io) {
    if (args.size() == 2 && IsHelp(args[1])) {
        io.out << kListHelp;
        return kOk;
    }
    if (args.size() != 2) return Usage(io, "list needs one ARCHIVE", "list ");
    std::optional<ArchiveFile> opened = OpenArchive(args[1], io);
    if (!opened) return kFailed;
    const ArchiveFile& archive = *opened;
    // Prints the effective type, not the stored field. The conversion to int is needed because a
    // uint8_t would be written as a character.
    for (const ArchiveRecord& r : archive.Directory().records)
        io.out << ShowName(r.name) << "\t" << int(r.type) << "\t" << r.size << "\t" << r.offset << "\n";
    for (const std::string& p : archive.Directory().problems) io.err << "tvxpack: " << args[1] << ": " << p << "\n";
    return archive.Directory().problems.empty() ? kOk : kFailed;
}

// Writes one entry below `root`, refusing to pass through or replace a symbolic link.
bool WriteEntry(const fs::path& root, const std::vector<std::string>& components, const std::string& data,
                std::string& why) {
    // The root itself is not tested, so the target folder may be a link; the rules apply to the
    // components below it. For "pic" and "kot.jpg" the first round creates the folder if needed
    // and the second tests the file name and leaves the loop.
    fs::path target = root;
    std::error_code ec;
    for (size_t i = 0; i < components.size(); ++i) {
        target /= components[i];
        // symlink_status describes the link itself, where status would follow it. The test runs
        // before each component is used, so no folder is created behind a link met on the way.
        fs::file_status st = fs::symlink_status(target, ec);
        if (fs::is_symlink(st)) {
            why = Quoted(target) + " is a symbolic link";
            return false;
        }
        // The last component is the file, which must not be created as a folder.
        if (i + 1 == components.size()) break;
        if (!fs::exists(st)) {
            // create_directory also returns false, without an error, when the folder already
            // exists, so the error code decides.
            if (!fs::create_directory(target, ec) && ec) {
                why = "cannot create the folder " + Quoted(target) + ": " + ec.message();
                return false;
            }
        } else if (!fs::is_directory(st)) {
            why = Quoted(target) + " exists and is not a folder";
            return false;
        }
    }
    if (fs::is_directory(target, ec)) {
        why = Quoted(target) + " is a folder";
        return false;
    }
    // An existing regular file of this name is emptied and replaced without a question.
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    // Closing flushes the buffer, so a full disk is noticed by the test that follows.
    out.close();
    if (!out) {
        why = "cannot write " + Quoted(target);
        return false;
    }
    return true;
}

int Extract(const std::vector<std::string>& args, TvxpackIo& io) {
    std::string archivePath;
    fs::path dir = ".";
    std::vector<std::string> names;
    // Turned off by "--", after which names that begin with '-' can be given.
    bool options = true;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Help wins wherever it stands before "--", and the archive is not opened.
        if (options && IsHelp(a)) {
            io.out << kExtractHelp;
            return kOk;
        }
        if (options && a == "--") {
            options = false;
        } else if (options && a == "-C") {
            if (i + 1 == args.size()) return Usage(io, "-C needs a folder", "extract ");
            // Takes the next argument as it is, even one that begins with '-'. When -C is
            // repeated, the last folder counts.
            dir = args[++i];
        } else if (options && a.size() > 1 && a[0] == '-') {
            // A lone "-" does not get here, as the test asks for more than one character; it is
            // taken as an archive or entry name.
            return Usage(io, "unknown option " + a, "extract ");
        } else if (archivePath.empty()) {
            archivePath = a;
        } else {
            names.push_back(a);
        }
    }
    if (archivePath.empty()) return Usage(io, "extract needs an ARCHIVE", "extract ");

    std::optional<ArchiveFile> opened = OpenArchive(archivePath, io);
    if (!opened) return kFailed;
    const ArchiveFile& archive = *opened;
    const ArchiveDirectory& d = archive.Directory();
    // Counts directory problems as well as failed entries, so the status can be 1 although each
    // entry was unpacked.
    int failures = 0;
    for (const std::string& p : d.problems) {
        io.err << "tvxpack: " << archivePath << ": " << p << "\n";
        ++failures;
    }

    std::vector<size_t> chosen;
    if (names.empty()) {
        for (size_t i = 0; i < d.records.size(); ++i) chosen.push_back(i);
    } else {
        // Works on a copy of the name, so that the message for a name not found can show it after
        // its slashes have been turned into backslashes.
        for (std::string n : names) {
            std::replace(n.begin(), n.end(), '/', '\\');
            std::string cp;
            // A name that code page 1250 cannot hold cannot be in the archive, so it gets the same
            // message as an unknown one. Among duplicates Find gives the first record; the later
            // ones are unpacked only when no names are given.
            int idx = Utf8ToCp1250(n, cp) ? d.Find(cp) : -1;
            if (idx < 0) {
                io.err << "tvxpack: " << n << ": not in the archive\n";
                ++failures;
            } else {
                chosen.push_back(static_cast<size_t>(idx));
            }
        }
    }

    std::error_code ec;
    // When none of the given names was found, the folder is not created.
    if (!chosen.empty() && !fs::is_directory(dir, ec)) {
        fs::create_directories(dir, ec);
        if (ec) {
            io.err << "tvxpack: cannot create the folder " << Quoted(dir) << ": " << ec.message() << "\n";
            return kFailed;
        }
    }
    // A refused or failed entry is reported and counted, and the loop goes on with the next one.
    for (size_t idx : chosen) {
        const ArchiveRecord& r = d.records[idx];
        std::vector<std::string> components;
        std::string why;
        if (!ExtractionPath(r.name, components, why)) {
            io.err << "tvxpack: refusing to extract \"" << ShowName(r.name) << "\": " << why << "\n";
            ++failures;
            continue;
        }
        std::string data;
        try {
            // The data is read before the target is opened, so a record that cannot be read leaves
            // an existing file as it was.
            data = archive.ReadData(idx);
        } catch (const std::exception& e) {
            io.err << "tvxpack: " << e.what() << "\n";
            ++failures;
            continue;
        }
        if (!WriteEntry(dir, components, data, why)) {
            io.err << "tvxpack: cannot extract \"" << ShowName(r.name) << "\": " << why << "\n";
            ++failures;
        }
    }
    return failures == 0 ? kOk : kFailed;
}

int Check(const std::vector<std::string>& args, TvxpackIo& io) {
    if (args.size() == 2 && IsHelp(args[1])) {
        io.out << kCheckHelp;
        return kOk;
    }
    if (args.size() != 2) return Usage(io, "check needs one ARCHIVE", "check ");
    std::optional<ArchiveFile> opened = OpenArchive(args[1], io);
    if (!opened) return kFailed;
    const ArchiveFile& archive = *opened;

    // A copy of the directory's problems, to which the material findings are added; they are
    // therefore printed first.
    std::vector<std::string> findings = archive.Directory().problems;
    MaterialReport material = CheckMaterial(archive);
    findings.insert(findings.end(), material.findings.begin(), material.findings.end());
    std::vector<std::string> fixed = CheckFixedEntries(archive);

    for (const std::string& f : findings) io.out << f << "\n";
    // The missing pictures and sounds exactly as the module's log lists them.
    if (!material.missing.empty()) {
        io.out << kMissingResourcesHeading << "\n";
        for (const std::string& m : material.missing) io.out << m << "\n";
    }
    for (const std::string& f : fixed) io.out << f << "\n";

    // Each line printed above counts as one problem, except the heading: 2 findings, 3 missing
    // resources and 1 missing fixed entry give 6.
    const size_t problems = findings.size() + material.missing.size() + fixed.size();
    const size_t entries = archive.Directory().records.size();
    if (problems == 0) {
        // The summary is filled in whenever this line is reached, because each early return in
        // CheckMaterial adds a finding first.
        io.out << args[1] << ": " << entries << " entries; " << material.summary << "; nothing missing\n";
        return kOk;
    }
    io.out << args[1] << ": " << problems << (problems == 1 ? " problem" : " problems") << "\n";
    return kFailed;
}

}  // namespace

// Splits a stored name into UTF-8 components at both kinds of slash, or gives the reason for
// refusing it. "pic\.\kot.jpg" becomes "pic" and "kot.jpg". After a refusal components is empty,
// so nothing of a half-parsed name remains.
bool ExtractionPath(std::string_view cp1250Name, std::vector<std::string>& components, std::string& why) {
    components.clear();
    if (cp1250Name.empty()) {
        why = "the name is empty";
        return false;
    }
    const char first = cp1250Name.front();
    if (first == '\\' || first == '/') {
        why = "it is an absolute path";
        return false;
    }
    // A colon is refused at any position, not only after a first letter, so "pic\c:kot.jpg" fails
    // too.
    if (cp1250Name.find(':') != std::string_view::npos) {
        why = "it holds a drive letter or a ':'";
        return false;
    }
    const char last = cp1250Name.back();
    if (last == '\\' || last == '/') {
        why = "it names a folder, not a file";
        return false;
    }
    size_t start = 0;
    while (start <= cp1250Name.size()) {
        size_t end = cp1250Name.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = cp1250Name.size();
        std::string_view part = cp1250Name.substr(start, end - start);
        // Compares the whole component, so a name such as "a..b" is accepted. Components gathered
        // before the ".." are dropped.
        if (part == "..") {
            components.clear();
            why = "it holds a \"..\" component, which would leave the target folder";
            return false;
        }
        // Empty parts come from doubled separators and are skipped along with ".", since neither
        // changes the folder.
        if (!part.empty() && part != ".") components.push_back(Cp1250ToUtf8(part));
        start = end + 1;
    }
    // Reached with a name such as ".", which has parts but none that could be a file.
    if (components.empty()) {
        why = "it names no file";
        return false;
    }
    return true;
}

int RunTvxpack(const std::vector<std::string>& args, TvxpackIo io) {
    // The empty command makes the hint read 'tvxpack --help', which leads to the general help.
    if (args.empty()) return Usage(io, "no command given", "");
    const std::string& command = args[0];
    if (IsHelp(command)) {
        io.out << kGeneralHelp;
        return kOk;
    }
    // Catches what the commands let through, such as the error CheckMaterial throws when it cannot
    // create its temporary folder, and turns it into a message and status 1.
    try {
        if (command == "create") return Create(args, io);
        if (command == "list") return List(args, io);
        if (command == "extract") return Extract(args, io);
        if (command == "check") return Check(args, io);
    } catch (const std::exception& e) {
        io.err << "tvxpack: " << e.what() << "\n";
        return kFailed;
    }
    // Reached only when no command matched, as each branch above returns.
    return Usage(io, "unknown command " + command, "");
}
