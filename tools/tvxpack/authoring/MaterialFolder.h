#pragma once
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
// File names are UTF-8. A word's file is found by its name without the extension, compared without
// regard to letter case, with "_" standing for a space.

inline constexpr const char* kPicturesFolder = "pictures";
inline constexpr const char* kRecordingsFolder = "recordings";
inline constexpr const char* kStandardFolder = "standard";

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
    std::vector<std::string> notes;     // unused files and the like
    std::map<std::string, std::filesystem::path> standard;  // CP1250 archive name -> own file

    FolderWord* Find(const std::string& cp1250Word);  // by the word's key; null when absent
};

// The lower-cased key a word or a file name stem is matched by (CP1250, "_" as a space).
std::string WordKey(const std::string& cp1250);

// Reads the folder's table and lists its files. Problems are collected, never thrown.
MaterialFolder ReadMaterialFolder(const std::filesystem::path& folder);

// Calls `file` for every regular file below `folder` with the archive entry name it stands for:
// its path relative to `folder`, backslashes between folders, CP1250 ("" when the code page cannot
// hold it).
void ForEachEntryFile(
    const std::filesystem::path& folder,
    const std::function<void(const std::filesystem::path& file, const std::string& cp1250Name)>& file);

// The whole file; false when it cannot be read.
bool ReadWholeFile(const std::filesystem::path& file, std::string& bytes);

// Whether `extension` (with its dot, any letter case) is one the folder's pictures or recordings
// may have.
bool IsPictureExtension(const std::string& extension);
bool IsRecordingExtension(const std::string& extension);
