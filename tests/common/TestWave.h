#pragma once
// RIFF/WAVE images built byte by byte in the test, for the wave reader and the sound devices.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tvxtest {

// Little-endian fields, as RIFF stores them.
inline void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// The 16-byte body of a "fmt " chunk; the byte rate and the block align follow from the channels
// and the bits per sample.
inline std::vector<uint8_t> WaveFmt(int tag, int channels, uint32_t rate, int bits) {
    std::vector<uint8_t> b;
    const int align = channels * bits / 8;
    Put16(b, tag);
    Put16(b, channels);
    Put32(b, rate);
    Put32(b, rate * align);
    Put16(b, align);
    Put16(b, bits);
    return b;
}

struct RiffChunk {
    std::string id;
    std::vector<uint8_t> body;
    int64_t claimed = -1;  // the size field when it lies about the body
};

// A RIFF/WAVE image of the chunks in order, odd bodies padded; the RIFF size counts the padding.
inline std::vector<uint8_t> Riff(const std::vector<RiffChunk>& chunks) {
    std::vector<uint8_t> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const RiffChunk& c : chunks) {
        b.insert(b.end(), c.id.begin(), c.id.end());
        Put32(b, c.claimed >= 0 ? static_cast<uint32_t>(c.claimed) : static_cast<uint32_t>(c.body.size()));
        b.insert(b.end(), c.body.begin(), c.body.end());
        if (c.body.size() % 2) b.push_back(0);
    }
    std::vector<uint8_t> riff;
    Put32(riff, static_cast<uint32_t>(b.size() - 8));
    std::copy(riff.begin(), riff.end(), b.begin() + 4);
    return b;
}

// A plain wave: its format chunk, then the samples as its data chunk.
inline std::vector<uint8_t> PcmWave(int tag, int channels, uint32_t rate, int bits, std::vector<uint8_t> samples) {
    return Riff({{"fmt ", WaveFmt(tag, channels, rate, bits)}, {"data", std::move(samples)}});
}

}  // namespace tvxtest
