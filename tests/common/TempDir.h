#pragma once
// Private temporary folders for tests, files written into them and read back, and APPDATA pointed
// at one for the module's log.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace tvxtest {

// A folder of its own under the system's temporary folder, "<prefix>_" and a unique suffix (tests
// run in parallel), removed with everything in it when the object goes. A folder that cannot be
// made throws, so that no test writes anywhere else.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "tvx_test") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make the temporary folder " + pattern);
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    // A path inside the folder; `name` is UTF-8 and may hold subfolders.
    std::filesystem::path operator/(const std::string& name) const { return std::filesystem::path(path_) / name; }

    // Writes the bytes as the file `name` in the folder and answers the file's path.
    std::string Write(const std::string& name, const std::string& bytes) const {
        return Write(name, bytes.data(), bytes.size());
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        return Write(name, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

private:
    std::string Write(const std::string& name, const char* bytes, size_t size) const {
        const std::string file = path_ + "/" + name;
        std::ofstream(file, std::ios::binary).write(bytes, static_cast<std::streamsize>(size));
        return file;
    }

    std::string path_;
};

// The whole file; empty when it cannot be read.
inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Points APPDATA at `folder` while the object lives, with the host product's base folder
// (Quendel/Tevuno) made inside, where the module's log goes.
class AppDataAt {
public:
    explicit AppDataAt(const std::string& folder) {
        std::filesystem::create_directories(folder + "/Quendel/Tevuno");
        setenv("APPDATA", folder.c_str(), 1);
    }
    ~AppDataAt() { unsetenv("APPDATA"); }
    AppDataAt(const AppDataAt&) = delete;
    AppDataAt& operator=(const AppDataAt&) = delete;
};

}  // namespace tvxtest
