// The backend's waiting loop lets the audio device go once the sounds are over, so no audio thread
// runs while the program waits for the user.
#include "toolkit/Sound.h"

#include <cstdlib>
#include <vector>

#include "tests/common/TestWave.h"
#include "tests/sdl/SdlWorld.h"

namespace {

class SdlLoopSound : public SdlWorld {
protected:
    std::unique_ptr<SdlBackend> MakeBackend() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        return SdlWorld::MakeBackend();
    }
    bool DeviceOpen() { return dynamic_cast<SdlSoundDevice&>(backend->Sound()).DeviceOpen(); }
    // Waits in the loop as the module does between events, for about ms milliseconds.
    void WaitInTheLoop(int64_t ms) {
        const int64_t end = backend->TickMs() + ms;
        while (backend->TickMs() < end) backend->WaitAndDispatch(end);
    }
};

TEST_F(SdlLoopSound, TheWaitingLoopClosesTheDeviceAfterTheLastSound) {
    TForm* main = BareForm(0, 0, 200, 100);
    ShowAndWait(*main);

    const std::vector<uint8_t> wave = tvxtest::PcmWave(1, 1, 22050, 16, std::vector<uint8_t>(22050 / 5 * 2, 0x11));
    ASSERT_EQ(PlayWaveMemory(wave.data(), wave.size(), kSoundAsync | kSoundMemory), 1);
    ASSERT_TRUE(DeviceOpen());
    // The sound lasts 200 ms and the device stays a second after it.
    WaitInTheLoop(600);
    EXPECT_TRUE(DeviceOpen());
    WaitInTheLoop(SdlSoundDevice::kCloseAfterSilenceMs + 600);
    EXPECT_FALSE(DeviceOpen());
    EXPECT_FALSE(backend->Sound().IsPlaying());

    // The next sound opens it again.
    ASSERT_EQ(PlayWaveMemory(wave.data(), wave.size(), kSoundSync | kSoundMemory), 1);
    EXPECT_TRUE(DeviceOpen());
    WaitInTheLoop(SdlSoundDevice::kCloseAfterSilenceMs + 500);
    EXPECT_FALSE(DeviceOpen());
}

}  // namespace
