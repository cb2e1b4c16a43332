/*
 * Turns a list of named entries into the bytes of a resource archive and puts them on disk.
 * Planning comes first: it checks names and sizes, sorts the entries and fixes their offsets
 * before a byte is emitted. Building then walks that plan twice, once for the directory records
 * and once for the data, so both follow one order. The disk writer starts from the finished bytes,
 * so an archive the plan refuses leaves the file system untouched. The raw functions at the end
 * skip the planning and its checks and emit records just as given.
 */
#include "tools/archive_writer/ArchiveWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "toolkit/Cp1250.h"

namespace {

constexpr uint64_t kInt32Max = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());

// Names in messages are shown as UTF-8, the way the user typed or saw them.
std::string Shown(std::string_view cp1250) {
    return "\"" + Cp1250ToUtf8(cp1250) + "\"";
}

// Compares as unsigned bytes because char may be signed: byte 0xB9 would then be negative and sort
// before 'a' (0x61) instead of after it, and a reader expecting byte order would miss entries.
bool ByteLess(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

}  // namespace

// The lowest byte goes first whatever the host's byte order: 0x01020304 is appended as 04 03 02
// 01. Negative values arrive as their two's complement bits, so -1 becomes four FF bytes.
void AppendInt32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutInt32(std::string& bytes, size_t position, uint32_t value) {
    if (position + 4 > bytes.size()) throw std::out_of_range("PutInt32 past the end of the bytes");
    for (int i = 0; i < 4; ++i) bytes[position + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint32_t GetUint32(std::string_view bytes, size_t position) {
    if (position + 4 > bytes.size()) throw std::out_of_range("GetUint32 past the end of the bytes");
    uint32_t v = 0;
    // Starts with the highest byte, which is stored last, and shifts it up as the lower ones
    // follow: bytes 10 27 00 00 give 0x2710, or 10000. The cast keeps bytes above 0x7F from being
    // sign-extended over the bits already gathered.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[position + i]);
    return v;
}

uint8_t TypeFromName(std::string_view name) {
    std::string lower = Cp1250LowerCase(name);
    // The final path component starts after the last separator or drive colon.
    size_t start = lower.find_last_of("\\/:");
    start = start == std::string::npos ? 0 : start + 1;
    size_t dot = lower.rfind('.');
    // A dot before the final component belongs to a folder: in "dir.txt\kot" the dot is at 3 and
    // the component starts at 8, so the result is 255.
    if (dot == std::string::npos || dot < start) return 255;
    std::string_view ext(lower.data() + dot, lower.size() - dot);
    if (ext == ".txt") return 1;
    if (ext == ".jpg" || ext == ".jpeg") return 2;
    if (ext == ".wav") return 3;
    if (ext == ".bmp") return 4;
    return 255;
}

std::vector<PlannedRecord> PlanArchive(const std::vector<std::string>& names, const std::vector<uint64_t>& sizes) {
    if (names.size() != sizes.size()) throw std::invalid_argument("PlanArchive: one size per name is needed");
    if (names.size() > kInt32Max) throw std::runtime_error("Too many entries for one archive");

    std::vector<std::string> keys(names.size());
    std::vector<size_t> order(names.size());
    // Counts from 4 for the entry count field.
    uint64_t directorySize = 4;
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i].empty()) throw std::runtime_error("An archive entry needs a name");
        // The terminator marks the end of a name in the file, so a NUL inside it would shift the
        // fields that follow.
        if (names[i].find('\0') != std::string::npos)
            throw std::runtime_error("Entry name " + Shown(names[i].substr(0, names[i].find('\0'))) +
                                     " holds a NUL byte");
        keys[i] = Cp1250LowerCase(names[i]);
        order[i] = i;
        // The 17 bytes are 4 reserved, 1 NUL and 12 for offset, size and type. A lone entry
        // "a.txt" needs 4 + 5 + 17 = 26 bytes, so its data starts at byte 26.
        directorySize += names[i].size() + 17;
    }
    if (directorySize > static_cast<uint64_t>(kDirectoryBlockSize))
        throw std::runtime_error("The directory of " + std::to_string(names.size()) + " entries needs " +
                                 std::to_string(directorySize) + " bytes, more than the " +
                                 std::to_string(kDirectoryBlockSize) +
                                 " bytes a reader parses as directory; use fewer entries or shorter names");

    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return ByteLess(keys[a], keys[b]); });
    // Equal keys are neighbours after the sort, so comparing each key with the one before it finds
    // any duplicate.
    for (size_t k = 1; k < order.size(); ++k)
        if (keys[order[k]] == keys[order[k - 1]])
            throw std::runtime_error("Entry names " + Shown(names[order[k - 1]]) + " and " + Shown(names[order[k]]) +
                                     " differ only in letter case; a reader could find only one of them");

    std::vector<PlannedRecord> plan;
    plan.reserve(order.size());
    uint64_t offset = directorySize;
    // The running offset is 64 bits wide and is tested before it is narrowed, so a large sum is
    // refused rather than wrapped.
    for (size_t i : order) {
        if (sizes[i] > kInt32Max)
            throw std::runtime_error("Entry " + Shown(names[i]) + " has " + std::to_string(sizes[i]) +
                                     " bytes; an entry size must fit a signed 32-bit number");
        if (offset > kInt32Max)
            throw std::runtime_error("Entry " + Shown(names[i]) + " would start at byte " + std::to_string(offset) +
                                     "; an offset must fit a signed 32-bit number, so the archive is too large");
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
    for (const PlannedRecord& r : plan) {
        const ArchiveEntryIn& e = entries[r.input];
        AppendInt32(out, 0);
        out += e.name;
        out += '\0';
        AppendInt32(out, static_cast<uint32_t>(r.offset));
        AppendInt32(out, static_cast<uint32_t>(r.size));
        AppendInt32(out, e.type);
    }
    // Must follow the same order as the records above, because the offsets were summed in that
    // order. An empty entry adds nothing and shares its offset with the next one.
    for (const PlannedRecord& r : plan) out += entries[r.input].data;
    return out;
}

void WriteArchiveFile(const std::string& utf8Path, const std::vector<ArchiveEntryIn>& entries) {
    std::string bytes = BuildArchive(entries);
    // Lies beside the target, so the rename stays within one folder and replaces the old archive
    // in a single step.
    std::string tmp = utf8Path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) throw std::runtime_error("Cannot create " + tmp + ": " + std::strerror(errno));
    int err = 0;
    // Cleared so that a stale value is not reported; a failure that sets no errno is reported as
    // EIO.
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fflush(f) != 0 || ::fsync(fileno(f)) != 0)
        err = errno ? errno : EIO;
    // Closes the file even after a failed write, but keeps the first error, which is nearer the
    // cause.
    if (std::fclose(f) != 0 && err == 0) err = errno ? errno : EIO;
    if (err == 0 && std::rename(tmp.c_str(), utf8Path.c_str()) != 0) err = errno;
    if (err != 0) {
        std::remove(tmp.c_str());
        throw std::runtime_error("Cannot write " + utf8Path + ": " + std::strerror(err));
    }
}

size_t RawDirectorySize(const std::vector<RawRecord>& records) {
    // A record without its NUL is one byte shorter, 16 instead of 17.
    size_t n = 4;
    for (const RawRecord& r : records) n += r.name.size() + (r.terminated ? 17 : 16);
    return n;
}

std::string RawArchiveBytes(int32_t count, const std::vector<RawRecord>& records, std::string_view tail) {
    std::string out;
    // The count is written as given and may disagree with the number of records.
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
