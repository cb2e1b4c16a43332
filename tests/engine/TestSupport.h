#pragma once
// Helpers shared by the engine, window and module tests: a private log folder, a settings panel
// that records what the engine tells it, and small in-memory material.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Enginelinks.h"
#include "material/Tolvamirclasses.h"
#include "records/ScriptTypes.h"
#include "tests/common/TempDir.h"
#include "toolkit/SysUtils.h"
#include "tools/archive_writer/ArchiveWriter.h"

// A temporary folder that the module's log goes to while it exists: APPDATA points at it, and the
// log's base folder (Quendel/Tevuno) is created inside. Unique per object, so tests may run in
// parallel.
class TempLogFolder {
public:
    const std::string& Root() const { return dir_.Path(); }

    // The texts of every record of the module's log files, in order, without the time stamp and the
    // line end (CP1250). A record whose text spans several lines comes back as several lines.
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        const std::filesystem::path folder = Root() + "/Quendel/Tevuno/Log/tvx_Tolvamir";
        std::error_code ec;
        if (!std::filesystem::exists(folder, ec)) return out;
        for (const auto& file : std::filesystem::directory_iterator(folder)) {
            std::ifstream in(file.path(), std::ios::binary);
            std::string line;
            while (std::getline(in, line)) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                // "hh:mm:ss > text"
                if (line.size() >= 11 && line.compare(8, 3, " > ") == 0) line = line.substr(11);
                out.push_back(line);
            }
        }
        return out;
    }
    // The log lines that start with prefix.
    std::vector<std::string> LinesStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& l : Lines())
            if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
        return out;
    }

private:
    tvxtest::TempDir dir_{"tvx_engine"};
    tvxtest::AppDataAt appData_{dir_.Path()};
};

// The engine's archive lies beside the running program (a program that uses this links the archive
// writer). The tests that need it present or absent take turns through a lock file there, because
// ctest runs the tests of one program in parallel processes.
class ArchiveBesideProgram {
public:
    ArchiveBesideProgram() : path_(ProgramDirectory() + "/tvx_Tolvamir.dat") {
        fd_ = open((path_ + ".lock").c_str(), O_CREAT | O_RDWR, 0644);
        if (fd_ >= 0) flock(fd_, LOCK_EX);
        std::remove(path_.c_str());
    }
    ~ArchiveBesideProgram() {
        std::remove(path_.c_str());
        if (fd_ >= 0) {
            flock(fd_, LOCK_UN);
            close(fd_);
        }
    }
    ArchiveBesideProgram(const ArchiveBesideProgram&) = delete;
    ArchiveBesideProgram& operator=(const ArchiveBesideProgram&) = delete;

    void Write(const std::vector<ArchiveEntryIn>& entries) { WriteArchiveFile(path_, entries); }

private:
    std::string path_;
    int fd_ = -1;
};

// A settings panel that hands out fixed values and records the engine's writes.
class FakePanel : public SettingsPanelLink {
public:
    struct WriteBack {
        bool setsMode;
        int levelNumber;
        int tempo;
    };

    PanelValues values;
    std::string settingsText;
    std::vector<WriteBack> writeBacks;
    int pairs = -1, collections = -1;

    PanelValues ReadValues() const override { return values; }
    void WriteBackLevel(bool setsMode, int levelNumber, int tempo) override {
        writeBacks.push_back({setsMode, levelNumber, tempo});
    }
    void SetLevelCounts(int p, int c) override {
        pairs = p;
        collections = c;
    }
    std::string SettingsText() const override { return settingsText; }
};

// The values of this module's settings panel as it stands after it was built: level mode from
// level 1, 30 minutes, reaction time unchecked, corrections 0, two extra presentations, thresholds
// 80 and 60, captions and re-presentation after 10 s, pairs, keyboard and mouse, visual feedback,
// the control bar showing the level, normal tempo.
inline PanelValues DefaultPanelValues() {
    PanelValues v;
    v.EPoziom = "1";
    v.ECzasTreningu = "30";
    v.ECzasReakcji = "30";
    v.ELiczbaPoprawek = "0";
    v.hasMinTasks = false;
    v.EPoziomWyzszy = "80";
    v.EPoziomNizszy = "60";
    v.ELiczbaPowtPrez = "2";
    v.CkLiczbaPowtPrez = true;
    v.CkCzasTreningu = true;
    v.CkCzasReakcji = false;
    v.CkLiczbaPoprawek = true;
    v.CkPodpis = true;
    v.CkPojedyncza = false;
    v.RBUzupelnianie = false;
    v.CkPonownaPrez = true;
    v.EOpoznienie = "10";
    v.CkZestawy = false;
    v.EPoziomMaterial = "1";
    v.RBPary = true;
    v.RBKolekcje = false;
    v.RBAnaliza = false;
    v.CkKlawiatura = true;
    v.CkPanel = false;
    v.CkMysz = true;
    v.CkEkran = false;
    v.CkInformacjaWzrokowa = true;
    v.CkInformacjaSluchowa = false;
    v.CkInformacjaZmianyPoziomu = false;
    v.CBInfoPanel = 1;
    v.CBSzybkosc = 1;
    return v;
}

// One level of made-up words: each inner list is a set. Element ids and set ids continue from
// the counters.
using LevelWords = std::vector<std::vector<std::string>>;

inline void AddLevel(CVektorPoziomow& material, const LevelWords& sets, int kind, int& nextSet, int& nextElement) {
    const int level = static_cast<int>(material.levels.size());
    material.AddLevel(CPoziom{});
    for (const auto& words : sets) {
        CZestaw set;
        set.id = nextSet++;
        for (const std::string& w : words) {
            CElement& e = set.elements[static_cast<size_t>(set.count++)];
            e.id = nextElement++;
            e.word = e.picture = e.sound = w;
        }
        material.AddSet(level, set);
    }
    material.AddMapping(level, kind);
}

// Words w<level>_<set>_<element> for a level of `sets` sets of `size` elements.
inline LevelWords Words(int level, int sets, int size) {
    LevelWords out;
    for (int s = 0; s < sets; ++s) {
        std::vector<std::string> set;
        for (int e = 0; e < size; ++e) {
            std::ostringstream w;
            w << "w" << level << "_" << s << "_" << e;
            set.push_back(w.str());
        }
        out.push_back(set);
    }
    return out;
}

// A results callback for the host's plain function pointer: it keeps the record it was handed last
// and counts its calls. One per test program, since the pointer carries no context.
namespace hostcallback {

inline TRN_RESULTS received;
inline int calls = 0;
inline void Receive(TRN_RESULTS& r) {
    received = r;
    ++calls;
}

}  // namespace hostcallback
