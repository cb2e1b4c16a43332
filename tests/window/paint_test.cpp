// The window painted mid-task with the sample archive on a 1024 x 768 screen, for two, four and six
// tiles: the pictures, their captions and frames and the control bar.
#include <gtest/gtest.h>

#include "tests/window/WindowTestSupport.h"

namespace {

using windowtest::Training;

struct PaintCase {
    int kind, level, tiles;
    const char* shownLevel;  // the position on the whole scale: the sample has four pairs levels
    const char* path;
};

TEST(WindowPicture, MidTaskOnTheSampleArchive) {
    for (const PaintCase& c :
         {PaintCase{0, 1, 2, "1", "/tmp/window_2.png"}, PaintCase{1, 1, 4, "5", "/tmp/window_4.png"},
          PaintCase{1, 3, 6, "7", "/tmp/window_6.png"}}) {
        SCOPED_TRACE(c.path);
        Training t;
        t.CreateWithSample();
        t.ReactionTime(30);
        t.SetsMode(c.kind, c.level);
        double waiting = 0;
        t.WhenWaiting([&] { waiting = Now(); });
        // A second and a half into the wait, when the bar has shown the level and the clock moved.
        t.When([&] { return t.State() == 0 && Now() > waiting + 1.5 / 86400; },
               [&] {
                   EXPECT_EQ(t.Task().count, c.tiles);
                   EXPECT_EQ(Find<TLabel>(t.Window(), "LabelLevelNumber").Caption(), c.shownLevel);
                   PaintToPng(t.Window(), c.path);
                   t.ClickTarget();
               });
        // The feedback of the right answer: the green ring and the bar's message.
        t.WhenState(2, [&] {
            PaintToPng(t.Window(), std::string(c.path).insert(std::string(c.path).size() - 4, "_feedback"));
            t.PressEscTwice();
        });
        EXPECT_EQ(t.Run(), 0);
        EXPECT_FALSE(t.StepsLeft());
    }
}

TEST(WindowPicture, PausedWithTheSummary) {
    Training t;
    t.CreateWithSample();
    t.WhenWaiting([&] { t.ClickTile(t.WrongTile()); });
    t.WhenWaiting([&] {
        t.Key(vkPause);
        EXPECT_EQ(t.State(), 1);
        PaintToPng(t.Window(), "/tmp/window_pause.png");
        t.PressEscTwice();
    });
    EXPECT_EQ(t.Run(), 0);
    EXPECT_FALSE(t.StepsLeft());
}

// The frame the headless backend keeps (what the SDL backend would show) against a full painting,
// through a training: every part that changed was invalidated, from the first task to the
// feedback, the pause summary and the end of the task.
TEST(WindowFrame, RepaintedPartsAlwaysMatchAFullPainting) {
    Training t;
    t.CreateWithSample();
    t.ReactionTime(30);
    t.SetsMode(1, 3);
    int checks = 0, lastState = -1;
    int64_t lastCheck = 0;
    // At every change of state and once a second.
    t.Whenever(
        [&] { return t.Window().Visible() && (t.State() != lastState || t.app.backend.TickMs() >= lastCheck + 1000); },
        [&] {
            lastState = t.State();
            lastCheck = t.app.backend.TickMs();
            const Raster& frame = t.app.backend.Frame(t.Window());
            EXPECT_TRUE(frame == t.Window().Render()) << "state " << lastState << " at " << lastCheck << " ms";
            ++checks;
        });
    t.WhenWaiting([&] { t.ClickTarget(); });
    t.WhenWaiting([&] { t.ClickTile(t.WrongTile()); });
    t.WhenWaiting([&] { t.Key(vkPause); });
    t.WhenState(1, [&] { t.Key(vkPause); });
    t.WhenWaiting([&] { t.ClickTarget(); });
    t.WhenWaiting([&] { t.PressEscTwice(); });
    EXPECT_EQ(t.Run(), 0);
    EXPECT_FALSE(t.StepsLeft());
    EXPECT_GT(checks, 20);
}

// A synchronous sound blocks the thread until it ends: the word of a new task and the ping of the
// feedback must find the window showing what goes with them (the new pictures, the bar's "DOBRZE"),
// not the screen before. The frame is watched from the moment the window shows.
TEST(WindowFrame, ASoundThatBlocksTheThreadFindsTheWindowPainted) {
    Training t;
    t.CreateWithSample();
    t.ReactionTime(30);
    t.Panel().CkInformacjaWzrokowa->SetChecked(true);
    t.Panel().CkInformacjaSluchowa->SetChecked(true);
    t.app.backend.OnFormShown = [&](TForm& form) {
        if (&form == &t.Window()) t.app.backend.Frame(form);
    };
    std::vector<int> blockingAt, unpaintedAt;
    t.app.Sound().OnEvent = [&](const HeadlessSoundDevice::Event& e) {
        if (e.kind != HeadlessSoundDevice::Event::Played || e.async || !t.Window().Visible()) return;
        blockingAt.push_back(t.State());
        if (t.app.backend.Unpainted(t.Window())) unpaintedAt.push_back(t.State());
    };
    t.WhenWaiting([&] { t.ClickTarget(); });
    t.WhenWaiting([&] { t.PressEscTwice(); });
    EXPECT_EQ(t.Run(), 0);
    EXPECT_FALSE(t.StepsLeft());
    // The first word, the ping of the right answer (played in state 2) and the next task's word.
    ASSERT_GE(blockingAt.size(), 3u);
    EXPECT_NE(std::find(blockingAt.begin(), blockingAt.end(), 2), blockingAt.end());
    std::string states;
    for (int state : unpaintedAt) states += " " + std::to_string(state);
    EXPECT_TRUE(unpaintedAt.empty()) << "blocking sounds that started before the window showed its change, in states"
                                     << states;
}

// While a task waits for its answer, a tick of the one-second timer repaints the reaction clock and
// the bar's texts that changed, nothing else, and a new task repaints the tiles, not the screen.
TEST(WindowFrame, AWaitingTickRepaintsOnlyTheClockAndTheBarTexts) {
    Training t;
    t.CreateWithSample();
    t.ReactionTime(30);
    t.SetsMode(1, 3);
    double waiting = 0;
    t.WhenWaiting([&] { waiting = Now(); });
    t.When([&] { return t.State() == 0 && Now() > waiting + 1.5 / 86400; },
           [&] {
               TTolvamirMainForm& w = t.Window();
               TolvamirWindowProbe inside(w);
               t.app.backend.UpdateFrame(w);
               // The next tick comes within a second.
               t.app.AdvanceMs(1000);
               ASSERT_EQ(t.State(), 0);
               const std::vector<TRect> changed = t.app.backend.UpdateFrame(w);
               ASSERT_FALSE(changed.empty()) << "the clock did not move";
               const TPoint bar = inside.controlPanel->ClientOrigin();
               const TRect barRect{bar.X, bar.Y, bar.X + inside.controlPanel->Width(),
                                   bar.Y + inside.controlPanel->Height()};
               int area = 0;
               for (const TRect& r : t.app.backend.LastPainted(w)) {
                   EXPECT_EQ(r.Intersect(barRect), r) << "a repaint outside the bar: " << r.Left << "," << r.Top << " "
                                                      << r.Width() << "x" << r.Height();
                   area += r.Width() * r.Height();
               }
               EXPECT_LT(area, barRect.Width() * barRect.Height() / 2);
               // Nothing at all changes without a tick.
               t.app.AdvanceMs(100);
               EXPECT_TRUE(t.app.backend.UpdateFrame(w).empty());
               EXPECT_TRUE(t.app.backend.LastPainted(w).empty());
               t.PressEscTwice();
           });
    EXPECT_EQ(t.Run(), 0);
    EXPECT_FALSE(t.StepsLeft());
}

}  // namespace
