// How a training starts, pauses and ends in the exercise window: the start-up instruction, Esc
// and a second Esc, Pause with the summary, the training-time limit, the end of the level range,
// the level-change message, collections with disappearing and with replenished pictures, the
// tempo dialog, the diagnostic overlay, failures while presenting, and one results call per
// showing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "controlbar/Untcontrolpanel.h"
#include "host/app/TrainingKeys.h"
#include "summary/Infopanel.h"
#include "tests/window/WindowTestSupport.h"

namespace {

using windowtest::BarMessage;
using windowtest::Contains;
using windowtest::Jpeg;
using windowtest::Material;
using windowtest::MaterialEntries;
using windowtest::SmallMaterial;
using windowtest::Training;

// The tests play trainings on a controlled clock and follow the window through its numbered
// states, such as 11 for the instruction, 0 for waiting, 1 for the pause and 8 for the end. Queued
// steps fire in order, so a step for a later state also holds back those behind it, and Whenever
// steps repeat. A key or click takes effect before the call returns, so a step can check the new
// state on its next line. After Run, StepsLeft tells whether a queued step was never reached, and
// delivered holds one result per showing.
constexpr double kSecond = 1.0 / 86400;

// Captions are held in code page 1250 while the literals in these tests are UTF-8, so the text is
// converted before it is compared.
std::string Info(Training& t) {
    return Cp1250ToUtf8(t.Inside().LInfo->Caption());
}

TEST(Lifecycle, TheInstructionStandsForSixTicksThenTheFirstTaskIsShown) {
    Training t;
    t.Create(SmallMaterial());
    t.Panel().CkInformacjaSluchowa->SetChecked(true);
    t.WhenState(11, [&] {
        EXPECT_EQ(Info(t), "Proszę wskazać właściwy obrazek.");
        // On a screen 768 high the font size is 768 / 24 = 32. The first label starts at 256 - 32
        // = 224 and the second at 32 + 256 = 288, one font size above and below a third of the
        // height.
        EXPECT_EQ(t.Inside().LInfo->Font()->Size(), 768 / 24);
        EXPECT_EQ(t.Inside().LInfo->Top(), 768 / 3 - 768 / 24);
        EXPECT_EQ(t.Inside().LSecInfo->Top(), 768 / 24 + 768 / 3);
        EXPECT_EQ(t.Inside().LInfo->Width(), 1024);
    });
    double shown = 0;
    t.WhenWaiting([&] {
        shown = Now();
        EXPECT_TRUE(t.Inside().CenterPanel->Visible());
        EXPECT_TRUE(t.Inside().controlPanel->Visible());
        t.PressEscTwice();
    });
    // Taken right before Run, so the span up to the first wait holds the instruction and nothing
    // of the set-up.
    const double start = Now();
    t.Run();
    EXPECT_FALSE(t.StepsLeft());
    EXPECT_EQ(t.states.front(), 11);
    // The first task comes with the sixth tick; the instruction plays without blocking.
    EXPECT_GE(shown, start + 6 * kSecond);
    EXPECT_LT(shown, start + 7 * kSecond);
    const auto& events = t.app.Sound().Events();
    ASSERT_FALSE(events.empty());
    EXPECT_TRUE(events.front().async);
    EXPECT_EQ(t.SoundsPlayed().front(), "std\\wav\\proszę wskazać właściwy obrazek.wav");
}

TEST(Lifecycle, EscStopsThroughStateEightAndASecondEscClosesAtOnce) {
    // Both passes press Esc at the same point and differ only in the second key press, so the gap
    // between pressed and deliveredAt shows what that press saves.
    for (bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "Esc twice" : "Esc once");
        Training t;
        t.Create(SmallMaterial());
        double pressed = 0;
        // Esc during the three ticks after a correct answer.
        t.WhenWaiting([&] { t.ClickTarget(); });
        t.WhenState(9, [&] {
            pressed = Now();
            t.Key(vkEscape);
            EXPECT_EQ(t.State(), 8);
            EXPECT_EQ(Info(t), "KONIEC TRENINGU");
            EXPECT_FALSE(t.Inside().CenterPanel->Visible());
            EXPECT_EQ(BarMessage(t), "");  // the bar is blank
            if (twice) t.Key(vkEscape);
        });
        t.Run();
        EXPECT_FALSE(t.StepsLeft());
        ASSERT_EQ(t.delivered.size(), 1u);
        EXPECT_EQ(t.delivered[0].userBreak, 1);
        // The answer was given before Esc and still counts, although its three ticks were cut
        // short.
        EXPECT_EQ(t.delivered[0].total, 1);
        // At tempo 2 state 8 lasts 7 / 2 + 1 = 4 ticks.
        if (twice) {
            // Exact equality holds because the second Esc closes the window within the same step,
            // before the clock moves on.
            EXPECT_DOUBLE_EQ(t.deliveredAt[0], pressed);
        } else {
            // The key is pressed between two ticks, so the first of the four ticks comes after
            // less than a full second or just one. The total lies above 3 and at most at 4
            // seconds.
            EXPECT_GT(t.deliveredAt[0], pressed + 3 * kSecond);
            EXPECT_LE(t.deliveredAt[0], pressed + 4 * kSecond);
        }
    }
}

TEST(Lifecycle, PauseShowsTheSummaryAndPausedTimeCountsNeitherAsReactionNorAsTraining) {
    Training t;
    t.Create(SmallMaterial());
    double waitedFrom = 0;
    t.WhenWaiting([&] {
        // The wrong answer gives the summary something to count, and it brings the window into a
        // state other than waiting, where Pause can be tried in vain.
        t.ClickTile(t.WrongTile());
        EXPECT_EQ(t.State(), 5);
        t.Key(vkPause);  // ignored outside the waiting state
        EXPECT_EQ(t.State(), 5);
    });
    t.WhenWaiting([&] {
        waitedFrom = Now();
        t.Key(vkPause);
        TTolvamirMainForm& w = t.Window();
        TolvamirWindowProbe inside(w);
        EXPECT_EQ(t.State(), 1);
        ASSERT_NE(inside.infoPanel, nullptr);
        EXPECT_TRUE(inside.infoPanel->Visible());
        EXPECT_EQ(inside.infoPanel->LPoziomPoczatkowy->Caption(), "1");  // the start level number
        EXPECT_EQ(inside.infoPanel->LLiczba[1]->Caption(), "1");         // one wrong answer so far
        EXPECT_EQ(w.ControlList().back(), inside.infoPanel);             // in front of everything
        EXPECT_FALSE(inside.CenterPanel->Visible());
        EXPECT_EQ(Info(t), "PAUZA");
    });
    // The pause lasts 20 seconds by the clock. The checks ask for 19, which leaves room for one
    // tick of rounding.
    t.When([&] { return Now() > waitedFrom + 20 * kSecond; },
           [&] {
               EXPECT_EQ(t.State(), 1);
               EXPECT_GE(t.Inside().engine.pausedTime, 19 * kSecond);
               t.Key(vkPause);
               EXPECT_EQ(t.State(), 0);
               EXPECT_FALSE(t.Inside().infoPanel->Visible());
               EXPECT_TRUE(t.Inside().CenterPanel->Visible());
               t.ClickTarget();
           });
    t.WhenState(9, [&] {
        // The last record belongs to the right answer given just after the pause. It must carry
        // the pause as idle time, apart from the reaction time.
        const CWyniki& a = t.Inside().engine.answers.back();
        EXPECT_EQ(a.pauses, 1);
        EXPECT_GE(a.idleTime, 19 * kSecond);
        EXPECT_LT(a.reactionTime, 19 * kSecond);  // the pause is not reaction time
        t.PressEscTwice();
    });
    t.Run();
    EXPECT_FALSE(t.StepsLeft());
    ASSERT_EQ(t.delivered.size(), 1u);
    EXPECT_EQ(t.delivered[0].pausesUsed, 1);
    EXPECT_GE(t.delivered[0].pauseTime, 19 * kSecond);
}

TEST(Lifecycle, TheTrainingTimeEndsOnlyTasksThatLeaveNoTileAndFinishesTheTaskFirst) {
    for (bool collections : {true, false}) {
        SCOPED_TRACE(collections ? "collections, disappearing" : "pairs");
        Training t;
        t.Create(SmallMaterial());
        t.TrainingMinutes(5);
        t.SetsMode(collections ? 1 : 0, 1);
        // The patient waits six minutes before the first answer, then answers right.
        const double start = Now();
        // Nothing is answered for 360 seconds, so the limit of 300 is already past at the first
        // answer. From then on every wait is answered right at once.
        t.Whenever([&] { return t.State() == 0 && Now() > start + 360 * kSecond; }, [&] { t.ClickTarget(); });
        if (collections) {
            t.WhenState(12, [&] {
                EXPECT_TRUE(t.Inside().trainingOver);
                EXPECT_EQ(Info(t), "MINĄŁ CZAS TRENINGU");
                // All four answers came after the limit had passed, so the limit did not cut the
                // task short. The state changes only when the last tile has gone.
                EXPECT_EQ(t.Inside().engine.answers.size(), 4u);  // the task was completed
                t.Key(vkPause);
                EXPECT_EQ(t.State(), 12);
            });
        } else {
            // Pairs keep their tiles after a right answer, so the limit does not end them: after
            // three answers the training is still running and has to be stopped with Esc.
            t.When([&] { return t.Inside().engine.answers.size() >= 3 && t.State() == 0; },
                   [&] {
                       EXPECT_FALSE(t.Inside().trainingOver);
                       t.PressEscTwice();
                   });
        }
        t.Run();
        ASSERT_EQ(t.delivered.size(), 1u);
        if (collections) {
            EXPECT_TRUE(Contains(t.states, {0, 5, 2, 9, 4, 12})) << t.Path();
            EXPECT_EQ(t.delivered[0].userBreak, 0);
            EXPECT_EQ(t.delivered[0].total, 4);
        }
    }
}

// In a running training the first Esc leads to state 8 and its countdown. In state 12 the training
// is over already, so one Esc is enough and the results arrive without a further tick.
TEST(Lifecycle, EscAfterTheTrainingTimeClosesAtOnce) {
    Training t;
    t.Create(SmallMaterial());
    t.TrainingMinutes(5);
    t.SetsMode(1, 1);
    const double start = Now();
    t.Whenever([&] { return t.State() == 0 && Now() > start + 360 * kSecond; }, [&] { t.ClickTarget(); });
    double pressed = 0;
    t.WhenState(12, [&] {
        pressed = Now();
        t.Key(vkEscape);
    });
    t.Run();
    ASSERT_EQ(t.delivered.size(), 1u);
    EXPECT_DOUBLE_EQ(t.deliveredAt[0], pressed);
}

// One way to run past the end of the levels. The decision is the level change that the engine must
// still hold when state 8 is reached.
struct RangeCase {
    const char* name;
    int kind, level;  // sets mode; kind -1: level mode from level 1
    bool wrongFirst;  // every task is first answered wrong, then right: half right
    LevelDecision decision;
};

// All right at the top level asks for a harder one, and half right at the first level asks for an
// easier one. Neither exists, so the training ends by itself and userBreak stays 0.
TEST(Lifecycle, TheEndOfTheLevelRangeEndsTheTraining) {
    for (const RangeCase& c : {RangeCase{"top pairs level, all right", 0, 2, false, LevelDecision::Harder},
                               RangeCase{"first level, half right", -1, 1, true, LevelDecision::Easier}}) {
        SCOPED_TRACE(c.name);
        Training t;
        t.Create(SmallMaterial());
        if (c.kind >= 0) t.SetsMode(c.kind, c.level);
        // The window must also be visible, so the step does not act on a state 0 read outside the
        // showing.
        t.Whenever([&t] { return t.State() == 0 && t.Window().Visible(); },
                   [&] {
                       // No evaluations means the task has not been answered yet. After the wrong
                       // answer the number is above zero, so the same task is then answered right.
                       // Four tasks with two answers each give a total of 8, of which 4 are
                       // correct.
                       if (c.wrongFirst && t.Task().evaluations == 0)
                           t.ClickTile(t.WrongTile());
                       else
                           t.ClickTarget();
                   });
        t.WhenState(8, [&] {
            EXPECT_EQ(Info(t), "KONIEC TRENINGU");
            EXPECT_FALSE(t.Inside().CenterPanel->Visible());
            EXPECT_EQ(t.Inside().engine.levelChange, c.decision);
        });
        t.Run();
        EXPECT_FALSE(t.StepsLeft());
        ASSERT_EQ(t.delivered.size(), 1u);
        EXPECT_EQ(t.delivered[0].userBreak, 0);
        // Two sets of pairs, each element the target once: four tasks.
        EXPECT_EQ(t.delivered[0].correct, 4);
        EXPECT_EQ(t.delivered[0].total, c.wrongFirst ? 8 : 4);
    }
}

TEST(Collections, AFoundPictureDisappearsAndTheLastOneEndsTheTask) {
    Training t;
    t.Create(SmallMaterial());
    t.SetsMode(1, 1);
    double task = 0;
    int found = -1;
    t.WhenWaiting([&] {
        // The start time of the task serves as its identity: it stays the same while pictures are
        // found one by one and changes when a new task is drawn.
        task = t.Inside().taskStartTime;
        found = t.Task().target;
        t.ClickTarget();
    });
    t.WhenWaiting([&] {
        TTolvamirMainForm& w = t.Window();
        TolvamirWindowProbe inside(w);
        EXPECT_EQ(inside.taskStartTime, task);
        EXPECT_TRUE(inside.tileDone[static_cast<size_t>(found)]);
        EXPECT_FALSE(inside.PRys[static_cast<size_t>(found)]->Visible());
        EXPECT_FALSE(inside.PanelRamka[static_cast<size_t>(found)]->Visible());
        EXPECT_FALSE(inside.Panel[static_cast<size_t>(found)]->Visible());
        // A picture that was found must not be asked for again, because its tile can no longer be
        // clicked.
        EXPECT_NE(t.Task().target, found);
        EXPECT_TRUE(inside.PanelRamka[static_cast<size_t>(t.Task().target)]->Visible());
        t.ClickTarget();
    });
    // Two finds came before these, so these two bring the count to four and empty the task.
    for (int i = 0; i < 2; ++i) t.WhenWaiting([&] { t.ClickTarget(); });
    t.WhenWaiting([&] {
        // A new task, every tile back.
        EXPECT_NE(t.Inside().taskStartTime, task);
        EXPECT_EQ(std::count(t.Inside().tileDone.begin(), t.Inside().tileDone.end(), true), 0);
        for (size_t k = 0; k < 4; ++k) EXPECT_TRUE(t.Inside().PRys[k]->Visible());
        t.PressEscTwice();
    });
    t.Run();
    EXPECT_FALSE(t.StepsLeft());
    EXPECT_TRUE(Contains(t.states, {0, 5, 2, 9, 4, 0})) << t.Path();
}

// The level has eight elements and four are on the tiles at the start. Clicks one to four each
// bring in one of the other four, and the fifth finds nothing left to bring in. The level is then
// judged with tiles still on the screen, which gives the total of 5.
TEST(Collections, AFoundPictureIsReplacedUntilTheLevelsElementsAreUsedUp) {
    Training t;
    t.Create(SmallMaterial());
    t.SetsMode(1, 1);
    t.Panel().RBUzupelnianie->SetChecked(true);
    double task = 0;
    std::vector<int> seen;
    t.WhenWaiting([&] {
        task = t.Inside().taskStartTime;
        t.ClickTarget();
    });
    // Two sets of four: the four of the first task, then four replacements.
    for (int i = 0; i < 4; ++i) {
        t.WhenWaiting([&] {
            EXPECT_EQ(t.Inside().taskStartTime, task);
            // A task with a replaced tile no longer matches a set of the material, and its number
            // is -1.
            EXPECT_EQ(t.Task().taskNo, -1);
            for (size_t k = 0; k < 4; ++k) {
                EXPECT_TRUE(t.Inside().PRys[k]->Visible());
                EXPECT_TRUE(t.Inside().PanelRamka[k]->Visible());
            }
            t.ClickTarget();
        });
    }
    t.WhenWaiting([&] {
        // Every element shown: the level was judged (all right: up) and a new task drawn.
        EXPECT_NE(t.Inside().taskStartTime, task);
        // Six tiles are the mark of the second collections level, so the move up has already taken
        // effect in the new task.
        EXPECT_EQ(t.Task().count, 6);
        EXPECT_EQ(t.Inside().engine.levelChange, LevelDecision::Harder);
        t.PressEscTwice();
    });
    t.Run();
    EXPECT_FALSE(t.StepsLeft());
    ASSERT_EQ(t.delivered.size(), 1u);
    EXPECT_EQ(t.delivered[0].total, 5);
}

TEST(Collections, TheLevelChangeIsToldAtTheEndOfTheNextTaskThatLeavesNoTile) {
    Training t;
    t.Create(SmallMaterial());
    t.SetsMode(1, 1);
    t.Panel().CkInformacjaZmianyPoziomu->SetChecked(true);
    t.AlwaysRight();
    std::string told;
    t.WhenState(15, [&] {
        told = Info(t);
        EXPECT_FALSE(t.Inside().CenterPanel->Visible());
        EXPECT_EQ(t.Inside().LInfo->Top(), 768 / 3);
        // The pending change is cleared by the time the message stands, so the same change is not
        // told a second time.
        EXPECT_EQ(t.Inside().engine.levelChange, LevelDecision::None);
    });
    t.Run();
    EXPECT_EQ(told, "Następne zadania będą trudniejsze.");
    // The message stands, then the next draw finds the top level passed: the end.
    EXPECT_TRUE(Contains(t.states, {9, 4, 15, 8})) << t.Path();
}

TEST(Tempo, TheTempoDialogChangesTheCountdownsFromTheNextStateOn) {
    Training t;
    t.Create(SmallMaterial());
    std::string caption;
    bool normalChecked = false;
    // Called for each form that is shown, so the training's own window has to be passed over. What
    // remains is the dialog that the multiply key opens.
    t.app.backend.OnFormShown = [&](TForm& dialog) {
        if (&dialog == &t.Window()) return;
        caption = Cp1250ToUtf8(dialog.Caption());
        // The radio buttons may sit inside nested containers. The list holds the containers still
        // to be searched, which makes the walk work at any depth.
        std::vector<TWinControl*> todo{&dialog};
        TRadioButton* fast = nullptr;
        while (!todo.empty()) {
            TWinControl* w = todo.back();
            todo.pop_back();
            for (TControl* c : w->ControlList()) {
                if (auto* r = dynamic_cast<TRadioButton*>(c)) {
                    if (r->Caption() == "normalne") normalChecked = r->Checked();
                    if (r->Caption() == "szybkie") fast = r;
                }
                if (auto* child = dynamic_cast<TWinControl*>(c)) todo.push_back(child);
            }
        }
        // The choice and the closing are put off until the callback has returned and the dialog is
        // running. The pointer is captured by value because the callback's locals are gone by
        // then, while the dialog itself still exists.
        t.app.After(0, [&dialog, fast] {
            if (fast) fast->SetChecked(true);
            dialog.Close();
        });
    };
    t.WhenWaiting([&] {
        EXPECT_EQ(t.Inside().tempo, 2);
        t.Key(vkMultiply);
        // The new tempo can be read at once because the key press returns only after the dialog
        // has closed.
        EXPECT_EQ(t.Inside().tempo, 3);
        EXPECT_EQ(t.Inside().engine.settings.tempo, 3);
        t.ClickTarget();
        EXPECT_EQ(t.Task().countdown, 0);  // 1 / 3
    });
    // The division gives 2, but a tick may already have passed when the step looks, so a smaller
    // value is accepted as well.
    t.WhenState(2, [&] { EXPECT_LE(t.Task().countdown, 6 / 3); });
    t.WhenState(9, [&] {
        EXPECT_EQ(t.Task().countdown, 0);  // 2 / 3: one tick
        t.Key(vkEscape);
        EXPECT_EQ(t.Task().countdown, 7 / 3);
        t.Key(vkEscape);
    });
    t.Run();
    EXPECT_FALSE(t.StepsLeft());
    EXPECT_EQ(caption, "Przyspieszenie");
    EXPECT_TRUE(normalChecked);
}

// A right answer, a wrong one and a reaction time out, at every tempo and in both modes: each
// state lasts countdown / tempo + 1 ticks, except the instruction (six ticks) and the time out
// (three ticks), which the tempo does not divide.
TEST(Tempo, EveryStateLastsItsCountdownDividedByTheTempoPlusOneTick) {
    for (int tempo = 1; tempo <= 3; ++tempo) {
        for (bool analysis : {false, true}) {
            SCOPED_TRACE("tempo " + std::to_string(tempo) + (analysis ? ", analysis" : ", detection"));
            Training t;
            t.Create(SmallMaterial());
            t.ReactionTime(15);
            // The list counts from 0 and the tempo from 1, so tempo 2 is item 1.
            t.Panel().CBSzybkosc->SetItemIndex(tempo - 1);
            t.Panel().RBAnaliza->SetChecked(analysis);
            t.Panel().CkInformacjaSluchowa->SetChecked(true);
            std::vector<std::pair<int, double>> entered;
            // Fires only when the state differs from the last one recorded, so each entry is a
            // state with the moment it was entered. Its length is the gap to the next entry.
            t.Whenever([&] { return entered.empty() || entered.back().first != t.State(); },
                       [&] {
                           entered.push_back({t.State(), Now()});
                       });
            t.WhenWaiting([&] { t.ClickTarget(); });
            // The empty steps only keep the order. Without those for 21 and 7, the last step would
            // fire in the wait that follows the wrong answer and press Esc before the reaction
            // time could run out.
            t.WhenState(9, [] {});
            t.WhenWaiting([&] { t.ClickTile(t.WrongTile()); });
            t.WhenState(21, [] {});
            t.WhenState(7, [] {});
            t.WhenState(21, [] {});
            t.WhenWaiting([&] { t.PressEscTwice(); });
            t.Run();
            EXPECT_FALSE(t.StepsLeft());

            // Whole ticks per state, the waiting state left out (the patient decides its length).
            std::vector<std::pair<int, int>> ticks;
            // The last entry has no successor to measure against and is left out. Rounding removes
            // the small errors that come from subtracting times held as fractions of a day.
            for (size_t i = 0; i + 1 < entered.size(); ++i)
                if (entered[i].first != 0)
                    ticks.push_back({entered[i].first, static_cast<int>(std::lround(
                                                           (entered[i + 1].second - entered[i].second) / kSecond))});
            // Integer division, then one tick more: a countdown of 10 lasts 11 ticks at tempo 1, 6
            // at tempo 2 and 4 at tempo 3.
            auto d = [tempo](int countdown) { return countdown / tempo + 1; };
            const int feedback = analysis ? 3 : 2;
            std::vector<std::pair<int, int>> expected = {{11, 6},   {5, d(1)}, {feedback, d(6)},
                                                         {9, d(2)}, {5, d(1)}, {feedback, d(6)}};
            // Analysis passes through state 22 after the wrong answer, a state that detection does
            // not have, and then stays longer in state 21.
            if (analysis) expected.push_back({22, d(2)});
            expected.push_back({21, analysis ? d(10) : d(2)});
            for (const std::pair<int, int>& e :
                 std::vector<std::pair<int, int>>{{7, 3}, {10, 1}, {6, analysis ? d(10) : d(2)}, {21, d(2)}})
                expected.push_back(e);
            EXPECT_EQ(ticks, expected);
        }
    }
}

TEST(Overlay, CtrlF11ListsTheTaskWhileWaitingWithKeyboardInput) {
    for (int tiles : {2, 6}) {
        Training t;
        t.Create(SmallMaterial());
        if (tiles == 6) t.SetsMode(1, 2);
        t.WhenWaiting([&] {
            // Messages are counted from here, so the check shows that F11 alone, with Ctrl and
            // Shift, or with Ctrl and Alt opens nothing.
            const int boxes = t.app.MessageCount();
            for (TShiftState ignored : {0u, ssCtrl | ssShift, ssCtrl | ssAlt}) t.Key(vkF11, ignored);
            EXPECT_EQ(t.app.MessageCount(), boxes);
            // Puts the current tile at a known value, so the line with the current and the correct
            // tile can be compared as exact text.
            t.Task().currentTile = 0;
            t.Key(vkF11, ssCtrl);
            ASSERT_EQ(t.app.MessageCount(), boxes + 1);
            const auto& box = t.app.backend.Boxes().back();
            EXPECT_EQ(box.kind, Backend::BoxKind::Information);
            EXPECT_EQ(box.buttons, static_cast<int>(mbCancel));
            const std::string text = Cp1250ToUtf8(box.text);
            const CCwiczenie& x = t.Task();
            const std::string target = std::to_string(x.target);
            const std::string word = Cp1250ToUtf8(x.captions[static_cast<size_t>(x.target)]);
            std::string expected = "\nPoziom = \t" + std::to_string(t.Inside().engine.settings.level);
            // A search from the end that starts at position 0 can match only at the very
            // beginning, so this checks the prefix.
            EXPECT_EQ(text.rfind(expected, 0), 0u) << text;
            EXPECT_NE(text.find(tiles == 2 ? "\nSegment = \t0\t(Pary)" : "\nSegment = \t1\t(Kolekcje)"),
                      std::string::npos);
            EXPECT_NE(text.find("\nBieżący/Popr. = \t0 / " + target + "\n"), std::string::npos) << text;
            size_t lines = 0;
            for (size_t at = text.find("Idx - Obr"); at != std::string::npos; at = text.find("Idx - Obr", at + 1))
                ++lines;
            EXPECT_EQ(lines, static_cast<size_t>(tiles));
            EXPECT_NE(text.find("\nPoprawny = \t\t{" + word + "}"), std::string::npos);
            EXPECT_EQ(t.State(), 0);
            t.PressEscTwice();
        });
        t.Run();
        EXPECT_FALSE(t.StepsLeft());
    }
}

// The line gives the two captions "kot" and "w butach". The pair's words are not in the word list,
// so each test adds the pictures and recordings it wants to exist and can leave one out or break
// it.
Material PairWithSpaces() {
    Material m;
    m.pairs = "1   kot w butach\n";
    m.collections = "1   a b c\n";
    m.words = {"a", "b", "c"};
    return m;
}

// The tile showing `word`.
int TileOf(Training& t, const std::string& word) {
    for (int k = 0; k < t.Task().count; ++k)
        if (t.Task().captions[static_cast<size_t>(k)] == word) return k;
    return -1;
}

TEST(Failures, ABrokenPictureIsReportedAndTheTaskStillGoesOn) {
    Training t;
    std::vector<ArchiveEntryIn> entries = MaterialEntries(PairWithSpaces());
    entries.push_back({"pic\\kot.jpg", "this is no picture", 255});
    entries.push_back({"wav\\kot.wav", windowtest::Wave(100, 90), 255});
    entries.push_back({"wav\\w_butach.wav", windowtest::Wave(100, 91), 255});
    t.Create(entries);
    t.Panel().CkZestawy->SetChecked(true);
    t.WhenWaiting([&] {
        ASSERT_GE(t.app.MessageCount(), 1);
        EXPECT_EQ(Cp1250ToUtf8(t.app.LastMessage()), "Moduł: " + Cp1250ToUtf8(ProgramDirectory()) +
                                                         "/tvx_Tolvamir.so\nBłąd ustawienia wartości dla ćwiczenia.");
        EXPECT_TRUE(t.Inside().CenterPanel->Visible());
        // The picture failed, but the recording of the target is still played, once. The error
        // does not stop the rest of the presentation.
        EXPECT_EQ(t.TimesPlayed(t.WordOf(t.Task().target)), 1);
        t.PressEscTwice();
    });
    t.Run();
    EXPECT_FALSE(t.StepsLeft());
}

TEST(Failures, NamesWithSpacesAreLookedUpWithUnderscoresAndAMissingWordIsReplaced) {
    Training t;
    std::vector<ArchiveEntryIn> entries = MaterialEntries(PairWithSpaces());
    entries.push_back({"pic\\kot.jpg", Jpeg(16, 16, 1, 2, 3), 255});
    entries.push_back({"pic\\w_butach.jpg", Jpeg(16, 16, 4, 5, 6), 255});
    entries.push_back({"wav\\w_butach.wav", windowtest::Wave(100, 91), 255});
    t.Create(entries);  // no recording of kot; the training ends after both targets
    t.SetsMode(0, 1);
    t.Panel().CkPojedyncza->SetChecked(true);
    std::vector<std::string> heard;
    // Both elements become the target once (two tasks of the one set).
    for (int i = 0; i < 2; ++i)
        t.WhenWaiting([&] {
            // The last sound played so far belongs to the task now waiting, either the recording
            // of its target or the substitute.
            heard.push_back(t.SoundsPlayed().back());
            EXPECT_EQ(t.Inside().Image[static_cast<size_t>(TileOf(t, "w butach"))]->Picture()->Width(), 16);
            t.ClickTarget();
        });
    t.Run();
    EXPECT_FALSE(t.StepsLeft());
    // The draw decides which element is the target first, so the two sounds are sorted before they
    // are compared.
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (std::vector<std::string>{"not_found.wav", "wav\\w_butach.wav"}));
    EXPECT_EQ(t.log.LinesStartingWith(Pl("Błąd odtworzenia dźwięku: ")),
              std::vector<std::string>{Pl("Błąd odtworzenia dźwięku: wav\\kot.wav")});
}

TEST(Failures, AWindowWhoseMaterialFailedClosesAtOnceAndStillReports) {
    Training t;
    // The archive has a single entry, with one line of pairs and no other material, and that is
    // enough for loading to fail.
    t.Create(std::vector<ArchiveEntryIn>{{"tolvamir1.txt", "1   kot kos\n", 255}});
    ASSERT_TRUE(t.Inside().loadFailed);
    EXPECT_EQ(t.Run(7, 8), 0);
    ASSERT_EQ(t.delivered.size(), 1u);
    // The value given to Run comes back in the results even though no task was ever shown, so the
    // host can still match the call to its result.
    EXPECT_EQ(t.delivered[0].hostValue1, 7);
    EXPECT_EQ(t.delivered[0].total, 0);
    EXPECT_FALSE(t.Window().Visible());
}

TEST(Showings, EachShowingIsATrainingOfItsOwnWithExactlyOneResultsCall) {
    Training t;
    t.Create(SmallMaterial());
    t.WhenWaiting([&] { t.ClickTarget(); });
    t.WhenState(9, [&] { t.PressEscTwice(); });
    EXPECT_EQ(t.Run(11, 12), 0);
    ASSERT_EQ(t.delivered.size(), 1u);
    // Emptied so that front() below is the first state of the second showing and not that of the
    // first.
    t.states.clear();

    // The second showing runs until the end of the level range, without Esc.
    t.AlwaysRight();
    EXPECT_EQ(t.Run(21, 22), 0);
    ASSERT_EQ(t.delivered.size(), 2u);
    EXPECT_EQ(t.states.front(), 11);
    // A new bar for the new showing; the previous one is gone.
    int bars = 0;
    // The cast gives null for controls of another type, so the sum of the comparisons is the
    // number of bars in the window.
    for (TControl* c : t.Window().ControlList()) bars += dynamic_cast<ControlPanel*>(c) != nullptr;
    EXPECT_EQ(bars, 1);
    EXPECT_EQ(t.delivered[0].hostValue1, 11);
    EXPECT_EQ(t.delivered[0].total, 1);
    EXPECT_EQ(t.delivered[0].userBreak, 1);
    EXPECT_EQ(t.delivered[1].hostValue1, 21);
    EXPECT_EQ(t.delivered[1].userBreak, 0);
    EXPECT_GT(t.delivered[1].total, 1);
    EXPECT_EQ(t.log.LinesStartingWith(Pl("Zamknięcie: ")).size(), 2u);
}

TEST(Showings, ATouchScreenTrainingHidesTheMouseCursorUntilItCloses) {
    Training t;
    t.Create(SmallMaterial());
    t.Panel().CkEkran->SetChecked(true);
    t.WhenWaiting([&] {
        EXPECT_EQ(Screen->Cursor(), crNone);
        EXPECT_TRUE(t.Inside().engine.settings.mouse);
        t.PressEscTwice();
    });
    t.Run();
    EXPECT_FALSE(t.StepsLeft());
    // Screen is shared by the whole application, so a cursor left hidden would stay hidden after
    // the training window has closed.
    EXPECT_EQ(Screen->Cursor(), crDefault);
}

}  // namespace

namespace {

// The host's keys page names every control of the bar a person can press during a training: each
// button by its caption, and the speaker picture.
TEST(Lifecycle, EveryControlOfTheBarThatTakesAClickIsOnTheHostsKeysPage) {
    Training t;
    t.Create(SmallMaterial());
    std::vector<std::string> unnamed;
    int pressable = 0;
    t.WhenWaiting([&] {
        ControlPanel& bar = *t.Inside().controlPanel;
        // A lambda cannot name itself when declared with auto, so std::function is used to let the
        // walk call itself for nested controls.
        std::function<void(TWinControl&)> walk = [&](TWinControl& parent) {
            for (TControl* c : parent.ControlList()) {
                // A control counts as pressable when it has a click handler, so a control given
                // one later is checked here without changing the test.
                if (c->OnClick) {
                    ++pressable;
                    bool named = false;
                    // The speaker is a picture without a caption to match, so it is known by its
                    // identity and needs only a key text that is not empty.
                    if (c == bar.speaker) named = *kBarSpeaker.key != '\0';
                    if (auto* button = dynamic_cast<ControlButton*>(c))
                        for (const TrainingKey& key : kBarButtons) named |= Cp1250ToUtf8(button->Caption()) == key.key;
                    if (!named) unnamed.push_back(c->Name() + " \"" + Cp1250ToUtf8(c->Caption()) + "\"");
                }
                if (auto* w = dynamic_cast<TWinControl*>(c)) walk(*w);
            }
        };
        walk(bar);
        t.PressEscTwice();
    });
    t.Run();
    EXPECT_GE(pressable, 2);  // the button and the speaker
    EXPECT_TRUE(unnamed.empty()) << "not on the keys page: " << ::testing::PrintToString(unnamed);
}

}  // namespace
