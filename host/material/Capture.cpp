/*
 * Two sources of recorded samples behind one interface: the default SDL2 recording device, whose
 * queue is drained by Read, and a fixed list of samples handed out in portions. Both append to the
 * caller's vector and give nothing until Start has succeeded.
 */
#include "Capture.h"

#include <SDL.h>

#include <algorithm>

namespace {

class SdlCapture final : public CaptureSource {
public:
    ~SdlCapture() override { Stop(); }

    bool Start(int rate, std::string& why) override {
        Stop();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            why = SDL_GetError();
            return false;
        }
        SDL_AudioSpec want{};
        want.freq = rate;
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        want.samples = 1024;
        // No callback: the captured samples wait in SDL's queue until Read takes them.
        SDL_AudioSpec have{};
        // Passing 0 for the allowed changes makes SDL convert to mono float at the asked rate, so
        // `have` needs no check.
        device_ = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
        if (!device_) {
            why = SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    void Read(std::vector<float>& samples) override {
        if (!device_) return;
        float buffer[4096];
        for (;;) {
            const Uint32 got = SDL_DequeueAudio(device_, buffer, sizeof buffer);
            if (got == 0) break;
            samples.insert(samples.end(), buffer, buffer + got / sizeof(float));
        }
    }

    void Stop() override {
        if (!device_) return;
        SDL_CloseAudioDevice(device_);
        // Start took the subsystem before the device failed, and Stop returns early while device_
        // is 0, so it is given back here.
        device_ = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

private:
    SDL_AudioDeviceID device_ = 0;
};

}  // namespace

std::unique_ptr<CaptureSource> MakeSdlCapture() {
    return std::make_unique<SdlCapture>();
}

bool ScriptedCapture::Start(int r, std::string&) {
    rate = r;
    running_ = true;
    return true;
}

void ScriptedCapture::Read(std::vector<float>& samples) {
    if (!running_) return;
    // With 10 samples and perRead_ 4, successive calls append 4, 4, 2 and then 0.
    const size_t n = std::min(perRead_, samples_.size() - next_);
    samples.insert(samples.end(), samples_.begin() + static_cast<ptrdiff_t>(next_),
                   samples_.begin() + static_cast<ptrdiff_t>(next_ + n));
    next_ += n;
}
