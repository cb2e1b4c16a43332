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

}  // namespace
