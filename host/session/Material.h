#pragma once
// The material a host trains on, for the window and the headless host alike.
//
// The module always reads "tvx_Tolvamir.dat" from the folder of the running program (its real
// path: links to the program are resolved). To train on another archive (--material PATH) the host
// makes a private folder under $XDG_RUNTIME_DIR (else $TMPDIR, else /tmp), named
// "tevuno-stage-PID-XXXXXX", holding a hard link to the host program (a copy when the folder lies
// on another file system), a link to the module it was going to load and a link named
// "tvx_Tolvamir.dat" to the chosen archive, and runs itself again from there with the same
// arguments. The module then finds the chosen archive beside the running program, as it always
// does. A host removes its folder when it ends; folders of hosts that are gone (killed) are
// removed by the next host that starts.
#include <string>
#include <vector>

struct MaterialCheck {
    std::string path;                   // the archive, as given (UTF-8)
    std::string name;                   // its file name
    bool opened = false;                // the archive could be read at all
    bool loads = false;                 // the module's loader takes its material
    std::vector<std::string> missing;   // the inventory check's list, "Poziom: L\tS:\tentry"
    std::vector<std::string> findings;  // the material files' line checks
    std::string summary;                // levels, sets and elements the module loads
    int pairLevels = 0;                 // the material's level counts, as the module loads them
    int collectionLevels = 0;
    int pairSets = 0, collectionSets = 0;
    std::string error;  // why it could not be read
};

// "4 poziomy par (16 zestawów), 3 poziomy kolekcji (9 zestawów)": what the module loads, in Polish.
std::string MaterialWords(const MaterialCheck& check);

// Reads the archive and checks it with the module's own loader and inventory check (the check
// `tvxpack check` runs), without the module's log.
MaterialCheck CheckMaterialArchive(const std::string& path);

// Lower-case hex SHA-256 of a file's bytes; empty with a reason when it cannot be read. Not part
// of the check: a host hashes its archive when its first training begins, off its start.
std::string FileSha256(const std::string& path, std::string& error);

// The archive the module reads: beside the running program.
std::string ArchiveBesideProgram();

// The sample material: beside the program in the build folder, in the data folder when installed
// (then the host runs from a staging folder, as for any other archive).
std::string DefaultMaterialPath();

// Whether `archive` is the very file the module reads (the same file, whatever the path).
bool ModuleReadsArchive(const std::string& archive);

// Makes the private folder for `archive` (see above) with the module `modulePath`; answers the
// path of the program in it, or empty with a reason. The copy there finds the installed files
// (the sample material, the standard resources) where this program does.
std::string StageMaterial(const std::string& archive, const std::string& modulePath, std::string& error);

// Runs `program` in place of this process with `args` (without the program name). Answers only
// when that failed, with a reason.
void ExecProgram(const std::string& program, const std::vector<std::string>& args, std::string& error);

// Removes this program's staging folder when it runs from one (at the host's end), and the
// folders of hosts that are no longer running.
void RemoveOwnStage();
void SweepOldStages();

// Removes this program's staging folder when it goes out of scope, unless told to keep it.
class OwnStageRemover {
public:
    OwnStageRemover() = default;
    OwnStageRemover(const OwnStageRemover&) = delete;
    OwnStageRemover& operator=(const OwnStageRemover&) = delete;
    ~OwnStageRemover() {
        if (!keep_) RemoveOwnStage();
    }
    void Keep() { keep_ = true; }

private:
    bool keep_ = false;
};
