/*
 * Walks the material slot by slot, looks up picture and sound names in the archive, and gathers
 * the misses in one string, which CheckResources writes to the log as a single message.
 */
#include "engine/Inventory.h"

#include "support/Log.h"
#include "toolkit/Cp1250.h"
#include "toolkit/SysUtils.h"

namespace {

std::string Underscored(const std::string& s) {
    return StringReplace(s, " ", "_", rfReplaceAll);
}

}  // namespace

std::string MissingResources(const RESDATFILE& archive, const CVektorPoziomow& material) {
    std::string report;
    for (size_t l = 0; l < material.levels.size(); ++l) {
        const std::vector<CZestaw>& sets = material.levels[l].sets;
        for (size_t k = 0; k < sets.size(); ++k) {
            const std::string where = "\nPoziom: " + IntToStr(static_cast<long long>(l) + 1) + "\t" +
                                      IntToStr(static_cast<long long>(k) + 1) + ":\t";
            for (const CElement& e : sets[k].elements) {
                if (e.picture.empty()) continue;
                const std::string picture = "pic\\" + e.picture + ".jpg";
                if (archive.FindEntry(picture) < 0) {
                    // The second lookup runs only after the plain name has failed: "pic\a b.jpg"
                    // is retried as "pic\a_b.jpg". The replacement covers the whole entry, but the
                    // folder and the extension hold no spaces, so only the name can change.
                    const std::string underscored = Underscored(picture);
                    if (archive.FindEntry(underscored) < 0) report += where + underscored;
                }
                if (e.sound.empty()) continue;
                const std::string sound = "wav\\" + Underscored(e.sound) + ".wav";
                if (archive.FindEntry(sound) < 0) report += where + sound;
            }
        }
    }
    return report;
}

void CheckResources(const RESDATFILE& archive, const CVektorPoziomow& material) {
    LogWrite("tvx_Tolvamir", Pl("Lista brakujących zasobów:") + MissingResources(archive, material));
}
