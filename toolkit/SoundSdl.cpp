#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "toolkit/Sound.h"
#include "toolkit/Wave.h"

namespace {

// Sleep step while a synchronous sound drains: short enough to end close to the sound's end,
// long enough not to spin.
constexpr Uint32 kStepMs = 5;
// A device that stops consuming its queue (unplugged, server gone) must not hang the thread:
// a synchronous play waits at most this much longer than the sound lasts.
constexpr int64_t kGraceMs = 2000;
// Bytes of wave data converted per step, so a long sound never needs a second full-size copy.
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
        case 8: return AUDIO_U8;
        case 16: return AUDIO_S16LSB;
        default: return AUDIO_S32LSB;  // 24-bit samples are widened to 32 bits first
    }
}

class SdlSoundDevice final : public SoundDevice {
public:
    SdlSoundDevice() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            SaySilentOnce(SDL_GetError());
            return;
        }
        SDL_AudioSpec want{};
        want.freq = 48000;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = 1024;
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &spec_, SDL_AUDIO_ALLOW_ANY_CHANGE);
        if (!device_) {
            const std::string reason = SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            SaySilentOnce(reason);
            return;
        }
        SDL_PauseAudioDevice(device_, 0);
    }

    ~SdlSoundDevice() override {
        if (!device_) return;
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool Play(const void* data, size_t size, bool async) override {
        Stop();
        WaveInfo info;
        if (!ParseWave(data, size, info)) return false;
        if (!device_) {
            if (!async) SleepMs(info.DurationMs());
            return true;
        }
        if (!Queue(info)) {
            SDL_ClearQueuedAudio(device_);
            return false;
        }
        if (!async) WaitUntilDrained(info.DurationMs());
        return true;
    }

    void Stop() override {
        if (device_) SDL_ClearQueuedAudio(device_);
    }

    bool IsPlaying() override { return device_ && SDL_GetQueuedAudioSize(device_) > 0; }

private:
    // Converts the samples to the device's format and rate and queues them.
    bool Queue(const WaveInfo& info) {
        SDL_AudioStream* stream =
            SDL_NewAudioStream(SourceFormat(info), static_cast<Uint8>(info.channels), info.sampleRate,
                               spec_.format, spec_.channels, spec_.freq);
        if (!stream) return false;
        const size_t block = static_cast<size_t>(info.blockAlign);
        const size_t step = kChunkBytes - kChunkBytes % block;
        std::vector<uint8_t> widened;
        std::vector<uint8_t> converted;
        bool ok = true;
        for (size_t pos = 0; ok && pos < info.sampleBytes; pos += step) {
            const size_t n = std::min(step, info.sampleBytes - pos);
            const uint8_t* chunk = info.samples + pos;
            size_t chunkBytes = n;
            if (info.formatTag == 1 && info.bitsPerSample == 24) {
                widened.resize(n / 3 * 4);
                for (size_t i = 0, o = 0; i < n; i += 3, o += 4) {
                    widened[o] = 0;
                    widened[o + 1] = chunk[i];
                    widened[o + 2] = chunk[i + 1];
                    widened[o + 3] = chunk[i + 2];
                }
                chunk = widened.data();
                chunkBytes = widened.size();
            }
            ok = SDL_AudioStreamPut(stream, chunk, static_cast<int>(chunkBytes)) == 0 &&
                 Drain(stream, converted);
        }
        ok = ok && SDL_AudioStreamFlush(stream) == 0 && Drain(stream, converted);
        SDL_FreeAudioStream(stream);
        return ok;
    }

    bool Drain(SDL_AudioStream* stream, std::vector<uint8_t>& buffer) {
        for (int available; (available = SDL_AudioStreamAvailable(stream)) > 0;) {
            buffer.resize(static_cast<size_t>(available));
            const int got = SDL_AudioStreamGet(stream, buffer.data(), available);
            if (got < 0) return false;
            if (got == 0) break;
            if (SDL_QueueAudio(device_, buffer.data(), static_cast<Uint32>(got)) != 0) return false;
        }
        return true;
    }

    // Sleeps until the queue is empty and the device has played its last buffer. The sleep steps
    // are counted instead of reading a clock; they undercount real time, so the limit errs long.
    void WaitUntilDrained(int64_t durationMs) {
        const int64_t latencyMs = spec_.freq > 0 ? spec_.samples * 1000 / spec_.freq + 1 : 0;
        const int64_t limitMs = durationMs + latencyMs + kGraceMs;
        int64_t waitedMs = 0;
        while (SDL_GetQueuedAudioSize(device_) > 0) {
            if (waitedMs >= limitMs || SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_PLAYING) {
                SDL_ClearQueuedAudio(device_);
                return;
            }
            SDL_Delay(kStepMs);
            waitedMs += kStepMs;
        }
        SleepMs(latencyMs);
    }

    SDL_AudioDeviceID device_ = 0;  // 0: no device, sounds are silent
    SDL_AudioSpec spec_{};
};

}  // namespace

std::unique_ptr<SoundDevice> CreateSdlSoundDevice() { return std::make_unique<SdlSoundDevice>(); }
