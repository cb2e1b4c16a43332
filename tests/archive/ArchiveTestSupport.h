#pragma once
// Helpers shared by the archive, material and inventory tests: archive files written into a private
// temporary folder, and the module log redirected into it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "archive/RESDATFILE.h"
#include "support/Log.h"
#include "tests/common/TempDir.h"
#include "tools/archive_writer/ArchiveWriter.h"

namespace tvxtest {

// An archive written by the archive writer and opened by the reader.
inline std::unique_ptr<RESDATFILE> OpenArchive(const TempDir& dir, const std::vector<ArchiveEntryIn>& entries) {
    return std::make_unique<RESDATFILE>(dir.Write("tvx_Tolvamir.dat", BuildArchive(entries)));
}

// The module log of the "tvx_Tolvamir" module inside `dir` (through APPDATA). Needs a backend for
// the clock (a HeadlessApp).
class CapturedLog {
public:
    explicit CapturedLog(const TempDir& dir) : appData_(dir.Path()) { LogInit(kModule); }

    // The texts of the records so far, without the time and " > ", CP1250. A record whose text
    // holds line feeds stays one text, with "\n" for its inner line ends.
    std::vector<std::string> Records() const {
        std::string bytes = ReadBytes(LogDayFile(kModule));
        std::vector<std::string> records;
        size_t pos = 0;
        while (pos < bytes.size()) {
            size_t end = bytes.find("\r\n", pos);
            if (end == std::string::npos) end = bytes.size();
            const std::string line = bytes.substr(pos, end - pos);
            // "hh:mm:ss > " starts every record; other lines continue the record before them.
            const bool starts = line.size() >= 11 && line[2] == ':' && line[5] == ':' && line.compare(8, 3, " > ") == 0;
            if (starts || records.empty())
                records.push_back(starts ? line.substr(11) : line);
            else
                records.back() += "\n" + line;
            pos = end + 2;
        }
        return records;
    }

    static constexpr const char* kModule = "tvx_Tolvamir";

private:
    AppDataAt appData_;
};

}  // namespace tvxtest
