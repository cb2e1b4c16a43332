// The store failing for real, in child processes: a database another program holds, a read-only
// folder, a damaged file, a full disk, a file-size limit; the record goes to the fallback and the
// next start brings it in. Two processes writing at once, and a process killed while writing.
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "StoreTestSupport.h"
#include "store/Fallback.h"
#include "store/OpenStore.h"
#include "tests/common/TempDir.h"

namespace {

namespace fs = std::filesystem;
using tvxtest::MakeTraining;
using tvxtest::TempDir;

constexpr int64_t kT0 = 1798200000000;

void WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

std::string ReadAll(int fd) {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
}

// Runs `body` in a child process (its own mounts and limits stay there) and answers the text it
// returned, or why it did not return.
std::string InChild(const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string out;
        try {
            out = body();
        } catch (const std::exception& e) {
            out = std::string("exception: ") + e.what();
        }
        WriteAll(fds[1], out);
        _exit(0);
    }
    close(fds[1]);
    std::string out = ReadAll(fds[0]);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) return "the child died of signal " + std::to_string(WTERMSIG(status));
    return out;
}

// One failure: the database's folder and the alternate folder of one test, and what breaks.
struct World {
    std::string folder;  // the database's folder
    std::string state;   // the alternate folder
    std::string address;
    FallbackJournal journal;
    sqlite3* other = nullptr;  // another program's connection, for the held database
    rlimit fileSize{};
};

struct FailureCase {
    const char* name;
    bool storeStaysOpen;  // the host was running when it broke (else it starts with it broken)
    // Run in the child before the store is first opened; "" or "skip: why".
    std::function<std::string(World&)> prepare;
    std::function<std::string(World&)> breakIt;
    std::function<void(World&)> mend;
    const char* expected;
    // What the store's reason (why it did not take the training, or did not open) says, in words a
    // person can act on, and what the window's words for it say.
    const char* says;
    const char* words;
};

std::string NoPreparation(World&) {
    return "";
}

// A mount namespace of the child's own, so that its mounts are seen by nobody else.
std::string PrivateMounts() {
    if (unshare(CLONE_NEWNS) != 0) return std::string("skip: no mount namespace: ") + std::strerror(errno);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("skip: cannot make the mounts private: ") + std::strerror(errno);
    return "";
}

// Root writes whatever a folder's mode says: a child running as root gives both folders to the
// user nobody and becomes that user, so that a read-only mode holds.
std::string BecomeOrdinaryUser(const World& w) {
    if (geteuid() != 0) return "";
    const uid_t nobody = 65534;
    for (const std::string& dir : {w.folder, w.state}) {
        if (chown(dir.c_str(), nobody, nobody) != 0) return std::string("cannot chown: ") + std::strerror(errno);
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir))
            if (chown(e.path().c_str(), nobody, nobody) != 0)
                return std::string("cannot chown: ") + std::strerror(errno);
    }
    // The database's folder lies in the test's own temporary folder, which nobody must pass through.
    if (chmod(fs::path(w.folder).parent_path().c_str(), 0711) != 0)
        return std::string("cannot chmod: ") + std::strerror(errno);
    if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
        return std::string("skip: cannot become an ordinary user: ") + std::strerror(errno);
    // A temporary folder below one that only root may enter (TMPDIR in a private folder).
    if (access(w.folder.c_str(), W_OK | X_OK) != 0)
        return "skip: an ordinary user cannot reach " + w.folder + ": " + std::strerror(errno);
    return "";
}

std::string WalPath(const World& w) {
    return w.folder + "/results.db-wal";
}

const FailureCase kFailures[] = {
    {"held by another program", true, NoPreparation,
     [](World& w) {
         sqlite3_open((w.folder + "/results.db").c_str(), &w.other);
         return sqlite3_exec(w.other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK ? "" : "no lock";
     },
     [](World& w) {
         sqlite3_exec(w.other, "COMMIT", nullptr, nullptr, nullptr);
         sqlite3_close(w.other);
     },
     "kept beside the database; imported 1; history 2; waiting 0", "another program holds the database",
     "bazę wyników zajmuje inny program"},
    {"read-only folder", false, NoPreparation,
     [](World& w) -> std::string {
         if (std::string why = BecomeOrdinaryUser(w); !why.empty()) return why;
         return chmod(w.folder.c_str(), 0555) == 0 ? "" : "cannot chmod";
     },
     [](World& w) { chmod(w.folder.c_str(), 0755); }, "kept in the alternate folder; imported 1; history 2; waiting 0",
     "cannot be written", "baza wyników nie jest otwarta"},
    {"read-only mount", false, NoPreparation,
     [](World& w) -> std::string {
         if (geteuid() != 0) return "skip: a read-only mount needs root";
         if (std::string why = PrivateMounts(); !why.empty()) return why;
         if (mount(w.folder.c_str(), w.folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
             mount(nullptr, w.folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
             return std::string("skip: cannot mount read-only: ") + std::strerror(errno);
         return "";
     },
     [](World& w) { umount(w.folder.c_str()); }, "kept in the alternate folder; imported 1; history 2; waiting 0",
     "can only be read", "baza wyników nie jest otwarta"},
    {"damaged file", false, NoPreparation,
     [](World& w) {
         std::ofstream(w.folder + "/results.db", std::ios::binary | std::ios::trunc) << std::string(8192, '\x5a');
         fs::remove(WalPath(w));
         fs::remove(w.folder + "/results.db-shm");
         return "";
     },
     // Whoever looks after the workstation moves the damaged file aside; the next start begins a
     // new database and the waiting record (with its patient, by name) goes in.
     [](World& w) { fs::rename(w.folder + "/results.db", w.folder + "/results.db.damaged"); },
     "kept beside the database; imported 1; history 1; waiting 0", "tevuno-host store backup",
     "baza wyników nie jest otwarta"},
    {"full disk", true,
     [](World& w) -> std::string {
         if (std::string why = PrivateMounts(); !why.empty()) return why;
         if (mount("tmpfs", w.folder.c_str(), "tmpfs", 0, "size=1m") != 0)
             return std::string("skip: cannot mount a small disk: ") + std::strerror(errno);
         return "";
     },
     [](World& w) {
         std::ofstream filler(w.folder + "/filler", std::ios::binary);
         std::string block(65536, 'x');
         while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
         }
         return "";
     },
     [](World& w) { fs::remove(w.folder + "/filler"); },
     "kept in the alternate folder; imported 1; history 2; waiting 0", "the disk is full; make room on it",
     "dysk jest pełny"},
    {"file size limit", true, NoPreparation,
     [](World& w) -> std::string {
         signal(SIGXFSZ, SIG_IGN);
         getrlimit(RLIMIT_FSIZE, &w.fileSize);
         rlimit limit = w.fileSize;
         limit.rlim_cur = fs::file_size(WalPath(w));  // the log cannot grow, a new small file can
         return setrlimit(RLIMIT_FSIZE, &limit) == 0 ? "" : "cannot limit";
     },
     [](World& w) { setrlimit(RLIMIT_FSIZE, &w.fileSize); },
     "kept beside the database; imported 1; history 2; waiting 0", "the disk could not be written", ""},
};

class StoreFailure : public ::testing::TestWithParam<FailureCase> {};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

TEST_P(StoreFailure, TheRecordGoesToTheFallbackAndTheNextStartBringsItIn) {
    const FailureCase& c = GetParam();
    TempDir dir("tvx_failure");
    TempDir state("tvx_state");
    fs::create_directories(dir / "data");
    std::string result = InChild([&]() -> std::string {
        World w{(dir / "data").string(), state.Path(), "", FallbackJournal("", {})};
        w.address = "sqlite:" + w.folder + "/results.db";
        w.journal = FallbackJournal(FallbackFileFor(w.address), {state.Path()});
        if (std::string why = c.prepare(w); !why.empty()) return why;

        std::unique_ptr<ResultsStore> store = OpenStore(w.address, {200});
        Patient p = store->AddPatient("Anna Nowak");
        TrainingRecord first = MakeTraining(p.id, kT0, 1);
        first.patientName = p.name;
        store->AddTraining(first);
        if (!c.storeStaysOpen) store.reset();

        if (std::string why = c.breakIt(w); !why.empty()) return why;
        // What the host does with a training: the store when it opens, else the fallback.
        std::string said;
        std::ostringstream out0;
        if (!store) {
            try {
                store = OpenStore(w.address, {200});
            } catch (const StoreError& e) {
                said = e.what();
            }
        }
        TrainingRecord second = MakeTraining(p.id, kT0 + 900000, 2);
        second.patientName = p.name;
        KeepOutcome kept = KeepTraining(store.get(), w.journal, second);
        if (store) said = kept.storeError;
        // The window's words for it: of its kind where the store knows the kind.
        if (kept.storeWords.find(c.words) == std::string::npos) out0 << "; the window said: " << kept.storeWords;
        std::vector<std::string> places = w.journal.Places();
        std::string where = kept.where != KeptIn::Fallback   ? "kept in the store"
                            : kept.fallbackFile == places[0] ? "kept beside the database"
                            : kept.fallbackFile == places[1] ? "kept in the alternate folder"
                                                             : "kept in " + kept.fallbackFile;
        store.reset();
        c.mend(w);

        store = OpenStore(w.address, {200});
        ImportReport report = w.journal.ImportInto(*store);
        std::optional<Patient> again = store->FindPatient("Anna Nowak");
        std::ostringstream out;
        out << out0.str() << where << "; imported " << report.stored << "; history "
            << (again ? store->History(again->id).size() : 0) << "; waiting " << w.journal.Waiting().size();
        if (!report.failure.empty()) out << "; " << report.failure;
        // Never the library's own words where it has none for a person.
        if (said.find(c.says) == std::string::npos || said.find("disk I/O error") != std::string::npos ||
            said.find("btreeInitPage") != std::string::npos)
            out << "; the store said: " << said;
        return out.str();
    });
    if (result.rfind("skip: ", 0) == 0) GTEST_SKIP() << result.substr(6);
    EXPECT_EQ(result, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Failures, StoreFailure, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == ' ' || ch == '-') ch = '_';
                             return name;
                         });

TEST(StoreProcesses, FourProcessesWritingAtOnceLoseAndDoubleNothing) {
    TempDir dir("tvx_processes");
    TempDir state("tvx_state");
    std::string address = "sqlite:" + (dir / "results.db").string();
    int64_t patient = OpenStore(address)->AddPatient("Anna Nowak").id;
    const int kProcesses = 4, kOwn = 25, kShared = 5;

    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<std::pair<pid_t, int>> children;
    for (int c = 0; c < kProcesses; ++c) {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        pid_t pid = fork();
        if (pid == 0) {
            close(go[1]);
            close(out[0]);
            std::string answer;
            try {
                std::unique_ptr<ResultsStore> store = OpenStore(address);
                FallbackJournal journal(FallbackFileFor(address), {state.Path()});
                char byte;
                (void)read(go[0], &byte, 1);  // all start together when the parent closes the pipe
                int counts[3] = {0, 0, 0};
                for (int i = 0; i < kOwn + kShared; ++i) {
                    // The shared ones are the same trainings in every process, as a retry would be.
                    TrainingRecord r = i < kShared ? MakeTraining(patient, kT0 + i, i, "gabinet-wspólny")
                                                   : MakeTraining(patient, kT0 + i, i, "gabinet-" + std::to_string(c));
                    ++counts[static_cast<int>(KeepTraining(store.get(), journal, r).where)];
                }
                answer = std::to_string(counts[0]) + " " + std::to_string(counts[1]) + " " + std::to_string(counts[2]);
            } catch (const std::exception& e) {
                answer = e.what();
            }
            WriteAll(out[1], answer);
            _exit(0);
        }
        close(out[1]);
        children.push_back({pid, out[0]});
    }
    close(go[0]);
    close(go[1]);
    int stored = 0, already = 0, fallback = 0;
    for (auto [pid, fd] : children) {
        std::istringstream answer(ReadAll(fd));
        close(fd);
        int s = -1, a = -1, f = -1;
        answer >> s >> a >> f;
        EXPECT_GE(s, 0) << answer.str();
        stored += s;
        already += a;
        fallback += f;
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status));
    }
    std::unique_ptr<ResultsStore> store = OpenStore(address);
    ImportReport report = FallbackJournal(FallbackFileFor(address), {state.Path()}).ImportInto(*store);
    EXPECT_EQ(report.failure, "");
    std::vector<TrainingRecord> history = store->History(patient);
    std::set<std::string> keys;
    std::set<int32_t> numbers;
    for (const TrainingRecord& r : history) {
        keys.insert(r.idempotencyKey);
        numbers.insert(r.trainingNumber);
    }
    EXPECT_EQ(history.size(), static_cast<size_t>(kProcesses * kOwn + kShared));
    EXPECT_EQ(keys.size(), history.size());
    // Four hosts storing one patient's trainings at once: the store numbered them 1 to the count,
    // each number once.
    EXPECT_EQ(numbers.size(), history.size());
    EXPECT_EQ(*numbers.rbegin(), static_cast<int32_t>(history.size()));
    EXPECT_EQ(stored + report.stored, static_cast<int>(history.size()));
    EXPECT_EQ(stored + already + fallback, kProcesses * (kOwn + kShared));
}

// A child writes trainings numbered from `first` one after another and reports each number once
// the write has returned; the parent kills it with SIGKILL after `reports` reports. Answers the
// numbers reported.
std::vector<int> WriteUntilKilled(const std::function<void(int)>& write, int first, int reports) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        for (int n = first;; ++n) {
            write(n);
            WriteAll(fds[1], std::string(reinterpret_cast<const char*>(&n), sizeof n));
        }
    }
    close(fds[1]);
    std::vector<int> seen;
    int n;
    while (static_cast<int>(seen.size()) < reports && read(fds[0], &n, sizeof n) == sizeof n) seen.push_back(n);
    kill(pid, SIGKILL);
    while (read(fds[0], &n, sizeof n) == sizeof n) seen.push_back(n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return seen;
}

TEST(StoreProcesses, AProcessKilledWhileStoringLosesNoCommittedTraining) {
    TempDir dir("tvx_kill");
    std::string address = "sqlite:" + (dir / "results.db").string();
    int64_t patient = OpenStore(address)->AddPatient("Anna Nowak").id;
    std::set<int> committed;
    int next = 0;
    for (int round = 0; round < 4; ++round) {
        std::vector<int> seen = WriteUntilKilled(
            [&](int n) {
                // Opened once in each child; the parent never calls this.
                static std::unique_ptr<ResultsStore> store = OpenStore(address);
                TrainingRecord r = MakeTraining(patient, kT0 + n * 1000, n);
                store->AddTraining(r);
            },
            next, 20 + 7 * round);
        ASSERT_FALSE(seen.empty());
        committed.insert(seen.begin(), seen.end());
        next = seen.back() + 2;  // the one after may have been committed without a report
    }
    std::unique_ptr<ResultsStore> store = OpenStore(address);  // opening checks the file's integrity
    std::map<int64_t, TrainingRecord> byStart;
    int32_t number = 0;
    for (TrainingRecord& r : store->History(patient)) {
        // Numbered in the order they were stored, without a gap a kill could leave.
        EXPECT_EQ(r.trainingNumber, ++number);
        byStart[r.startedUnixMs] = r;
    }
    for (int n : committed) {
        auto it = byStart.find(kT0 + n * 1000);
        ASSERT_NE(it, byStart.end()) << "training " << n << " was reported stored and is missing";
        TrainingRecord expected = MakeTraining(patient, kT0 + n * 1000, n);
        expected.id = it->second.id;
        expected.trainingNumber = it->second.trainingNumber;
        expected.patientName = "Anna Nowak";  // the stored patient's name, not the record's
        EXPECT_EQ(it->second, expected) << n;
    }
    EXPECT_LE(byStart.size(), committed.size() + 4);
}

TEST(StoreProcesses, AProcessKilledWhileAppendingToTheFallbackLosesNoWrittenLine) {
    TempDir dir("tvx_kill");
    TempDir state("tvx_state");
    std::string address = "sqlite:" + (dir / "results.db").string();
    std::set<int> written;
    int next = 0;
    for (int round = 0; round < 4; ++round) {
        std::vector<int> seen = WriteUntilKilled(
            [&](int n) {
                FallbackJournal(FallbackFileFor(address), {state.Path()}).Append(MakeTraining(1, kT0 + n * 1000, n));
            },
            next, 30 + 11 * round);
        ASSERT_FALSE(seen.empty());
        written.insert(seen.begin(), seen.end());
        next = seen.back() + 2;
    }
    FallbackJournal journal(FallbackFileFor(address), {state.Path()});
    int unreadable = 0;
    std::set<int64_t> waiting;
    for (const TrainingRecord& r : journal.Waiting(&unreadable)) waiting.insert(r.startedUnixMs);
    for (int n : written) EXPECT_TRUE(waiting.count(kT0 + n * 1000)) << "line " << n << " was reported written";
    EXPECT_LE(unreadable, 4);  // at most one line cut short per kill

    std::unique_ptr<ResultsStore> store = OpenStore(address);
    ImportReport report = journal.ImportInto(*store);
    EXPECT_EQ(report.failure, "");
    EXPECT_EQ(report.stored, static_cast<int>(waiting.size()));
    EXPECT_EQ(store->History(store->FindPatient("Zoë Łęcka")->id).size(), waiting.size());
}

}  // namespace
