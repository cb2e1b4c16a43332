#include "material/Loader.h"

#include <string>

#include "archive/memistream.h"
#include "support/Log.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Exception.h"
#include "toolkit/SysUtils.h"

namespace {

constexpr const char* kLogModule = "tvx_Tolvamir";
// The level number fills characters 1 to 4 of a line; the words start at the fifth.
constexpr size_t kLevelFieldWidth = 4;

// 1-based position of the first space (character 32 only), 0 when there is none.
size_t FirstSpace(const std::string& s) {
    const size_t p = s.find(' ');
    return p == std::string::npos ? 0 : p + 1;
}

// Everything one LoadMaterial call carries from line to line and from the pairs file on to the
// collections file.
struct Loader {
    Loader(const RESDATFILE& archive_, CVektorPoziomow& material_, int32_t& pairs, int32_t& collections,
           std::vector<int32_t>& elementUsed_, LevelCountSink* counts_)
        : archive(archive_),
          material(material_),
          pairLevelCount(pairs),
          collectionLevelCount(collections),
          elementUsed(elementUsed_),
          counts(counts_) {}

    const RESDATFILE& archive;
    CVektorPoziomow& material;
    int32_t& pairLevelCount;
    int32_t& collectionLevelCount;
    std::vector<int32_t>& elementUsed;
    LevelCountSink* counts;

    int32_t fileLevel = -1;    // level index within the current file
    int32_t globalLevel = -1;  // index in levels of the last level opened
    int32_t setCounter = 0;    // id of the next stored set
    int32_t elementCounter = 0;
    CZestaw working;  // refilled for every line; the container takes it over

    void AddElement(int slot, const std::string& word) {
        CElement& e = working.elements[static_cast<size_t>(slot)];
        e.ClearElement();
        e.word = word;
        e.picture = word;
        e.sound = word;
        e.id = elementCounter++;
        elementUsed.push_back(0);
    }

    void OpenLevel(int32_t kind) {
        ++fileLevel;
        ++globalLevel;
        material.AddLevel(CPoziom{});
        if (kind == kKindPairs) {
            pairLevelCount = fileLevel + 1;
            if (counts) counts->SetLevelCounts(pairLevelCount, 0);
        } else {
            collectionLevelCount = fileLevel + 1;
            if (counts) counts->SetLevelCounts(pairLevelCount, collectionLevelCount);
        }
        material.AddMapping(globalLevel, kind);
    }

    void BuildPairs(const std::string& w) {
        const size_t p = FirstSpace(w);
        AddElement(0, p == 0 ? std::string() : w.substr(0, p - 1));
        AddElement(1, p == 0 ? w : Trim(w.substr(p)));
        working.count = 2;
    }

    void BuildCollection(std::string w) {
        int32_t k = 0;
        // A set holds six elements; words beyond the sixth are not read.
        while (k < CZestaw::kMaxElements) {
            const size_t p = FirstSpace(w);
            AddElement(k++, p == 0 ? w : w.substr(0, p - 1));
            if (p == 0) break;
            w = Trim(w.substr(p));
            if (w.empty()) break;
        }
        working.count = k;
    }

    void ReadLine(const std::string& line, int32_t kind) {
        const std::string trimmed = Trim(line);
        if (trimmed.empty()) return;
        size_t tokenEnd = 0;
        while (tokenEnd < trimmed.size() && static_cast<unsigned char>(trimmed[tokenEnd]) > ' ') ++tokenEnd;
        const int32_t r = StrToInt(trimmed.substr(0, tokenEnd));
        if (static_cast<int64_t>(r) - 1 > fileLevel) OpenLevel(kind);

        // Positions beyond this line's count must not keep the words of an earlier line.
        working.ClearSet();
        const std::string w = line.size() > kLevelFieldWidth ? Trim(line.substr(kLevelFieldWidth)) : std::string();
        if (kind == kKindPairs)
            BuildPairs(w);
        else
            BuildCollection(w);

        working.id = setCounter;
        // A line before the file's first level has no level of its own; as a collections line it
        // would otherwise land on the last pairs level.
        const int32_t level = fileLevel < 0 ? -1 : kind == kKindPairs ? fileLevel : pairLevelCount + fileLevel;
        if (material.AddSet(level, std::move(working))) ++setCounter;
    }

    void ReadFile(const char* name, int32_t kind) {
        memistream text(archive, name, false);
        if (!text.complete) throw Exception(std::string(name) + " reaches past the end of the archive");
        std::string line;
        while (text.ReadLine(line, kMaxMaterialLine)) ReadLine(line, kind);
    }

    // Reads one file; false (after logging the failure) when it could not be read.
    bool ReadLogged(const char* name, int32_t kind, const std::string& kindName) {
        fileLevel = -1;
        LogWrite(kLogModule, Pl("Rozpoczęcie ładowania zasobów (") + kindName + ").");
        try {
            ReadFile(name, kind);
        } catch (...) {
            LogWrite(kLogModule, Pl("Wystąpił błąd przy ładowaniu zasobów (") + kindName + ").");
            return false;
        }
        LogWrite(kLogModule, Pl("Ładowanie zasobów zakończone pomyślnie (") + kindName + ").");
        return true;
    }
};

}  // namespace

bool LoadMaterial(const RESDATFILE& archive, CVektorPoziomow& material, int32_t& pairLevelCount,
                  int32_t& collectionLevelCount, std::vector<int32_t>& elementUsed, LevelCountSink* counts) {
    for (const char* name : {kPairsMaterialFile, kCollectionsMaterialFile}) {
        if (archive.FindEntry(name) < 0) {
            LogWrite(kLogModule, Pl("Wystąpił błąd przy ładowaniu zasobów."));
            return false;
        }
    }
    Loader loader(archive, material, pairLevelCount, collectionLevelCount, elementUsed, counts);
    if (!loader.ReadLogged(kPairsMaterialFile, kKindPairs, "Pary")) return false;
    if (!loader.ReadLogged(kCollectionsMaterialFile, kKindCollections, "Kolekcje")) return false;
    // Files read to their end may still hold no level (empty, or only lines before level 1): a
    // training of such material would show nothing and end with no task, so the load fails.
    if (pairLevelCount + collectionLevelCount == 0) {
        LogWrite(kLogModule, Pl("Wystąpił błąd przy ładowaniu zasobów: pliki ") + kPairsMaterialFile + " i " +
                                 kCollectionsMaterialFile + Pl(" nie zawierają żadnego poziomu."));
        return false;
    }
    material.SetKindOrder("0; 1;");
    material.ApplyKindOrder();
    return true;
}
