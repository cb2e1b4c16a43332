#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/Streams.h"

class TImage;

// One entry of a resource archive's directory.
struct FILEENTRY {
    std::string name;    // CP1250, lower-cased: entry names are case-insensitive keys, e.g. pic\kot.jpg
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

    // ---- Entry data ----
    // How many of the entry's bytes the file holds: its size, less whatever reaches past the end of
    // the file; 0 for a size of 0 or less, a negative offset or an index that is not an entry.
    // Buffers are sized by this, never by the stored size alone, so a damaged size cannot make a
    // reader allocate more than the file holds.
    int64_t DeliverableSize(int32_t index) const;
    // Seeks to the entry's offset and reads at most min(size, capacity) bytes into target. Answers
    // the number of bytes read: less than the entry's size when the entry reaches past the end of
    // the file (a short read). Bytes of target beyond those read are left as they were.
    int64_t ReadEntryData(int32_t index, void* target, int64_t capacity) const;
    // True when the file holds every byte of the entry (a size of 0 or less holds nothing to miss).
    bool EntryComplete(int32_t index) const;

    // ---- Pictures ----
    // The image control's picture gets a new graphic (the previous one is released) that decodes
    // itself from a temporary copy of the entry's bytes; when the same bytes were decoded lately
    // for the same display size, the graphic gets a copy of those pixels instead of a second
    // decode. An index that is not an entry, or a null image, answers -1 and leaves the image
    // unchanged.
    //
    // JPEG: answers 1; a decoding error reaches the caller as EJPEG, and so does an entry that
    // reaches past the end of the file. The picture then holds the new, empty JPEG graphic.
    int LoadJpegEntry(int32_t index, TImage* image) const;
    // looseFile false: the archive entry `name`; -1 (image unchanged) when there is none.
    // looseFile true: the file at path `name` (CP1250), its kind chosen by its extension; -1 when
    // it does not exist. A file that exists but cannot be decoded raises the decoder's error.
    int LoadJpeg(const std::string& name, TImage* image, bool looseFile) const;
    // Bitmap: 1 decoded; 0 when the bytes are not a bitmap the decoder reads, or the entry reaches
    // past the end of the file; the picture then holds the new, empty bitmap. Nothing is raised.
    int LoadBitmapEntry(int32_t index, TImage* image) const;
    // As LoadJpeg, with LoadBitmapEntry's answers for an archive entry.
    int LoadBitmap(const std::string& name, TImage* image, bool looseFile) const;

    // ---- Sounds ----
    // flags: kSoundSync (returns when the sound has finished) or kSoundAsync (returns at once; the
    // sound plays until it ends or the next play stops it), from toolkit/Sound.h. Sounds go to the
    // current backend's sound device, so a backend must be installed.
    //
    // Stops whatever sound is playing, copies the entry into soundBuffer and plays it from there.
    // Non-zero played; 0 when the device rejects the wave (an empty or damaged one), when the entry
    // reaches past the end of the file, or when the index is not an entry. The stop comes first,
    // so an asynchronous sound never plays from a buffer that is being refilled.
    int PlaySoundEntry(int32_t index, uint32_t flags);
    // looseFile false: -1 when the archive has no entry `name`, and then nothing is stopped or
    // played; otherwise PlaySoundEntry's answer. looseFile true: plays the wave file at path `name`
    // (an empty name stops the current sound); -1 when the play fails.
    int PlaySound(const std::string& name, uint32_t flags, bool looseFile);

    std::string fileName;            // the path the object was constructed with
    std::vector<FILEENTRY> entries;  // sorted ascending by name; fixed after construction
    std::FILE* file = nullptr;       // open binary read handle, or null when the open failed
    int32_t status = -1;             // 0 open and directory read, -1 the file could not be opened
    // Receives the data of each sound played from the archive; exists only when status is 0.
    std::unique_ptr<TMemoryStream> soundBuffer;

    // Forgets the pictures decoded lately, so the next loads decode again (for measuring).
    void ForgetDecodedPictures() const;

private:
    struct DecodedPictures;
    // Pictures LoadJpegEntry decoded lately, to hand out again when the same bytes come back.
    mutable std::unique_ptr<DecodedPictures> decoded_;

    void ReadDirectory();
    int64_t FileLength() const;
    bool IsEntry(int32_t index) const { return index >= 0 && static_cast<size_t>(index) < entries.size(); }
    // The shared steps of LoadJpeg and LoadBitmap: a loose file, or the entry through loadEntry.
    int LoadPicture(const std::string& name, TImage* image, bool looseFile,
                    int (RESDATFILE::*loadEntry)(int32_t, TImage*) const) const;
};

// The engine's archive: "tvx_Tolvamir.dat" in the directory of the running program (not of the
// module library).
std::string EngineArchivePath();
