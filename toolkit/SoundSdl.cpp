#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "toolkit/Sound.h"
#include "toolkit/Wave.h"

namespace {

// The shortest sleep while a synchronous sound drains: the sleeps follow what is still queued, and
// the last ones must not spin.
constexpr Uint32 kStepMs = 5;
// A device that stops consuming its queue (unplugged, server gone) must not hang the thread:
// a synchronous play waits at most this much longer than the sound lasts.
constexpr int64_t kGraceMs = 2000;
// Bytes of 24-bit wave data widened per step.
constexpr size_t kChunkBytes = 64 * 1024;

void SleepMs(int64_t ms) {
    while (ms > 0) {
        const int64_t step = std::min<int64_t>(ms, 1000000);
        SDL_Delay(static_cast<Uint32>(step));
        ms -= step;
    }
}

void SaySilentOnce(const std::string& reason) {
    static bool said = false;
    if (said) return;
    said = true;
    std::fprintf(stderr, "tolvamir: no audio device (%s); sounds are silent\n",
                 reason.empty() ? "unknown reason" : reason.c_str());
}

SDL_AudioFormat SourceFormat(const WaveInfo& info) {
    if (info.formatTag == 3) return AUDIO_F32LSB;
    switch (info.bitsPerSample) {
        case 8:
            return AUDIO_U8;
        case 16:
            return AUDIO_S16LSB;
        default:
            return AUDIO_S32LSB;  // 24-bit samples are widened to 32 bits first
    }
}

// The device format a wave is played in: its own.
struct DeviceFormat {
    SDL_AudioFormat format = 0;
    int channels = 0, freq = 0;
    bool operator==(const DeviceFormat& o) const {
        return format == o.format && channels == o.channels && freq == o.freq;
    }
};

DeviceFormat FormatOf(const WaveInfo& info) {
    return {SourceFormat(info), info.channels, info.sampleRate};
}

// Frames per device buffer: the power of two nearest to about 21 ms at the rate.
Uint16 BufferFrames(int freq) {
    const int wanted = std::max(64, freq / 47);
    int frames = 64;
    while (frames * 2 <= wanted) frames *= 2;
    if (wanted - frames > frames * 2 - wanted) frames *= 2;
    return static_cast<Uint16>(std::min(frames, 8192));
}

class SdlAudio final : public SdlSoundDevice {
public:
    explicit SdlAudio(std::function<int64_t()> clockMs) : clockMs_(std::move(clockMs)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            SaySilentOnce(SDL_GetError());
            return;
        }
        initialized_ = true;
        // Opened once to find out whether there is a device at all; the first play opens it again
        // in its own format.
        if (!Open({AUDIO_S16SYS, 1, 22050})) {
            const std::string reason = SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            initialized_ = false;
            SaySilentOnce(reason);
            return;
        }
        CloseInBackground();
    }

    ~SdlAudio() override {
        if (!initialized_) return;
        Close();
        FinishClosing();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool Play(const void* data, size_t size, bool async) override {
        FinishClosing();
        Stop();
        WaveInfo info;
        if (!ParseWave(data, size, info)) return false;
        const DeviceFormat format = FormatOf(info);
        if (initialized_ && !(device_ && open_ == format)) {
            Close();
            if (!Open(format)) SaySilentOnce(SDL_GetError());
        }
        if (!device_) {
            if (!async) SleepMs(info.DurationMs());
            return true;
        }
        if (!Queue(info)) {
            SDL_ClearQueuedAudio(device_);
            closeAtMs_ = clockMs_() + kCloseAfterSilenceMs;
            return false;
        }
        closeAtMs_ = clockMs_() + info.DurationMs() + LatencyMs() + kCloseAfterSilenceMs;
        if (!async) {
            WaitUntilDrained(info.DurationMs());
            closeAtMs_ = clockMs_() + kCloseAfterSilenceMs;
        }
        return true;
    }

    void Stop() override {
        if (!device_ || SDL_GetQueuedAudioSize(device_) == 0) return;
        SDL_ClearQueuedAudio(device_);
        closeAtMs_ = clockMs_() + kCloseAfterSilenceMs;
    }

    bool IsPlaying() override { return device_ && SDL_GetQueuedAudioSize(device_) > 0; }

    int64_t IdleCloseInMs() override {
        if (!device_) return -1;
        return std::max<int64_t>(0, closeAtMs_ - clockMs_());
    }

    void CloseIfSilent() override {
        if (!device_) return;
        const int64_t now = clockMs_();
        if (now < closeAtMs_) return;
        // Still playing (a device that plays slower than its clock says): look again once the
        // queue should have drained.
        if (const Uint32 queued = SDL_GetQueuedAudioSize(device_); queued > 0) {
            closeAtMs_ = now + QueuedMs(queued) + LatencyMs() + kCloseAfterSilenceMs;
            return;
        }
        CloseInBackground();
    }

    bool DeviceOpen() override {
        FinishClosing();
        return device_ != 0;
    }

private:
    // Closing waits for the audio thread's current write to the sound server, which can take a
    // device period or, on some servers, more than a second; the window must not stand still
    // meanwhile (nor the start-up after the first probe), so the device is closed on a thread of
    // its own. Every later call that reaches SDL's audio first waits for that thread, so only one
    // thread ever works on audio at a time.
    void CloseInBackground() {
        const SDL_AudioDeviceID closing = device_;
        device_ = 0;
        open_ = {};
        closer_ = std::thread([closing] { SDL_CloseAudioDevice(closing); });
    }

    bool Open(const DeviceFormat& format) {
        FinishClosing();
        SDL_AudioSpec want{};
        want.freq = format.freq;
        want.format = format.format;
        want.channels = static_cast<Uint8>(format.channels);
        want.samples = BufferFrames(format.freq);
        // No changes allowed: SDL converts to the hardware's format itself while it plays.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &obtained_, 0);
        if (!device_) return false;
        open_ = format;
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    void FinishClosing() {
        if (closer_.joinable()) closer_.join();
    }

    void Close() {
        if (!device_) return;
        SDL_CloseAudioDevice(device_);
        device_ = 0;
        open_ = {};
    }

    int64_t LatencyMs() const { return obtained_.freq > 0 ? obtained_.samples * 1000 / obtained_.freq + 1 : 0; }

    // How long the queued bytes play, rounded up.
    int64_t QueuedMs(Uint32 queued) const {
        const int64_t perSecond =
            static_cast<int64_t>(obtained_.freq) * obtained_.channels * (SDL_AUDIO_BITSIZE(obtained_.format) / 8);
        return perSecond > 0 ? (static_cast<int64_t>(queued) * 1000 + perSecond - 1) / perSecond : 0;
    }

    // Queues the samples as they are; 24-bit samples are widened to 32 bits on the way, a piece at
    // a time, so a long sound never needs a second full-size copy.
    bool Queue(const WaveInfo& info) {
        if (!(info.formatTag == 1 && info.bitsPerSample == 24))
            return SDL_QueueAudio(device_, info.samples, static_cast<Uint32>(info.sampleBytes)) == 0;
        const size_t block = static_cast<size_t>(info.blockAlign);
        const size_t step = kChunkBytes - kChunkBytes % block;
        std::vector<uint8_t> widened;
        for (size_t pos = 0; pos < info.sampleBytes; pos += step) {
            const size_t n = std::min(step, info.sampleBytes - pos);
            const uint8_t* chunk = info.samples + pos;
            widened.resize(n / 3 * 4);
            for (size_t i = 0, o = 0; i < n; i += 3, o += 4) {
                widened[o] = 0;
                widened[o + 1] = chunk[i];
                widened[o + 2] = chunk[i + 1];
                widened[o + 3] = chunk[i + 2];
            }
            if (SDL_QueueAudio(device_, widened.data(), static_cast<Uint32>(widened.size())) != 0) return false;
        }
        return true;
    }

    // Sleeps until the queue is empty and the device has played its last buffer: each sleep lasts
    // as long as what is still queued plays, so a sound costs a few wake-ups, not one every step.
    void WaitUntilDrained(int64_t durationMs) {
        const int64_t latencyMs = LatencyMs();
        const int64_t limitMs = clockMs_() + durationMs + latencyMs + kGraceMs;
        for (Uint32 queued; (queued = SDL_GetQueuedAudioSize(device_)) > 0;) {
            const int64_t now = clockMs_();
            if (now >= limitMs || SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_PLAYING) {
                SDL_ClearQueuedAudio(device_);
                return;
            }
            SleepMs(std::min(std::max<int64_t>(QueuedMs(queued), kStepMs), limitMs - now));
        }
        SleepMs(latencyMs);
    }

    std::function<int64_t()> clockMs_;
    bool initialized_ = false;      // false: no device, sounds are silent
    SDL_AudioDeviceID device_ = 0;  // 0: closed
    DeviceFormat open_;             // the format the open device was asked for
    SDL_AudioSpec obtained_{};
    int64_t closeAtMs_ = 0;  // clockMs_() from which the open device may be closed
    std::thread closer_;     // closing the device after a silence, if it still runs
};

}  // namespace

std::unique_ptr<SdlSoundDevice> CreateSdlSoundDevice(std::function<int64_t()> clockMs) {
    return std::make_unique<SdlAudio>(std::move(clockMs));
}
