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
#include <optional>
#include <utility>

#include "store/OpenStore.h"

namespace {

namespace fs = std::filesystem;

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

void SyncFolder(const std::string& file) {
    Fd dir(open(fs::path(file).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) fsync(dir.get());
}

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

// Opens `file` and takes its lock, making sure the lock is on the file that has that name now (an
// import may have renamed the one opened). Answers -1 with the reason in `error`.
int OpenLocked(const std::string& file, int flags, std::string& error) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        int fd = open(file.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            error = Errno("cannot open " + file);
            return -1;
        }
        Fd guard(fd);
        while (flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                error = Errno("cannot lock " + file);
                return -1;
            }
        }
        struct stat opened, named;
        if (fstat(fd, &opened) != 0) {
            error = Errno("cannot read " + file);
            return -1;
        }
        if (lstat(file.c_str(), &named) == 0 && named.st_ino == opened.st_ino && named.st_dev == opened.st_dev) {
            return guard.Release();
        }
        if (!(flags & O_CREAT)) {
            error = file + " was taken away while opening it";
            return -1;
        }
    }
    error = file + " keeps changing while opening it";
    return -1;
}

// Makes the folder of `file`; a private one must be the user's own and is closed to others.
bool MakeFolder(const std::string& file, bool privateFolder, std::string& error) {
    fs::path folder = fs::path(file).parent_path();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        error = "cannot make the folder " + folder.string() + ": " + ec.message();
        return false;
    }
    if (privateFolder) {
        struct stat st;
        if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
            error = folder.string() + " is not this user's own folder";
            return false;
        }
        chmod(folder.c_str(), 0700);
    }
    return true;
}

bool AppendLine(const std::string& file, const std::string& line, bool privateFolder, std::string& error) {
    if (!MakeFolder(file, privateFolder, error)) return false;
    Fd fd(OpenLocked(file, O_RDWR | O_APPEND | O_CREAT, error));
    if (fd.get() < 0) return false;
    struct stat st;
    if (fstat(fd.get(), &st) != 0) {
        error = Errno("cannot read " + file);
        return false;
    }
    std::string bytes;
    if (st.st_size > 0) {
        char last = '\n';
        if (pread(fd.get(), &last, 1, st.st_size - 1) == 1 && last != '\n') bytes.push_back('\n');
    }
    bytes += line;
    bytes.push_back('\n');
    if (!WriteAll(fd.get(), bytes.data(), bytes.size()) || fsync(fd.get()) != 0) {
        error = Errno("cannot write " + file);
        // Take the piece back, so no part of a line stays; if even that fails, the next append
        // ends the piece before writing.
        if (ftruncate(fd.get(), st.st_size) == 0) fsync(fd.get());
        return false;
    }
    if (st.st_size == 0) SyncFolder(file);
    return true;
}

std::string ReadAll(int fd) {
    std::string bytes;
    char buf[65536];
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

// "x.fallback.jsonl" -> "x.fallback.imported-N.jsonl" with the first N that is free.
std::string ImportedName(const std::string& file) {
    std::string stem = file;
    if (stem.size() > 6 && stem.compare(stem.size() - 6, 6, ".jsonl") == 0) stem.resize(stem.size() - 6);
    for (int n = 1;; ++n) {
        std::string name = stem + ".imported-" + std::to_string(n) + ".jsonl";
        struct stat st;
        if (lstat(name.c_str(), &st) != 0) return name;
    }
}

int64_t PatientFor(ResultsStore& store, const TrainingRecord& r) {
    if (r.patientId > 0 && store.PatientById(r.patientId)) return r.patientId;
    if (std::optional<Patient> p = store.FindPatient(r.patientName)) return p->id;
    return store.AddPatient(r.patientName).id;
}

}  // namespace

FallbackJournal::FallbackJournal(std::string primaryFile, std::vector<std::string> alternateFolders)
    : primary_(std::move(primaryFile)) {
    std::string name = PathHash(primary_) + "-" + fs::path(primary_).filename().string();
    for (const std::string& folder : alternateFolders) {
        std::string file = (fs::path(folder) / name).string();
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
    const char* tmp = std::getenv("TMPDIR");
    folders.push_back(std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/tevuno-" + std::to_string(getuid()));
    return folders;
}

std::vector<std::string> FallbackJournal::Places() const {
    std::vector<std::string> places{primary_};
    places.insert(places.end(), alternates_.begin(), alternates_.end());
    return places;
}

std::string FallbackJournal::Append(const TrainingRecord& record) {
    std::string line = ToJsonLine(record);
    std::string reasons;
    std::vector<std::string> places = Places();
    for (size_t i = 0; i < places.size(); ++i) {
        std::string error;
        // An alternate folder may lie in the temporary folder every user shares: it must be ours.
        if (AppendLine(places[i], line, i > 0, error)) return places[i];
        reasons += (reasons.empty() ? "" : "; ") + error;
    }
    throw StoreError("the record could not be kept in any fallback file: " + reasons);
}

std::vector<TrainingRecord> FallbackJournal::Waiting(int* unreadable) const {
    std::vector<TrainingRecord> out;
    if (unreadable) *unreadable = 0;
    for (const std::string& file : Places()) {
        Fd fd(open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (fd.get() < 0) continue;
        flock(fd.get(), LOCK_SH);
        for (const std::string& line : Lines(ReadAll(fd.get()))) {
            if (std::optional<TrainingRecord> r = FromJsonLine(line)) {
                out.push_back(std::move(*r));
            } else if (unreadable) {
                ++*unreadable;
            }
        }
    }
    return out;
}

ImportReport FallbackJournal::ImportInto(ResultsStore& store) {
    ImportReport report;
    for (const std::string& file : Places()) {
        struct stat st;
        if (lstat(file.c_str(), &st) != 0) continue;
        std::string error;
        Fd fd(OpenLocked(file, O_RDWR, error));
        if (fd.get() < 0) {
            if (report.failure.empty()) report.failure = error;
            continue;
        }
        bool complete = true;
        for (const std::string& line : Lines(ReadAll(fd.get()))) {
            std::optional<TrainingRecord> r = FromJsonLine(line);
            if (!r) {
                ++report.unreadable;
                continue;
            }
            try {
                r->patientId = PatientFor(store, *r);
                r->importedFrom = file;
                if (store.AddTraining(*r) == AddOutcome::Stored) {
                    ++report.stored;
                } else {
                    ++report.alreadyStored;
                }
            } catch (const StoreError& e) {
                report.failure = e.what();
                complete = false;
                break;
            }
        }
        if (!complete) break;
        std::string imported = ImportedName(file);
        if (rename(file.c_str(), imported.c_str()) != 0) {
            report.failure = Errno("cannot rename " + file + " to " + imported);
            break;
        }
        SyncFolder(imported);
        report.importedFiles.push_back(imported);
    }
    return report;
}

KeepOutcome KeepTraining(ResultsStore* store, FallbackJournal& journal, TrainingRecord& record) {
    KeepOutcome outcome;
    if (store) {
        try {
            outcome.where = store->AddTraining(record) == AddOutcome::Stored ? KeptIn::Store : KeptIn::StoreAlready;
            return outcome;
        } catch (const std::exception& e) {
            // Whatever went wrong, the record is not lost: the fallback takes it.
            outcome.storeError = e.what();
        }
    } else {
        outcome.storeError = "the results store is not open";
    }
    if (record.idempotencyKey.empty()) record.idempotencyKey = MakeIdempotencyKey(record);
    try {
        outcome.fallbackFile = journal.Append(record);
    } catch (const StoreError& e) {
        throw StoreError(outcome.storeError + "; " + e.what());
    }
    outcome.where = KeptIn::Fallback;
    return outcome;
}
