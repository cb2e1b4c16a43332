#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

// The entry point every target defines; libFuzzer calls it, and so does the plain driver
// (StandaloneMain.cpp) for each file it is given.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// One file under the temporary folder for readers that take a path. The name is unique to the
// process, so targets may run side by side; the file is removed when the process ends normally.
class ScratchFile {
public:
    explicit ScratchFile(const char* stem) {
        const char* tmp = std::getenv("TMPDIR");
        path_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + stem + "_XXXXXX";
        const int fd = mkstemp(path_.data());
        if (fd < 0) throw std::runtime_error("cannot create a scratch file");
        ::close(fd);
    }
    ~ScratchFile() { std::remove(path_.c_str()); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Replaces the file's bytes.
    void Write(const void* data, size_t size) {
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        if (!f) throw std::runtime_error("cannot write the scratch file");
        const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
        if (std::fclose(f) != 0 || !ok) throw std::runtime_error("cannot write the scratch file");
    }
    // ASCII, so it is the same text in CP1250 and UTF-8.
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};
