#include "engine/Inventory.h"

#include <string_view>
#include <unordered_set>

#include "support/Log.h"
#include "toolkit/Cp1250.h"
#include "toolkit/SysUtils.h"

namespace {

std::string Underscored(const std::string& s) {
    return StringReplace(s, " ", "_", rfReplaceAll);
}

// Looks entry names up in a hash set of the directory's names, through one key buffer that every
// lookup reuses: a large material looks up tens of thousands of names, and building a string for
// each (and searching the sorted directory) was most of the check's time.
class EntryFinder {
public:
    explicit EntryFinder(const RESDATFILE& archive) {
        names_.reserve(archive.entries.size());
        for (const FILEENTRY& e : archive.entries) names_.insert(e.name);
    }

    // Whether the archive has prefix + name + suffix, compared as the directory stores names
    // (lower-cased); with `underscored` every space of the name counts as "_".
    bool Exists(std::string_view prefix, const std::string& name, std::string_view suffix, bool underscored) {
        key_.clear();
        for (std::string_view part : {prefix, std::string_view(name), suffix})
            for (char c : part) key_.push_back(underscored && c == ' ' ? '_' : Cp1250Lower(c));
        return names_.count(key_) != 0;
    }

private:
    std::unordered_set<std::string_view> names_;  // views of the archive's own names
    std::string key_;
};

}  // namespace

std::string MissingResources(const RESDATFILE& archive, const CVektorPoziomow& material) {
    std::string report;
    EntryFinder find(archive);
    for (size_t l = 0; l < material.levels.size(); ++l) {
        const std::vector<CZestaw>& sets = material.levels[l].sets;
        for (size_t k = 0; k < sets.size(); ++k) {
            auto where = [&] {
                return "\nPoziom: " + IntToStr(static_cast<long long>(l) + 1) + "\t" +
                       IntToStr(static_cast<long long>(k) + 1) + ":\t";
            };
            for (const CElement& e : sets[k].elements) {
                if (e.picture.empty()) continue;
                if (!find.Exists("pic\\", e.picture, ".jpg", false) && !find.Exists("pic\\", e.picture, ".jpg", true))
                    report += where() + Underscored("pic\\" + e.picture + ".jpg");
                if (e.sound.empty()) continue;
                if (!find.Exists("wav\\", e.sound, ".wav", true))
                    report += where() + "wav\\" + Underscored(e.sound) + ".wav";
            }
        }
    }
    return report;
}

void CheckResources(const RESDATFILE& archive, const CVektorPoziomow& material) {
    LogWrite("tvx_Tolvamir", Pl("Lista brakujących zasobów:") + MissingResources(archive, material));
}
