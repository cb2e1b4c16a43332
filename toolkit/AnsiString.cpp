/*
 * Implements a reference-counted text whose object is just a pointer to its characters. Allocate
 * builds a block with a count of 1, copying only raises that count, moving takes the pointer over
 * and leaves null behind, and Release gives one reference back. Empty text never gets a block, so
 * null is its single representation, and the length and the comparison rely on that.
 */
#include "toolkit/AnsiString.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>

static_assert(sizeof(AnsiString) == sizeof(void*), "AnsiString must be exactly one pointer");
static_assert(std::is_standard_layout_v<AnsiString>, "AnsiString must have standard layout");

namespace {
// The block: [int32 reference count][int32 length][characters][NUL]; the string points at the
// characters.
constexpr std::size_t kHeader = 8;

int32_t* RefCount(char* data) {
    return reinterpret_cast<int32_t*>(data - kHeader);
}
const int32_t* LengthField(const char* data) {
    return reinterpret_cast<const int32_t*>(data - kHeader + 4);
}

char* Allocate(const char* text, std::size_t length) {
    if (length == 0) return nullptr;
    if (length > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        throw std::length_error("AnsiString: text longer than 2^31 - 1 bytes");
    // Three characters take 8 + 3 + 1 = 12 bytes: count at 0, length at 4, text from 8, NUL at 11.
    auto* block = static_cast<char*>(std::malloc(kHeader + length + 1));
    if (!block) throw std::bad_alloc();
    const int32_t header[2] = {1, static_cast<int32_t>(length)};
    std::memcpy(block, header, sizeof header);
    std::memcpy(block + kHeader, text, length);
    block[kHeader + length] = '\0';
    return block + kHeader;
}

void AddRef(char* data) {
    // Relaxed order is enough because the caller already holds a reference, which keeps the block
    // alive.
    if (data) std::atomic_ref<int32_t>(*RefCount(data)).fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

AnsiString::AnsiString(const std::string& text) : data_(Allocate(text.data(), text.size())) {}

AnsiString::AnsiString(const char* text) : data_(text ? Allocate(text, std::strlen(text)) : nullptr) {}

AnsiString::AnsiString(const AnsiString& other) : data_(other.data_) {
    AddRef(data_);
}

AnsiString::AnsiString(AnsiString&& other) noexcept : data_(other.data_) {
    other.data_ = nullptr;
}

AnsiString& AnsiString::operator=(const AnsiString& other) {
    // Counting the new block before releasing the old one keeps self-assignment safe; other.data_
    // is read first because Release clears it when other is this string.
    char* shared = other.data_;
    AddRef(shared);
    Release();
    data_ = shared;
    return *this;
}

AnsiString& AnsiString::operator=(AnsiString&& other) noexcept {
    // Without this test a self-move would release the block and end up null, losing the text.
    if (this != &other) {
        Release();
        data_ = other.data_;
        other.data_ = nullptr;
    }
    return *this;
}

AnsiString::~AnsiString() {
    Release();
}

void AnsiString::Release() noexcept {
    if (!data_) return;
    // fetch_sub returns the count before the subtraction, so 1 means this was the last owner. The
    // acquire-release order puts the other owners' uses of the block before the free.
    if (std::atomic_ref<int32_t>(*RefCount(data_)).fetch_sub(1, std::memory_order_acq_rel) == 1)
        std::free(data_ - kHeader);
    data_ = nullptr;
}

int AnsiString::Length() const {
    return data_ ? *LengthField(data_) : 0;
}

std::string AnsiString::str() const {
    return data_ ? std::string(data_, static_cast<std::size_t>(Length())) : std::string();
}

bool AnsiString::operator==(const AnsiString& other) const {
    if (data_ == other.data_) return true;
    const int n = Length();
    // Equal lengths keep memcmp inside both blocks, and a NUL within the text compares like any
    // other byte.
    return n == other.Length() && std::memcmp(c_str(), other.c_str(), static_cast<std::size_t>(n)) == 0;
}
