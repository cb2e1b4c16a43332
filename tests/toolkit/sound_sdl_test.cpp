/*
 * Plays generated waves through the SDL sound device, once with SDL's dummy audio driver and once
 * with a driver name that cannot be opened. Both ways must accept good images, reject bad ones and
 * report when playing has ended. The driver comes from an environment variable, so each test sets
 * it before creating its device.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/common/TestWave.h"
#include "toolkit/Sound.h"

namespace {

using Bytes = std::vector<uint8_t>;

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

struct FormatCase { const char* name; int tag, channels, bits; uint32_t rate; };
constexpr FormatCase kFormats[] = {
    {"mono 8-bit", 1, 1, 8, 8000},       {"stereo 16-bit", 1, 2, 16, 44100},
    {"mono 24-bit", 1, 1, 24, 96000},    {"stereo 32-bit", 1, 2, 32, 48000},
    {"mono float", 3, 1, 32, 22050},     {"eight channels", 1, 8, 16, 48000},
    {"six channels float", 3, 6, 32, 11025},
};

TEST(SdlSound, DummyDriverPlaysEveryFormatAndStops) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::unique_ptr<SoundDevice> sound = CreateSdlSoundDevice();
    for (const FormatCase& f : kFormats) {
        SCOPED_TRACE(f.name);
        const Bytes wave = Wave(f.tag, f.channels, f.rate, f.bits, 30);
        EXPECT_TRUE(sound->Play(wave.data(), wave.size(), false));
        // A synchronous play returns after the sound has ended, so nothing may be left playing,
        // ready for the next format.
        EXPECT_FALSE(sound->IsPlaying());
    }
    // Five seconds are long enough that the sound is still running when IsPlaying is asked.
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

TEST(SdlSound, WithoutADeviceSoundsAreSilentButStillTakeTheirTime) {
    setenv("SDL_AUDIODRIVER", "nonexistent", 1);
    // The message is printed while the device is created, so capturing has to start before that.
    testing::internal::CaptureStderr();
    std::unique_ptr<SoundDevice> sound = CreateSdlSoundDevice();
    const std::string said = testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 can match at the very start alone, which makes this a
    // prefix test.
    EXPECT_EQ(said.rfind("tolvamir: no audio device (", 0), 0u) << said;
    EXPECT_NE(said.find("); sounds are silent\n"), std::string::npos) << said;

    const Bytes wave = Wave(1, 1, 8000, 8, 30);
    EXPECT_TRUE(sound->Play(wave.data(), wave.size(), false));
    EXPECT_TRUE(sound->Play(wave.data(), wave.size(), true));
    sound->Stop();
    EXPECT_FALSE(sound->IsPlaying());
    const Bytes garbage(100, 0x42);
    // Images are still checked without a device: silence replaces the output, not the validation.
    EXPECT_FALSE(sound->Play(garbage.data(), garbage.size(), true));
}

}  // namespace
