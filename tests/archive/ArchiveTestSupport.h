#pragma once
// Helpers shared by the archive, material and inventory tests: a private temporary folder, archive
// files written into it, and the module log redirected into it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "archive/RESDATFILE.h"
#include "support/Log.h"
#include "tools/archive_writer/ArchiveWriter.h"

namespace tvxtest {

// A folder of its own for one test, removed with everything in it at the end.
class TempDir {
public:
    explicit TempDir(const std::string& prefix) {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        if (!path_.empty()) std::filesystem::remove_all(path_);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string file = path_ + "/" + name;
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

private:
    std::string path_;
};

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An archive written by the archive writer and opened by the reader.
inline std::unique_ptr<RESDATFILE> OpenArchive(const TempDir& dir, const std::vector<ArchiveEntryIn>& entries) {
    return std::make_unique<RESDATFILE>(dir.Write("tvx_Tolvamir.dat", BuildArchive(entries)));
}

// The module log of the "tvx_Tolvamir" module inside `dir` (through APPDATA). Needs a backend for
// the clock (a HeadlessApp).
class CapturedLog {
public:
    explicit CapturedLog(const TempDir& dir) {
        std::filesystem::create_directories(dir.Path() + "/Quendel/Tevuno");
        setenv("APPDATA", dir.Path().c_str(), 1);
        LogInit(kModule);
    }
    ~CapturedLog() { unsetenv("APPDATA"); }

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
};

}  // namespace tvxtest
