/*
 * Runs the tvxpack command line: RunTvxpack picks a command from the first argument, and the
 * command parses the rest, writes results to io.out and diagnostics to io.err, and returns the
 * exit status. create first collects files with FolderWalk, then streams them through CopyFile
 * into WriteArchiveFile. list, extract and check open their archive through OpenArchive and end
 * with kExitMaterial when that fails. extract and check share PlanExtraction, so the refusals
 * check reports are those of an extract without NAMEs; WriteEntry then repeats its own link checks
 * on the disk. Trouble with a single entry is counted rather than ending the run, and the count
 * decides the exit status.
 */
#include "tools/tvxpack/Tvxpack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "host/Version.h"
#include "host/session/ExitCodes.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Translate.h"
#include "tools/archive_writer/ArchiveReader.h"
#include "tools/archive_writer/ArchiveWriter.h"
#include "tools/tvxpack/EntryNames.h"
#include "tools/tvxpack/MaterialCheck.h"
#include "tools/tvxpack/authoring/Build.h"
#include "tools/tvxpack/authoring/WorkPool.h"

namespace fs = std::filesystem;

namespace {

// Folders with at least this many files get a progress line while they are read.
constexpr size_t kProgressThreshold = 100;

// The help texts are stored unconverted; Tr is applied to them at the moment they are printed.
const char* const kGeneralHelp = TrMark(
    "Usage: tvxpack COMMAND ARGUMENTS\n"
    "Packs, lists, extracts and checks resource archives (tvx_Tolvamir.dat).\n"
    "\n"
    "Commands:\n"
    "  create [-L] ARCHIVE DIR            pack every file under DIR into ARCHIVE\n"
    "  list ARCHIVE                       show name, type, size and offset of every entry\n"
    "  extract ARCHIVE [-C DIR] [NAME...] unpack all entries, or the NAMEs, into DIR (default .)\n"
    "  check ARCHIVE                      validate the directory, the material and the resources\n"
    "  build FOLDER -o ARCHIVE            make a checked archive from a material folder\n"
    "\n"
    "'tvxpack COMMAND --help' describes one command; 'tvxpack --version' shows the version and the\n"
    "exercise module's description. An ARCHIVE that is missing, unreadable or no archive ends with\n"
    "exit status 4, a problem found or an operation that failed with 1, a wrong command line with 2.\n");

const char* const kCreateHelp = TrMark(
    "Usage: tvxpack create [-L|--follow-links] ARCHIVE DIR\n"
    "Packs every regular file under DIR (recursively) into ARCHIVE. An entry is named by the file's\n"
    "path relative to DIR with backslashes between folders (pic/kot.jpg becomes pic\\kot.jpg),\n"
    "converted from UTF-8 to code page 1250; \"\\xHH\" in a file name (as extract writes it) stands\n"
    "for the control or undefined byte HH. A name that code page cannot hold is an error. The type\n"
    "comes from the extension (.txt 1, .jpg/.jpeg 2, .wav 3, .bmp 4, others 255).\n"
    "Symbolic links, FIFOs, devices and sockets are skipped with a line naming each; with -L the\n"
    "files and folders that links lead to are packed (a link that loops is skipped and named).\n"
    "The data is streamed into a fresh temporary file beside ARCHIVE, which is renamed over ARCHIVE\n"
    "when complete, so a failed run leaves no partial archive. An ARCHIVE that exists and is not a\n"
    "regular file (or a symbolic link to one) is refused.\n");

const char* const kListHelp = TrMark(
    "Usage: tvxpack list ARCHIVE\n"
    "Prints one line per entry in directory order: name (UTF-8), type, size and offset, separated\n"
    "by tabs. Problems of the directory are reported on standard error (exit status 1).\n");

const char* const kExtractHelp = TrMark(
    "Usage: tvxpack extract ARCHIVE [-C DIR] [NAME...]\n"
    "Unpacks every entry, or only the entries NAME (compared without regard to letter case; use\n"
    "backslashes or slashes between folders), into DIR (default: the current folder, created when\n"
    "missing). Entry names become paths with '/' between folders. A name that would leave DIR\n"
    "(an absolute path, a drive letter, a '..' component) is refused, and so is a path through a\n"
    "symbolic link and a second entry landing on a file already extracted in the same run. Control\n"
    "characters and the bytes code page 1250 leaves undefined are written as \"\\xHH\", as list shows\n"
    "them. A file whose writing fails (a full disk) is removed.\n");

const char* const kCheckHelp = TrMark(
    "Usage: tvxpack check ARCHIVE\n"
    "Validates the directory (records inside the directory block and the file, data inside the\n"
    "file, duplicate names), checks the lines of tolvamir1.txt and tolvamir2.txt, loads them with\n"
    "the module's own loader, and lists the pictures (pic\\<word>.jpg) and sounds (wav\\<word>.wav)\n"
    "the material needs but the archive lacks the way the module's log lists them, one line\n"
    "\"Poziom: LEVEL<tab>SET:<tab>ENTRY\" each; then the fixed entries it lacks: fallback picture\n"
    "and sound, pings, prompts, speaker and clock bitmaps; the entries extract would refuse; and every\n"
    "JPEG, BMP and WAV entry that the module's own decoders cannot decode, with the reason. Prints\n"
    "one line per finding; exit status 0 only when nothing is wrong. Nothing is written to the\n"
    "module's log.\n");

bool IsHelp(const std::string& a) {
    return a == "--help" || a == "-h";
}

// Names in messages: UTF-8 with control characters escaped, as extract names the files (so one
// entry stays one line), and a long name cut.
std::string ShowName(std::string_view cp1250) {
    return ShownText(EntryNameToUtf8(cp1250));
}

std::string Quoted(const fs::path& p) {
    return "\"" + ShownPath(p.string()) + "\"";
}

// `command` is either empty or a command name with a trailing space. The loop trims that space, so
// "create " gives "tvxpack create" and "" gives plain "tvxpack"; it must end because the text
// starts with a letter.
int Usage(TvxpackIo& io, const std::string& message, const char* command) {
    std::string program = "tvxpack " + std::string(command);
    while (program.back() == ' ') program.pop_back();
    io.err << "tvxpack: " << message << "\n" << Fmt(Tr("Try '%s --help'.\n"), program);
    return kExitUsage;
}

// One file found by the walk. CopyFile opens the path later, so the file may have changed in
// between; the entry name is already complete, with backslashes between folders.
struct SourceFile {
    fs::path path;
    std::string entryName;  // CP1250
};

// Collects the files to pack below a folder, the way `create` walks it: links are skipped unless
// followed, special files are skipped, a folder met again through a link is a loop.
class FolderWalk {
public:
    // `leaveOut` must be absolute and canonical, because WalkFolder compares it with the canonical
    // form of each regular file it meets. A relative path here would not match.
    FolderWalk(TvxpackIo& io, bool followLinks, const fs::path& leaveOut)
        : io_(io), followLinks_(followLinks), leaveOut_(leaveOut) {}

    // False when the walk failed (a folder that cannot be read); the reason is on io.err.
    bool Walk(const fs::path& dir) {
        // Uses stat rather than lstat, so DIR itself may be a symbolic link even without -L. The
        // identity of DIR starts the ancestor list, which lets a link leading back to the top
        // count as a loop.
        struct stat st {};
        if (::stat(dir.c_str(), &st) != 0) return Fail(dir, errno);
        return WalkFolder(dir, {}, {{st.st_dev, st.st_ino}});
    }
    std::vector<SourceFile>& Files() { return files_; }
    int NameErrors() const { return nameErrors_; }

private:
    using FolderId = std::pair<dev_t, ino_t>;

    // Returns false so that callers can report and give up in one statement. `err` is taken as an
    // argument because later calls may change errno.
    bool Fail(const fs::path& p, int err) {
        io_.err << "tvxpack: " << Fmt(Tr("cannot read the folder %s: %s"), Quoted(p), std::strerror(err)) << "\n";
        return false;
    }
    void Skip(const fs::path& p, const std::string& why) {
        io_.err << "tvxpack: " << Fmt(Tr("skipping %s: %s"), Quoted(p), why) << "\n";
    }

    // Walks depth first. `entryParts` holds the converted folder names from the top down to
    // `folder`, and `ancestors` the device and inode of the same chain. Each level extends its own
    // copies, so siblings do not affect one another: a folder reached through two separate links
    // is packed under both names, and only a folder inside itself is a loop.
    bool WalkFolder(const fs::path& folder, const std::vector<std::string>& entryParts,
                    const std::vector<FolderId>& ancestors) {
        std::vector<fs::path> children;
        std::error_code ec;
        // The error_code forms make both a failed open and a failed step end the loop with `ec`
        // set, so a folder that was only partly read is reported instead of being packed
        // incomplete.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            children.push_back(it->path());
        if (ec) return Fail(folder, ec.value());
        // The order of directory_iterator is unspecified; sorting makes the order of the entries
        // depend on the names alone.
        std::sort(children.begin(), children.end());

        for (const fs::path& child : children) {
            struct stat st {};
            // lstat shows the link itself, which is what lets links be skipped when they are not
            // followed.
            if (::lstat(child.c_str(), &st) != 0) return Fail(child, errno);
            if (S_ISLNK(st.st_mode)) {
                if (!followLinks_) {
                    Skip(child, Tr("a symbolic link (-L packs what links lead to)"));
                    continue;
                }
                // Overwrites `st` with the status of the link's target, so the folder and regular
                // file tests below judge what the link leads to.
                if (::stat(child.c_str(), &st) != 0) {
                    Skip(child,
                         errno == ELOOP ? Tr("a symbolic link that loops") : Tr("a symbolic link that leads nowhere"));
                    continue;
                }
            }
            std::string part;
            // A name that cannot be converted is counted and the walk goes on, so one run names
            // the other bad files too. A folder with such a name is not entered, so nothing below
            // it is reported.
            if (!EntryPart(child, part)) continue;
            std::vector<std::string> parts = entryParts;
            parts.push_back(part);
            if (S_ISDIR(st.st_mode)) {
                const FolderId id{st.st_dev, st.st_ino};
                // Device and inode identify a folder whatever path led to it. With a/up linking to
                // the folder that holds a, the link's id is already in the list and the recursion
                // stops there.
                if (std::find(ancestors.begin(), ancestors.end(), id) != ancestors.end()) {
                    Skip(child, Tr("a symbolic link that loops: it leads back to a folder that holds it"));
                    continue;
                }
                std::vector<FolderId> inner = ancestors;
                inner.push_back(id);
                if (!WalkFolder(child, parts, inner)) return false;
            } else if (S_ISREG(st.st_mode)) {
                // Resolves links and relative parts so that the comparison with the output archive
                // works for any spelling of its path. An archive left at that path by an earlier
                // run is passed over without a message; when the path cannot be resolved, the file
                // is packed.
                std::error_code canonical;
                const fs::path full = fs::weakly_canonical(fs::absolute(child), canonical);
                if (!canonical && full == leaveOut_) continue;
                std::string name;
                // Joins the parts with backslashes: {"pic", "kot.jpg"} becomes pic\kot.jpg.
                for (const std::string& p : parts) name += (name.empty() ? "" : "\\") + p;
                files_.push_back({child, name});
            } else {
                Skip(child, Tr("not a regular file"));
            }
        }
        return true;
    }

    // The entry name component of a file or folder; false (and a line) when it cannot be one.
    bool EntryPart(const fs::path& p, std::string& part) {
        // Utf8ToEntryName fills `part` on success and `why` on failure. When UnholdableCharacters
        // finds particular characters to blame, the message names them instead of giving the
        // general reason.
        std::string why;
        if (Utf8ToEntryName(p.filename().string(), part, why)) return true;
        const std::string unholdable = UnholdableCharacters(p.filename().string());
        io_.err << "tvxpack: "
                << Fmt(Tr("cannot pack %s: %s"), Quoted(p),
                       unholdable.empty()
                           ? why
                           : Fmt(Tr("code page 1250 cannot hold the characters %s of its name"), ShownText(unholdable)))
                << "\n";
        ++nameErrors_;
        return false;
    }

    // A reference, so the TvxpackIo must outlive the walk.
    TvxpackIo& io_;
    const bool followLinks_;
    const fs::path leaveOut_;
    std::vector<SourceFile> files_;
    int nameErrors_ = 0;
};

// Streams one file into the archive. Without -L a file that became a link since the walk is not
// opened; a file that became something else (a FIFO) is refused instead of blocking on it.
void CopyFile(const fs::path& path, bool followLinks, const std::function<void(std::string_view)>& write) {
    // O_NONBLOCK keeps open from waiting for a writer on a FIFO, which the fstat below then
    // rejects; it makes no difference to reading a regular file. O_NOFOLLOW concerns the last
    // component of the path only and makes open fail with ELOOP if that is a link.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW);
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) throw std::runtime_error(Fmt(Tr("cannot read %s: %s"), Quoted(path), std::strerror(errno)));
    // Closes the descriptor on all ways out, including an exception thrown by `write`.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Checks the open descriptor rather than the path, so the file examined is the very one that
    // is read, even if the path is replaced meanwhile.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw std::runtime_error(Fmt(Tr("cannot read %s: it is no longer a regular file"), Quoted(path)));
    // Files go through in pieces of at most 1 MiB, so memory use does not grow with file size. The
    // view passed to `write` points into this buffer and is overwritten by the next read.
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        // A read interrupted by a signal has transferred nothing and is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::runtime_error(Fmt(Tr("cannot read %s: %s"), Quoted(path), std::strerror(errno)));
        if (n == 0) break;
        write(std::string_view(buffer.data(), static_cast<size_t>(n)));
    }
}

// Finishes the whole walk before writing starts, so unreadable folders and unusable names are
// found while ARCHIVE is still untouched.
int Create(const std::vector<std::string>& args, TvxpackIo& io) {
    if (args.size() == 2 && IsHelp(args[1])) {
        io.out << Tr(kCreateHelp);
        return kExitOk;
    }
    bool followLinks = false;
    std::vector<std::string> operands;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // -L is accepted in any position, whereas other words with a dash are rejected only before
        // the first operand: in "create a.dat -x" the -x is taken as DIR.
        if (a == "-L" || a == "--follow-links")
            followLinks = true;
        else if (a.size() > 1 && a[0] == '-' && operands.empty())
            return Usage(io, Fmt(Tr("unknown option %s"), ShownText(a)), "create ");
        else
            operands.push_back(a);
    }
    if (operands.size() != 2) return Usage(io, Tr("create needs ARCHIVE and DIR"), "create ");
    const fs::path archive = operands[0];
    const fs::path dir = operands[1];
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        io.err << "tvxpack: " << Fmt(Tr("%s is not a folder"), Quoted(dir)) << "\n";
        return kExitFailure;
    }

    // The archive may be written inside the folder it packs; it must not pack itself.
    FolderWalk walk(io, followLinks, fs::weakly_canonical(fs::absolute(archive), ec));
    // The walk has already printed the reason for its failure, so nothing is added here.
    if (!walk.Walk(dir)) return kExitFailure;
    if (walk.NameErrors() > 0) {
        io.err << "tvxpack: "
               << Fmt(TrN("%d file name cannot be an archive entry; nothing was written",
                          "%d file names cannot be archive entries; nothing was written",
                          static_cast<unsigned long>(walk.NameErrors())),
                      walk.NameErrors())
               << "\n";
        return kExitFailure;
    }
    const std::vector<SourceFile>& files = walk.Files();

    // `names`, `types` and `files` run in parallel: the writer hands back an index, and the
    // callback uses it to find the file for that entry. Keep them in the same order and of the
    // same length.
    std::vector<std::string> names;
    std::vector<uint8_t> types;
    for (const SourceFile& f : files) {
        names.push_back(f.entryName);
        types.push_back(TypeFromName(f.entryName));
    }
    const bool progress = io.progress && files.size() >= kProgressThreshold;
    size_t done = 0;
    try {
        // The writer asks for the data of entry `i` through the callback. An exception from
        // CopyFile passes through it to the catch below, where the progress line is ended first so
        // that the message gets its own line.
        WriteArchiveFile(
            archive.string(), names, types, [&](size_t i, const std::function<void(std::string_view)>& write) {
                CopyFile(files[i].path, followLinks, write);
                ++done;
                // With 120 files the counter appears at 25, 50, 75, 100 and 120. The carriage
                // return rewrites one line, which is why a newline is needed once the work ends.
                if (progress && (done % 25 == 0 || done == files.size()))
                    io.err << "\rtvxpack: " << Fmt(Tr("packing %zu/%zu files"), done, files.size()) << std::flush;
            });
    } catch (const std::exception& e) {
        if (progress) io.err << "\n";
        io.err << "tvxpack: " << e.what() << "\n";
        return kExitFailure;
    }
    if (progress) io.err << "\n";
    return kExitOk;
}

// Turns the exception of OpenMaterialArchive into a printed message and an empty result; callers
// answer that with kExitMaterial, which keeps an unusable archive apart from a problem inside a
// readable one.
std::optional<ArchiveFile> OpenArchive(const std::string& path, TvxpackIo& io) {
    try {
        return OpenMaterialArchive(path);
    } catch (const std::exception& e) {
        io.err << "tvxpack: " << e.what() << "\n";
        return std::nullopt;
    }
}

int List(const std::vector<std::string>& args, TvxpackIo& io) {
    if (args.size() == 2 && IsHelp(args[1])) {
        io.out << Tr(kListHelp);
        return kExitOk;
    }
    if (args.size() != 2) return Usage(io, Tr("list needs one ARCHIVE"), "list ");
    std::optional<ArchiveFile> opened = OpenArchive(args[1], io);
    if (!opened) return kExitMaterial;
    const ArchiveFile& archive = *opened;
    // The records are listed even when the directory has problems. Those go to the error stream,
    // so the tab-separated table stays usable by other programs. The cast makes the type print as
    // a number, since a byte-sized type would be streamed as a character.
    for (const ArchiveRecord& r : archive.Directory().records)
        io.out << EntryNameToUtf8(r.name) << "\t" << int(r.type) << "\t" << r.size << "\t" << r.offset << "\n";
    for (const std::string& p : archive.Directory().problems) io.err << "tvxpack: " << args[1] << ": " << p << "\n";
    return archive.Directory().problems.empty() ? kExitOk : kExitFailure;
}

// Writes one entry below `root`, refusing to pass through or replace a symbolic link. A file
// whose writing fails is removed, so a full disk leaves no truncated file behind.
bool WriteEntry(const fs::path& root, const std::vector<std::string>& components, const std::string& data,
                std::string& why) {
    // Goes down one component at a time and checks each level before using it. `components` must
    // not be empty or hold "..", which is what ExtractionPath ensures for accepted names.
    fs::path target = root;
    std::error_code ec;
    for (size_t i = 0; i < components.size(); ++i) {
        target /= components[i];
        // symlink_status does not follow links, so a link is recognised even when its target is a
        // folder or is missing. The last component is checked as well, before the loop stops short
        // of creating it.
        fs::file_status st = fs::symlink_status(target, ec);
        if (fs::is_symlink(st)) {
            why = Fmt(Tr("%s is a symbolic link"), Quoted(target));
            return false;
        }
        if (i + 1 == components.size()) break;
        if (!fs::exists(st)) {
            // create_directory returns false without an error when the folder already exists, for
            // instance because another process has just made it; only false together with `ec` is
            // a failure.
            if (!fs::create_directory(target, ec) && ec) {
                why = Fmt(Tr("cannot create the folder %s: %s"), Quoted(target), ec.message());
                return false;
            }
        } else if (!fs::is_directory(st)) {
            why = Fmt(Tr("%s exists and is not a folder"), Quoted(target));
            return false;
        }
    }
    if (fs::is_directory(target, ec)) {
        why = Fmt(Tr("%s is a folder"), Quoted(target));
        return false;
    }
    // An existing regular file is emptied and rewritten. O_NOFOLLOW still refuses a link that took
    // the file's place after the check above. The mode 0666 is narrowed by the user's umask.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        why = Fmt(Tr("cannot create %s: %s"), Quoted(target), std::strerror(errno));
        return false;
    }
    // write may accept less than it was offered, so the loop continues from `written`: with 10
    // bytes of which 6 are taken, the next call offers the remaining 4. An empty entry skips the
    // loop and leaves an empty file.
    size_t written = 0;
    int err = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A return of 0 sets no errno, so it is reported as a full disk; without this case the
            // loop could spin forever.
            err = n < 0 ? errno : ENOSPC;
            break;
        }
        written += static_cast<size_t>(n);
    }
    // Some file systems report a failed write only on close. An earlier error is kept, being
    // nearer to the cause.
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
        ::unlink(target.c_str());
        why = Fmt(Tr("cannot write %s: %s (the partial file was removed)"), Quoted(target), std::strerror(err));
        return false;
    }
    return true;
}

// The first word that is not an option is the archive and the later ones are entry names. Options
// may stand between them.
int Extract(const std::vector<std::string>& args, TvxpackIo& io) {
    std::string archivePath;
    fs::path dir = ".";
    std::vector<std::string> names;
    bool options = true;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (options && IsHelp(a)) {
            io.out << Tr(kExtractHelp);
            return kExitOk;
        }
        // After "--" words are taken literally, so an entry whose name begins with a dash can be
        // requested.
        if (options && a == "--") {
            options = false;
        } else if (options && a == "-C") {
            if (i + 1 == args.size()) return Usage(io, Tr("-C needs a folder"), "extract ");
            dir = args[++i];
        } else if (options && a.size() > 1 && a[0] == '-') {
            return Usage(io, Fmt(Tr("unknown option %s"), ShownText(a)), "extract ");
        } else if (archivePath.empty()) {
            archivePath = a;
        } else {
            names.push_back(a);
        }
    }
    if (archivePath.empty()) return Usage(io, Tr("extract needs an ARCHIVE"), "extract ");

    std::optional<ArchiveFile> opened = OpenArchive(archivePath, io);
    if (!opened) return kExitMaterial;
    const ArchiveFile& archive = *opened;
    const ArchiveDirectory& d = archive.Directory();
    int failures = 0;
    // Directory problems count as failures, but the records that could be read are still
    // extracted; the run then ends with kExitFailure even if all of them succeed.
    for (const std::string& p : d.problems) {
        io.err << "tvxpack: " << archivePath << ": " << p << "\n";
        ++failures;
    }

    std::vector<size_t> chosen;
    if (names.empty()) {
        for (size_t i = 0; i < d.records.size(); ++i) chosen.push_back(i);
    } else {
        // Takes a copy of each name, because the slashes are replaced in place: pic/kot.jpg is
        // looked up as pic\kot.jpg.
        for (std::string n : names) {
            std::replace(n.begin(), n.end(), '/', '\\');
            std::string cp;
            int idx = Utf8ToCp1250(n, cp) ? d.Find(cp) : -1;
            // The name as list shows it, with its control and undefined bytes escaped.
            std::string why;
            // Tried only after the plain lookup has failed, so an entry that literally matches the
            // typed text takes precedence over the reading with escapes.
            if (idx < 0 && Utf8ToEntryPath(n, cp, why)) idx = d.Find(cp);
            if (idx < 0) {
                io.err << "tvxpack: " << Fmt(Tr("%s: not in the archive"), ShownText(n)) << "\n";
                ++failures;
            } else {
                // A name given twice is chosen twice; PlanExtraction then refuses the second as
                // landing on the same file, which counts as a failure.
                chosen.push_back(static_cast<size_t>(idx));
            }
        }
    }

    std::error_code ec;
    // The folder is not created when no requested entry was found, so a mistyped name leaves
    // nothing behind.
    if (!chosen.empty() && !fs::is_directory(dir, ec)) {
        fs::create_directories(dir, ec);
        if (ec) {
            io.err << "tvxpack: " << Fmt(Tr("cannot create the folder %s: %s"), Quoted(dir), ec.message()) << "\n";
            return kExitFailure;
        }
    }
    // All conflicts between entries are settled before the first file is written. targets[k]
    // belongs to chosen[k], not to record k.
    const std::vector<ExtractionTarget> targets = PlanExtraction(d.records, chosen);
    for (size_t k = 0; k < chosen.size(); ++k) {
        const size_t idx = chosen[k];
        const ArchiveRecord& r = d.records[idx];
        const std::vector<std::string>& components = targets[k].components;
        std::string why;
        if (!targets[k].refusal.empty()) {
            io.err << "tvxpack: " << Fmt(Tr("refusing to extract \"%s\": %s"), ShowName(r.name), targets[k].refusal)
                   << "\n";
            ++failures;
            continue;
        }
        std::string data;
        // Reads the whole entry into memory before the target is opened, so an entry that cannot
        // be read neither creates a file nor empties an existing one.
        try {
            data = archive.ReadData(idx);
        } catch (const std::exception& e) {
            io.err << "tvxpack: " << e.what() << "\n";
            ++failures;
            continue;
        }
        if (!WriteEntry(dir, components, data, why)) {
            io.err << "tvxpack: " << Fmt(Tr("cannot extract \"%s\": %s"), ShowName(r.name), why) << "\n";
            ++failures;
        }
    }
    return failures == 0 ? kExitOk : kExitFailure;
}

// Gathers everything before printing. `findings` holds directory and material problems; `fixed`
// holds absent fixed entries, then extraction refusals, then media that fail to decode. The
// missing resources are printed between the two under their heading.
int Check(const std::vector<std::string>& args, TvxpackIo& io) {
    if (args.size() == 2 && IsHelp(args[1])) {
        io.out << Tr(kCheckHelp);
        return kExitOk;
    }
    if (args.size() != 2) return Usage(io, Tr("check needs one ARCHIVE"), "check ");
    std::optional<ArchiveFile> opened = OpenArchive(args[1], io);
    if (!opened) return kExitMaterial;
    const ArchiveFile& archive = *opened;

    std::vector<std::string> findings = archive.Directory().problems;
    MaterialReport material = CheckMaterial(archive);
    findings.insert(findings.end(), material.findings.begin(), material.findings.end());
    std::vector<std::string> fixed = CheckFixedEntries(archive);
    // Chooses all records in directory order, as extract does when no NAME is given, so both come
    // to the same refusals.
    std::vector<size_t> all(archive.Directory().records.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;
    const std::vector<ExtractionTarget> targets = PlanExtraction(archive.Directory().records, all);
    for (size_t i = 0; i < all.size(); ++i)
        if (!targets[i].refusal.empty())
            fixed.push_back(Fmt(Tr("extract would refuse \"%s\": %s"), ShowName(archive.Directory().records[i].name),
                                targets[i].refusal));
    for (std::string& f : CheckMedia(archive, MachineCores())) fixed.push_back(std::move(f));

    for (const std::string& f : findings) io.out << f << "\n";
    // The missing pictures and sounds exactly as the module's log lists them.
    if (!material.missing.empty()) {
        io.out << kMissingResourcesHeading << "\n";
        for (const std::string& m : material.missing) io.out << m << "\n";
    }
    for (const std::string& f : fixed) io.out << f << "\n";
    // Notes are printed for information and left out of the count below, so they do not change the
    // exit status.
    for (const std::string& n : BuildNotes(archive)) io.out << n << "\n";

    // With 2 findings, 3 missing resources and 1 line in `fixed` the total is 6. The heading of
    // the missing list is not counted.
    const size_t problems = findings.size() + material.missing.size() + fixed.size();
    const size_t entries = archive.Directory().records.size();
    if (problems == 0) {
        io.out << Fmt(TrN("%s: %zu entry; %s; nothing missing", "%s: %zu entries; %s; nothing missing", entries),
                      args[1], entries, material.summary)
               << "\n";
        return kExitOk;
    }
    io.out << Fmt(TrN("%s: %zu problem", "%s: %zu problems", problems), args[1], problems) << "\n";
    return kExitFailure;
}

}  // namespace

// Splits an entry name into path components below the target folder, or gives the reason in `why`
// and leaves `components` empty. Both slashes separate: pic\.\kot.jpg gives {"pic", "kot.jpg"},
// while a\..\b is refused although it would end up inside the folder.
bool ExtractionPath(std::string_view cp1250Name, std::vector<std::string>& components, std::string& why) {
    components.clear();
    if (cp1250Name.empty()) {
        why = Tr("the name is empty");
        return false;
    }
    const char first = cp1250Name.front();
    if (first == '\\' || first == '/') {
        why = Tr("it is an absolute path");
        return false;
    }
    if (cp1250Name.find(':') != std::string_view::npos) {
        why = Tr("it holds a drive letter or a ':'");
        return false;
    }
    const char last = cp1250Name.back();
    if (last == '\\' || last == '/') {
        why = Tr("it names a folder, not a file");
        return false;
    }
    size_t start = 0;
    // For pic\kot.jpg, 11 bytes long, the parts start at 0 and 4; the last one ends at 11, which
    // sets `start` to 12 and ends the loop.
    while (start <= cp1250Name.size()) {
        size_t end = cp1250Name.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = cp1250Name.size();
        std::string_view part = cp1250Name.substr(start, end - start);
        if (part == "..") {
            // Parts before the ".." may already have been added; clearing them keeps a refused
            // name from returning half a path.
            components.clear();
            why = Tr("it holds a \"..\" component, which would leave the target folder");
            return false;
        }
        // Dropping empty and "." parts makes a\\b and a\b the same path, so PlanExtraction sees
        // that they collide.
        if (!part.empty() && part != ".") components.push_back(EntryNameToUtf8(part));
        start = end + 1;
    }
    // Reached by names such as ".", whose parts were all dropped.
    if (components.empty()) {
        why = Tr("it names no file");
        return false;
    }
    return true;
}

// Decides where the chosen records go without touching the disk. The earlier record in `chosen`
// wins a conflict and the later one is refused. In the result a target has either components or a
// refusal, and it stands at the same position as its record in `chosen`.
std::vector<ExtractionTarget> PlanExtraction(const std::vector<ArchiveRecord>& records,
                                             const std::vector<size_t>& chosen) {
    std::vector<ExtractionTarget> targets(chosen.size());
    std::map<std::string, size_t> files;  // path -> the record extracted there
    // Folder path -> the first record that needs it, since emplace keeps an existing key; it
    // serves to name that entry in a refusal.
    std::map<std::string, size_t> folders;
    for (size_t k = 0; k < chosen.size(); ++k) {
        ExtractionTarget& t = targets[k];
        const ArchiveRecord& r = records[chosen[k]];
        if (!ExtractionPath(r.name, t.components, t.refusal)) continue;
        std::string path;
        // Checks the parents from the top down: once an entry "a" is accepted as a file, "a\b" is
        // refused here. The opposite order, "a\b" and then "a", is caught by the folder lookup
        // further down.
        for (size_t i = 0; i + 1 < t.components.size() && t.refusal.empty(); ++i) {
            path += (i ? "/" : "") + t.components[i];
            if (auto f = files.find(path); f != files.end())
                t.refusal = Fmt(Tr("its folder \"%s\" is the file of the entry \"%s\""), ShownText(path),
                                ShowName(records[f->second].name));
        }
        path = "";
        for (const std::string& c : t.components) path += (path.empty() ? "" : "/") + c;
        if (t.refusal.empty()) {
            if (auto f = files.find(path); f != files.end())
                t.refusal = Fmt(Tr("the entry \"%s\" is extracted to the same file \"%s\""),
                                ShowName(records[f->second].name), ShownText(path));
            else if (auto d = folders.find(path); d != folders.end())
                t.refusal = Fmt(Tr("\"%s\" is a folder of the entry \"%s\""), ShownText(path),
                                ShowName(records[d->second].name));
        }
        if (!t.refusal.empty()) {
            t.components.clear();
            continue;
        }
        // Reached by accepted records alone, so a refused entry claims no path and cannot block a
        // later one.
        files.emplace(path, chosen[k]);
        std::string folder;
        // Records each parent prefix: for a\b\c.txt these are "a" and "a/b".
        for (size_t i = 0; i + 1 < t.components.size(); ++i) {
            folder += (i ? "/" : "") + t.components[i];
            folders.emplace(folder, chosen[k]);
        }
    }
    return targets;
}

int RunTvxpack(const std::vector<std::string>& args, TvxpackIo io) {
    // Must come before args[0] is read, which does not exist in an empty list.
    if (args.empty()) return Usage(io, Tr("no command given"), "");
    const std::string& command = args[0];
    if (IsHelp(command)) {
        io.out << Tr(kGeneralHelp) << "\n" << ExitCodeTable();
        return kExitOk;
    }
    if (command == "--version") {
        const VersionReport version = ProgramVersion("tvxpack");
        io.out << version.text;
        // The version text is printed in either case; the status tells whether the module could be
        // loaded.
        return version.moduleLoaded ? kExitOk : kExitModule;
    }
    // Catches what the commands do not handle themselves, such as CheckMaterial failing to write
    // its temporary folder, and turns it into a message with kExitFailure. A command that matches
    // no name falls through to the usage error below.
    try {
        if (command == "create") return Create(args, io);
        if (command == "list") return List(args, io);
        if (command == "extract") return Extract(args, io);
        if (command == "check") return Check(args, io);
        if (command == "build") return RunBuild(args, io);
    } catch (const std::exception& e) {
        io.err << "tvxpack: " << e.what() << "\n";
        return kExitFailure;
    }
    return Usage(io, Fmt(Tr("unknown command %s"), ShownText(command)), "");
}
