/*
 * Passes sound requests to the backend's device and implements a device that records them against
 * the backend's clock instead of sounding them. Files are read whole and go through Play, so they
 * meet the same wave check as images in memory. The end of a recorded sound is noticed only when
 * IsPlaying compares the clock with endMs_, so Stop asks it first.
 */
#include "toolkit/Sound.h"

#include <cstdio>
#include <cstring>

#include "toolkit/Cp1250.h"
#include "toolkit/Wave.h"

bool SoundDevice::PlayFile(const std::string& cp1250Path, bool async) {
    std::vector<uint8_t> bytes;
    bool readable = false;
    if (FILE* f = std::fopen(Cp1250ToUtf8(cp1250Path).c_str(), "rb")) {
        uint8_t chunk[64 * 1024];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
        // fread returns 0 at the end of the file and on an error alike; ferror tells them apart,
        // so a partly read file is not played.
        readable = !std::ferror(f);
        std::fclose(f);
    }
    if (!readable) {
        Stop();
        return false;
    }
    return Play(bytes.data(), bytes.size(), async);
}

int PlayWaveMemory(const void* data, size_t size, uint32_t flags) {
    return CurrentBackend().Sound().Play(data, size, (flags & kSoundAsync) != 0) ? 1 : 0;
}

int StopSound() {
    CurrentBackend().Sound().Stop();
    return 1;
}

int PlayWaveFile(const std::string& cp1250Path, uint32_t flags) {
    SoundDevice& sound = CurrentBackend().Sound();
    if (cp1250Path.empty()) {
        sound.Stop();
        return 0;
    }
    return sound.PlayFile(cp1250Path, (flags & kSoundAsync) != 0) ? 1 : 0;
}

HeadlessSoundDevice::HeadlessSoundDevice(Backend& clock) : clock_(clock) {}

uint64_t WaveDigest(const void* data, size_t size) {
    // Four independent lanes take eight bytes each per step (xor, multiply by the FNV prime, fold
    // the high half down), so a wave of some 40 KB costs a few microseconds; the rest byte by
    // byte; the lanes, the size and the rest end in one mixed value.
    constexpr uint64_t kBasis = 14695981039346656037ull;
    constexpr uint64_t kPrime = 1099511628211ull;
    const auto* p = static_cast<const uint8_t*>(data);
    uint64_t lane[4] = {kBasis, kBasis ^ 1, kBasis ^ 2, kBasis ^ 3};
    size_t i = 0;
    // For 100 bytes this loop takes 96 in three steps and the last four are mixed in singly below.
    for (; i + 32 <= size; i += 32)
        for (int k = 0; k < 4; ++k) {
            uint64_t word;
            std::memcpy(&word, p + i + 8 * k, sizeof word);
            lane[k] = (lane[k] ^ word) * kPrime;
            // Multiplication carries changes only towards higher bits, so the high bits are folded
            // back down.
            lane[k] ^= lane[k] >> 29;
        }
    uint64_t h = kBasis ^ size;
    for (const uint64_t l : lane) h = (h ^ l) * kPrime;
    for (; i < size; ++i) h = (h ^ p[i]) * kPrime;
    h ^= h >> 32;
    h *= 0xd6e8feb86659fd93ull;
    h ^= h >> 32;
    return h;
}

void HeadlessSoundDevice::Record(Event::Kind kind, bool async, int64_t duration, const void* data, size_t size) {
    Event e{kind, async, clock_.TickMs(), duration, {}, size, WaveDigest(data, size)};
    if (data) e.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    events_.push_back(std::move(e));
    if (OnEvent) OnEvent(events_.back());
    // Older images go; the event itself, with the image's size and digest, stays.
    size_t images = 0;
    // Walks back from the newest event, passing over Stopped ones. With 17 images and no stops,
    // the 17th found is events_[0]: it gives up its bytes and keptFrom_ becomes 1, where later
    // walks end.
    for (size_t i = events_.size(); i > keptFrom_; --i) {
        Event& old = events_[i - 1];
        if (old.kind == Event::Stopped) continue;
        if (++images > kKeptImages) {
            // Swapping with a temporary frees the memory, whereas clear() would keep the capacity.
            std::vector<uint8_t>().swap(old.bytes);
            keptFrom_ = i;
            break;
        }
    }
}

bool HeadlessSoundDevice::Play(const void* data, size_t size, bool async) {
    Stop();
    // A null image counts as empty, so neither the parser nor the digest is given a length without
    // data.
    if (!data) size = 0;
    WaveInfo info;
    if (!ParseWave(data, size, info)) {
        Record(Event::Rejected, async, 0, data, size);
        return false;
    }
    const int64_t start = clock_.TickMs();
    const int64_t duration = info.DurationMs();
    Record(Event::Played, async, duration, data, size);
    // Set after Record, so OnEvent still sees IsPlaying() false for the sound it is told about.
    playing_ = true;
    async_ = async;
    endMs_ = start + duration;
    if (!async) {
        clock_.Block(duration);
        playing_ = false;
    }
    return true;
}

void HeadlessSoundDevice::Stop() {
    // A sound that has already run out leaves no Stopped event.
    if (!IsPlaying()) return;
    playing_ = false;
    events_.push_back({Event::Stopped, async_, clock_.TickMs(), 0, {}, 0, 0});
}

bool HeadlessSoundDevice::IsPlaying() {
    // A sound started at tick 1000 for 250 ms plays through 1249 and is over at 1250.
    if (playing_ && clock_.TickMs() >= endMs_) playing_ = false;
    return playing_;
}

const std::vector<HeadlessSoundDevice::Event>& HeadlessSoundDevice::Events() const {
    return events_;
}

void HeadlessSoundDevice::ClearEvents() {
    events_.clear();
    // An index into the emptied list would end the walk in Record too early and keep more images
    // than allowed.
    keptFrom_ = 0;
}
