#include "toolkit/Wave.h"

#include <cstring>

namespace {

constexpr int kFormatPcm = 1;
constexpr int kFormatFloat = 3;
constexpr int kFormatExtensible = 0xFFFE;

uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

bool Tag(const uint8_t* p, const char* tag) {
    return std::memcmp(p, tag, 4) == 0;
}

// Reads the format chunk's body into out. Answers false for a format that cannot be played.
bool ReadFormat(const uint8_t* p, size_t size, WaveInfo& out) {
    if (size < 16) return false;
    int tag = U16(p);
    const int channels = U16(p + 2);
    const uint32_t rate = U32(p + 4);
    const int blockAlign = U16(p + 12);
    const int bits = U16(p + 14);
    if (tag == kFormatExtensible) {
        // cbSize (2), valid bits (2), channel mask (4), then the sub-format GUID whose first two
        // bytes are the plain format tag.
        if (size < 40 || U16(p + 16) < 22) return false;
        static const uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                              0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        if (std::memcmp(p + 26, kGuidTail, sizeof kGuidTail) != 0) return false;
        tag = U16(p + 24);
    }
    if (tag == kFormatPcm) {
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    } else if (tag == kFormatFloat) {
        if (bits != 32) return false;
    } else {
        return false;
    }
    if (channels < 1 || channels > 8) return false;
    if (rate < 1000 || rate > 384000) return false;
    if (blockAlign != channels * (bits / 8)) return false;
    out.formatTag = tag;
    out.channels = channels;
    out.sampleRate = static_cast<int>(rate);
    out.bitsPerSample = bits;
    out.blockAlign = blockAlign;
    return true;
}

}  // namespace

int64_t WaveInfo::DurationMs() const {
    if (sampleRate <= 0 || blockAlign <= 0) return 0;
    const uint64_t frames = sampleBytes / static_cast<size_t>(blockAlign);
    const uint64_t rate = static_cast<uint64_t>(sampleRate);
    return static_cast<int64_t>((frames * 1000 + rate - 1) / rate);
}

bool ParseWave(const void* data, size_t size, WaveInfo& out) {
    out = WaveInfo{};
    if (!data || size < 12) return false;
    const auto* image = static_cast<const uint8_t*>(data);
    if (!Tag(image, "RIFF") || !Tag(image + 8, "WAVE")) return false;

    WaveInfo info;
    bool haveFormat = false;
    const uint8_t* body = nullptr;
    size_t bodySize = 0;
    size_t pos = 12;
    // Every step keeps pos <= size, so size - pos never wraps.
    while (size - pos >= 8) {
        const uint8_t* header = image + pos;
        const size_t claimed = U32(header + 4);
        pos += 8;
        const size_t present = size - pos;
        const size_t length = claimed < present ? claimed : present;
        if (Tag(header, "fmt ") && !haveFormat) {
            // A format chunk that is cut short cannot be trusted.
            if (length < claimed || !ReadFormat(image + pos, length, info)) return false;
            haveFormat = true;
        } else if (Tag(header, "data") && !body) {
            body = image + pos;
            bodySize = length;
        }
        if (claimed >= present) break;
        pos += claimed;
        // Chunks start on even offsets; the pad byte of an odd chunk may be missing at the end.
        if ((claimed & 1) && pos < size) ++pos;
    }
    if (!haveFormat || !body) return false;
    info.samples = body;
    info.sampleBytes = bodySize - bodySize % static_cast<size_t>(info.blockAlign);
    if (info.sampleBytes == 0) return false;
    out = info;
    return true;
}
