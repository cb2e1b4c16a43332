/*
 * Builds resource archives, either as bytes in memory or streamed to disk. Both ways begin in
 * OrderEntries, which refuses bad names, sorts by lower-cased name and fixes the directory size,
 * so the first data offset is known before any data is seen. PlanArchive takes the sizes up front;
 * the streaming WriteArchiveFile learns them as the source delivers its pieces and fills in the
 * directory afterwards. TemporaryArchive holds the unfinished file, which takes the destination's
 * place in Commit. The raw functions at the end skip these checks and emit records as given.
 */
#include "tools/archive_writer/ArchiveWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "toolkit/Cp1250.h"
#include "toolkit/Translate.h"
#include "tools/tvxpack/EntryNames.h"

namespace {

// Unsigned, so the uint64_t sizes and offsets compare with it directly before they are narrowed to
// int32_t.
constexpr uint64_t kInt32Max = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());

// Names in messages are shown as UTF-8, the way the user typed or saw them, with their control
// bytes escaped as list shows them and a long one cut.
std::string Shown(std::string_view cp1250) {
    return "\"" + ShownText(EntryNameToUtf8(cp1250)) + "\"";
}

// The casts matter where char is signed: the CP1250 letter 0xB9 would then count as -71 and sort
// before "a" (97), while the directory needs it after, as 185.
bool ByteLess(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

}  // namespace

// Shifting gives little-endian bytes on any host: 0x00010203 becomes 03 02 01 00. Negative numbers
// arrive converted to unsigned, so -1 becomes FF FF FF FF.
void AppendInt32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Overwrites four existing bytes and never lengthens the string: in 10 bytes the last position
// accepted is 6.
void PutInt32(std::string& bytes, size_t position, uint32_t value) {
    if (position + 4 > bytes.size()) throw std::out_of_range("PutInt32 past the end of the bytes");
    for (int i = 0; i < 4; ++i) bytes[position + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint32_t GetUint32(std::string_view bytes, size_t position) {
    if (position + 4 > bytes.size()) throw std::out_of_range("GetUint32 past the end of the bytes");
    uint32_t v = 0;
    // Starts with the most significant byte, which is stored last. Without the cast a byte such as
    // 0xFF could be sign-extended and set all the higher bits.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[position + i]);
    return v;
}

uint8_t TypeFromName(std::string_view name) {
    std::string lower = Cp1250LowerCase(name);
    // The final path component starts after the last separator or drive colon.
    size_t start = lower.find_last_of("\\/:");
    // A dot before this point belongs to a folder: in "a.txt\b" the dot is at 1 and the final
    // component starts at 6, so the result is 255.
    start = start == std::string::npos ? 0 : start + 1;
    size_t dot = lower.rfind('.');
    if (dot == std::string::npos || dot < start) return 255;
    // Runs from the last dot, so "x.txt.bak" gives ".bak" and 255. The view points into `lower`
    // and is valid as long as that string is.
    std::string_view ext(lower.data() + dot, lower.size() - dot);
    if (ext == ".txt") return 1;
    if (ext == ".jpg" || ext == ".jpeg") return 2;
    if (ext == ".wav") return 3;
    if (ext == ".bmp") return 4;
    return 255;
}

namespace {

// The directory order of `names` (by lower-cased name) and the size of the directory they make.
// Throws as PlanArchive for the names.
struct DirectoryOrder {
    std::vector<size_t> order;
    // The 4 bytes of the entry count, which are there even without entries.
    uint64_t directorySize = 4;
};

DirectoryOrder OrderEntries(const std::vector<std::string>& names) {
    if (names.size() > kInt32Max) throw std::runtime_error(Tr("Too many entries for one archive"));
    DirectoryOrder d;
    std::vector<std::string> keys(names.size());
    d.order.resize(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i].empty()) throw std::runtime_error(Tr("An archive entry needs a name"));
        if (names[i].find('\0') != std::string::npos)
            throw std::runtime_error(
                Fmt(Tr("Entry name %s holds a NUL byte"), Shown(names[i].substr(0, names[i].find('\0')))));
        keys[i] = Cp1250LowerCase(names[i]);
        d.order[i] = i;
        // Beside the name a record takes 17 bytes: 4 reserved, 1 NUL and 12 for offset, size and
        // type. A single entry with a 9-byte name makes a directory of 4 + 26 = 30 bytes.
        // AppendRecord must write exactly as much.
        d.directorySize += names[i].size() + 17;
    }
    if (d.directorySize > static_cast<uint64_t>(kDirectoryBlockSize))
        throw std::runtime_error(Fmt(Tr("The directory of %zu entries needs %llu bytes, more than the %lld bytes a "
                                        "reader parses as directory; use fewer entries or shorter names"),
                                     names.size(), static_cast<unsigned long long>(d.directorySize),
                                     static_cast<long long>(kDirectoryBlockSize)));

    // Sorts indexes and leaves the names where they are, so one index still addresses the caller's
    // names, sizes, types and data.
    std::sort(d.order.begin(), d.order.end(), [&](size_t a, size_t b) { return ByteLess(keys[a], keys[b]); });
    // Equal keys are neighbours after the sort, so comparing each with the one before finds every
    // clash: "A.txt" and "a.TXT" both have the key "a.txt".
    for (size_t k = 1; k < d.order.size(); ++k)
        if (keys[d.order[k]] == keys[d.order[k - 1]])
            throw std::runtime_error(
                Fmt(Tr("Entry names %s and %s differ only in letter case; a reader could find only one of them"),
                    Shown(names[d.order[k - 1]]), Shown(names[d.order[k]])));
    return d;
}

// Throws unless an entry of `size` bytes may start at `offset`.
void CheckPlacement(const std::string& name, uint64_t offset, uint64_t size) {
    if (size > kInt32Max)
        throw std::runtime_error(Fmt(Tr("Entry %s has %llu bytes; an entry size must fit a signed 32-bit number"),
                                     Shown(name), static_cast<unsigned long long>(size)));
    // Just the start has to fit, not the end: 5000 bytes starting at 2147483000 are accepted, and
    // the entry after them is refused.
    if (offset > kInt32Max)
        throw std::runtime_error(Fmt(Tr("Entry %s would start at byte %llu; an offset must fit a signed 32-bit number, "
                                        "so the archive is too large"),
                                     Shown(name), static_cast<unsigned long long>(offset)));
}

void AppendRecord(std::string& out, const std::string& name, const PlannedRecord& r, uint8_t type) {
    AppendInt32(out, 0);
    out += name;
    out += '\0';
    AppendInt32(out, static_cast<uint32_t>(r.offset));
    AppendInt32(out, static_cast<uint32_t>(r.size));
    AppendInt32(out, type);
}

std::string Errno(int err) {
    return std::strerror(err);
}

// Refuses a destination that renaming the archive over would destroy: anything that exists and
// is neither a regular file nor a symbolic link to one.
void CheckDestination(const std::string& path) {
    struct stat st {};
    // lstat looks at the link itself. With stat a dangling link would give ENOENT and pass for a
    // free path.
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return;
        throw std::runtime_error(Fmt(Tr("Cannot write %s: %s"), path, Errno(errno)));
    }
    if (S_ISREG(st.st_mode)) return;
    if (S_ISLNK(st.st_mode)) {
        struct stat target {};
        if (::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode)) return;
        throw std::runtime_error(
            Fmt(Tr("Refusing to replace %s: it is a symbolic link that does not lead to a regular file"), path));
    }
    const char* format = S_ISDIR(st.st_mode) ? TrMark("Refusing to replace %s: it is a folder, not an archive file")
                         : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)
                             ? TrMark("Refusing to replace %s: it is a device, not an archive file")
                         : S_ISFIFO(st.st_mode) ? TrMark("Refusing to replace %s: it is a FIFO, not an archive file")
                         : S_ISSOCK(st.st_mode)
                             ? TrMark("Refusing to replace %s: it is a socket, not an archive file")
                             : TrMark("Refusing to replace %s: it is not a regular file, not an archive file");
    throw std::runtime_error(Fmt(Tr(format), path));
}

// A fresh temporary file beside the destination, removed again unless Commit renames it there.
class TemporaryArchive {
public:
    explicit TemporaryArchive(const std::string& destination) : destination_(destination) {
        const size_t slash = destination.rfind('/');
        const std::string folder = slash == std::string::npos ? "" : destination.substr(0, slash + 1);
        const std::string base = slash == std::string::npos ? destination : destination.substr(slash + 1);
        // The temporary file shares the destination's folder because rename cannot cross file
        // systems. "dir/a.dat" gives "dir/.a.dat.XXXXXX"; without a slash the file goes into the
        // working directory. mkstemp replaces the X characters in place, so path_ ends up as the
        // real name.
        path_ = folder + "." + base + ".XXXXXX";
        const int fd = ::mkstemp(path_.data());
        if (fd < 0)
            throw std::runtime_error(
                Fmt(Tr("Cannot create a temporary file beside %s: %s"), destination, Errno(errno)));
        // mkstemp makes the file private; an archive gets the modes a newly created file gets.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
        file_ = ::fdopen(fd, "wb");
        if (!file_) {
            // close and unlink may change errno, so it is saved first. The cleanup is done by hand
            // because a destructor does not run for an object whose constructor throws.
            const int err = errno;
            ::close(fd);
            ::unlink(path_.c_str());
            throw std::runtime_error(Fmt(Tr("Cannot write %s: %s"), destination, Errno(err)));
        }
    }
    ~TemporaryArchive() {
        if (file_) std::fclose(file_);
        if (!committed_) ::unlink(path_.c_str());
    }
    TemporaryArchive(const TemporaryArchive&) = delete;
    TemporaryArchive& operator=(const TemporaryArchive&) = delete;

    void Write(std::string_view bytes) {
        // The stream buffers, so an error of the disk may show up later, in Seek, Flush or Commit,
        // which check for it too.
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) Fail(errno);
    }
    void Seek(uint64_t position) {
        if (std::fseek(file_, static_cast<long>(position), SEEK_SET) != 0) Fail(errno);
    }
    // Everything written reaches the file, for a reader that opens it by its path.
    void Flush() {
        if (std::fflush(file_) != 0) Fail(errno);
    }
    const std::string& Path() const { return path_; }
    void Commit() {
        // The order matters: the stream's buffer goes to the system, fsync pushes it to storage,
        // and only then does the rename show the archive under its final name. An earlier rename
        // could leave an incomplete archive there after a crash.
        if (std::fflush(file_) != 0 || ::fsync(fileno(file_)) != 0) Fail(errno);
        FILE* f = file_;
        // Cleared before fclose, because the stream is gone even when closing fails and the
        // destructor would close it a second time.
        file_ = nullptr;
        if (std::fclose(f) != 0) Fail(errno);
        if (std::rename(path_.c_str(), destination_.c_str()) != 0) Fail(errno);
        committed_ = true;
    }

private:
    [[noreturn]] void Fail(int err) {
        // EIO stands in when errno was left at 0, so the message still gives a reason.
        throw std::runtime_error(Fmt(Tr("Cannot write %s: %s"), destination_, Errno(err ? err : EIO)));
    }

    std::string destination_;
    std::string path_;
    FILE* file_ = nullptr;
    bool committed_ = false;
};

}  // namespace

std::vector<PlannedRecord> PlanArchive(const std::vector<std::string>& names, const std::vector<uint64_t>& sizes) {
    if (names.size() != sizes.size()) throw std::invalid_argument("PlanArchive: one size per name is needed");
    const DirectoryOrder d = OrderEntries(names);
    std::vector<PlannedRecord> plan;
    plan.reserve(d.order.size());
    // Offsets are a running sum from the end of the directory. For "b.txt" with 3 bytes and
    // "a.txt" with 5 the directory takes 4 + 22 + 22 = 48 bytes; "a.txt" comes first with input 1
    // at offset 48, then "b.txt" with input 0 at 53.
    uint64_t offset = d.directorySize;
    for (size_t i : d.order) {
        CheckPlacement(names[i], offset, sizes[i]);
        plan.push_back({i, static_cast<int32_t>(offset), static_cast<int32_t>(sizes[i])});
        offset += sizes[i];
    }
    return plan;
}

std::string BuildArchive(const std::vector<ArchiveEntryIn>& entries) {
    std::vector<std::string> names;
    std::vector<uint64_t> sizes;
    names.reserve(entries.size());
    sizes.reserve(entries.size());
    for (const ArchiveEntryIn& e : entries) {
        names.push_back(e.name);
        sizes.push_back(e.data.size());
    }
    std::vector<PlannedRecord> plan = PlanArchive(names, sizes);

    uint64_t total = 4;
    for (const ArchiveEntryIn& e : entries) total += e.name.size() + 17 + e.data.size();
    std::string out;
    out.reserve(total);
    AppendInt32(out, static_cast<uint32_t>(entries.size()));
    // Records and data are both appended in plan order; the offsets are right only as long as the
    // two loops agree.
    for (const PlannedRecord& r : plan) AppendRecord(out, entries[r.input].name, r, entries[r.input].type);
    for (const PlannedRecord& r : plan) out += entries[r.input].data;
    return out;
}

void WriteArchiveFile(const std::string& utf8Path, const std::vector<std::string>& names,
                      const std::vector<uint8_t>& types, const ArchiveDataSource& source, const ArchiveCheck& check) {
    if (names.size() != types.size()) throw std::invalid_argument("WriteArchiveFile: one type per name is needed");
    const DirectoryOrder d = OrderEntries(names);
    CheckDestination(utf8Path);
    TemporaryArchive file(utf8Path);

    // The data first, after room for the directory; the sizes are known once it is written.
    std::vector<PlannedRecord> plan;
    plan.reserve(d.order.size());
    // The names alone determine the directory size, so the data can begin at its final offset.
    file.Seek(d.directorySize);
    uint64_t offset = d.directorySize;
    for (size_t i : d.order) {
        // Size 0 tests the offset before the source is asked for data, and also covers an entry
        // whose source delivers no piece.
        CheckPlacement(names[i], offset, 0);
        uint64_t size = 0;
        source(i, [&](std::string_view piece) {
            // Counted before the write, so the piece that takes the entry over the limit is
            // refused before it reaches the file.
            size += piece.size();
            CheckPlacement(names[i], offset, size);
            file.Write(piece);
        });
        plan.push_back({i, static_cast<int32_t>(offset), static_cast<int32_t>(size)});
        offset += size;
    }

    std::string directory;
    directory.reserve(d.directorySize);
    AppendInt32(directory, static_cast<uint32_t>(names.size()));
    for (const PlannedRecord& r : plan) AppendRecord(directory, names[r.input], r, types[r.input]);
    file.Seek(0);
    // Fills exactly the room skipped by the first Seek, since the records hold the same names that
    // directorySize was summed from.
    file.Write(directory);
    if (check) {
        // Without the flush, part of the archive could still be in the stream's buffer when
        // `check` opens the file by its path.
        file.Flush();
        check(file.Path());
    }
    file.Commit();
}

void WriteArchiveFile(const std::string& utf8Path, const std::vector<ArchiveEntryIn>& entries,
                      const ArchiveCheck& check) {
    std::vector<std::string> names;
    std::vector<uint8_t> types;
    for (const ArchiveEntryIn& e : entries) {
        names.push_back(e.name);
        types.push_back(e.type);
    }
    // Each entry is handed over as one piece, straight from `entries`, without copying the data.
    WriteArchiveFile(
        utf8Path, names, types,
        [&](size_t i, const std::function<void(std::string_view)>& write) { write(entries[i].data); }, check);
}

size_t RawDirectorySize(const std::vector<RawRecord>& records) {
    size_t n = 4;
    // Must match what RawArchiveBytes writes: 16 bytes beside the name, and one more when the NUL
    // is there.
    for (const RawRecord& r : records) n += r.name.size() + (r.terminated ? 17 : 16);
    return n;
}

std::string RawArchiveBytes(int32_t count, const std::vector<RawRecord>& records, std::string_view tail) {
    std::string out;
    // The count is written as given and not compared with the number of records, so a wrong or
    // negative one can be produced.
    AppendInt32(out, static_cast<uint32_t>(count));
    for (const RawRecord& r : records) {
        AppendInt32(out, r.reserved);
        out += r.name;
        if (r.terminated) out += '\0';
        AppendInt32(out, static_cast<uint32_t>(r.offset));
        AppendInt32(out, static_cast<uint32_t>(r.size));
        AppendInt32(out, r.type);
    }
    out += tail;
    return out;
}
