// The module's archive reader on an archive file holding the input: the directory, every entry's
// data and every text entry read line by line.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/RESDATFILE.h"
#include "archive/memistream.h"
#include "fuzz/FuzzSupport.h"
#include "material/Loader.h"
#include "toolkit/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScratchFile file("tvx_fuzz_resdatfile");
    file.Write(data, size);
    RESDATFILE archive(file.Path());
    if (archive.status != 0) std::abort();  // a regular file always opens

    const auto byName = [](const FILEENTRY& a, const FILEENTRY& b) { return a.name < b.name; };
    if (!std::is_sorted(archive.entries.begin(), archive.entries.end(), byName)) std::abort();
    for (int32_t i = 0; i < static_cast<int32_t>(archive.entries.size()); ++i) {
        const FILEENTRY& e = archive.entries[static_cast<size_t>(i)];
        // With duplicates the lookup may answer another entry of the same name.
        const int32_t found = archive.FindEntry(e.name);
        if (found < 0 || archive.entries[static_cast<size_t>(found)].name != e.name) std::abort();

        const int64_t n = archive.DeliverableSize(i);
        if (n < 0 || n > static_cast<int64_t>(size)) std::abort();
        std::vector<char> bytes(static_cast<size_t>(n));
        if (archive.ReadEntryData(i, bytes.data(), n) != n) std::abort();
        if (archive.EntryComplete(i) != (e.size <= 0 || n == e.size)) std::abort();

        memistream text(archive, e.name, false);
        if (text.size != archive.DeliverableSize(found) || text.complete != archive.EntryComplete(found)) std::abort();
        std::string line;
        try {
            while (text.ReadLine(line, kMaxMaterialLine))
                if (line.size() > kMaxMaterialLine) std::abort();
        } catch (const Exception&) {
            // a line longer than the limit
        }
    }
    if (archive.FindEntry("tolvamir1.txt") < 0) {
        // A missing entry reads as one empty line.
        memistream missing(archive, "tolvamir1.txt", false);
        std::string line;
        if (!missing.ReadLine(line, kMaxMaterialLine) || !line.empty() || missing.ReadLine(line, kMaxMaterialLine))
            std::abort();
    }
    return 0;
}
