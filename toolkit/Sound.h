#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/Backend.h"

// The one sound device of the process (owned by the backend, reached with CurrentBackend().Sound()).
// Every play stops the current sound first, whether or not the new image can be played, and copies
// what it needs: the caller may release the image as soon as Play returns.
class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    // Stops the current sound first, then plays the wave image. async=false returns when the sound
    // has finished. Answers false (and plays nothing) for an image ParseWave rejects.
    virtual bool Play(const void* data, size_t size, bool async) = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() = 0;
    // Reads the file (CP1250 path, converted to UTF-8) and plays it; false if unreadable or rejected.
    // An unreadable file still stops the current sound.
    virtual bool PlayFile(const std::string& cp1250Path, bool async);
};

// Flag values of the module's play calls.
constexpr uint32_t kSoundSync = 0, kSoundAsync = 1, kSoundMemory = 4;

// The module's calls, on CurrentBackend().Sound(): non-zero = played, 0 = failed. Without an
// installed backend they throw the backend's Exception.
int PlayWaveMemory(const void* data, size_t size, uint32_t flags);   // kSoundAsync bit -> async
int StopSound();                                                     // always 1
int PlayWaveFile(const std::string& cp1250Path, uint32_t flags);     // empty path: stops, answers 0

// For tests: plays take virtual time. A synchronous play calls backend.Block(duration) so the
// virtual clock moves on by the sound's duration while no timer fires; an asynchronous play
// returns at once and is "playing" until backend.TickMs() reaches its end or it is stopped.
// Nothing is heard; every play, stop and rejected image is recorded.
class HeadlessSoundDevice : public SoundDevice {
public:
    explicit HeadlessSoundDevice(Backend& clock);
    struct Event {
        enum Kind { Played, Stopped, Rejected } kind;
        bool async = false;        // Stopped: how the stopped sound was played
        int64_t atMs = 0;          // backend.TickMs() when it happened
        int64_t durationMs = 0;    // Played only
        std::vector<uint8_t> bytes;   // the image played or rejected
    };
    bool Play(const void* data, size_t size, bool async) override;
    void Stop() override;          // records Stopped only when something was playing
    bool IsPlaying() override;
    const std::vector<Event>& Events() const;
    void ClearEvents();

private:
    Backend& clock_;
    bool playing_ = false;
    bool async_ = false;  // how the current sound was played
    int64_t endMs_ = 0;  // tick at which the current sound ends
    std::vector<Event> events_;
};

// Real audio through SDL2 (SDL_InitSubSystem(SDL_INIT_AUDIO)); converts the wave to the device
// format (SDL_AudioStream or SDL_AudioCVT), queues it (SDL_QueueAudio) and for a synchronous play
// sleeps in short steps (SDL_Delay ~5-10 ms, no busy loop) until the queue has drained plus the
// device latency. Stop clears the queue. If no audio device can be opened it falls back to a silent
// device that still takes a synchronous sound's duration (sleeping), and says so once on stderr
// ("tolvamir: no audio device (<reason>); sounds are silent"). Tell the backend nothing: real time
// passes by itself. The silent device never reports an asynchronous sound as playing (it keeps no
// clock). The device is opened here, not at the first play, so the first word is not delayed.
std::unique_ptr<SoundDevice> CreateSdlSoundDevice();
