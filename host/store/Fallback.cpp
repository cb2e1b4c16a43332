/*
 * Keeps records in JSON-lines files on this computer until the results store has them. Keeping a
 * record appends its line to the first place that takes it, offers it to the store, and then
 * appends a "sent" mark with the entry's key; whatever has no mark is pending. ImportInto later
 * offers pending entries again and marks what went through. A file with nothing pending is removed
 * or renamed. Appending and marking hold an exclusive lock on the file, and entries are known by
 * their keys throughout, so a repeated offer carries the same key.
 */
#include "store/Fallback.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <utility>

#include "store/JsonField.h"
#include "store/OpenStore.h"
#include "store/ProblemWords.h"
#include "toolkit/Translate.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string Errno(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// FNV-1a, 64 bits: a short stable name for a path, not a secret.
std::string PathHash(const std::string& path) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : path) {
        h ^= c;
        h *= 1099511628211ull;
    }
    // 16 hexadecimal digits, padded with zeros, and the terminating zero.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

// A file descriptor closed when it goes.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// fsync on a file does not cover its name in the folder, so a new or renamed file needs its folder
// synced too. This is a best effort: a folder that cannot be opened is passed over.
void SyncFolder(const std::string& file) {
    Fd dir(open(fs::path(file).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) fsync(dir.get());
}

// write may take fewer bytes than asked: if it takes 60 of 100, the loop goes on with the
// remaining 40. A signal that interrupts it before anything was written only repeats the call. On
// false, a part of the bytes may already be in the file.
bool WriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Opens `file` and takes its lock, making sure the lock is on the file that has that name now (a
// retirement may have renamed or removed the one opened). Answers -1 with the reason in `error`,
// and with `missing` set when there is no such file (and `flags` does not make one).
int OpenLocked(const std::string& file, int flags, std::string& error, bool* missing = nullptr) {
    // Each round opens the name afresh, because a lock won on a file that was renamed meanwhile
    // protects nothing that others will open. The count is bounded so that a name which keeps
    // changing ends in an error and not in an endless loop.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // O_NOFOLLOW refuses a symbolic link as the last part of the path. The mode 0600 matters
        // only when this call creates the file, which then belongs to the user alone.
        int fd = open(file.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (missing) *missing = errno == ENOENT;
            error = Errno(Fmt(Tr("cannot open %s"), file));
            return -1;
        }
        // Closes the descriptor on every way out but the successful one, and closing it also gives
        // up the lock.
        Fd guard(fd);
        while (flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                error = Errno(Fmt(Tr("cannot lock %s"), file));
                return -1;
            }
        }
        struct stat opened, named;
        if (fstat(fd, &opened) != 0) {
            error = Errno(Fmt(Tr("cannot read %s"), file));
            return -1;
        }
        // The same inode on the same device means the name still leads to the locked file. Release
        // hands the descriptor, and with it the lock, to the caller.
        if (lstat(file.c_str(), &named) == 0 && named.st_ino == opened.st_ino && named.st_dev == opened.st_dev) {
            return guard.Release();
        }
        // A caller that does not create files has nothing to do with a retired one, so this counts
        // as missing. With O_CREAT the next round opens or makes the file that now has the name.
        if (!(flags & O_CREAT)) {
            if (missing) *missing = true;
            error = Fmt(Tr("%s was taken away while opening it"), file);
            return -1;
        }
    }
    error = Fmt(Tr("%s keeps changing while opening it"), file);
    return -1;
}

// Makes the folder of `file`; a private one must be the user's own and is closed to others.
bool MakeFolder(const std::string& file, bool privateFolder, std::string& error) {
    fs::path folder = fs::path(file).parent_path();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        error = Fmt(Tr("cannot make the folder %s: %s"), folder.string(), ec.message());
        return false;
    }
    if (privateFolder) {
        struct stat st;
        // lstat looks at the name itself, so a symbolic link to a folder is refused as well.
        // create_directories succeeds on a folder that already exists, whoever owns it, which is
        // why the owner is checked here.
        if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
            error = Fmt(Tr("%s is not this user's own folder"), folder.string());
            return false;
        }
        chmod(folder.c_str(), 0700);
    }
    return true;
}

std::string ReadAll(int fd) {
    std::string bytes;
    char buf[65536];
    // pread takes its own position, so the whole file is read from the start wherever the
    // descriptor's offset stands.
    off_t at = 0;
    for (;;) {
        ssize_t n = pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buf, static_cast<size_t>(n));
        at += n;
    }
    return bytes;
}

// Empty lines are dropped and a last line without a newline still counts: "a\n\nb" gives "a" and
// "b".
std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        if (end > start) lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// ---- The lines ----------------------------------------------------------------------------------

std::string SettingsLine(const SettingsChange& c) {
    json j = {{"kind", "settings"},
              {"key", c.key},
              {"patientId", c.patientId},
              {"patientName", c.patientName},
              {"text", c.text},
              {"readVersion", c.readVersion},
              {"workstation", c.workstation},
              {"madeUnixMs", c.madeUnixMs}};
    // Without indentation dump gives a single line, and a newline inside a text is escaped, so one
    // record stays one line of the file. The replace handler puts a substitute character for
    // invalid UTF-8, where the default would throw and the record could not be written.
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<SettingsChange> SettingsFromJson(const json& j) {
    SettingsChange c;
    try {
        // at() throws when the key is missing, which makes the whole line unreadable. The name and
        // the time further down are optional and keep their defaults.
        GetJsonField(j.at("key"), c.key);
        GetJsonField(j.at("patientId"), c.patientId);
        GetJsonField(j.at("text"), c.text);
        GetJsonField(j.at("readVersion"), c.readVersion);
        GetJsonField(j.at("workstation"), c.workstation);
        if (auto it = j.find("patientName"); it != j.end()) GetJsonField(*it, c.patientName);
        if (auto it = j.find("madeUnixMs"); it != j.end()) GetJsonField(*it, c.madeUnixMs);
    } catch (const json::exception&) {
        return std::nullopt;
    }
    if (c.key.empty()) return std::nullopt;
    return c;
}

std::string MarkLine(const std::string& key, bool late, bool superseded) {
    json j = {{"kind", "sent"}, {"key", key}, {"late", late}};
    // ReadContents does not look at this field: a superseded entry counts as sent like any other
    // and is not offered again.
    if (superseded) j["superseded"] = true;
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string EntryLine(const JournalRecord& record) {
    // A training is the one entry written without a "kind", and ReadContents knows it by that.
    // ToJsonLine must therefore not write a field of that name at the top level.
    if (const auto* t = std::get_if<TrainingRecord>(&record)) return ToJsonLine(*t);
    if (const auto* g = std::get_if<GoalChange>(&record))
        return GoalChangeJson(*g).dump(-1, ' ', false, json::error_handler_t::replace);
    if (const auto* n = std::get_if<TrainingNote>(&record))
        return NoteJson(*n).dump(-1, ' ', false, json::error_handler_t::replace);
    if (const auto* b = std::get_if<BegunTraining>(&record)) {
        json j = {{"kind", "begun"}, {"key", JournalKey(record)}, {"training", json::parse(ToJsonLine(b->training))}};
        return j.dump(-1, ' ', false, json::error_handler_t::replace);
    }
    if (const auto* a = std::get_if<AnswerRecord>(&record)) {
        // The answer goes through its own JSON form and back so that "kind" and "key" can be
        // added. AnswerFromJson ignores both when the line is read.
        json j = json::parse(ToJson(*a));
        j["kind"] = "answer";
        j["key"] = JournalKey(record);
        return j.dump(-1, ' ', false, json::error_handler_t::replace);
    }
    return SettingsLine(std::get<SettingsChange>(record));
}

// A file's lines read: the entries in order, the keys marked sent, and what is neither.
struct FileContents {
    // An entry is pending when its key is not in `sent`, wherever in the file the mark stands. Two
    // lines with the same key are both settled by one mark.
    std::vector<JournalEntry> entries;
    std::set<std::string> sent;
    bool late = false;  // a mark says an entry went to the store from the journal
    int unreadable = 0;

    std::vector<JournalEntry> Pending() const {
        std::vector<JournalEntry> out;
        for (const JournalEntry& e : entries)
            if (!sent.count(e.key)) out.push_back(e);
        return out;
    }
};

FileContents ReadContents(const std::string& file, const std::string& bytes) {
    FileContents c;
    for (const std::string& line : Lines(bytes)) {
        json j = json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object()) {
            // Unreadable lines are counted, not dropped silently: MarkSent does not delete a file
            // that has one.
            ++c.unreadable;
            continue;
        }
        auto kind = j.find("kind");
        if (kind == j.end()) {
            if (std::optional<TrainingRecord> r = FromJsonLine(line)) {
                // The key is worked out from the record after it has moved into the entry, with
                // the same function that gave the key for its mark. Begun trainings and answers
                // below do the same and do not read the "key" of their line.
                JournalEntry e{file, "", std::move(*r)};
                e.key = JournalKey(e.record);
                c.entries.push_back(std::move(e));
            } else {
                ++c.unreadable;
            }
        } else if (*kind == "settings") {
            if (std::optional<SettingsChange> s = SettingsFromJson(j)) {
                // Braces evaluate from left to right, so the key is copied before the record is
                // moved from. Goals and notes below rely on the same order.
                c.entries.push_back(JournalEntry{file, s->key, std::move(*s)});
            } else {
                ++c.unreadable;
            }
        } else if (*kind == "goal") {
            if (std::optional<GoalChange> g = GoalChangeFromJson(j)) {
                c.entries.push_back(JournalEntry{file, g->key, std::move(*g)});
            } else {
                ++c.unreadable;
            }
        } else if (*kind == "note") {
            if (std::optional<TrainingNote> n = NoteFromJson(j)) {
                c.entries.push_back(JournalEntry{file, n->key, std::move(*n)});
            } else {
                ++c.unreadable;
            }
        } else if (*kind == "begun") {
            std::optional<TrainingRecord> t;
            if (auto it = j.find("training"); it != j.end() && it->is_object()) t = FromJsonLine(it->dump());
            if (t) {
                JournalEntry e{file, "", BegunTraining{std::move(*t)}};
                e.key = JournalKey(e.record);
                c.entries.push_back(std::move(e));
            } else {
                ++c.unreadable;
            }
        } else if (*kind == "answer") {
            if (std::optional<AnswerRecord> a = AnswerFromJson(line)) {
                JournalEntry e{file, "", std::move(*a)};
                e.key = JournalKey(e.record);
                c.entries.push_back(std::move(e));
            } else {
                ++c.unreadable;
            }
        } else if (*kind == "sent" && j.contains("key") && j["key"].is_string()) {
            c.sent.insert(j["key"].get<std::string>());
            // One late mark is enough to set this for the whole file, and MarkSent then renames
            // the file where it would otherwise delete it.
            if (auto late = j.find("late"); late != j.end() && late->is_boolean() && late->get<bool>()) c.late = true;
        } else {
            // A kind this code does not know ends here too, so its line keeps the file from being
            // deleted.
            ++c.unreadable;
        }
    }
    return c;
}

// Appends the bytes `make` answers for the file's present contents (ending a line a crash cut
// short first), synced to the disk before it answers.
template <class Make>
bool AppendTo(const std::string& file, Make&& make, bool privateFolder, std::string& error) {
    // The folder comes first, then the lock, and only then the reading: `make` sees contents that
    // no other holder of the lock can change before its bytes are written.
    if (!MakeFolder(file, privateFolder, error)) return false;
    Fd fd(OpenLocked(file, O_RDWR | O_APPEND | O_CREAT, error));
    if (fd.get() < 0) return false;
    struct stat st;
    if (fstat(fd.get(), &st) != 0) {
        error = Errno(Fmt(Tr("cannot read %s"), file));
        return false;
    }
    const std::string present = st.st_size > 0 ? ReadAll(fd.get()) : std::string();
    std::string bytes;
    // Without this newline the new record would be glued to the broken piece and both would be
    // unreadable. With it only the piece is lost.
    if (!present.empty() && present.back() != '\n') bytes.push_back('\n');
    bytes += make(present);
    if (!WriteAll(fd.get(), bytes.data(), bytes.size()) || fsync(fd.get()) != 0) {
        error = Errno(Fmt(Tr("cannot write %s"), file));
        // Take the piece back, so no part of a line stays; if even that fails, the next append
        // ends the piece before writing.
        if (ftruncate(fd.get(), st.st_size) == 0) fsync(fd.get());
        return false;
    }
    // An empty file may just have been created, and its name has to survive a crash as well as its
    // contents.
    if (st.st_size == 0) SyncFolder(file);
    return true;
}

// "x.fallback.jsonl" -> "x.fallback.imported-N.jsonl" with the first N that is free.
std::string ImportedName(const std::string& file) {
    std::string stem = file;
    // ".jsonl" has 6 characters: "x.fallback.jsonl" is cut to "x.fallback". A name with another
    // ending keeps it, and the new ending is added after it.
    if (stem.size() > 6 && stem.compare(stem.size() - 6, 6, ".jsonl") == 0) stem.resize(stem.size() - 6);
    for (int n = 1;; ++n) {
        std::string name = stem + ".imported-" + std::to_string(n) + ".jsonl";
        struct stat st;
        if (lstat(name.c_str(), &st) != 0) return name;
    }
}

// Finds the patient of a record in this store: by number if the store knows it, else by name, else
// as a new patient. The number goes first so that a patient renamed since is still found and not
// added twice. A number of 0 goes straight to the name.
int64_t PatientFor(ResultsStore& store, int64_t id, const std::string& name) {
    if (id > 0 && store.PatientById(id)) return id;
    if (std::optional<Patient> p = store.FindPatient(name)) return p->id;
    return store.AddPatient(name).id;
}

}  // namespace

// The identity of an entry, used for its line, its mark and the match between them. A begun
// training has the prefix "begun|" before the training's key, so marking the beginning as sent
// leaves the training's results, under the bare key, still pending.
std::string JournalKey(const JournalRecord& record) {
    if (const auto* t = std::get_if<TrainingRecord>(&record))
        return t->idempotencyKey.empty() ? MakeIdempotencyKey(*t) : t->idempotencyKey;
    if (const auto* g = std::get_if<GoalChange>(&record)) return g->key;
    if (const auto* n = std::get_if<TrainingNote>(&record)) return n->key;
    if (const auto* b = std::get_if<BegunTraining>(&record))
        return "begun|" +
               (b->training.idempotencyKey.empty() ? MakeIdempotencyKey(b->training) : b->training.idempotencyKey);
    if (const auto* a = std::get_if<AnswerRecord>(&record)) return AnswerKey(*a);
    return std::get<SettingsChange>(record).key;
}

FallbackJournal::FallbackJournal(std::string primaryFile, std::vector<std::string> alternateFolders)
    : primary_(std::move(primaryFile)) {
    // Journals of different stores share the alternate folders and may have the same file name, so
    // the hash of the full path keeps them apart. It has to come out the same on every run, or
    // entries left in an alternate file would not be found again.
    std::string name = PathHash(primary_) + "-" + fs::path(primary_).filename().string();
    for (const std::string& folder : alternateFolders) {
        std::string file = (fs::path(folder) / name).string();
        // An alternate that is the primary file itself would be read, and its entries offered,
        // twice.
        if (file != primary_) alternates_.push_back(file);
    }
}

FallbackJournal FallbackJournal::ForStore(const std::string& address) {
    return FallbackJournal(FallbackFileFor(address), DefaultAlternateFolders());
}

std::vector<std::string> FallbackJournal::DefaultAlternateFolders() {
    std::vector<std::string> folders;
    if (const std::string state = XdgBase("XDG_STATE_HOME", ".local/state"); !state.empty())
        folders.push_back(state + "/tevuno");
    // A relative TMPDIR would depend on the folder the program was started in, so only an absolute
    // one is used. The user's number keeps users apart: user 1000 without TMPDIR gets
    // /tmp/tevuno-1000.
    const char* tmp = std::getenv("TMPDIR");
    folders.push_back(std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/tevuno-" + std::to_string(getuid()));
    return folders;
}

std::vector<std::string> FallbackJournal::Places() const {
    // The primary file must stay first: Append treats every later place as a private folder.
    std::vector<std::string> places{primary_};
    places.insert(places.end(), alternates_.begin(), alternates_.end());
    return places;
}

// Tries the places in order and answers the file that took the record, which the caller needs for
// MarkSent. It throws only when every place failed, with all the reasons joined.
std::string FallbackJournal::Append(const JournalRecord& record) {
    const std::string line = EntryLine(record);
    const auto* change = std::get_if<SettingsChange>(&record);
    auto make = [&](const std::string& present) {
        std::string bytes;
        if (change && !present.empty()) {
            // A new settings change makes the same patient's earlier pending changes in this file
            // pointless, so they are marked in the same write as the new line. If changes A and B
            // of one patient wait and C arrives, marks for A and B go out, followed by C. Should
            // the write fail, AppendTo takes all of it back together. An entry with the same key
            // is left alone, since its mark would cover the new line too.
            for (const JournalEntry& e : ReadContents("", present).Pending()) {
                const auto* earlier = std::get_if<SettingsChange>(&e.record);
                if (earlier && earlier->patientId == change->patientId && earlier->key != change->key)
                    bytes += MarkLine(earlier->key, false, true) + "\n";
            }
        }
        return bytes + line + "\n";
    };
    std::string reasons;
    std::vector<std::string> places = Places();
    for (size_t i = 0; i < places.size(); ++i) {
        std::string error;
        // An alternate folder may lie in the temporary folder every user shares: it must be ours.
        if (AppendTo(places[i], make, i > 0, error)) return places[i];
        reasons += (reasons.empty() ? "" : "; ") + error;
    }
    throw StoreError(Fmt(Tr("the record could not be kept in any fallback file: %s"), reasons));
}

// Appends the marks and retires the file once nothing in it is pending. Answers the new name if
// the file was renamed, otherwise an empty string. An empty `keys` is allowed and only checks
// whether the file can be retired.
std::string FallbackJournal::MarkSent(const std::string& file, const std::vector<std::string>& keys, bool late) {
    std::string error;
    bool missing = false;
    Fd fd(OpenLocked(file, O_RDWR | O_APPEND, error, &missing));
    if (fd.get() < 0) {
        // Another process may have retired the file already, and then there is nothing left to
        // mark.
        if (missing) return "";
        throw StoreError(error);
    }
    std::string marks;
    for (const std::string& key : keys) marks += MarkLine(key, late, false) + "\n";
    std::string present = ReadAll(fd.get());
    if (!present.empty() && present.back() != '\n') marks.insert(0, "\n");
    // Not synced: a mark lost in a crash only offers its entry again, which the store takes once.
    if (!WriteAll(fd.get(), marks.data(), marks.size())) throw StoreError(Errno(Fmt(Tr("cannot write %s"), file)));
    present += marks;
    // The file's contents are judged again under the lock, with the new marks included. An entry
    // appended by another process since the caller last read the file is seen here and keeps the
    // file in place.
    const FileContents contents = ReadContents(file, present);
    if (!contents.Pending().empty()) return "";
    // If everything went to the store directly and each line was understood, the file holds
    // nothing worth keeping. After a late import, or with unreadable lines, it is renamed and
    // stays as a record.
    if (!contents.late && contents.unreadable == 0) {
        if (unlink(file.c_str()) != 0) throw StoreError(Errno(Fmt(Tr("cannot remove %s"), file)));
        return "";
    }
    std::string imported = ImportedName(file);
    if (rename(file.c_str(), imported.c_str()) != 0)
        throw StoreError(Errno(Fmt(Tr("cannot rename %s to %s"), file, imported)));
    SyncFolder(imported);
    return imported;
}

std::vector<JournalEntry> FallbackJournal::Pending(int* unreadable) const {
    std::vector<JournalEntry> out;
    if (unreadable) *unreadable = 0;
    for (const std::string& file : Places()) {
        Fd fd(open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (fd.get() < 0) continue;
        // A shared lock waits for a writer to finish, so no half-written line is read, while
        // several readers can work at once.
        flock(fd.get(), LOCK_SH);
        const FileContents contents = ReadContents(file, ReadAll(fd.get()));
        for (JournalEntry& e : contents.Pending()) out.push_back(std::move(e));
        if (unreadable) *unreadable += contents.unreadable;
    }
    return out;
}

std::vector<TrainingRecord> FallbackJournal::Waiting(int* unreadable) const {
    std::vector<TrainingRecord> out;
    // Only finished trainings are answered. Begun ones, answers, goals, notes and settings are
    // passed over, but unreadable lines of every sort are still counted.
    for (JournalEntry& e : Pending(unreadable))
        if (auto* t = std::get_if<TrainingRecord>(&e.record)) out.push_back(std::move(*t));
    return out;
}

// Offers each place's pending entries to the store in the order they were written, marks those
// that went through, and retires files that are done. A store error ends the import after the
// marks are written; the remaining entries wait for the next one.
ImportReport FallbackJournal::ImportInto(ResultsStore& store) {
    ImportReport report;
    for (const std::string& file : Places()) {
        FileContents contents;
        {
            std::string error;
            bool missing = false;
            Fd fd(OpenLocked(file, O_RDWR, error, &missing));
            if (fd.get() < 0) {
                if (!missing && report.failure.empty()) report.failure = error;
                continue;
            }
            // The lock is given up at the end of this block, before the store is asked, so a slow
            // store does not block others from appending. MarkSent reads the file again for that
            // reason.
            contents = ReadContents(file, ReadAll(fd.get()));
        }
        report.unreadable += contents.unreadable;
        std::vector<std::string> sent;
        // Answers whose training is not stored yet: offered once more after the file's other
        // entries, which may hold their training (its results, written after them).
        std::vector<JournalEntry> early;
        // Offers one entry and answers whether to go on. False means the store itself failed; a
        // training that is not stored yet is no such failure. Only entries that got through reach
        // `sent`.
        auto send = [&](JournalEntry& e, bool again) {
            try {
                const EntrySent done = SendEntry(store, e, /*late=*/true);
                if (auto* change = std::get_if<SettingsChange>(&e.record)) {
                    report.settings.emplace_back(*change, done.settings);
                } else if (std::holds_alternative<TrainingRecord>(e.record)) {
                    ++(done.training == AddOutcome::Stored ? report.stored : report.alreadyStored);
                } else if (std::holds_alternative<BegunTraining>(e.record) ||
                           std::holds_alternative<AnswerRecord>(e.record)) {
                    ++report.answers;
                } else {
                    ++report.plans;
                }
                sent.push_back(e.key);
            } catch (const TrainingNotStored&) {
                // Its training may come later (or from another place): it waits, and holds
                // nothing else up.
                if (again) {
                    ++report.answersWaiting;
                } else {
                    early.push_back(e);
                }
            } catch (const StoreError& error) {
                report.failure = error.what();
                report.failureWords = ReasonWords(error);
                report.unreachable = error.unreachable;
                return false;
            }
            return true;
        };
        bool going = true;
        // The first pass puts the answers without a training into `early`. The second offers them
        // again, but only if the first ran to its end.
        for (JournalEntry& e : contents.Pending())
            if (!(going = send(e, false))) break;
        for (JournalEntry& e : early)
            if (!going || !(going = send(e, true))) break;
        try {
            // A file with nothing pending but not retired yet (a host ended between) goes now.
            if (!sent.empty() || report.failure.empty()) {
                // Runs after a failure too, if anything was sent: what the store already has is
                // marked and not offered again.
                const std::string imported = MarkSent(file, sent, true);
                if (!imported.empty()) report.importedFiles.push_back(imported);
            }
        } catch (const StoreError& error) {
            if (report.failure.empty()) {
                report.failure = error.what();
                report.failureWords = ReasonWords(error);
            }
        }
        if (!report.failure.empty()) break;
    }
    return report;
}

// Gives one entry to the store by its type. The entry itself is changed on the way (patient
// numbers, keys, the source file), and KeepEntry hands those changes back to its caller. `late` is
// true for entries read back from the journal and false for a first offer.
EntrySent SendEntry(ResultsStore& store, JournalEntry& entry, bool late) {
    EntrySent done;
    if (auto* r = std::get_if<TrainingRecord>(&entry.record)) {
        if (r->idempotencyKey.empty()) r->idempotencyKey = entry.key;
        // At its first offer the training belongs to the patient the host chose from this store;
        // later the patient may have been renamed, or the journal may hold another store's number.
        if (late) {
            r->patientId = PatientFor(store, r->patientId, r->patientName);
            r->importedFrom = entry.file;
        }
        done.training = store.AddTraining(*r);
    } else if (auto* g = std::get_if<GoalChange>(&entry.record)) {
        if (g->remove) {
            // A goal that is not there (it never reached this store) has nothing left to remove.
            store.RemoveGoal(g->goal.key);
        } else {
            g->goal.patientId = PatientFor(store, g->goal.patientId, g->goal.patientName);
            done.training = store.AddGoal(g->goal);
        }
    } else if (auto* n = std::get_if<TrainingNote>(&entry.record)) {
        n->patientId = PatientFor(store, n->patientId, n->patientName);
        done.training = store.AddNote(*n);
    } else if (auto* b = std::get_if<BegunTraining>(&entry.record)) {
        TrainingRecord& t = b->training;
        // The beginning goes to the store under the training's own key, without the "begun|"
        // prefix. The key is settled before the fields below are changed.
        if (t.idempotencyKey.empty()) t.idempotencyKey = MakeIdempotencyKey(t);
        t.finished = 0;
        if (late) {
            t.patientId = PatientFor(store, t.patientId, t.patientName);
            t.importedFrom = entry.file;
        }
        done.training = store.AddTraining(t);
    } else if (auto* a = std::get_if<AnswerRecord>(&entry.record)) {
        done.training = store.AddAnswer(*a);
    } else {
        auto& change = std::get<SettingsChange>(entry.record);
        change.patientId = PatientFor(store, change.patientId, change.patientName);
        // A late change may be older than what the store holds by now, so it must not overwrite
        // newer settings. At the first offer the change has just been made and wins.
        done.settings = store.WriteSettings(change, late ? SettingsPolicy::KeepNewer : SettingsPolicy::LastWriteWins);
    }
    return done;
}

namespace {

// Journal first: `record` appended, then `offer` run with the store, and the entry of `key` marked
// sent when the store has it. Throws StoreError, with both reasons, only when neither took it.
KeepOutcome KeepFirstInJournal(ResultsStore* store, FallbackJournal& journal, const JournalRecord& record,
                               const std::string& key, const std::function<AddOutcome(ResultsStore&)>& offer) {
    KeepOutcome outcome;
    std::string journalError;
    // A journal that cannot be written is not yet a loss, as the store may still take the record.
    // Its reason is kept for the case that both fail.
    try {
        outcome.fallbackFile = journal.Append(record);
    } catch (const StoreError& e) {
        journalError = e.what();
    }
    if (store) {
        try {
            outcome.where = offer(*store) == AddOutcome::Stored ? KeptIn::Store : KeptIn::StoreAlready;
        } catch (const std::exception& e) {
            // Whatever went wrong, the record is not lost: the journal has it.
            outcome.storeError = e.what();
            outcome.storeWords = ReasonWords(e);
        }
    } else {
        outcome.storeError = Tr("the results store is not open");
        outcome.storeWords = "baza wyników nie jest otwarta";
    }
    // An empty storeError stands for success from here on. The file name is empty here if the
    // append failed, and then there is no entry to mark.
    if (outcome.storeError.empty()) {
        if (!outcome.fallbackFile.empty()) {
            try {
                journal.MarkSent(outcome.fallbackFile, {key}, false);
            } catch (const StoreError&) {
                // Unmarked, the entry is offered again later, and the store takes it once.
            }
        }
        // The record is in the store, so the outcome must not point the caller to a fallback file.
        outcome.fallbackFile.clear();
        return outcome;
    }
    if (outcome.fallbackFile.empty()) throw StoreError(outcome.storeError + "; " + journalError);
    outcome.where = KeptIn::Fallback;
    return outcome;
}

}  // namespace

KeepOutcome KeepTraining(ResultsStore* store, FallbackJournal& journal, TrainingRecord& record) {
    // The key is set before the line is written, so that the journal and the store get the record
    // under the same one.
    if (record.idempotencyKey.empty()) record.idempotencyKey = MakeIdempotencyKey(record);
    return KeepFirstInJournal(store, journal, record, record.idempotencyKey,
                              [&](ResultsStore& s) { return s.AddTraining(record); });
}

KeepOutcome KeepEntry(ResultsStore* store, FallbackJournal& journal, JournalRecord& record) {
    // Taken before the offer, since SendEntry may change the record, and the mark has to carry the
    // key the line was written with.
    const std::string key = JournalKey(record);
    return KeepFirstInJournal(store, journal, record, key, [&](ResultsStore& s) {
        // The store works on a copy. If the offer throws, the caller's record stays as it was; if
        // it succeeds, the copy comes back with the patient number the store knows.
        JournalEntry entry{"", key, record};
        const EntrySent sent = SendEntry(s, entry, /*late=*/false);
        record = entry.record;
        return sent.training;
    });
}
