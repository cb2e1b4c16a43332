/*
 * Gives streams a byte position that reads, writes and seeks share, over a growable buffer or a
 * fixed block of bytes. Both Seek methods go through NewPosition, which stops at 0 but not at the
 * end. Reads therefore have to cope with a position past the end, and answer 0 there. File loading
 * and saving handle the whole buffer, wherever the position is.
 */
#include "toolkit/Streams.h"

#include <algorithm>
#include <cstring>

#include "toolkit/Exception.h"

namespace {
// With size 10, offset -4 from the end gives 6, and -20 gives 0.
int64_t NewPosition(int64_t current, int64_t size, int64_t offset, TSeekOrigin origin) {
    int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? current : size;
    int64_t p = base + offset;
    return p < 0 ? 0 : p;
}
}  // namespace

std::vector<uint8_t> TStream::ReadAll() {
    int64_t remaining = Size() - Position();
    std::vector<uint8_t> out(remaining > 0 ? static_cast<size_t>(remaining) : 0);
    // Read may deliver fewer bytes than asked for, so the result is cut to the count it answers.
    if (!out.empty()) out.resize(static_cast<size_t>(Read(out.data(), remaining)));
    return out;
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    if (count <= 0 || position_ >= Size()) return 0;
    int64_t n = std::min(count, Size() - position_);
    std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    // After a seek past the end, resize fills the gap with zeros: size 4, position 6, count 2
    // gives 8 bytes, with 4 and 5 zero.
    if (position_ + count > Size()) data_.resize(static_cast<size_t>(position_ + count));
    std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
    position_ += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    position_ = NewPosition(position_, Size(), offset, origin);
    return position_;
}

void TMemoryStream::SetSize(int64_t size) {
    data_.resize(size > 0 ? static_cast<size_t>(size) : 0);
    // Shrinking pulls the position back to the new end; growing leaves it alone.
    if (position_ > Size()) position_ = Size();
}

void TMemoryStream::LoadFromFile(const std::string& utf8Path) {
    FILE* f = std::fopen(utf8Path.c_str(), "rb");
    if (!f) throw EFileError("Cannot open file " + utf8Path);
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) throw EFileError("Cannot read file " + utf8Path);
    // Replaced only after a complete read, so a failed load keeps the old contents and position.
    data_ = std::move(bytes);
    position_ = 0;
}

void TMemoryStream::SaveToFile(const std::string& utf8Path) const {
    FILE* f = std::fopen(utf8Path.c_str(), "wb");
    if (!f) throw EFileError("Cannot create file " + utf8Path);
    bool ok = data_.empty() || std::fwrite(data_.data(), 1, data_.size(), f) == data_.size();
    // fclose stands first so that it runs even after a failed write; it also reports errors from
    // flushing buffered bytes.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) throw EFileError("Cannot write file " + utf8Path);
}

int64_t TBytesStream::Read(void* buffer, int64_t count) {
    if (count <= 0 || position_ >= size_) return 0;
    int64_t n = std::min(count, size_ - position_);
    std::memcpy(buffer, data_ + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int64_t TBytesStream::Seek(int64_t offset, TSeekOrigin origin) {
    position_ = NewPosition(position_, size_, offset, origin);
    return position_;
}
