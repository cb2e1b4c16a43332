/*
 * Reads an archive's directory from the start of a file or of a byte string, and then the data of
 * single entries. Open and FromBytes both pass the leading bytes and the full size to
 * ParseArchiveDirectory, which builds the records, an index by lower-cased name and a list of
 * problems. A damaged directory does not throw: the records read before the damage stay usable and
 * the problems say what is wrong. Failures to open or read do throw. Find turns a name into the
 * index that ReadData takes.
 */
#include "tools/archive_writer/ArchiveReader.h"

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "toolkit/Cp1250.h"
#include "toolkit/Translate.h"
#include "tools/archive_writer/ArchiveWriter.h"
#include "tools/tvxpack/EntryNames.h"

namespace {

// A name as a message shows it: its control bytes escaped as list shows them, a long one cut.
std::string Shown(std::string_view cp1250) {
    return "\"" + ShownText(EntryNameToUtf8(cp1250)) + "\"";
}

// k counts from 0 and the message from 1: k = 0 of 12 reads "Record 1 of 12".
std::string RecordLabel(size_t k, int32_t count) {
    return Fmt(Tr("Record %zu of %d"), k + 1, static_cast<int>(count));
}

}  // namespace

// The name is folded the same way as the stored keys, so letter case does not matter. Answers -1
// when there is no such entry; check for it before passing the result to ReadData, whose index is
// unsigned.
int ArchiveDirectory::Find(std::string_view name) const {
    auto it = byKey.find(Cp1250LowerCase(name));
    return it == byKey.end() ? -1 : static_cast<int>(it->second);
}

// block holds the file's leading bytes, while fileSize is the size of the whole file and serves to
// check where the entries' data lies.
ArchiveDirectory ParseArchiveDirectory(std::string_view block, int64_t fileSize) {
    ArchiveDirectory dir;
    dir.fileSize = fileSize;
    // A caller may pass more than the directory block; cutting it makes a record that crosses the
    // boundary a reported problem.
    if (block.size() > static_cast<size_t>(kDirectoryBlockSize)) block = block.substr(0, kDirectoryBlockSize);
    const size_t limit = block.size();
    // Which boundary a record ran into, for the message.
    const std::string boundary =
        fileSize <= kDirectoryBlockSize
            ? Fmt(TrN("the end of the file (%lld byte)", "the end of the file (%lld bytes)",
                      static_cast<unsigned long>(fileSize)),
                  static_cast<long long>(fileSize))
            : Fmt(Tr("the directory block (the first %lld bytes)"), static_cast<long long>(kDirectoryBlockSize));
    if (limit < 4) {
        dir.problems.push_back(Fmt(TrN("The file has %lld byte, too few to hold the entry count: not an archive",
                                       "The file has %lld bytes, too few to hold the entry count: not an archive",
                                       static_cast<unsigned long>(fileSize)),
                                   static_cast<long long>(fileSize)));
        return dir;
    }
    // The cast brings back the sign: stored bytes FF FF FF FF give -1, caught below.
    dir.count = static_cast<int32_t>(GetUint32(block, 0));
    dir.directoryEnd = 4;
    if (dir.count < 0) {
        dir.problems.push_back(Fmt(Tr("The entry count is negative (%d): the module would see an empty archive"),
                                   static_cast<int>(dir.count)));
        return dir;
    }

    // A record is 4 bytes that are skipped here, the name, a NUL, then three 4-byte numbers. With
    // the 5-letter name "a.bmp" at pos 4, the name starts at 8, the NUL is at 13, the numbers
    // start at 14 and the next record at 26.
    size_t pos = 4;
    // The next record's place is known only from this one's name length, so a broken record ends
    // the walk. Nothing is reserved from count, so a huge false count costs no memory and stops at
    // the limit.
    for (int32_t k = 0; k < dir.count; ++k) {
        const std::string label = RecordLabel(static_cast<size_t>(k), dir.count);
        // Equality fails too, as at least the NUL must follow the 4 bytes; this also keeps the
        // length given to memchr from wrapping below zero.
        if (pos + 4 >= limit) {
            dir.problems.push_back(Fmt(Tr("%s would start at byte %zu, with no room left before %s: the entry count is "
                                          "too large or the directory is cut off"),
                                       label, pos, boundary));
            break;
        }
        const char* nameStart = block.data() + pos + 4;
        const void* nul = std::memchr(nameStart, '\0', limit - (pos + 4));
        if (!nul) {
            dir.problems.push_back(
                Fmt(Tr("%s (at byte %zu): its name has no terminating NUL before %s"), label, pos, boundary));
            break;
        }
        size_t nameLength = static_cast<const char*>(nul) - nameStart;
        size_t numbers = pos + 4 + nameLength + 1;
        std::string name(nameStart, nameLength);
        // A record that ends exactly at the limit is accepted.
        if (numbers + 12 > limit) {
            dir.problems.push_back(Fmt(Tr("%s %s (at byte %zu): its offset, size and type run past %s"), label,
                                       Shown(name), pos, boundary));
            break;
        }
        ArchiveRecord r;
        r.name = name;
        r.key = Cp1250LowerCase(name);
        r.offset = static_cast<int32_t>(GetUint32(block, numbers));
        r.size = static_cast<int32_t>(GetUint32(block, numbers + 4));
        r.storedType = GetUint32(block, numbers + 8);
        // Only the low byte counts, so a stored 0x101 is type 1. The value 255 means the type is
        // taken from the name, using the lower-cased key set above.
        r.type = static_cast<uint8_t>(r.storedType & 0xFF);
        if (r.type == 255) r.type = TypeFromName(r.key);
        r.recordPosition = pos;
        // Added in 64 bits, since offset 2147483647 plus size 1 would overflow 32. Data that ends
        // exactly at the end of the file is inside it.
        r.dataInFile =
            r.offset >= 0 && r.size >= 0 && static_cast<int64_t>(r.offset) + static_cast<int64_t>(r.size) <= fileSize;
        dir.records.push_back(std::move(r));
        pos = numbers + 12;
    }
    // After a break this is the start of the record that failed, which is the end of the last
    // complete one.
    dir.directoryEnd = pos;

    // A second pass, because the overlap test needs the final directoryEnd, known only after the
    // walk.
    for (size_t i = 0; i < dir.records.size(); ++i) {
        const ArchiveRecord& r = dir.records[i];
        const std::string label = RecordLabel(i, dir.count) + " " + Shown(r.name);
        if (r.name.empty()) dir.problems.push_back(Fmt(Tr("%s has an empty name"), RecordLabel(i, dir.count)));
        // Tested first because dataInFile is false for negative numbers too, and they would get
        // the wrong message. It also makes the cast of the offset to size_t below harmless.
        if (r.offset < 0 || r.size < 0) {
            dir.problems.push_back(Fmt(Tr("%s has a negative offset or size (offset %d, size %d)"), label,
                                       static_cast<int>(r.offset), static_cast<int>(r.size)));
        } else if (!r.dataInFile) {
            dir.problems.push_back(
                Fmt(Tr("%s: its data (bytes %d to %lld) reaches past the end of the file (%lld bytes)"), label,
                    static_cast<int>(r.offset), static_cast<long long>(static_cast<int64_t>(r.offset) + r.size),
                    static_cast<long long>(fileSize)));
        } else if (r.size > 0 && static_cast<size_t>(r.offset) < dir.directoryEnd) {
            // With a directory that ends at byte 26, data at byte 20 is reported; an entry of size
            // 0 has no bytes to overlap and is not.
            dir.problems.push_back(
                Fmt(Tr("%s: its data starts at byte %d, inside the directory (which ends at byte %zu)"), label,
                    static_cast<int>(r.offset), static_cast<size_t>(dir.directoryEnd)));
        }
        // Looked up before the record is added, or each one would find itself. emplace does not
        // replace a record already stored under the key.
        auto same = dir.byKey.find(r.key);
        if (same != dir.byKey.end())
            dir.problems.push_back(
                Fmt(Tr("%s has the same name as record %zu %s (names compare without regard to letter case)"), label,
                    same->second + 1, Shown(dir.records[same->second].name)));
        dir.byKey.emplace(r.key, i);
    }
    return dir;
}

ArchiveFile ArchiveFile::Open(const std::string& utf8Path) {
    ArchiveFile a;
    a.path_ = utf8Path;
    // From here a owns the handle, so the throws below close the file through its destructor.
    a.file_ = std::fopen(utf8Path.c_str(), "rb");
    if (!a.file_) throw std::runtime_error(Fmt(Tr("Cannot open %s: %s"), ShownPath(utf8Path), std::strerror(errno)));
    if (fseeko(a.file_, 0, SEEK_END) != 0)
        throw std::runtime_error(Fmt(Tr("Cannot read %s: %s"), ShownPath(utf8Path), std::strerror(errno)));
    off_t size = ftello(a.file_);
    if (size < 0) throw std::runtime_error(Fmt(Tr("Cannot read %s: %s"), ShownPath(utf8Path), std::strerror(errno)));
    std::string block;
    // An empty file gives an empty block, which the parser reports as a problem instead of failing
    // here.
    a.ReadRange(0, std::min<int64_t>(size, kDirectoryBlockSize), block);
    a.directory_ = ParseArchiveDirectory(block, size);
    return a;
}

ArchiveFile ArchiveFile::FromBytes(std::string bytes) {
    ArchiveFile a;
    a.path_ = "(memory)";
    // Moved before parsing, so both the view and the size below must come from a.bytes_; the
    // parameter no longer holds the data.
    a.bytes_ = std::move(bytes);
    a.directory_ = ParseArchiveDirectory(
        std::string_view(a.bytes_).substr(0, std::min<size_t>(a.bytes_.size(), kDirectoryBlockSize)),
        static_cast<int64_t>(a.bytes_.size()));
    return a;
}

// The source's handle becomes null, so its destructor does not close the file a second time.
ArchiveFile::ArchiveFile(ArchiveFile&& other) noexcept
    : path_(std::move(other.path_)),
      file_(std::exchange(other.file_, nullptr)),
      bytes_(std::move(other.bytes_)),
      directory_(std::move(other.directory_)) {}

ArchiveFile& ArchiveFile::operator=(ArchiveFile&& other) noexcept {
    // Without this test, assigning an object to itself would close the file and keep the closed
    // handle.
    if (this != &other) {
        if (file_) std::fclose(file_);
        path_ = std::move(other.path_);
        file_ = std::exchange(other.file_, nullptr);
        bytes_ = std::move(other.bytes_);
        directory_ = std::move(other.directory_);
    }
    return *this;
}

ArchiveFile::~ArchiveFile() {
    if (file_) std::fclose(file_);
}

// The range is the caller's duty: Open derives it from the file size, ReadData from dataInFile.
// Though const, it moves the shared file position, so two threads must not read through one object
// at once.
void ArchiveFile::ReadRange(int64_t offset, int64_t size, std::string& out) const {
    // No handle means the archive lives in bytes_.
    if (!file_) {
        out.assign(bytes_, static_cast<size_t>(offset), static_cast<size_t>(size));
        return;
    }
    // Gives fread its room, and out.size() is then the count it must reach: a short read, as from
    // a file that shrank after Open, throws.
    out.resize(static_cast<size_t>(size));
    if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0 ||
        std::fread(out.data(), 1, out.size(), file_) != out.size())
        throw std::runtime_error(Fmt(Tr("Cannot read %lld bytes at byte %lld of %s"), static_cast<long long>(size),
                                     static_cast<long long>(offset), ShownPath(path_)));
}

std::string ArchiveFile::ReadData(size_t index) const {
    if (index >= directory_.records.size()) throw std::out_of_range("ReadData: no such record");
    const ArchiveRecord& r = directory_.records[index];
    // The parser keeps such records for listing, so the check has to come before the offset and
    // size are used.
    if (!r.dataInFile)
        throw std::runtime_error(Fmt(Tr("Entry %s claims bytes outside the file (offset %d, size %d)"), Shown(r.name),
                                     static_cast<int>(r.offset), static_cast<int>(r.size)));
    std::string out;
    ReadRange(r.offset, r.size, out);
    return out;
}
