// Answering a task in whole trainings: by click and by keys, right and wrong, with the corrections
// rule, in analysis mode, after a reaction time out; replays and their limit, the automatic
// re-presentation, skipping a task, the cursor keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "controlbar/Cclockmsz.h"
#include "controlbar/Untcontrolpanel.h"
#include "support/Mytime.h"
#include "tests/window/WindowTestSupport.h"

namespace {

using windowtest::BarMessage;
using windowtest::Contains;
using windowtest::SmallMaterial;
using windowtest::Training;

constexpr TColor kRightGreen = 3126105;
constexpr TColor kWrongRed = 255;

// Queues the closing step of a training, so it goes after the test's other steps and before Run.
// The inner lambda holds t by reference, so the Training must outlive its Run.
void StopTwice(Training& t) {
    t.WhenWaiting([&t] { t.PressEscTwice(); });
}

// Chooses how the test answers: one click on the target tile, or cursor keys followed by Return.
enum class Answer { Click, Keys };

// Runs the same right answer once per input method. The steps are queued first and executed inside
// Run, each following on from the one before. The checks after Run then cover the path of states
// and the results handed over.
TEST(Answering, ARightAnswerIsFramedGreenRecordedAndTheNextTaskFollows) {
    for (Answer how : {Answer::Click, Answer::Keys}) {
        SCOPED_TRACE(how == Answer::Click ? "click" : "keys");
        Training t;
        t.Create(SmallMaterial());
        // Declared outside the steps because they are written in one lambda and read in later
        // ones. The value -1 only stands until the first step has run.
        int target = -1;
        double firstTask = 0;
        t.WhenWaiting([&] {
            target = t.Task().target;
            firstTask = t.Inside().taskStartTime;
            // The cursor starts on tile 0 of a two-tile task, so Right is needed only for target
            // 1. For target 0 no key is sent, and the next step still finds cursorCol equal to
            // target.
            if (how == Answer::Click)
                t.ClickTarget();
            else if (target == 1)
                t.Key(vkRight);
        });
        // Return has to wait until TimerOpoznienie has stopped, because a key that follows another
        // one too closely is ignored. The click answers in a single action and needs no such step.
        if (how == Answer::Keys)
            t.When([&] { return !t.Inside().TimerOpoznienie->Enabled(); },
                   [&] {
                       EXPECT_EQ(t.Task().cursorCol, target);
                       t.Key(vkReturn);
                   });
        t.WhenState(2, [&] {
            const TShape* frame = t.Inside().SRamkaOdpowiedzi[static_cast<size_t>(target)];
            EXPECT_TRUE(frame->Visible());
            EXPECT_EQ(frame->Pen()->Color, kRightGreen);
            EXPECT_TRUE(t.Inside().SDuzaRamka->Visible());  // detection mode
            EXPECT_EQ(BarMessage(t), "DOBRZE");
            // ASSERT guards the indexing below against an empty list. Inside a lambda it leaves
            // only this step, so the training itself runs on to its end.
            ASSERT_EQ(t.Inside().engine.answers.size(), 1u);
            EXPECT_TRUE(t.Inside().engine.answers[0].isCorrect);
            EXPECT_EQ(t.Inside().engine.answers[0].levelNumber, 1);
        });
        t.WhenWaiting([&] {
            EXPECT_NE(t.Inside().taskStartTime, firstTask);  // a new task
            EXPECT_EQ(t.Task().plays, 0);
        });
        StopTwice(t);
        EXPECT_EQ(t.Run(), 0);
        EXPECT_FALSE(t.StepsLeft());
        // State 0 is the wait for an answer, 5 follows the answer, and 2 shows the evaluation in
        // detection mode. A right answer then passes through 9 before the next task waits in 0.
        EXPECT_TRUE(Contains(t.states, {11, 0, 5, 2, 9, 0})) << t.Path();
        ASSERT_EQ(t.delivered.size(), 1u);
        EXPECT_EQ(t.delivered[0].correct, 1);
        EXPECT_EQ(t.delivered[0].total, 1);
        // The training was ended by the double Esc, so the results are delivered with the break
        // marked, although the one recorded answer was right.
        EXPECT_EQ(t.delivered[0].userBreak, 1);
    }
}

// One setting of the corrections rule and its outcome. With counting off, an allowance of 2 still
// records 0. With counting on, an allowance of 0 records 0 and an allowance of 2 records 1.
struct CorrectionCase {
    bool counted;  // CkLiczbaPoprawek
    int allowed;   // ELiczbaPoprawek
    int recorded;  // corrections of the answer after the wrong one
};

// Answers wrongly, then rightly, within one task and follows the correction from the second answer
// to the delivered results. The settings go into the panel between Create and Run, so they are in
// place before the first task.
TEST(Answering, AWrongAnswerIsFramedRedAndTheSameTaskGoesOnWithTheCorrectionCounted) {
    for (const CorrectionCase& c :
         {CorrectionCase{false, 2, 0}, CorrectionCase{true, 0, 0}, CorrectionCase{true, 2, 1}}) {
        SCOPED_TRACE(c.allowed);
        Training t;
        t.Create(SmallMaterial());
        t.Panel().CkLiczbaPoprawek->SetChecked(c.counted);
        // The spinner and its edit field are both set, so that they agree on the allowance.
        t.Panel().UDLiczbaPoprawek->SetPosition(c.allowed);
        t.Panel().ELiczbaPoprawek->SetText(std::to_string(c.allowed));
        int chosen = -1;
        double task = 0;
        t.WhenWaiting([&] {
            chosen = t.WrongTile();
            // The start time serves as the identity of the task: it is unchanged after a wrong
            // answer and differs once a new task has been drawn.
            task = t.Inside().taskStartTime;
            t.ClickTile(chosen);
        });
        t.WhenState(21, [&] {
            const TShape* frame = t.Inside().SRamkaOdpowiedzi[static_cast<size_t>(chosen)];
            EXPECT_TRUE(frame->Visible());
            EXPECT_EQ(frame->Pen()->Color, kWrongRed);
            EXPECT_EQ(t.Inside().SDuzaRamka->Pen()->Color, kWrongRed);
            EXPECT_EQ(BarMessage(t), Cp1250ToUtf8(Pl("ŹLE")));
            ASSERT_EQ(t.Inside().engine.answers.size(), 1u);
            EXPECT_FALSE(t.Inside().engine.answers[0].isCorrect);
            // The wrong answer itself carries no correction. The count goes to the answer that
            // follows it, which is checked in state 9.
            EXPECT_EQ(t.Inside().engine.answers[0].corrections, 0);
        });
        t.WhenWaiting([&] {
            // The same pictures with a new target, whose first play is free again.
            EXPECT_EQ(t.Inside().taskStartTime, task);
            EXPECT_EQ(t.Task().plays, 0);
            // The flag is still set while the task waits for its second answer, which is how that
            // answer can be told from a first attempt.
            EXPECT_EQ(t.Task().wrongFlag, 1);
            // The red frame of the wrong tile must be gone before the second attempt, so the check
            // covers the whole row of frames and not just the chosen one.
            for (const TShape* frame : t.Inside().SRamkaOdpowiedzi) EXPECT_FALSE(frame->Visible());
            t.ClickTarget();
        });
        // State 9 is reached only after the right answer here, so by now the list holds the wrong
        // entry at index 0 and the corrected one at index 1.
        t.WhenState(9, [&] {
            ASSERT_EQ(t.Inside().engine.answers.size(), 2u);
            EXPECT_TRUE(t.Inside().engine.answers[1].isCorrect);
            EXPECT_EQ(t.Inside().engine.answers[1].corrections, c.recorded);
        });
        StopTwice(t);
        t.Run();
        EXPECT_FALSE(t.StepsLeft());
        // The wrong answer goes from 2 to 21 and back to waiting in 0, while the right one goes
        // from 2 to 9.
        EXPECT_TRUE(Contains(t.states, {0, 5, 2, 21, 0, 5, 2, 9})) << t.Path();
        ASSERT_EQ(t.delivered.size(), 1u);
        EXPECT_EQ(t.delivered[0].correctionUsed, c.recorded);
    }
}

// Follows a wrong answer with analysis switched on. State 3 takes the place of the detection
// mode's 2, and the demonstration of the right tile runs through 22 to 21.
TEST(Answering, InAnalysisModeAWrongAnswerShowsTheRightTileAndPlaysTheWordOnceMore) {
    Training t;
    t.Create(SmallMaterial());
    t.Panel().RBAnaliza->SetChecked(true);
    std::string word;
    t.WhenWaiting([&] {
        word = t.WordOf(t.Task().target);
        t.ClickTile(t.WrongTile());
    });
    // The large frame, which detection mode shows during its evaluation, stays hidden in analysis
    // mode.
    t.WhenState(3, [&] { EXPECT_FALSE(t.Inside().SDuzaRamka->Visible()); });
    t.WhenState(21, [&] {
        TTolvamirMainForm& w = t.Window();
        TolvamirWindowProbe inside(w);
        const TShape* frame = inside.SRamkaOdpowiedzi[static_cast<size_t>(t.Task().target)];
        EXPECT_EQ(frame->Pen()->Color, kRightGreen);
        EXPECT_TRUE(inside.TimerTics->Enabled());  // the frame blinks
        EXPECT_EQ(BarMessage(t), Cp1250ToUtf8(Pl("PRAWIDŁOWE WYKONANIE")));
        // One play is the first presentation and the other belongs to the demonstration. The plays
        // counter below also reads 2, but for another reason: it stands at the default replay
        // limit, not at the number of plays heard.
        EXPECT_EQ(t.TimesPlayed(word), 2);
        EXPECT_EQ(t.Task().plays, 2);  // the last replay: the speaker hides
        EXPECT_FALSE(inside.controlPanel->speaker->Visible());
    });
    StopTwice(t);
    t.Run();
    EXPECT_FALSE(t.StepsLeft());
    EXPECT_TRUE(Contains(t.states, {0, 5, 3, 22, 21, 0})) << t.Path();
}

// Lets the reaction time run out in both modes, then answers correctly. The timeout adds no answer
// of its own. It is kept on the task and shows up in the entry of the next answer and in the
// delivered count.
TEST(Answering, AReactionTimeOutShowsItsMessagePlaysItsSoundAndTheNextAnswerCarriesIt) {
    for (bool analysis : {false, true}) {
        SCOPED_TRACE(analysis ? "analysis" : "detection");
        Training t;
        t.Create(SmallMaterial());
        t.ReactionTime(5);
        t.Panel().CkInformacjaSluchowa->SetChecked(true);
        t.Panel().RBAnaliza->SetChecked(analysis);
        // The times come from Now(), which counts in days, so n seconds are written as n / 86400.
        double wordEnded = 0, timedOutAt = 0, leftAt = 0;
        t.WhenWaiting([&] { wordEnded = t.Task().reactionStart; });
        // The clock is hidden and the timeout marked as soon as state 7 is seen. The message may
        // appear a little later, so a separate step waits for it to be non-empty.
        t.WhenState(7, [&] {
            timedOutAt = Now();
            EXPECT_FALSE(t.Inside().controlPanel->clock->Visible());
            EXPECT_EQ(t.Task().timedOut, 1);
        });
        t.When([&] { return t.State() == 7 && !BarMessage(t).empty(); },
               [&] { EXPECT_EQ(BarMessage(t), Cp1250ToUtf8(Pl("MINĄŁ CZAS"))); });
        t.WhenState(10, [&] { leftAt = Now(); });
        t.WhenState(6, [&] {
            // Both conditions are joined and compared with the mode: analysis must show the right
            // tile framed in green, while detection must not.
            const TShape* frame = t.Inside().SRamkaOdpowiedzi[static_cast<size_t>(t.Task().target)];
            EXPECT_EQ(frame->Visible() && frame->Pen()->Color == kRightGreen, analysis);
        });
        t.WhenWaiting([&] {
            EXPECT_TRUE(t.Inside().controlPanel->clock->Visible());
            EXPECT_TRUE(t.Inside().engine.answers.empty());  // no entry of its own
            t.ClickTarget();
        });
        // The answer was right, yet its entry carries the timeout of the wait before it.
        t.WhenState(9, [&] {
            ASSERT_EQ(t.Inside().engine.answers.size(), 1u);
            EXPECT_EQ(t.Inside().engine.answers[0].timedOut, 1);
        });
        StopTwice(t);
        t.Run();
        EXPECT_FALSE(t.StepsLeft());
        // The timeout takes its own route, 7, 10 and 6, and joins the route of a wrong answer at
        // 21 before waiting again.
        EXPECT_TRUE(Contains(t.states, {0, 7, 10, 6, 21, 0})) << t.Path();
        // On the first tick after five seconds from the end of the word.
        EXPECT_GT(timedOutAt, wordEnded + 5.0 / 86400);
        // The limit is checked on a one-second tick, so the timeout may come up to a second late:
        // with a limit of 5 it falls after 5 and no later than 6 seconds.
        EXPECT_LE(timedOutAt, wordEnded + 6.0 / 86400);
        // Three ticks, whatever the tempo.
        EXPECT_GE(leftAt, timedOutAt + 2.9 / 86400);
        // State 7 is itself entered on a tick, so the third tick after it comes about 3.0 seconds
        // later. The bounds of 2.9 and 3.5 leave room for the polling of the steps.
        EXPECT_LT(leftAt, timedOutAt + 3.5 / 86400);
        EXPECT_EQ(t.TimesPlayed("std\\wav\\_saytimeexp.wav"), 1);
        ASSERT_EQ(t.delivered.size(), 1u);
        EXPECT_EQ(t.delivered[0].timeExp, 1);
    }
}

// With no limit set the wait still ends, after 1380 seconds, which is 23 minutes. As the bar has
// no clock in this case, its pointer is null and must not be used.
TEST(Answering, WithoutAReactionLimitTheClockIsAbsentYetTwentyThreeMinutesTimeOut) {
    Training t;
    t.Create(SmallMaterial());
    t.Panel().CkPonownaPrez->SetChecked(false);  // a re-presentation would restart the wait
    double wordEnded = 0, timedOutAt = 0;
    t.WhenWaiting([&] {
        EXPECT_EQ(t.Inside().controlPanel->clock, nullptr);
        wordEnded = t.Task().reactionStart;
    });
    t.WhenState(7, [&] { timedOutAt = Now(); });
    StopTwice(t);
    t.Run();
    EXPECT_FALSE(t.StepsLeft());
    EXPECT_GT(timedOutAt, wordEnded + 1380.0 / 86400);
    EXPECT_LE(timedOutAt, wordEnded + 1381.0 / 86400);
}

// What is heard is the first presentation plus the allowed replays: 2 gives 3, 1 gives 2, and 0
// gives 1. With 0 the speaker is not created at all.
struct ReplayCase {
    int allowed;   // ELiczbaPowtPrez with CkLiczbaPowtPrez checked when > 0
    int heard;     // plays of the word after asking for four replays
    bool speaker;  // the bar has a speaker
};

// Samples the clock through the second wait of a training and then reads the labels of the bar.
// The wrong answer comes first so that the failed count has something to show.
TEST(Waiting, TheClockEmptiesAThirtiethPerSecondAndTheBarShowsTimesLevelAndCounts) {
    Training t;
    t.Create(SmallMaterial());
    t.ReactionTime(30);
    t.TrainingMinutes(60);
    t.Panel().CBInfoPanel->SetItemIndex(2);  // everything
    // A re-presentation would come about eleven seconds into the wait, before the 12.5-second
    // mark, and restart what is being measured.
    t.Panel().CkPonownaPrez->SetChecked(false);
    double waiting = 0;
    std::vector<float> fills;
    t.WhenWaiting([&] { t.ClickTile(t.WrongTile()); });
    // Marks the start of the second wait. While it is still 0, the sampling and the closing step
    // below both hold back.
    t.WhenWaiting([&] { waiting = Now(); });
    t.Whenever([&] { return waiting > 0 && t.State() == 0; },
               [&] {
                   const float fill = t.Inside().controlPanel->clock->fill;
                   // Equal neighbours are dropped, so each entry stands for one step of the clock
                   // however often it is sampled.
                   if (fills.empty() || fills.back() != fill) fills.push_back(fill);
               });
    // Half a second past a full one keeps the reading away from a tick, where a label could show
    // either value.
    t.When([&] { return waiting > 0 && Now() > waiting + 12.5 / 86400; },
           [&] {
               auto info = [&t](const char* name) { return Find<TLabel>(t.Window(), name).Caption(); };
               EXPECT_EQ(info("LabelModuleName"), "Sonvela sl., kestrivana");
               EXPECT_EQ(info("LabelLevel"), "1");
               EXPECT_EQ(info("LabelCorrect"), "0");
               EXPECT_EQ(info("LabelFailed"), "1");
               // Sixty minutes: one hour less the working time (both shown in whole seconds).
               const int worked = SecondsOfTime(StrToTime(info("LabelTimeExpired")));
               const int left = SecondsOfTime(StrToTime(info("LabelTimeLeft")));
               EXPECT_GE(worked, 12);
               // Dropping the fractions of both times can lose one second in the sum. After 12.5
               // seconds, 12 worked and 3587 left give 3599, while at a full second the sum is
               // 3600.
               EXPECT_GE(worked + left, 3599);
               EXPECT_LE(worked + left, 3600);
               t.PressEscTwice();
           });
    t.Run();
    EXPECT_FALSE(t.StepsLeft());
    ASSERT_GE(fills.size(), 12u);
    // The first entry is the full clock. The entry at k = 12, for instance, must be 1 - 12/30 =
    // 0.6.
    for (size_t k = 0; k < fills.size(); ++k) EXPECT_FLOAT_EQ(fills[k], 1.0f - static_cast<float>(k) / 30.0f) << k;
}

// Asks for four replays under limits of 2, 1 and 0, and checks that the requests beyond the limit
// change neither the plays heard nor the counter.
TEST(Replays, SpaceReplaysTheWordUpToTheLimitAndTheSpeakerHidesWithTheLast) {
    for (const ReplayCase& c : {ReplayCase{2, 3, true}, ReplayCase{1, 2, true}, ReplayCase{0, 1, false}}) {
        SCOPED_TRACE(c.allowed);
        Training t;
        t.Create(SmallMaterial());
        t.Replays(c.allowed);
        std::string word;
        double reactionStart = 0;
        // A press counts only once TimerOpoznienie has stopped, so the later presses wait for this
        // condition as well as for state 0.
        auto guardOff = [&t] { return t.State() == 0 && !t.Inside().TimerOpoznienie->Enabled(); };
        t.WhenWaiting([&] {
            word = t.WordOf(t.Task().target);
            EXPECT_EQ(t.Inside().controlPanel->speaker != nullptr, c.speaker);
            reactionStart = t.Task().reactionStart;
            t.Key(vkSpace);
            t.Key(vkSpace);  // within 200 ms: ignored
        });
        // Three more presses join the accepted one above, which makes four requests, more than the
        // highest limit tested.
        for (int i = 0; i < 3; ++i) t.When(guardOff, [&] { t.Key(vkSpace); });
        t.When(guardOff, [&] {
            EXPECT_EQ(t.TimesPlayed(word), c.heard);
            EXPECT_EQ(t.Task().plays, c.allowed);
            // Without replays the speaker is a null pointer, so its visibility may be read only in
            // the cases that have one.
            if (c.speaker) {
                EXPECT_FALSE(t.Inside().controlPanel->speaker->Visible());
            }
            if (c.allowed > 0) {
                EXPECT_GT(t.Task().reactionStart, reactionStart);  // a replay restarts it
            }
            t.PressEscTwice();
        });
        t.Run();
        EXPECT_FALSE(t.StepsLeft());
    }
}

// Two clicks in a row both count, without the pause that Space needs. The word has then been heard
// three times while plays is 2, because the first presentation is not counted.
TEST(Replays, TheSpeakerCountsEveryPlayAfterTheFirstPresentation) {
    Training t;
    t.Create(SmallMaterial());
    std::string word;
    t.WhenWaiting([&] {
        word = t.WordOf(t.Task().target);
        EXPECT_TRUE(t.Inside().controlPanel->speaker->Visible());
        Click(*t.Inside().controlPanel->speaker);
        EXPECT_EQ(t.Task().plays, 1);
        EXPECT_TRUE(t.Inside().controlPanel->speaker->Visible());
        Click(*t.Inside().controlPanel->speaker);
        EXPECT_EQ(t.Task().plays, 2);
        EXPECT_FALSE(t.Inside().controlPanel->speaker->Visible());
        EXPECT_EQ(t.TimesPlayed(word), 3);
        t.PressEscTwice();
    });
    t.Run();
    EXPECT_FALSE(t.StepsLeft());
}

TEST(Replays, TheWordIsPresentedOnceMoreElevenTicksAfterItWasPlayed) {
    Training t;
    t.Create(SmallMaterial());
    std::string word;
    t.WhenWaiting([&] { word = t.WordOf(t.Task().target); });
    // The reaction start is read afresh on each check. If the re-presentation moves it, the thirty
    // seconds run from there, which leaves enough time for an unwanted third play to show up.
    t.When([&] { return Now() > t.Task().reactionStart + 30.0 / 86400; }, [&] { t.PressEscTwice(); });
    t.Run();
    EXPECT_FALSE(t.StepsLeft());
    std::vector<int64_t> plays;
    const auto& events = t.app.Sound().Events();
    const std::vector<std::string> names = t.SoundsPlayed();
    // The names cover only the sounds played, while the event list holds other kinds too. The
    // second index therefore advances on Played events alone, whether or not the name matches, to
    // keep the two lists in step.
    for (size_t i = 0, played = 0; i < events.size(); ++i) {
        if (events[i].kind != HeadlessSoundDevice::Event::Played) continue;
        if (names[played++] == word) plays.push_back(events[i].atMs);
    }
    ASSERT_EQ(plays.size(), 2u);  // once per target, not counted as a replay
    // Eleven ticks of one second give about 11000 ms, and the bounds allow one second either way.
    EXPECT_GT(plays[1] - plays[0], 10000);
    EXPECT_LE(plays[1] - plays[0], 12000);
}

TEST(Skipping, NumpadPlusAndDalejDrawANewTaskWithoutRecordingAResult) {
    for (bool dalej : {false, true}) {
        SCOPED_TRACE(dalej ? "DALEJ" : "numpad +");
        Training t;
        t.Create(SmallMaterial());
        double task = 0;
        t.WhenWaiting([&] { task = t.Inside().taskStartTime; });
        // The 1.5 seconds let the clock move on, so that the start time of the new task can be
        // told from the old one.
        t.When([&] { return Now() > task + 1.5 / 86400; },
               [&] {
                   if (dalej)
                       Click(*t.Inside().controlPanel->buttons[ControlPanel::kDalej]);
                   else
                       t.Key(vkAdd);
                   // The skip takes effect within the key press or click: the new task is already
                   // waiting, and no evaluation state comes between.
                   EXPECT_EQ(t.State(), 0);
                   EXPECT_GT(t.Inside().taskStartTime, task);
                   EXPECT_TRUE(t.Inside().engine.answers.empty());
                   t.PressEscTwice();
               });
        t.Run();
        EXPECT_FALSE(t.StepsLeft());
        ASSERT_EQ(t.delivered.size(), 1u);
        EXPECT_EQ(t.delivered[0].total, 0);
    }
}

TEST(Skipping, CtrlNumpadPlusReplacesOneTileAndRecordsNothing) {
    Training t;
    t.Create(SmallMaterial());
    t.SetsMode(1, 1);
    std::array<int, 6> before{};
    t.WhenWaiting([&] {
        // A copy is needed because the key press changes the elements in place.
        before = t.Task().elements;
        const double task = t.Inside().taskStartTime;
        t.Key(vkAdd, ssCtrl);
        EXPECT_EQ(t.State(), 0);
        // The unchanged start time shows that this is still the same task. Its taskNo becomes -1,
        // since the tiles no longer form a drawn set.
        EXPECT_EQ(t.Inside().taskStartTime, task);
        EXPECT_EQ(t.Task().taskNo, -1);
        int changed = 0;
        // Each comparison adds 0 or 1, and only the first four slots are compared because the task
        // has four tiles.
        for (size_t k = 0; k < 4; ++k) changed += t.Task().elements[k] != before[k];
        EXPECT_EQ(changed, 1);
        EXPECT_TRUE(t.Inside().engine.answers.empty());
    });
    t.When([&] { return t.State() == 0 && !t.Inside().TimerOpoznienie->Enabled(); },
           [&] {
               t.Key(vkAdd, ssCtrl | ssShift);  // with another modifier: a plain skip to a drawn set
               EXPECT_NE(t.Task().taskNo, -1);
               t.PressEscTwice();
           });
    t.Run();
    EXPECT_FALSE(t.StepsLeft());
}

// Switches off one input and tries it, then answers with the other. The final state 5 proves that
// the remaining input still works, so the silence before it is not just a dead window.
TEST(InputSwitches, WithoutMouseInputClicksDoNothingAndWithoutKeyboardKeysDoNothing) {
    for (bool keyboardOff : {false, true}) {
        SCOPED_TRACE(keyboardOff ? "keyboard off" : "mouse off");
        Training t;
        t.Create(SmallMaterial());
        (keyboardOff ? t.Panel().CkKlawiatura : t.Panel().CkMysz)->SetChecked(false);
        t.WhenWaiting([&] {
            const double task = t.Inside().taskStartTime;
            if (keyboardOff) {
                t.Key(vkAdd);
                t.Key(vkReturn);
                t.Key(vkMultiply);
                EXPECT_EQ(t.State(), 0);
                EXPECT_EQ(t.Inside().taskStartTime, task);
                t.ClickTarget();
            } else {
                t.ClickTarget();
                Click(*t.Inside().controlPanel->buttons[ControlPanel::kDalej]);
                EXPECT_EQ(t.State(), 0);
                EXPECT_EQ(t.Inside().taskStartTime, task);
                t.Key(vkReturn);
            }
            EXPECT_EQ(t.State(), 5);
        });
        StopTwice(t);
        t.Run();
        EXPECT_FALSE(t.StepsLeft());
    }
}

TEST(InputSwitches, ClicksDuringTheEvaluationDoNothing) {
    Training t;
    t.Create(SmallMaterial());
    t.WhenWaiting([&] { t.ClickTarget(); });
    t.WhenState(2, [&] {
        // A wrong tile is chosen on purpose: had the click been accepted, it would have left a
        // second entry in the answers.
        t.ClickTile(t.WrongTile());
        t.Key(vkReturn);
        EXPECT_EQ(t.State(), 2);
        EXPECT_EQ(t.Inside().engine.answers.size(), 1u);
    });
    StopTwice(t);
    t.Run();
    EXPECT_FALSE(t.StepsLeft());
}

// The cursor keys on a task of n tiles: from tile `from` the key leads to tile `to`.
struct MoveCase {
    int tiles;
    uint16_t key;
    int from, to;
};

TEST(Cursor, ArrowKeysMoveTheCursorFrameAmongTheVisibleTiles) {
    // Two tiles stand one above the other, four form rows of two and six form rows of three. Down
    // at the bottom row stays put, as in 2 to 2 of four. Left and Right run through the tiles in
    // order and wrap: 3 to 0 of four, and 2 to 3 of six crosses into the next row.
    const MoveCase cases[] = {
        {2, vkDown, 0, 1}, {2, vkUp, 1, 0},   {2, vkDown, 1, 1},  {2, vkRight, 1, 0}, {4, vkDown, 0, 2},
        {4, vkDown, 2, 2}, {4, vkUp, 3, 1},   {4, vkRight, 3, 0}, {4, vkLeft, 0, 3},  {6, vkDown, 1, 4},
        {6, vkUp, 5, 2},   {6, vkLeft, 4, 3}, {6, vkRight, 2, 3},
    };
    for (int tiles : {2, 4, 6}) {
        Training t;
        t.Create(SmallMaterial());
        // The material starts with two tiles, so only the larger counts need a sets mode: 1 for
        // four tiles and 2 for six.
        if (tiles > 2) t.SetsMode(1, tiles == 4 ? 1 : 2);
        for (const MoveCase& c : cases) {
            if (c.tiles != tiles) continue;
            t.When([&t] { return t.State() == 0 && !t.Inside().TimerOpoznienie->Enabled(); },
                   [&t, c] {
                       // The trace is set inside the step because the step runs during Run, when
                       // the loop that queued it has long ended.
                       SCOPED_TRACE(std::to_string(c.tiles) + " tiles, from " + std::to_string(c.from));
                       ASSERT_EQ(t.Task().count, c.tiles);
                       // Placing the cursor directly makes each case independent of where the
                       // previous one left it.
                       t.Task().cursorCol = c.from;
                       t.Key(c.key);
                       EXPECT_EQ(t.Task().cursorCol, c.to);
                       EXPECT_EQ(t.Task().currentTile, c.to);
                       const TPanel* frame = t.Inside().PanelRamka[static_cast<size_t>(c.to)];
                       EXPECT_TRUE(t.Inside().SKursor->Visible());
                       // The cursor ring starts 8 pixels outside the tile on both axes, so it
                       // surrounds the tile without covering it.
                       EXPECT_EQ(t.Inside().SKursor->Left(), frame->Left() - 8);
                       EXPECT_EQ(t.Inside().SKursor->Top(), frame->Top() - 8);
                       EXPECT_EQ(t.Inside().SKursor->Brush()->Color, 65535);
                   });
        }
        StopTwice(t);
        t.Run();
        EXPECT_FALSE(t.StepsLeft());
    }
}

// Uses Tab, Shift+Tab and a right click to separate the two parts of the cursor: its stored row
// and column, and the ring that shows them.
TEST(Cursor, TabMovesOnKeyReleaseAndARightClickOnACaptionMovesOnlyThePosition) {
    Training t;
    t.Create(SmallMaterial());
    t.SetsMode(1, 1);                           // four tiles
    t.Panel().CkKlawiatura->SetChecked(false);  // Tab works without keyboard input
    auto guardOff = [&t] { return t.State() == 0 && !t.Inside().TimerOpoznienie->Enabled(); };
    t.WhenWaiting([&] {
        KeyDown(t.Window(), vkTab);
        EXPECT_EQ(t.Task().cursorCol, 0);
        KeyUp(t.Window(), vkTab);
        EXPECT_EQ(t.Task().cursorCol, 1);
    });
    t.When(guardOff, [&] {
        PressKey(t.Window(), vkTab, ssShift);
        EXPECT_EQ(t.Task().cursorCol, 0);
    });
    t.When(guardOff, [&] {
        // The ring's place is saved before the right click, which changes the stored position but
        // must neither move the ring nor answer. The ring catches up on the next Tab.
        const TRect ring = t.Inside().SKursor->BoundsRect();
        Click(*t.Inside().tileControls.Label(0, 2), TMouseButton::mbRight);
        EXPECT_EQ(t.Task().cursorRow, 0);
        EXPECT_EQ(t.Task().cursorCol, 2);
        EXPECT_EQ(t.Inside().SKursor->BoundsRect(), ring);
        EXPECT_EQ(t.State(), 0);
        KeyUp(t.Window(), vkTab);
        // Along the caption row now.
        EXPECT_EQ(t.Task().cursorCol, 3);
        EXPECT_EQ(t.Inside().SKursor->Top(), t.Inside().Panel[3]->Top() - 8);
        t.PressEscTwice();
    });
    t.Run();
    EXPECT_FALSE(t.StepsLeft());
}

TEST(Cursor, ACaptionClickAnswersLikeAPictureClick) {
    Training t;
    t.Create(SmallMaterial());
    t.WhenWaiting([&] {
        // Row 0 holds the captions and row 1 the pictures, so this clicks the caption that belongs
        // to the target picture.
        Click(*t.Inside().tileControls.Label(0, t.Task().target));
        EXPECT_EQ(t.State(), 5);
    });
    t.WhenState(2, [&] { EXPECT_TRUE(t.Task().isCorrect); });
    StopTwice(t);
    t.Run();
    EXPECT_FALSE(t.StepsLeft());
}

// The caption tiles' shapes lie under the created labels, so a press reaches them only where a
// label does not cover them; it answers for the tile of its own panel.
TEST(Cursor, APressOnACaptionTilesShapeAnswersForThatTile) {
    for (int tile = 0; tile < 6; ++tile) {
        SCOPED_TRACE(tile);
        Training t;
        t.Create(SmallMaterial());
        t.SetsMode(1, 2);  // one set of six
        t.WhenWaiting([&] {
            ASSERT_EQ(t.Task().count, 6);
            TShape* shape = t.Inside().Shape[static_cast<size_t>(tile)];
            // The handler is called directly, since a simulated click could land on the label
            // above the shape.
            shape->OnMouseDown(shape, TMouseButton::mbLeft, 0, 1, 1);
            EXPECT_EQ(t.State(), 5);
            EXPECT_EQ(t.Task().cursorCol, tile);
            EXPECT_EQ(t.Task().clickRow, 0);
        });
        // The target is drawn by chance, so the tile may be right or wrong. Both outcomes pass
        // through state 2, and only their agreement with the target is checked.
        t.WhenState(2, [&] { EXPECT_EQ(t.Task().isCorrect, tile == t.Task().target); });
        StopTwice(t);
        t.Run();
        EXPECT_FALSE(t.StepsLeft());
    }
}

}  // namespace
