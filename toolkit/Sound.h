#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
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
int PlayWaveMemory(const void* data, size_t size, uint32_t flags);  // kSoundAsync bit -> async
int StopSound();                                                    // always 1
int PlayWaveFile(const std::string& cp1250Path, uint32_t flags);    // empty path: stops, answers 0

// For tests: plays take virtual time. A synchronous play calls backend.Block(duration) so the
// virtual clock moves on by the sound's duration while no timer fires; an asynchronous play
// returns at once and is "playing" until backend.TickMs() reaches its end or it is stopped.
// Nothing is heard; every play, stop and rejected image is recorded. A long headless training plays
// thousands of waves, so only the last kKeptImages images are kept whole; every event keeps the
// size and digest of its image, which tells images apart as well.
class HeadlessSoundDevice : public SoundDevice {
public:
    static constexpr size_t kKeptImages = 16;

    explicit HeadlessSoundDevice(Backend& clock);
    struct Event {
        enum Kind { Played, Stopped, Rejected } kind;
        bool async = false;          // Stopped: how the stopped sound was played
        int64_t atMs = 0;            // backend.TickMs() when it happened
        int64_t durationMs = 0;      // Played only
        std::vector<uint8_t> bytes;  // the image played or rejected; empty once kKeptImages newer ones came
        size_t size = 0;             // the image's size in bytes (Played, Rejected)
        uint64_t digest = 0;         // WaveDigest of the image (Played, Rejected)
    };
    bool Play(const void* data, size_t size, bool async) override;
    void Stop() override;  // records Stopped only when something was playing
    bool IsPlaying() override;
    const std::vector<Event>& Events() const;
    void ClearEvents();
    // Called with every event as it is recorded, before a synchronous sound blocks the thread.
    std::function<void(const Event&)> OnEvent;

private:
    Backend& clock_;
    bool playing_ = false;
    bool async_ = false;  // how the current sound was played
    int64_t endMs_ = 0;   // tick at which the current sound ends
    std::vector<Event> events_;
    size_t keptFrom_ = 0;  // events before this index have given their image back
    void Record(Event::Kind kind, bool async, int64_t duration, const void* data, size_t size);
};

// A 64-bit digest of a sound image, as the headless device records it: it tells images apart (it
// is no protection against a forged one).
uint64_t WaveDigest(const void* data, size_t size);

// Real audio through SDL2 (SDL_InitSubSystem(SDL_INIT_AUDIO) for the life of the device). An open
// audio device keeps a thread of its own running, playing silence when nothing is queued, so the
// device is open only while sounds play: a play opens it in the wave's own format (rate, channels,
// sample format; SDL converts to what the hardware takes while it plays, in its own thread), queues
// the samples (SDL_QueueAudio) and for a synchronous play sleeps until the queue has drained plus
// the device latency, waking a few times per sound rather than every few milliseconds. A play in
// the format of the open device reuses it. Once kCloseAfterSilenceMs have passed without sound,
// CloseIfSilent closes the device (on a thread of its own, so the window never waits for the sound
// server; the next call that reaches SDL's audio waits for that thread first); the backend's loop
// calls it when IdleCloseInMs falls due, and the next play opens the device again. Stop clears the queue. If no audio
// device can be opened it falls back to a silent device that still takes a synchronous sound's duration (sleeping), and
// says so once on stderr ("tolvamir: no audio device (<reason>); sounds are silent"). Tell the
// backend nothing: real time passes by itself. The silent device never reports an asynchronous
// sound as playing (it keeps no clock). The construction opens the device once to find out whether
// there is one.
class SdlSoundDevice : public SoundDevice {
public:
    // Long enough that the sounds of one task, a word after its feedback, share one opening.
    static constexpr int64_t kCloseAfterSilenceMs = 1000;
    // Milliseconds until CloseIfSilent has something to do; -1 while the device is closed.
    virtual int64_t IdleCloseInMs() = 0;
    // Closes the device if it has been silent for kCloseAfterSilenceMs, else puts the time off.
    virtual void CloseIfSilent() = 0;
    // Whether the audio device is open now (for tests); waits for a closing still under way.
    virtual bool DeviceOpen() = 0;
};
// clockMs answers the time in milliseconds (the backend's TickMs).
std::unique_ptr<SdlSoundDevice> CreateSdlSoundDevice(std::function<int64_t()> clockMs);
