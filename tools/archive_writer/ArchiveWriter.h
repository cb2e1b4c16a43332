#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Producer side of the resource archive "tvx_Tolvamir.dat".
//
// Layout written: a signed 32-bit entry count, then one directory record per entry (4 reserved
// bytes, always zero; the CP1250 name and a NUL; offset, size and type as little-endian 32-bit
// numbers), then the entries' data one after the other in directory order. Records are sorted by
// the lower-cased name in plain unsigned byte order, the order the reader expects. The count and
// the records must lie within the first 262144 bytes of the file, because that block is all a
// reader ever parses as directory.

constexpr int64_t kDirectoryBlockSize = 262144;

struct ArchiveEntryIn {
    std::string name;  // CP1250, backslashes as separators, e.g. "pic\\kot.jpg"
    std::string data;
    uint8_t type = 255;  // 1 text, 2 JPEG, 3 WAV, 4 BMP; 255 lets the reader derive it from the name
};

// Where one entry lands in the archive.
struct PlannedRecord {
    size_t input;    // index into the names given to PlanArchive
    int32_t offset;  // from the start of the file
    int32_t size;
};

// Orders the entries by their lower-cased names and assigns data offsets; sizes[i] is the data
// size of names[i]. Throws std::runtime_error naming the cause when the directory does not fit
// the first 262144 bytes, an offset or size does not fit a signed 32-bit number, a name is empty
// or holds a NUL, or two names are equal once lower-cased.
std::vector<PlannedRecord> PlanArchive(const std::vector<std::string>& names, const std::vector<uint64_t>& sizes);

// The archive bytes for `entries`. Throws as PlanArchive.
std::string BuildArchive(const std::vector<ArchiveEntryIn>& entries);

// Hands the data of entry `input` to `write`, in as many consecutive pieces as it likes; throws
// std::runtime_error naming the cause when the data cannot be had.
using ArchiveDataSource = std::function<void(size_t input, const std::function<void(std::string_view piece)>& write)>;

// Writes the archive of the entries names[i] (typed types[i]) to utf8Path, streaming: the data of
// each entry goes from `source` straight into the file and the directory is written last, so the
// memory needed does not grow with the data. The file is first a fresh temporary file, created
// exclusively next to utf8Path (never a fixed name, so a link planted there is never followed),
// and renamed over utf8Path only when complete: on any error the temporary file is removed, an
// existing archive stays as it was, and std::runtime_error is thrown. A destination that exists
// and is neither a regular file nor a symbolic link to one (a folder, a device, a FIFO, a
// dangling link) is refused before anything is written; a link to a regular file is replaced
// by the archive, as renaming over a link does. Throws as PlanArchive for the names and sizes.
//
// `check`, when given, is called with the path of the complete temporary file before it is
// renamed: an exception it throws removes the file and propagates, so an archive that fails it is
// never written.
using ArchiveCheck = std::function<void(const std::string& temporaryPath)>;
void WriteArchiveFile(const std::string& utf8Path, const std::vector<std::string>& names,
                      const std::vector<uint8_t>& types, const ArchiveDataSource& source,
                      const ArchiveCheck& check = nullptr);
// The same for entries already in memory.
void WriteArchiveFile(const std::string& utf8Path, const std::vector<ArchiveEntryIn>& entries,
                      const ArchiveCheck& check = nullptr);

// The type a reader derives from an entry name: the extension of the final path component,
// compared without regard to letter case. 1 ".txt", 2 ".jpg"/".jpeg", 3 ".wav", 4 ".bmp", else 255.
uint8_t TypeFromName(std::string_view name);

// Little-endian 32-bit numbers, for building and damaging archive bytes.
void AppendInt32(std::string& out, uint32_t value);
void PutInt32(std::string& bytes, size_t position, uint32_t value);
uint32_t GetUint32(std::string_view bytes, size_t position);

// One directory record exactly as it should appear in the bytes, for building archives that the
// writer would refuse (duplicates, wrong offsets, unsorted, missing terminator).
struct RawRecord {
    std::string name;
    int32_t offset = 0;
    int32_t size = 0;
    uint32_t type = 255;
    uint32_t reserved = 0;
    bool terminated = true;  // false leaves out the NUL after the name
};

// count, then the records in the given order, then `tail` (entry data or anything else). The
// offset where `tail` starts is RawDirectorySize(records).
std::string RawArchiveBytes(int32_t count, const std::vector<RawRecord>& records, std::string_view tail = {});
size_t RawDirectorySize(const std::vector<RawRecord>& records);
