/*
 * Checks and hashes material archives, and lets the host run from a private staging folder beside
 * another archive. StageMaterial builds that folder and answers the program's path in it, which
 * ExecProgram can then run in place of the current process. The pid in the folder's name ties the
 * steps together: an exec keeps the pid, so the restarted host knows the folder as its own.
 * RemoveOwnStage deletes it at the end, and SweepOldStages deletes those whose process no longer
 * exists.
 */
#include "session/Material.h"

#include <dirent.h>
#include <openssl/evp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "report/Wording.h"
#include "store/TrainingRecord.h"
#include "toolkit/InstalledFiles.h"
#include "toolkit/SysUtils.h"
#include "toolkit/Translate.h"
#include "tools/archive_writer/ArchiveReader.h"
#include "tools/tvxpack/MaterialCheck.h"

namespace fs = std::filesystem;

namespace {

// StageMaterial writes this prefix and StagePid looks for it; folders made under another prefix
// are not recognised when stages are removed.
constexpr const char* kStagePrefix = "tevuno-stage-";

}  // namespace

// Feeds the file to the digest in pieces of 64 KiB, so its size does not matter for memory. An
// empty file gives the digest of zero bytes, not an empty string; the empty string is kept for
// failures.
std::string FileSha256(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = Fmt(Tr("cannot read %s"), path);
        return "";
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
        error = Tr("no SHA-256 available");
        return "";
    }
    char buffer[1 << 16];
    while (in) {
        in.read(buffer, sizeof buffer);
        // The last read usually comes up short and sets the stream's fail state, but its bytes
        // still count, so gcount decides here and not the stream.
        if (in.gcount() > 0) EVP_DigestUpdate(ctx.get(), buffer, static_cast<size_t>(in.gcount()));
    }
    // Reaching the end sets eof and fail as well; only bad tells a real read error from a normal
    // end.
    if (in.bad()) {
        error = Fmt(Tr("cannot read %s"), path);
        return "";
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx.get(), digest, &length);
    return HexOfBytes(std::string(reinterpret_cast<const char*>(digest), length));
}

namespace {

// A variable counts only when it holds an absolute path to a place this process can write and
// enter; otherwise the next one is tried. StageMaterial and SweepOldStages both ask here, so a
// sweep sees only stages made under the same parent.
std::string StageParent() {
    for (const char* var : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* v = std::getenv(var);
        if (v && v[0] == '/' && ::access(v, W_OK | X_OK) == 0) return v;
    }
    return "/tmp";
}

// The pid a staging folder's name carries, or 0.
pid_t StagePid(const std::string& name) {
    if (name.rfind(kStagePrefix, 0) != 0) return 0;
    // atol stops at the first character that is no digit: "tevuno-stage-4711-a1B2c3" gives 4711,
    // and a name without digits after the prefix gives 0.
    return static_cast<pid_t>(std::atol(name.c_str() + std::strlen(kStagePrefix)));
}

// lstat does not follow links, so a symbolic link with a stage's name is no folder here. The owner
// test leaves other users' stages in a shared /tmp alone.
bool OwnedByMe(const fs::path& folder) {
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

}  // namespace

MaterialCheck CheckMaterialArchive(const std::string& path) {
    MaterialCheck m;
    m.path = path;
    m.name = fs::path(path).filename().string();
    try {
        ArchiveFile archive = OpenMaterialArchive(path);
        // Set between the two steps: if opening throws, this stays false, and if the check throws,
        // it is true with the error filled in.
        m.opened = true;
        MaterialReport report = CheckMaterial(archive);
        m.missing = report.missing;
        m.findings = report.findings;
        m.summary = report.summary;
        m.loads = !report.summary.empty();
        m.pairLevels = report.pairLevels;
        m.pairSets = report.pairSets;
        m.collectionLevels = report.collectionLevels;
        m.collectionSets = report.collectionSets;
    } catch (const std::exception& e) {
        m.error = e.what();
        return m;
    }
    return m;
}

std::string MaterialWords(const MaterialCheck& m) {
    auto count = [](int n, const char* one, const char* few, const char* many) { return Plural(n, one, few, many); };
    return count(m.pairLevels, "poziom par", "poziomy par", "poziomów par") + " (" +
           count(m.pairSets, "zestaw", "zestawy", "zestawów") + "), " +
           count(m.collectionLevels, "poziom kolekcji", "poziomy kolekcji", "poziomów kolekcji") + " (" +
           count(m.collectionSets, "zestaw", "zestawy", "zestawów") + ")";
}

std::string ArchiveBesideProgram() {
    return ProgramDirectory() + "/tvx_Tolvamir.dat";
}

std::string DefaultMaterialPath() {
    return InstalledFile(TInstalledKind::Data, "tvx_Tolvamir.dat");
}

bool ModuleReadsArchive(const std::string& archive) {
    std::error_code ec;
    // A missing file on either side answers false, whether or not it is reported as an error.
    return fs::equivalent(archive, ArchiveBesideProgram(), ec) && !ec;
}

std::string StageMaterial(const std::string& archive, const std::string& modulePath, std::string& error) {
    std::error_code ec;
    // A relative link target is resolved from the folder the link lies in, not from the working
    // directory, so both targets have to be absolute.
    const fs::path archiveAbs = fs::absolute(archive, ec);
    // The module's real file: a link in another staging folder may go with that folder.
    fs::path moduleAbs = fs::canonical(modulePath, ec);
    if (ec) moduleAbs = fs::absolute(modulePath, ec);
    PassInstalledProgramDir();
    // mkdtemp replaces the X's in this string itself, which afterwards holds the real folder name.
    std::string pattern = StageParent() + "/" + kStagePrefix + std::to_string(::getpid()) + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        error = Fmt(Tr("cannot make a folder for the material in %s: %s"), StageParent(), std::strerror(errno));
        return "";
    }
    const fs::path folder = pattern;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    const fs::path program = folder / self.filename();
    // A hard link costs nothing; across file systems the program is copied.
    fs::create_hard_link(self, program, ec);
    // A successful copy clears the error the hard link left in ec. Each later step runs only while
    // ec is clear, so the first failure that remains is the one reported.
    if (ec) fs::copy_file(self, program, ec);
    if (!ec) fs::create_symlink(moduleAbs, folder / "tvx_Tolvamir.so", ec);
    if (!ec) fs::create_symlink(archiveAbs, folder / "tvx_Tolvamir.dat", ec);
    if (ec) {
        error = Fmt(Tr("cannot prepare %s for the material: %s"), folder.string(), ec.message());
        // The message is built before this call, because remove_all overwrites ec.
        fs::remove_all(folder, ec);
        return "";
    }
    return program.string();
}

// The argument pointers borrow from `program` and `args`, and execv needs the closing null. On
// success no destructor of this process runs, so an OwnStageRemover in scope does not delete the
// folder about to be used.
void ExecProgram(const std::string& program, const std::vector<std::string>& args, std::string& error) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    error = Fmt(Tr("cannot run %s: %s"), program, std::strerror(errno));
}

void RemoveOwnStage() {
    const fs::path folder = ProgramDirectory();
    // A host that runs from an ordinary folder gets pid 0 here, which never equals its own, so its
    // program folder is not deleted. remove_all does not follow links: the module and the archive
    // stay.
    if (StagePid(folder.filename().string()) != ::getpid() || !OwnedByMe(folder)) return;
    std::error_code ec;
    fs::remove_all(folder, ec);
}

void SweepOldStages() {
    const fs::path parent = StageParent();
    const std::string mine = ProgramDirectory();
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(parent, ec)) {
        const std::string name = e.path().filename().string();
        const pid_t pid = StagePid(name);
        if (pid <= 0 || e.path().string() == mine || !OwnedByMe(e.path())) continue;
        // A folder of this very process is one it ran from before it ran itself again.
        const bool gone = pid == ::getpid() || (::kill(pid, 0) != 0 && errno == ESRCH);
        // Signal 0 sends nothing and only asks whether the process exists. A refusal for lack of
        // permission means that it does, so only ESRCH counts as gone.
        if (gone) fs::remove_all(e.path(), ec);
    }
}
