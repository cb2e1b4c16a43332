/*
 * Turns a material folder into one MaterialFolder value: the words of its table, the pictures and
 * recordings matched to them by name, and the files meant as standard archive entries.
 * ReadMaterialFolder drives it: the table is read first, then the picture and recording folders
 * are indexed by WordKey, and the words are joined to those indexes. Symbolic links go through
 * Classify during listing and through the open flags of MaterialFile when contents are read, so
 * both paths obey followLinks. What stops a build collects in problems, what is merely passed over
 * in notes.
 */
#include "tools/tvxpack/authoring/MaterialFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "toolkit/Cp1250.h"
#include "toolkit/Translate.h"
#include "tools/tvxpack/EntryNames.h"

namespace fs = std::filesystem;

namespace {

// What a link that is not followed is, and how to follow it.
const char* LinkNotFollowed() {
    return Tr("it is a symbolic link (build with -L to follow links)");
}

// Changes only the bytes A to Z, whatever the locale, so the bytes of a multi-byte UTF-8 letter
// pass through intact: ".JPG" becomes ".jpg".
std::string LowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The path is made relative by its text alone, without touching the disk, so a link is shown under
// its own name and not its target's.
std::string Shown(const fs::path& root, const fs::path& p) {
    return ShownPath(p.lexically_relative(root).generic_string());
}

using FolderId = std::pair<dev_t, ino_t>;

// What a path is, links followed or not; false with the reason when it is to be passed over.
bool Classify(const fs::path& p, bool followLinks, struct stat& st, std::string& why) {
    // lstat comes first because stat would hide that the path is a link. For a followed link the
    // second call overwrites st, so callers then see the type and identity of the target.
    if (::lstat(p.c_str(), &st) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        if (!followLinks) {
            why = LinkNotFollowed();
            return false;
        }
        if (::stat(p.c_str(), &st) != 0) {
            why = errno == ELOOP ? Tr("it is a symbolic link that loops")
                                 : Tr("it is a symbolic link that leads nowhere");
            return false;
        }
    }
    return true;
}

// The regular files of `dir`, sorted; below it too when `recursive`. A folder met again below
// itself (through a followed link) is passed over.
void ListFiles(const fs::path& dir, bool recursive, bool followLinks, std::vector<FolderId> ancestors,
               std::vector<fs::path>& files, const std::function<void(const fs::path&, const std::string&)>& skipped) {
    // Children are gathered and sorted before any is looked at, because a directory iterator
    // promises no order. The order of files and of skip messages thus stays the same from run to
    // run. If iteration fails midway, the failure is reported and the children found so far are
    // still handled.
    std::vector<fs::path> children;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) children.push_back(it->path());
    if (ec && skipped) skipped(dir, Fmt(Tr("the folder cannot be read: %s"), ec.message()));
    std::sort(children.begin(), children.end());
    for (const fs::path& child : children) {
        struct stat st {};
        std::string why;
        if (!Classify(child, followLinks, st, why)) {
            if (skipped) skipped(child, why);
        } else if (S_ISREG(st.st_mode)) {
            files.push_back(child);
        } else if (S_ISDIR(st.st_mode)) {
            // Without recursion a subfolder is dropped silently; skipped is not called for it.
            if (!recursive) continue;
            // Device and inode identify a folder however its path is spelled, which is what
            // exposes a link back to a/ found inside a/.
            const FolderId id{st.st_dev, st.st_ino};
            if (std::find(ancestors.begin(), ancestors.end(), id) != ancestors.end()) {
                if (skipped)
                    skipped(child, Tr("it is a symbolic link that loops: it leads back to a folder that holds it"));
                continue;
            }
            // Each branch gets its own copy of the chain above it. Two sibling links to one folder
            // are therefore both listed; only a folder inside itself is cut off, which is enough
            // to end the recursion.
            std::vector<FolderId> inner = ancestors;
            inner.push_back(id);
            ListFiles(child, true, followLinks, std::move(inner), files, skipped);
        } else if (skipped) {
            skipped(child, Tr("it is not a regular file"));
        }
    }
}

// The folder `sub` of the material folder, when it is one to read (a link to one only when links
// are followed).
bool SubFolder(const fs::path& root, const char* sub, bool followLinks, std::vector<std::string>& notes, FolderId& id) {
    struct stat st {};
    std::string why;
    const fs::path dir = root / sub;
    // A subfolder that does not exist is no fault and leaves no note; only one that is present but
    // unusable is mentioned.
    if (::lstat(dir.c_str(), &st) != 0) return false;
    if (!Classify(dir, followLinks, st, why)) {
        notes.push_back(Fmt(Tr("%s/ is skipped: %s"), sub, why));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        notes.push_back(Fmt(Tr("%s is skipped: it is not a folder"), sub));
        return false;
    }
    // The caller needs this identity to start the list of ancestors for ListFiles.
    id = {st.st_dev, st.st_ino};
    return true;
}

void NoteSkipped(const fs::path& root, const fs::path& file, const std::string& why, std::vector<std::string>& notes) {
    notes.push_back(Fmt(Tr("%s is skipped: %s"), Shown(root, file), why));
}

// Files of one subfolder by the key of their name, those with a known extension only.
std::map<std::string, std::vector<fs::path>> IndexFiles(const fs::path& root, const char* sub,
                                                        bool (*known)(const std::string&), bool followLinks,
                                                        std::vector<std::string>& notes) {
    // Several files can share a key: "Kot.jpg" and "kot.png" both land under "kot", in the sorted
    // order of ListFiles. Nothing is chosen here; the whole list goes to the word.
    std::map<std::string, std::vector<fs::path>> index;
    FolderId id{};
    if (!SubFolder(root, sub, followLinks, notes, id)) return index;
    std::vector<fs::path> files;
    ListFiles(root / sub, false, followLinks, {id}, files,
              [&](const fs::path& f, const std::string& why) { NoteSkipped(root, f, why, notes); });
    for (const fs::path& f : files) {
        std::string cp;
        if (!known(f.extension().string())) {
            notes.push_back(Fmt(Tr("%s is ignored: its kind (%s) is not read here"), Shown(root, f),
                                ShownText(f.extension().string())));
        } else if (!Utf8ToCp1250(ComposedUtf8(f.stem().string()), cp)) {
            notes.push_back(Fmt(Tr("%s is ignored: its name holds letters the exercise cannot show"), Shown(root, f)));
        } else {
            index[WordKey(cp)].push_back(f);
        }
    }
    return index;
}

}  // namespace

// Visits the files below the folder at any depth and names them as archive entries, so
// sounds/a.wav is passed on as sounds\a.wav. The folder itself may be a link even when followLinks
// is off, since stat is used on it; a caller that minds must test it first. A missing folder
// yields no calls.
void ForEachEntryFile(const fs::path& folder,
                      const std::function<void(const fs::path& file, const std::string& cp1250Name)>& file,
                      bool followLinks,
                      const std::function<void(const fs::path& file, const std::string& why)>& skipped) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return;
    std::vector<fs::path> files;
    ListFiles(folder, true, followLinks, {{st.st_dev, st.st_ino}}, files, skipped);
    for (const fs::path& f : files) {
        std::string rel = ComposedUtf8(f.lexically_relative(folder).generic_string());
        std::replace(rel.begin(), rel.end(), '/', '\\');
        std::string cp;
        // An empty name tells the callback that the path has no CP1250 form; the file is still
        // reported so that the caller can complain about it.
        if (!Utf8ToCp1250(rel, cp)) cp.clear();
        file(f, cp);
    }
}

MaterialFile::MaterialFile(const fs::path& file, bool followLinks) {
    // O_NONBLOCK keeps the open from hanging on a named pipe with no writer. O_NOFOLLOW guards
    // only the last part of the path, and a link refused by it comes back as ELOOP, hence the
    // special message below.
    fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW));
    if (fd_ < 0) {
        why_ = errno == ELOOP && !followLinks ? std::string(LinkNotFollowed())
                                              : Fmt(Tr("it cannot be read: %s"), std::strerror(errno));
        return;
    }
    // Type and size are asked of the open descriptor, not the path, so they describe the very file
    // that will be read even if the path is replaced meanwhile.
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        // The destructor closes any descriptor that is not negative, so this prevents a second
        // close.
        fd_ = -1;
        why_ = Tr("it is not a regular file");
        return;
    }
    size_ = static_cast<uint64_t>(st.st_size);
}

MaterialFile::~MaterialFile() {
    if (fd_ >= 0) ::close(fd_);
}

// The length of bytes on entry is the amount wanted, and on success it shrinks to the amount read.
// Asking for 100 bytes at offset 950 of a 1000-byte file gives 50 and true. pread leaves the file
// position alone, so calls do not depend on their order.
bool MaterialFile::ReadAt(uint64_t offset, std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) {
            why_ = Fmt(Tr("it cannot be read: %s"), std::strerror(errno));
            return false;
        }
        // End of file is not an error; the shorter length is the caller's only sign of it.
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return true;
}

// Units are steps of 1024: 1023 stays in bytes, 2048 gives "2 kB" and 1572864 gives "1.5 MB"
// before translation.
std::string ByteSize(uint64_t bytes) {
    if (bytes >= 1024 * 1024) return Fmt(Tr("%.1f MB"), static_cast<double>(bytes) / (1024.0 * 1024.0));
    if (bytes >= 1024) return Fmt(Tr("%.0f kB"), static_cast<double>(bytes) / 1024.0);
    return Fmt(TrN("%llu byte", "%llu bytes", static_cast<unsigned long>(bytes)),
               static_cast<unsigned long long>(bytes));
}

bool ReadFileBounded(const fs::path& file, uint64_t maxBytes, bool followLinks, std::string& bytes, std::string& why) {
    MaterialFile f(file, followLinks);
    if (!f.IsOpen()) {
        why = f.Why();
        return false;
    }
    // The limit is inclusive and tested before the buffer is allocated, so an oversized file costs
    // no memory.
    if (f.Size() > maxBytes) {
        why = Fmt(Tr("it has %s, more than the %s it may have"), ByteSize(f.Size()), ByteSize(maxBytes));
        return false;
    }
    // The file as it was when opened: one that grew meanwhile is read to the size it had, one
    // that shrank to its end.
    bytes.assign(static_cast<size_t>(f.Size()), '\0');
    if (!f.ReadAt(0, bytes)) {
        why = f.Why();
        return false;
    }
    return true;
}

bool ReadWholeFile(const fs::path& file, std::string& bytes) {
    std::string why;
    // No 64-bit size exceeds UINT64_MAX, so the limit never applies here. Links are followed and
    // the reason for a failure is dropped.
    return ReadFileBounded(file, UINT64_MAX, true, bytes, why);
}

// The common form under which table words and file names meet: "Duzy_Pies" and "duzy pies" give
// the same key. Both sides of a lookup must pass through it, or matching files would count as
// unused.
std::string WordKey(const std::string& cp1250) {
    std::string s = Cp1250LowerCase(cp1250);
    std::replace(s.begin(), s.end(), '_', ' ');
    return s;
}

const std::vector<std::string>& PictureExtensions() {
    static const std::vector<std::string> known = {".jpg", ".jpeg", ".png", ".webp", ".heic", ".heif"};
    return known;
}

// Expects the extension with its dot, in any case; a file without one gives "" and is refused.
bool IsPictureExtension(const std::string& extension) {
    const std::vector<std::string>& known = PictureExtensions();
    return std::find(known.begin(), known.end(), LowerAscii(extension)) != known.end();
}

bool IsRecordingExtension(const std::string& extension) {
    static const std::set<std::string> known = {".wav", ".flac", ".ogg", ".oga", ".mp3"};
    return known.count(LowerAscii(extension)) > 0;
}

std::string FolderWord::PictureEntry() const {
    return "pic\\" + EntryStem(cp1250) + ".jpg";
}

std::string FolderWord::RecordingEntry() const {
    return "wav\\" + EntryStem(cp1250) + ".wav";
}

// The pointer leads into words, so it is good only until that vector grows or the MaterialFolder
// goes away.
FolderWord* MaterialFolder::Find(const std::string& cp1250Word) {
    const std::string key = WordKey(cp1250Word);
    for (FolderWord& w : words)
        if (WordKey(w.cp1250) == key) return &w;
    return nullptr;
}

MaterialFolder ReadMaterialFolder(const fs::path& folder, bool followLinks) {
    MaterialFolder m;
    m.root = folder;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        m.problems.push_back(Fmt(Tr("\"%s\" is not a folder"), ShownPath(folder.string())));
        return m;
    }
    struct stat st {};
    // lstat counts a link as present even if it is broken or not to be followed. The user then
    // hears why that table cannot be read, not that there is none.
    const bool tsv = ::lstat((folder / "material.tsv").c_str(), &st) == 0;
    const bool csv = ::lstat((folder / "material.csv").c_str(), &st) == 0;
    if (tsv && csv) {
        m.problems.push_back(Tr("the folder holds both material.tsv and material.csv; keep one of them"));
        return m;
    }
    if (!tsv && !csv) {
        m.problems.push_back(
            Tr("the folder holds no table of sets: material.tsv (tab-separated) or material.csv "
               "(a spreadsheet's CSV export)"));
        return m;
    }
    const std::string tableName = tsv ? "material.tsv" : "material.csv";
    std::string bytes, why;
    if (!ReadFileBounded(folder / tableName, kMaxTableBytes, followLinks, bytes, why)) {
        m.problems.push_back(Fmt(Tr("%s cannot be read: %s"), tableName, why));
        return m;
    }
    m.table = ReadMaterialTable(tableName, bytes);
    // Swapping with an empty string releases the table's buffer now; clear() would normally keep
    // the capacity while the folders are indexed.
    std::string().swap(bytes);
    for (const TableProblem& p : m.table.problems)
        m.problems.push_back(TablePlace(tableName, p.line, p.column) + p.text);
    m.omittedProblems = m.table.omittedProblems;
    m.notes = m.table.notes;

    auto pictures = IndexFiles(folder, kPicturesFolder, IsPictureExtension, followLinks, m.notes);
    auto recordings = IndexFiles(folder, kRecordingsFolder, IsRecordingExtension, followLinks, m.notes);
    std::set<std::string> used;
    for (const TableSet& s : m.table.sets) {
        for (size_t k = 0; k < s.words.size(); ++k) {
            // The words and cp1250 lists of a set run in parallel, so k names the same word in
            // both.
            const std::string key = WordKey(s.cp1250[k]);
            // A word repeated in later sets keeps one entry, with the spelling, line and column of
            // its first appearance.
            if (!used.insert(key).second) continue;
            FolderWord w;
            w.utf8 = s.words[k].text;
            w.cp1250 = s.cp1250[k];
            w.line = s.line;
            w.column = s.words[k].column;
            if (auto it = pictures.find(key); it != pictures.end()) w.pictures = it->second;
            if (auto it = recordings.find(key); it != recordings.end()) w.recordings = it->second;
            m.words.push_back(std::move(w));
        }
    }
    // This must wait until the sets have all been walked, since only then does a key absent from
    // used mean that no word wants the file.
    for (const auto* index : {&pictures, &recordings})
        for (const auto& [key, files] : *index)
            if (!used.count(key))
                for (const fs::path& f : files)
                    m.notes.push_back(Fmt(Tr("%s is not used by any word of the table"), Shown(folder, f)));

    FolderId id{};
    // SubFolder has to come first: it refuses an unfollowed link, which ForEachEntryFile would
    // enter.
    if (SubFolder(folder, kStandardFolder, followLinks, m.notes, id))
        ForEachEntryFile(
            folder / kStandardFolder,
            [&](const fs::path& file, const std::string& cp1250) {
                // Unlike a picture with such a name, which is only noted, this counts as a
                // problem.
                if (cp1250.empty())
                    m.problems.push_back(
                        Fmt(Tr("%s: its name holds letters an archive name cannot hold"), Shown(folder, file)));
                else
                    m.standard[cp1250] = file;
            },
            followLinks, [&](const fs::path& f, const std::string& why) { NoteSkipped(folder, f, why, m.notes); });
    return m;
}
