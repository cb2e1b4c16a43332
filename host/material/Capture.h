#pragma once
#include <memory>
#include <string>
#include <vector>

// Where the material page's recordings come from: the microphone through SDL2's audio capture,
// or, in tests, a script of samples. Mono float samples at the rate asked for.
class CaptureSource {
public:
    virtual ~CaptureSource() = default;
    // Starts capturing at `rate` Hz; false with a reason when no device can be opened.
    virtual bool Start(int rate, std::string& why) = 0;
    // Appends what has been captured since the last call (nothing blocks).
    virtual void Read(std::vector<float>& samples) = 0;
    virtual void Stop() = 0;
};

// The default capture device of SDL2 (SDL_AUDIODRIVER chooses the driver; SDL's "disk" driver
// reads SDL_DISKAUDIOFILEIN instead of a microphone). The audio subsystem is initialised while
// capturing and released with Stop.
std::unique_ptr<CaptureSource> MakeSdlCapture();

// Hands out the given samples, at most `perRead` samples per Read, as if they were being spoken.
class ScriptedCapture : public CaptureSource {
public:
    ScriptedCapture(std::vector<float> samples, size_t perRead) : samples_(std::move(samples)), perRead_(perRead) {}
    bool Start(int rate, std::string& why) override;
    void Read(std::vector<float>& samples) override;
    void Stop() override { running_ = false; }
    int rate = 0;  // as asked by Start

private:
    std::vector<float> samples_;
    size_t perRead_, next_ = 0;
    bool running_ = false;
};
