// Trainings that meet what a clinic meets now and then: midnight during a task, a picture that
// cannot be decoded, replacement pictures in long collections trainings.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "support/Log.h"
#include "support/Mytime.h"
#include "tests/window/WindowTestSupport.h"
#include "toolkit/SysUtils.h"

namespace {

using windowtest::SmallMaterial;
using windowtest::Training;

// Each test builds a Training, sets its clock and options, queues steps and calls Run, which plays
// the whole showing on that clock. Steps fire in the order they were queued, each once its
// condition holds, while a Whenever step keeps firing. Steps capture the test's locals by
// reference, so those locals must outlive Run. Checks inside a step see the window in the middle
// of a training, and checks after Run read what was delivered. Now() counts in days, so durations
// are multiplied or divided by kSecond to move between days and seconds.
constexpr double kSecond = 1.0 / 86400.0;
const double kMidnight = EncodeDate(2026, 12, 23);

// The clock starts 40 seconds before the date changes and the answer comes 7 seconds after, so the
// whole run spans about 47 seconds. The limit of 60 seconds keeps a time out from ending the wait
// first. A duration taken from the time of day alone would come out negative here, so the date has
// to take part.
TEST(Midnight, AReactionAcrossMidnightIsTheSecondsThePatientTook) {
    Training t;
    t.app.backend.SetStartDateTime(kMidnight - 40 * kSecond);
    t.Create(SmallMaterial());
    t.ReactionTime(60);
    double shown = 0;
    t.WhenWaiting([&] { shown = Now(); });
    // The patient answers seven seconds after midnight.
    t.When([&] { return Now() >= kMidnight + 7 * kSecond; }, [&] { t.ClickTarget(); });
    t.WhenState(9, [&] { t.PressEscTwice(); });
    t.Run();
    EXPECT_FALSE(t.StepsLeft());
    // The picture must have appeared on the old date, or the reaction would not cross midnight and
    // the checks below would prove nothing.
    ASSERT_LT(shown, kMidnight);
    ASSERT_EQ(t.delivered.size(), 1u);
    const TRN_RESULTS& r = t.delivered[0];
    ASSERT_EQ(r.total, 1);
    const double took = (kMidnight + 7 * kSecond - shown) / kSecond;
    EXPECT_NEAR(r.minReaction, took, 1.0);
    EXPECT_NEAR(r.maxReaction, took, 1.0);
    EXPECT_NEAR(r.meanReaction, took, 1.0);
    // workTime is a fraction of a day, unlike the reaction fields above, which are in seconds.
    EXPECT_GT(r.workTime, 40 * kSecond);
    EXPECT_LT(r.workTime, 60 * kSecond);
}

// With a start 10 seconds before midnight and a limit of 10 seconds, the wait begins on one date
// and runs out on the next. The step for state 7 also holds back the Esc step, which would
// otherwise fire in the first wait.
TEST(Midnight, TheReactionTimeRunsOutAcrossMidnight) {
    Training t;
    t.app.backend.SetStartDateTime(kMidnight - 10 * kSecond);
    t.Create(SmallMaterial());
    t.ReactionTime(10);
    double shown = 0, timedOut = 0;
    t.WhenWaiting([&] { shown = Now(); });
    t.WhenState(7, [&] { timedOut = Now(); });
    t.WhenWaiting([&] { t.PressEscTwice(); });
    t.Run();
    EXPECT_FALSE(t.StepsLeft());
    ASSERT_GT(timedOut, 0.0);
    EXPECT_NEAR((timedOut - shown) / kSecond, 11.0, 1.5);
    ASSERT_EQ(t.delivered.size(), 1u);
    EXPECT_LT(t.delivered[0].workTime, 60 * kSecond);
}

TEST(BrokenLog, EachShowingSaysOnceOnStandardErrorThatTheLogIsLost) {
    Training t;
    t.Create(SmallMaterial());
    // A full disk under the day file.
    const std::string dayFile = LogDayFile("tvx_Tolvamir");
    // The existing file has to go first, because create_symlink fails on a path that is already
    // there. Writes to /dev/full fail with "no space left", although opening it succeeds.
    std::filesystem::remove(dayFile);
    std::filesystem::create_symlink("/dev/full", dayFile);
    testing::internal::CaptureStderr();
    for (int showing = 0; showing < 2; ++showing) {
        // Each pass queues its own two steps: one answer, then Esc at the next wait. That gives
        // every showing exactly one evaluated answer.
        t.WhenWaiting([&] { t.ClickTarget(); });
        t.WhenWaiting([&] { t.PressEscTwice(); });
        t.Run();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    // The trainings went on undisturbed.
    EXPECT_FALSE(t.StepsLeft());
    ASSERT_EQ(t.delivered.size(), 2u);
    EXPECT_EQ(t.delivered[1].total, 1);
    int notices = 0;
    // Counts how often the path of the day file occurs in the captured text. Searching on from p +
    // 1 moves past the match just found.
    for (size_t p = err.find(dayFile); p != std::string::npos; p = err.find(dayFile, p + 1)) ++notices;
    EXPECT_EQ(notices, 2) << err;
}

// The small material with the pictures of "mak" and "los" broken: each collections set of
// level 1 has one, on its second tile.
std::vector<ArchiveEntryIn> BrokenPictures() {
    std::vector<ArchiveEntryIn> entries = windowtest::MaterialEntries(SmallMaterial());
    for (ArchiveEntryIn& e : entries) {
        // Two kinds of damage: this entry keeps its beginning and loses its second half, while the
        // next one never was a picture.
        if (e.name == "pic\\mak.jpg") e.data.resize(e.data.size() / 2);
        if (e.name == "pic\\los.jpg") e.data = "not a picture at all";
    }
    return entries;
}

TEST(BrokenPicture, EveryOtherTileKeepsItsPictureAndTheBrokenOneGetsTheFallback) {
    Training t;
    t.Create(BrokenPictures());
    t.SetsMode(1, 1);
    // An ASSERT that fails inside a step leaves only that step, not the test. The flag shows that
    // the step ran to its end.
    bool checked = false;
    t.WhenWaiting([&] {
        const CCwiczenie& x = t.Task();
        ASSERT_EQ(x.count, 4);
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(x.pictures[static_cast<size_t>(k)]);
            TImage* image = t.Inside().Image[static_cast<size_t>(k)];
            EXPECT_TRUE(image->Visible());
            ASSERT_NE(image->Picture()->Graphic(), nullptr);
            const bool broken =
                x.pictures[static_cast<size_t>(k)] == "mak" || x.pictures[static_cast<size_t>(k)] == "los";
            // The word pictures are 16 x 16, the fallback 8 x 8.
            EXPECT_EQ(image->Picture()->Graphic()->Width(), broken ? 8 : 16);
        }
        checked = true;
        t.PressEscTwice();
    });
    t.Run();
    EXPECT_TRUE(checked);
    // One box for the task, and the log names the entry.
    ASSERT_EQ(t.app.MessageCount(), 1);
    EXPECT_NE(t.app.LastMessage().find(Pl("Błąd ustawienia wartości dla ćwiczenia.")), std::string::npos);
    // Either name will do, since the set that was drawn decides which of the two broken pictures
    // was needed.
    bool logged = false;
    for (const std::string& line : t.log.Lines())
        logged =
            logged || line.find("pic\\mak.jpg") != std::string::npos || line.find("pic\\los.jpg") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST(BrokenPicture, NoTimeRunsWhileTheErrorBoxIsOpen) {
    Training t;
    t.Create(BrokenPictures());
    t.SetsMode(1, 1);
    t.ReactionTime(5);
    // The box stands open for half a minute, six reaction limits.
    t.app.backend.HoldNextBoxOpen(30000);
    std::vector<int> statesDuringBox;
    t.Whenever([&] { return t.app.MessageCount() == 0; }, [&] { statesDuringBox.push_back(t.State()); });
    // The answer waits for both the first box and the waiting state, so it is given after the
    // error was reported.
    t.When([&] { return t.State() == 0 && t.app.MessageCount() == 1; }, [&] { t.ClickTarget(); });
    t.WhenState(9, [&] { t.PressEscTwice(); });
    t.Run();
    EXPECT_FALSE(t.StepsLeft());
    EXPECT_EQ(std::count(statesDuringBox.begin(), statesDuringBox.end(), 7), 0) << t.Path();
    ASSERT_EQ(t.delivered.size(), 1u);
    EXPECT_EQ(t.delivered[0].timeExp, 0);
    EXPECT_EQ(t.delivered[0].correct, 1);
    // Had the 30 seconds of the box counted, the reaction would be far above the limit of 5
    // seconds.
    EXPECT_LT(t.delivered[0].maxReaction, 5.0f);
}

TEST(Replenishing, AReplacementNeverShowsWhatAnotherTileShows) {
    for (int seed = 0; seed < 20; ++seed) {
        SCOPED_TRACE(seed);
        Training t;
        // The window seeds its generator from the clock.
        t.app.backend.SetStartDateTime(EncodeDate(2026, 12, 22) + seed * 7 * kSecond);
        t.Create(SmallMaterial());
        t.SetsMode(1, 1);
        t.Panel().RBUzupelnianie->SetChecked(true);
        // Two right answers to one wrong one: two thirds right keeps the level at every judgement.
        int answers = 0, duplicates = 0;
        t.Whenever([&] { return t.State() == 0 && t.Window().Visible(); },
                   [&] {
                       const CCwiczenie& x = t.Task();
                       // Sets drop repeats, so each must be as large as the number of visible
                       // tiles. With four tiles visible and one picture on two of them, pictures
                       // holds 3 names and the showing counts as a duplicate.
                       std::set<int> ids;
                       std::set<std::string> pictures;
                       int visible = 0;
                       for (int k = 0; k < x.count; ++k) {
                           if (!t.Inside().PRys[static_cast<size_t>(k)]->Visible()) continue;
                           ++visible;
                           ids.insert(x.elements[static_cast<size_t>(k)]);
                           pictures.insert(x.pictures[static_cast<size_t>(k)]);
                       }
                       if (int(ids.size()) != visible || int(pictures.size()) != visible) ++duplicates;
                       // The 41st wait ends the training. Of the 40 answers before it, every third
                       // is wrong: 13 wrong and 27 right.
                       if (++answers > 40) {
                           t.PressEscTwice();
                           return;
                       }
                       if (answers % 3 == 0)
                           t.ClickTile(t.WrongTile());
                       else
                           t.ClickTarget();
                   });
        t.Run();
        EXPECT_GT(answers, 40);
        EXPECT_EQ(duplicates, 0);
        // The level was judged and kept.
        EXPECT_EQ(t.Inside().engine.levelChange, LevelDecision::Same);
        EXPECT_EQ(t.Inside().engine.settings.materialLevel, 0);
    }
}

}  // namespace
