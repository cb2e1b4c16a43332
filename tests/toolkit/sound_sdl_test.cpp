#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/TempDir.h"
#include "tests/common/TestWave.h"
#include "toolkit/Sound.h"

namespace {

using Bytes = std::vector<uint8_t>;

int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A wave of the given format holding ms milliseconds of a quiet square wave.
Bytes Wave(int tag, int channels, uint32_t rate, int bits, uint32_t ms) {
    const uint32_t align = static_cast<uint32_t>(channels * bits / 8);
    // Multiplying before dividing keeps rates that are no multiple of 1000: 11025 Hz for 30 ms
    // gives 330 frames, where dividing first would lose 25 Hz.
    const uint32_t frames = rate * ms / 1000;
    Bytes samples;
    // The level changes every 20 frames, and all bytes of a frame get the same value, so one loop
    // serves every channel count and sample width.
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t i = 0; i < align; ++i) samples.push_back((f / 20) % 2 ? 0x10 : 0x00);
    return tvxtest::PcmWave(tag, channels, rate, bits, samples);
}

struct FormatCase {
    const char* name;
    int tag, channels, bits;
    uint32_t rate;
};
constexpr FormatCase kFormats[] = {
    {"mono 8-bit", 1, 1, 8, 8000},           {"stereo 16-bit", 1, 2, 16, 44100}, {"mono 24-bit", 1, 1, 24, 96000},
    {"stereo 32-bit", 1, 2, 32, 48000},      {"mono float", 3, 1, 32, 22050},    {"eight channels", 1, 8, 16, 48000},
    {"six channels float", 3, 6, 32, 11025},
};

TEST(SdlSound, DummyDriverPlaysEveryFormatAndStops) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::unique_ptr<SoundDevice> sound = CreateSdlSoundDevice(SteadyMs);
    for (const FormatCase& f : kFormats) {
        SCOPED_TRACE(f.name);
        const Bytes wave = Wave(f.tag, f.channels, f.rate, f.bits, 30);
        EXPECT_TRUE(sound->Play(wave.data(), wave.size(), false));
        EXPECT_FALSE(sound->IsPlaying());
    }
    const Bytes longWave = Wave(1, 1, 8000, 16, 5000);
    ASSERT_TRUE(sound->Play(longWave.data(), longWave.size(), true));
    EXPECT_TRUE(sound->IsPlaying());
    sound->Stop();
    EXPECT_FALSE(sound->IsPlaying());

    ASSERT_TRUE(sound->Play(longWave.data(), longWave.size(), true));
    const Bytes garbage(100, 0x42);
    EXPECT_FALSE(sound->Play(garbage.data(), garbage.size(), false));
    EXPECT_FALSE(sound->IsPlaying());  // the rejected image still stopped the long one
}

// Samples that tell every byte of a sound apart from silence and from each other's position.
Bytes Ramp(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(0x21 + (i * 7 + seed) % 200);
    return b;
}

// The bytes a device opened in the wave's own format plays: the samples, 24-bit ones widened to 32.
Bytes DevicePlays(const Bytes& samples, int bits) {
    if (bits != 24) return samples;
    Bytes out;
    for (size_t i = 0; i + 2 < samples.size(); i += 3)
        out.insert(out.end(), {0, samples[i], samples[i + 1], samples[i + 2]});
    return out;
}

// Audio threads of this process: an open audio device keeps one running.
int AudioThreads() {
    int n = 0;
    for (const auto& t : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(t.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name.rfind("SDLAudio", 0) == 0) ++n;
    }
    return n;
}

// Waits until the device may close after its silence and lets it.
void CloseAfterSilence(SdlSoundDevice& sound) {
    for (int64_t in; (in = sound.IdleCloseInMs()) > 0;) SDL_Delay(static_cast<Uint32>(in));
    sound.CloseIfSilent();
}

bool Contains(const std::string& haystack, const Bytes& needle) {
    return haystack.find(std::string(needle.begin(), needle.end())) != std::string::npos;
}

// SDL's disk driver writes what the device plays to a file, anew at every opening of the device.
class DiskSound : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", played_.c_str(), 1);
        sound_ = CreateSdlSoundDevice(SteadyMs);
    }
    void TearDown() override { unsetenv("SDL_DISKAUDIOFILE"); }
    // What the device played since it was last opened (the device must be closed first).
    std::string Played() const { return tvxtest::ReadBytes(played_); }

    tvxtest::TempDir dir_{"tvx_sound"};
    std::string played_ = dir_.Path() + "/played.raw";
    std::unique_ptr<SdlSoundDevice> sound_;
};

// The device is closed while nothing plays (no audio thread runs then) and opened again by the
// next play, which is heard from its first sample to its last, synchronous or not, in every format.
TEST_F(DiskSound, ASoundAfterTheDeviceClosedForSilenceIsPlayedCompletely) {
    EXPECT_FALSE(sound_->DeviceOpen());
    EXPECT_EQ(AudioThreads(), 0);
    struct Case {
        const char* name;
        int tag, channels, bits;
        uint32_t rate;
        bool async;
    };
    const Case cases[] = {
        {"mono 16-bit", 1, 1, 16, 22050, false},
        {"stereo 24-bit", 1, 2, 24, 44100, false},
        {"mono 8-bit, asynchronous", 1, 1, 8, 8000, true},
        {"stereo float, asynchronous", 3, 2, 32, 48000, true},
    };
    uint8_t seed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes samples = Ramp(c.rate / 5 * static_cast<uint32_t>(c.channels * c.bits / 8), ++seed);  // 200 ms
        const Bytes wave = tvxtest::PcmWave(c.tag, c.channels, c.rate, c.bits, samples);
        ASSERT_TRUE(sound_->Play(wave.data(), wave.size(), c.async));
        EXPECT_TRUE(sound_->DeviceOpen());
        // The thread names itself once it runs; a synchronous sound has given it the time.
        if (!c.async) {
            EXPECT_EQ(AudioThreads(), 1);
        } else {
            EXPECT_TRUE(sound_->IsPlaying());
            sound_->CloseIfSilent();  // not yet: the sound plays
            EXPECT_TRUE(sound_->DeviceOpen());
        }
        EXPECT_GT(sound_->IdleCloseInMs(), 0);
        CloseAfterSilence(*sound_);
        EXPECT_FALSE(sound_->IsPlaying());
        EXPECT_FALSE(sound_->DeviceOpen());
        EXPECT_EQ(AudioThreads(), 0);
        EXPECT_TRUE(Contains(Played(), DevicePlays(samples, c.bits)));
    }
}

// Sounds in the open device's format share its opening; another format opens it anew, and each
// sound is still played whole.
TEST_F(DiskSound, SoundsInARowShareTheOpenDeviceOrReopenItForAnotherFormat) {
    const Bytes first = Ramp(22050 / 5 * 2, 1), second = Ramp(22050 / 5 * 2, 2), other = Ramp(8000 / 5, 3);
    const Bytes a = tvxtest::PcmWave(1, 1, 22050, 16, first), b = tvxtest::PcmWave(1, 1, 22050, 16, second);
    const Bytes c = tvxtest::PcmWave(1, 1, 8000, 8, other);
    ASSERT_TRUE(sound_->Play(a.data(), a.size(), false));
    ASSERT_TRUE(sound_->Play(b.data(), b.size(), false));
    sound_.reset();  // closes the device
    std::string played = Played();
    EXPECT_TRUE(Contains(played, first));
    EXPECT_TRUE(Contains(played, second));
    EXPECT_LT(played.find(std::string(first.begin(), first.end())),
              played.find(std::string(second.begin(), second.end())));

    sound_ = CreateSdlSoundDevice(SteadyMs);
    ASSERT_TRUE(sound_->Play(a.data(), a.size(), false));
    ASSERT_TRUE(sound_->Play(c.data(), c.size(), false));
    sound_.reset();
    played = Played();
    EXPECT_TRUE(Contains(played, other));
    EXPECT_FALSE(Contains(played, first));  // the file of the new opening holds only what it played
}

TEST(SdlSound, WithoutADeviceSoundsAreSilentButStillTakeTheirTime) {
    setenv("SDL_AUDIODRIVER", "nonexistent", 1);
    testing::internal::CaptureStderr();
    std::unique_ptr<SoundDevice> sound = CreateSdlSoundDevice(SteadyMs);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind("tolvamir: no audio device (", 0), 0u) << said;
    EXPECT_NE(said.find("); sounds are silent\n"), std::string::npos) << said;

    const Bytes wave = Wave(1, 1, 8000, 8, 30);
    EXPECT_TRUE(sound->Play(wave.data(), wave.size(), false));
    EXPECT_TRUE(sound->Play(wave.data(), wave.size(), true));
    sound->Stop();
    EXPECT_FALSE(sound->IsPlaying());
    const Bytes garbage(100, 0x42);
    EXPECT_FALSE(sound->Play(garbage.data(), garbage.size(), true));
}

}  // namespace
