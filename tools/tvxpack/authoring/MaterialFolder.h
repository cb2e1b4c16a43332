#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/tvxpack/authoring/MaterialTable.h"

// A material folder as a therapist makes it with a file manager and a spreadsheet:
//
//   material.tsv (or material.csv)   the table of sets, see MaterialTable.h
//   pictures/<word>.<jpg|jpeg|png|webp|heic|heif>
//   recordings/<word>.<wav|flac|ogg|oga|mp3>
//   standard/...                     optional: own versions of the standard resources, under
//                                    their archive names (standard/wav/_ping_dobrze.wav, ...)
//
// File names are UTF-8, composed before they are matched (a Mac or a phone writes "ó" as "o" and
// a combining accent). A word's file is found by its name without the extension, compared without
// regard to letter case, with "_" standing for a space. Symbolic links inside the folder (the
// subfolders themselves, the table, the files) are skipped and named unless links are followed,
// as `tvxpack create` treats them.

inline constexpr const char* kPicturesFolder = "pictures";
inline constexpr const char* kRecordingsFolder = "recordings";
inline constexpr const char* kStandardFolder = "standard";

// A table of sets larger than this is not read: 100,000 sets take some 3 MB.
inline constexpr uint64_t kMaxTableBytes = 4ull * 1024 * 1024;

// One word of the table and its files.
struct FolderWord {
    std::string utf8;  // as first written in the table
    std::string cp1250;
    int line = 0, column = 0;                     // where the table first names it
    std::vector<std::filesystem::path> pictures;  // every matching file; one is right
    std::vector<std::filesystem::path> recordings;
    std::string PictureEntry() const;    // pic\<word>.jpg, spaces as "_", CP1250
    std::string RecordingEntry() const;  // wav\<word>.wav
};

struct MaterialFolder {
    std::filesystem::path root;
    MaterialTable table;
    std::vector<FolderWord> words;      // every distinct word, in table order
    std::vector<std::string> problems;  // the folder's and the table's problems, one sentence each (UTF-8)
    size_t omittedProblems = 0;         // the table's problems beyond those it kept
    std::vector<std::string> notes;     // unused files and the like
    std::map<std::string, std::filesystem::path> standard;  // CP1250 archive name -> own file

    FolderWord* Find(const std::string& cp1250Word);  // by the word's key; null when absent
};

// The lower-cased key a word or a file name stem is matched by (CP1250, "_" as a space).
std::string WordKey(const std::string& cp1250);

// Reads the folder's table and lists its files. Problems are collected, never thrown.
MaterialFolder ReadMaterialFolder(const std::filesystem::path& folder, bool followLinks = false);

// Calls `file` for every regular file below `folder`, in path order, with the archive entry name
// it stands for: its path relative to `folder`, composed, backslashes between folders, CP1250 (""
// when the code page cannot hold it). Without `followLinks` symbolic links are not followed; what
// is passed over (a link, a link that leads nowhere or back to a folder that holds it, a special
// file) goes to `skipped` with the reason, when given.
void ForEachEntryFile(
    const std::filesystem::path& folder,
    const std::function<void(const std::filesystem::path& file, const std::string& cp1250Name)>& file,
    bool followLinks = true,
    const std::function<void(const std::filesystem::path& file, const std::string& why)>& skipped = nullptr);

// A file of a material folder open for reading, closed with the object: without `followLinks` a
// symbolic link is refused as it is opened, and anything but a regular file is refused rather
// than waited on (a FIFO).
class MaterialFile {
public:
    MaterialFile(const std::filesystem::path& file, bool followLinks);
    ~MaterialFile();
    MaterialFile(const MaterialFile&) = delete;
    MaterialFile& operator=(const MaterialFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Why() const { return why_; }  // why it is not open
    int Descriptor() const { return fd_; }
    uint64_t Size() const { return size_; }  // when it was opened
    // Fills `bytes` from `offset` on, in as few reads as the system allows; shorter at the file's
    // end. False with the reason in Why() on a read error.
    bool ReadAt(uint64_t offset, std::string& bytes);

private:
    int fd_ = -1;
    uint64_t size_ = 0;
    std::string why_;
};

// The whole file in one read, opened as MaterialFile opens it, when it holds at most `maxBytes`;
// false with the reason (its size against the limit, for one too large).
bool ReadFileBounded(const std::filesystem::path& file, uint64_t maxBytes, bool followLinks, std::string& bytes,
                     std::string& why);

// The whole file, links followed; false when it cannot be read.
bool ReadWholeFile(const std::filesystem::path& file, std::string& bytes);

// A size for messages: "3.4 MB", "512 kB", "17 bytes".
std::string ByteSize(uint64_t bytes);

// Whether `extension` (with its dot, any letter case) is one the folder's pictures or recordings
// may have.
bool IsPictureExtension(const std::string& extension);
// The pictures' endings, lower-case with their dot.
const std::vector<std::string>& PictureExtensions();
bool IsRecordingExtension(const std::string& extension);
