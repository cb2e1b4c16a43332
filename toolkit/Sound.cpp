/*
 * Loads wave files into memory, forwards the module's calls to the current backend's device, and
 * simulates playback on a backend's tick counter. A file joins the path of a memory image once it
 * has been read, so PlayFile works for any device that implements Play. The simulated device keeps
 * a playing flag and an end tick, and a sound that runs out is noticed when IsPlaying is next
 * asked.
 */
#include "toolkit/Sound.h"

#include <cstdio>

#include "toolkit/Cp1250.h"
#include "toolkit/Wave.h"

bool SoundDevice::PlayFile(const std::string& cp1250Path, bool async) {
    std::vector<uint8_t> bytes;
    bool readable = false;
    if (FILE* f = std::fopen(Cp1250ToUtf8(cp1250Path).c_str(), "rb")) {
        uint8_t chunk[64 * 1024];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + n);
        // A read error ends the loop just as end of file does, so ferror tells them apart. An
        // empty file counts as readable and reaches Play with size 0.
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

bool HeadlessSoundDevice::Play(const void* data, size_t size, bool async) {
    Stop();
    const auto* begin = static_cast<const uint8_t*>(data);
    std::vector<uint8_t> bytes;
    if (begin) bytes.assign(begin, begin + size);
    WaveInfo info;
    if (!ParseWave(data, size, info)) {
        events_.push_back({Event::Rejected, async, clock_.TickMs(), 0, std::move(bytes)});
        return false;
    }
    const int64_t start = clock_.TickMs();
    const int64_t duration = info.DurationMs();
    events_.push_back({Event::Played, async, start, duration, std::move(bytes)});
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
    if (!IsPlaying()) return;
    playing_ = false;
    events_.push_back({Event::Stopped, async_, clock_.TickMs(), 0, {}});
}

bool HeadlessSoundDevice::IsPlaying() {
    // The end is exclusive: a 50 ms sound started at tick 100 is over at tick 150, without a
    // Stopped event.
    if (playing_ && clock_.TickMs() >= endMs_) playing_ = false;
    return playing_;
}

const std::vector<HeadlessSoundDevice::Event>& HeadlessSoundDevice::Events() const { return events_; }

void HeadlessSoundDevice::ClearEvents() { events_.clear(); }
