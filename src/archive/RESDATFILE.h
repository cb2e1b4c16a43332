#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/Streams.h"

// One entry of a resource archive's directory.
struct FILEENTRY {
    std::string name;  // CP1250, lower-cased: entry names are case-insensitive keys, e.g. pic\kot.jpg
    int32_t size = 0;    // bytes of the entry's data, as stored (not checked against the file)
    int32_t offset = 0;  // position of the data from the start of the file, as stored
    uint8_t type = 255;  // 1 text, 2 JPEG, 3 WAV, 4 BMP, 255 unknown

    FILEENTRY() = default;
    // A stored type of 255 is derived from the name's extension (.jpg/.jpeg, .txt, .wav, .bmp);
    // any other type is kept as it is.
    FILEENTRY(std::string lowerName, int32_t size, int32_t offset, uint8_t storedType);
};

// Reads one resource archive: a signed 32-bit entry count at position 0, then the directory
// records, all within the first DirectoryBlockSize bytes; each record is 4 reserved bytes, the
// NUL-terminated name, and the 32-bit offset, size and type of the entry's data (little-endian).
//
// The file stays open for the object's lifetime and every read seeks first, so no caller relies on
// the file position. Entries are sorted by their lower-cased names in byte order; FindEntry answers
// an index or -1 (0 is a valid index). A file that cannot be opened leaves status -1, no entries
// and no sound buffer; nothing is raised.
//
// A damaged directory is read up to its last complete record: a record that would run past the
// bytes the file holds (or past the block), or a name whose NUL is not within them, ends the
// directory there. Nothing outside the block's bytes read from the file is ever looked at.
class RESDATFILE {
public:
    static constexpr int32_t DirectoryBlockSize = 0x40000;  // 256 KiB

    // path: CP1250, "/" between folders.
    explicit RESDATFILE(const std::string& path);
    ~RESDATFILE();
    RESDATFILE(const RESDATFILE&) = delete;
    RESDATFILE& operator=(const RESDATFILE&) = delete;

    // Index into entries of the entry named name (compared case-insensitively), or -1.
    int32_t FindEntry(const std::string& name) const;

    std::string fileName;             // the path the object was constructed with
    std::vector<FILEENTRY> entries;   // sorted ascending by name; fixed after construction
    std::FILE* file = nullptr;        // open binary read handle, or null when the open failed
    int32_t status = -1;              // 0 open and directory read, -1 the file could not be opened
    // Receives the data of each sound played from the archive; exists only when status is 0.
    std::unique_ptr<TMemoryStream> soundBuffer;

private:
    void ReadDirectory();
};

// The engine's archive: "tvx_Tolvamir.dat" in the directory of the running program (not of the
// module library).
std::string EngineArchivePath();
