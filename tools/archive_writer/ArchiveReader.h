#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// A strict reader of resource archives for the archive tool: it parses the directory without ever
// reading outside the directory block or the file, and reports everything that would mislead the
// module's own reader instead of guessing.

struct ArchiveRecord {
    std::string name;  // as stored, CP1250
    std::string key;   // the lower-cased name, the key the module looks entries up by
    int32_t offset = 0;
    int32_t size = 0;
    uint32_t storedType = 0;  // the whole 32-bit field
    uint8_t type = 255;       // the effective type: the low byte, or derived from the name when 255
    size_t recordPosition = 0;
    bool dataInFile = false;  // offset and size are not negative and the data lies inside the file
};

struct ArchiveDirectory {
    int64_t fileSize = 0;
    int32_t count = 0;                   // as stored
    std::vector<ArchiveRecord> records;  // the complete records, in file order
    size_t directoryEnd = 0;             // the byte after the last complete record
    std::vector<std::string> problems;   // one UTF-8 sentence each; empty for a sound archive

    // Index of the first record whose name equals `name` without regard to letter case (CP1250
    // mapping), or -1.
    int Find(std::string_view name) const;

    std::multimap<std::string, size_t> byKey;  // lower-cased name -> record index, file order within a key
};

// `block` holds the first min(fileSize, 262144) bytes of a file of fileSize bytes.
ArchiveDirectory ParseArchiveDirectory(std::string_view block, int64_t fileSize);

// An archive opened for reading: a file on disk or bytes in memory.
class ArchiveFile {
public:
    // Throws std::runtime_error when the file cannot be opened or read.
    static ArchiveFile Open(const std::string& utf8Path);
    static ArchiveFile FromBytes(std::string bytes);

    ArchiveFile(ArchiveFile&& other) noexcept;
    ArchiveFile& operator=(ArchiveFile&& other) noexcept;
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;
    ~ArchiveFile();

    const ArchiveDirectory& Directory() const { return directory_; }
    // An archive made by FromBytes has no file: Path() is then "(memory)" and Bytes() the archive.
    bool InMemory() const { return file_ == nullptr; }
    const std::string& Path() const { return path_; }    // UTF-8, as given to Open
    const std::string& Bytes() const { return bytes_; }  // empty for an archive on disk
    // The data of record `index`. Throws std::runtime_error when the record's data does not lie
    // inside the file or cannot be read.
    std::string ReadData(size_t index) const;

private:
    ArchiveFile() = default;
    void ReadRange(int64_t offset, int64_t size, std::string& out) const;

    std::string path_;
    FILE* file_ = nullptr;  // owned; null for an archive in memory
    std::string bytes_;
    ArchiveDirectory directory_;
};
