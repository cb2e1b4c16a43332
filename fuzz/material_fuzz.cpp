// The module's material loader and inventory check on material files made from the input: the
// bytes up to the first 0x1E are "tolvamir1.txt" (pairs), the rest "tolvamir2.txt" (collections).
// The archive holding them is well formed; damaged archives are resdatfile_fuzz's business.
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/RESDATFILE.h"
#include "engine/Inventory.h"
#include "fuzz/FuzzSupport.h"
#include "material/Loader.h"
#include "tools/archive_writer/ArchiveWriter.h"

namespace {

// Level counts must only grow while the files are read.
class CountCheck : public LevelCountSink {
public:
    void SetLevelCounts(int32_t pairs, int32_t collections) override {
        if (pairs < pairs_ || (collections != 0 && collections < collections_)) std::abort();
        pairs_ = pairs;
        collections_ = collections;
    }

private:
    int32_t pairs_ = 0, collections_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScratchFile file("tvx_fuzz_material");
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\x1E');
    const std::string pairs = input.substr(0, split);
    const std::string collections = split == std::string::npos ? std::string() : input.substr(split + 1);
    const std::string bytes =
        BuildArchive({{kPairsMaterialFile, pairs, 1}, {kCollectionsMaterialFile, collections, 1}});
    file.Write(bytes.data(), bytes.size());

    RESDATFILE archive(file.Path());
    CVektorPoziomow material;
    int32_t pairLevels = 0, collectionLevels = 0;
    std::vector<int32_t> elementUsed;
    CountCheck counts;
    const bool loaded = LoadMaterial(archive, material, pairLevels, collectionLevels, elementUsed, &counts);

    if (material.levels.size() != material.mapping.size()) std::abort();
    for (const CPoziom& level : material.levels)
        for (const CZestaw& set : level.sets)
            if (set.count < 0 || set.count > CZestaw::kMaxElements) std::abort();
    if (loaded) {
        if (static_cast<size_t>(pairLevels) + static_cast<size_t>(collectionLevels) != material.levels.size())
            std::abort();
        if (material.kindOrder != std::vector<int32_t>{kKindPairs, kKindCollections}) std::abort();
        MissingResources(archive, material);
    }
    return 0;
}
