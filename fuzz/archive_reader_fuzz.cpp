// tvxpack's strict archive reader on an archive file holding the input, and the `list` and
// `check` commands on it.
#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "tools/archive_writer/ArchiveReader.h"
#include "tools/archive_writer/ArchiveWriter.h"
#include "tools/tvxpack/Tvxpack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScratchFile file("tvx_fuzz_archive_reader");
    file.Write(data, size);
    ArchiveFile archive = ArchiveFile::Open(file.Path());
    const ArchiveDirectory& d = archive.Directory();

    // The directory never reaches past the block or the file.
    const size_t limit = std::min<size_t>(size, static_cast<size_t>(kDirectoryBlockSize));
    if (d.directoryEnd > std::max<size_t>(limit, 4)) std::abort();
    for (size_t i = 0; i < d.records.size(); ++i) {
        const ArchiveRecord& r = d.records[i];
        if (r.recordPosition + r.name.size() + 17 > d.directoryEnd) std::abort();
        const int found = d.Find(r.name);
        if (found < 0 || d.records[static_cast<size_t>(found)].key != r.key) std::abort();
        try {
            const std::string bytes = archive.ReadData(i);
            if (!r.dataInFile || bytes.size() != static_cast<size_t>(r.size)) std::abort();
        } catch (const std::runtime_error&) {
            if (r.dataInFile) std::abort();
        }
    }

    std::ostringstream out, err;
    RunTvxpack({"list", file.Path()}, {out, err, false});
    RunTvxpack({"check", file.Path()}, {out, err, false});
    return 0;
}
