/*
 * Checks the event log and the timing of HeadlessSoundDevice without audio hardware or real
 * waiting. Each test drives the device against a virtual clock held by FakeBackend: a synchronous
 * play reaches Block, which moves the clock, while asynchronous sounds age only when a test
 * changes tick. The fixture installs that backend as the current one, so the module functions
 * PlayWaveMemory, PlayWaveFile and StopSound end up in the same event list as direct calls on the
 * device. SoundFile adds a temporary directory for the tests that play from a path.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/common/FakeClock.h"
#include "tests/common/TempDir.h"
#include "tests/common/TestWave.h"
#include "toolkit/Backend.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Sound.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Event = HeadlessSoundDevice::Event;

// A mono 8-bit wave at 1000 Hz: one sample byte per millisecond. fill tells the images apart.
Bytes Wave(uint32_t ms, uint8_t fill = 0x80) {
    // At one byte per frame and 1000 frames per second, the sample count equals the duration, so
    // Wave(250) lasts exactly 250 ms with no rounding.
    return tvxtest::PcmWave(1, 1, 1000, 8, Bytes(ms, fill));
}

// A virtual clock: time moves only when the test advances it or a sound blocks the thread.
class FakeBackend : public tvxtest::WindowlessBackend {
public:
    // The device is handed the backend that owns it, which is how its start times and blocking
    // waits show up in tick and blocks.
    FakeBackend() : sound(*this) {}
    double Now() override { return 45000.0 + static_cast<double>(tick) / 86400000.0; }
    int64_t TickMs() override { return tick; }
    // Records the wait and jumps the clock by it, so a test can tell a blocking play (one entry in
    // blocks) from a tick it advanced itself.
    void Block(int64_t ms) override {
        blocks.push_back(ms);
        tick += ms;
    }
    SoundDevice& Sound() override { return sound; }
    // A negative due time means there is nothing to wait for. Otherwise the clock jumps to the due
    // time, and max keeps it from running backwards when that time has already passed.
    bool WaitAndDispatch(int64_t dueMs) override {
        if (dueMs < 0) return false;
        tick = std::max(tick, dueMs);
        return true;
    }

    int64_t tick = 0;
    std::vector<int64_t> blocks;
    HeadlessSoundDevice sound;
};

class HeadlessSound : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock starts at 1000 rather than 0, so every expected time in the tests is 1000 plus
        // what has elapsed, and a start time left at zero would be noticed.
        backend.tick = 1000;
        SetCurrentBackend(&backend);
    }
    void TearDown() override { SetCurrentBackend(nullptr); }

    const std::vector<Event>& Events() const { return backend.sound.Events(); }
    std::vector<Event::Kind> Kinds() const {
        std::vector<Event::Kind> kinds;
        for (const Event& e : Events()) kinds.push_back(e.kind);
        return kinds;
    }

    FakeBackend backend;
    // Must stay declared after backend: members are initialized in declaration order, and this
    // reference binds to a member of it.
    HeadlessSoundDevice& sound = backend.sound;
};

TEST_F(HeadlessSound, SynchronousPlayBlocksTheClockForItsDuration) {
    const Bytes word = Wave(250);
    ASSERT_TRUE(sound.Play(word.data(), word.size(), false));
    EXPECT_EQ(backend.tick, 1250);
    EXPECT_EQ(backend.blocks, (std::vector<int64_t>{250}));
    EXPECT_FALSE(sound.IsPlaying());
    ASSERT_EQ(Events().size(), 1u);
    const Event& e = Events()[0];
    EXPECT_EQ(e.kind, Event::Played);
    EXPECT_FALSE(e.async);
    // The event carries the start of the sound, not its end: 1000 is the tick before Block added
    // the 250 ms.
    EXPECT_EQ(e.atMs, 1000);
    EXPECT_EQ(e.durationMs, 250);
    EXPECT_EQ(e.bytes, word);
}

TEST_F(HeadlessSound, AsynchronousPlayReturnsAtOnceAndPlaysUntilItsEnd) {
    const Bytes prompt = Wave(300);
    ASSERT_TRUE(sound.Play(prompt.data(), prompt.size(), true));
    EXPECT_EQ(backend.tick, 1000);
    EXPECT_TRUE(backend.blocks.empty());
    EXPECT_TRUE(sound.IsPlaying());
    // The end is exclusive: a 300 ms sound started at 1000 still plays at 1299 and is over at
    // 1300.
    backend.tick = 1299;
    EXPECT_TRUE(sound.IsPlaying());
    backend.tick = 1300;
    EXPECT_FALSE(sound.IsPlaying());
    sound.Stop();  // nothing is playing any more: not recorded
    EXPECT_EQ(Kinds(), (std::vector<Event::Kind>{Event::Played}));
    EXPECT_TRUE(Events()[0].async);
}

TEST_F(HeadlessSound, NewPlayStopsAPlayingAsynchronousSoundFirst) {
    const Bytes prompt = Wave(3000, 1), word = Wave(400, 2);
    ASSERT_TRUE(sound.Play(prompt.data(), prompt.size(), true));
    backend.tick += 50;
    ASSERT_TRUE(sound.Play(word.data(), word.size(), false));
    // The stop is logged before the new play and at the same tick, 1000 + 50 = 1050. The word then
    // blocks for 400 ms, which gives the final 1450.
    ASSERT_EQ(Kinds(), (std::vector<Event::Kind>{Event::Played, Event::Stopped, Event::Played}));
    EXPECT_EQ(Events()[1].atMs, 1050);
    EXPECT_TRUE(Events()[1].async);
    EXPECT_EQ(Events()[2].atMs, 1050);
    EXPECT_EQ(Events()[2].bytes, word);
    EXPECT_EQ(backend.tick, 1450);
    EXPECT_FALSE(sound.IsPlaying());  // the prompt does not come back after the word
}

TEST_F(HeadlessSound, FinishedSoundIsNotStoppedAgain) {
    const Bytes a = Wave(100), b = Wave(100);
    ASSERT_TRUE(sound.Play(a.data(), a.size(), true));
    // Lands exactly on the end of the first sound, at 1100. It has finished by itself, so the
    // second play has nothing to stop and no Stopped event appears.
    backend.tick += 100;
    ASSERT_TRUE(sound.Play(b.data(), b.size(), true));
    EXPECT_EQ(Kinds(), (std::vector<Event::Kind>{Event::Played, Event::Played}));
}

TEST_F(HeadlessSound, RejectedImageStopsTheCurrentSoundAndPlaysNothing) {
    const Bytes prompt = Wave(3000);
    Bytes broken = Wave(100);
    // Offset 36 is the data chunk's name: 12 bytes of RIFF header, 8 of fmt chunk header and 16 of
    // fmt body come before it.
    std::memcpy(&broken[36], "junk", 4);  // no data chunk any more
    ASSERT_TRUE(sound.Play(prompt.data(), prompt.size(), true));
    EXPECT_FALSE(sound.Play(broken.data(), broken.size(), false));
    // The running sound is stopped even though the new image turns out to be unusable, and the
    // rejected bytes are still logged.
    ASSERT_EQ(Kinds(), (std::vector<Event::Kind>{Event::Played, Event::Stopped, Event::Rejected}));
    EXPECT_EQ(Events()[2].bytes, broken);
    EXPECT_FALSE(sound.IsPlaying());
    EXPECT_EQ(backend.tick, 1000);
    EXPECT_TRUE(backend.blocks.empty());
}

TEST_F(HeadlessSound, OnlyTheLastImagesAreKeptButEveryEventStillNamesItsImage) {
    // Every play is recorded, but a long training must not keep every wave it played: the
    // newest kKeptImages images stay whole, older events keep only their image's size and digest.
    const size_t plays = HeadlessSoundDevice::kKeptImages + 5;
    std::vector<Bytes> waves;
    for (size_t i = 0; i < plays; ++i) {
        // Both the length and the fill depend on i, so no two images are equal and a mixed-up
        // size, digest or image would show.
        waves.push_back(Wave(10 + static_cast<uint32_t>(i), static_cast<uint8_t>(i)));
        ASSERT_TRUE(sound.Play(waves[i].data(), waves[i].size(), true));
        sound.Stop();
    }
    ASSERT_EQ(Events().size(), 2 * plays);
    size_t whole = 0;
    for (size_t i = 0; i < plays; ++i) {
        // Each round logs a Played and a Stopped event, so play i sits at index 2 * i.
        const Event& e = Events()[2 * i];
        SCOPED_TRACE(i);
        ASSERT_EQ(e.kind, Event::Played);
        EXPECT_EQ(e.size, waves[i].size());
        EXPECT_EQ(e.digest, WaveDigest(waves[i].data(), waves[i].size()));
        if (i >= plays - HeadlessSoundDevice::kKeptImages) {
            EXPECT_EQ(e.bytes, waves[i]);
            ++whole;
        } else {
            EXPECT_TRUE(e.bytes.empty());
        }
    }
    EXPECT_EQ(whole, HeadlessSoundDevice::kKeptImages);
    // Events 0 and 2 belong to the first two waves; both have lost their bytes by now, yet their
    // digests still tell them apart.
    EXPECT_NE(Events()[0].digest, Events()[2].digest);
}

TEST_F(HeadlessSound, ModuleCallsPlayFromMemoryAndStop) {
    const Bytes prompt = Wave(500), word = Wave(120);
    EXPECT_EQ(PlayWaveMemory(prompt.data(), prompt.size(), kSoundMemory | kSoundAsync), 1);
    EXPECT_TRUE(sound.IsPlaying());
    EXPECT_EQ(StopSound(), 1);
    EXPECT_FALSE(sound.IsPlaying());
    EXPECT_EQ(StopSound(), 1);  // stopping silence still answers 1
    EXPECT_EQ(PlayWaveMemory(word.data(), word.size(), kSoundMemory | kSoundSync), 1);
    EXPECT_EQ(backend.tick, 1120);
    // The first 20 bytes end right after the fmt chunk's header, before its body, so the image is
    // rejected.
    EXPECT_EQ(PlayWaveMemory(word.data(), 20, kSoundMemory), 0);
    EXPECT_EQ(PlayWaveMemory(nullptr, 0, kSoundMemory), 0);
    // There is one Stopped event for two StopSound calls, since stopping silence leaves no trace
    // in the log.
    EXPECT_EQ(Kinds(), (std::vector<Event::Kind>{Event::Played, Event::Stopped, Event::Played, Event::Rejected,
                                                 Event::Rejected}));
    EXPECT_TRUE(Events()[0].async);
    EXPECT_FALSE(Events()[2].async);
}

class SoundFile : public HeadlessSound {
protected:
    // Writes the bytes under a UTF-8 name and answers the file's path as CP1250 text.
    std::string Write(const std::string& utf8Name, const Bytes& bytes) {
        return Utf8ToCp1250(tmp.Write(utf8Name, bytes));
    }

    tvxtest::TempDir tmp{"tvx_sound"};
};

TEST_F(SoundFile, PlaysAFileWithAPolishName) {
    const Bytes word = Wave(200, 7);
    // The name has letters outside ASCII, so the file is found only if PlayWaveFile reads the path
    // as CP1250 and not as UTF-8.
    const std::string path = Write("źrebię.wav", word);
    EXPECT_EQ(PlayWaveFile(path, kSoundSync), 1);
    EXPECT_EQ(backend.tick, 1200);
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].bytes, word);
    EXPECT_EQ(PlayWaveFile(path, kSoundAsync), 1);
    EXPECT_TRUE(sound.IsPlaying());
}

TEST_F(SoundFile, MissingBrokenOrEmptyPathsAnswerZeroAndStop) {
    const Bytes prompt = Wave(5000);
    const std::string broken = Write("zepsuty.wav", Bytes(64, 0x55));
    const std::string missing = Utf8ToCp1250((tmp / "brak.wav").string());
    for (const std::string& path : {missing, broken, std::string()}) {
        SCOPED_TRACE(path);
        // Clearing the log puts the prompt's Played event at index 0 in each round, so the stop
        // caused by the bad path is expected at index 1.
        sound.ClearEvents();
        ASSERT_TRUE(sound.Play(prompt.data(), prompt.size(), true));
        EXPECT_EQ(PlayWaveFile(path, kSoundAsync), 0);
        EXPECT_FALSE(sound.IsPlaying());
        // At least two events are required, not exactly two: whether another event follows the
        // stop is left open here.
        ASSERT_GE(Events().size(), 2u);
        EXPECT_EQ(Events()[1].kind, Event::Stopped);
    }
    EXPECT_EQ(backend.tick, 1000);
}

}  // namespace
