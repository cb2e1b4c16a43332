// Summing answers into segment records, merging them into the training's results, and handing
// those to the host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Tolvamir.h"
#include "tests/engine/TestSupport.h"
#include "toolkit/Testing.h"

namespace {

// Times in the answer records are fractions of a day, so one second is 1/86400; 90 seconds, for
// example, are about 0.00104.
constexpr double kSecond = 1.0 / 86400.0;

// Takes seconds and stores days. Corrections, plays, pauses and idle time keep the values CWyniki
// gives them, so a test that needs them sets them on the returned record.
CWyniki Answer(bool right, double seconds, int timedOut = 0, int level = 1) {
    CWyniki a;
    a.isCorrect = right;
    a.reactionTime = seconds * kSecond;
    a.timedOut = timedOut;
    a.levelNumber = level;
    return a;
}

// The right answers come first and the wrong ones last, so back() of Answers(3, 5) is a wrong
// answer. None of them is timed out.
std::vector<CWyniki> Answers(int right, int total, double seconds = 3.0, int level = 1) {
    std::vector<CWyniki> out;
    for (int i = 0; i < total; ++i) out.push_back(Answer(i < right, seconds, 0, level));
    return out;
}

class ResultsTest : public ::testing::Test {
protected:
    HeadlessApp app;
    TempLogFolder log;
    // The path names no existing file: these tests put answers straight into the engine and need
    // no material.
    CTolvamir engine{"/nonexistent/tvx_Tolvamir.dat"};

    // The answers must not be empty, since an empty list adds no segment and back() would have
    // nothing to refer to. The result is a reference into segmentResults, which AggregateTraining
    // empties, so read it before merging.
    const TRN_RESULTS& Segment(const std::vector<CWyniki>& answers) {
        engine.answers = answers;
        engine.AggregateSegment();
        return engine.segmentResults.back();
    }
};

using hostcallback::calls;
using hostcallback::Receive;
using hostcallback::received;

TEST_F(ResultsTest, SegmentScoreFollowsTheShareOfRightAnswersDampedByTimeOutsAndCorrections) {
    struct Case {
        const char* what;
        std::vector<CWyniki> answers;
        int corrections;  // on the first answer
        float score;
    };
    // With half of the answers right the score is 0 whatever it is divided by, so here the
    // time-out must leave no trace.
    std::vector<CWyniki> halfWithTimeOut = {Answer(true, 4), Answer(true, 9, 1), Answer(false, 2), Answer(false, 6)};
    // Undamped, the score is 200 * (share - 0.5): 4 of 5 gives 200 * 0.3 = 60, and the ends of the
    // scale are 100 and -100. Both damped cases divide by 1.2: two corrections on a perfect
    // segment give about 83.3, one time-out among 3 of 4 about 41.7.
    const Case cases[] = {
        {"4 of 5", Answers(4, 5), 0, 60.0f},
        {"all right", Answers(3, 3), 0, 100.0f},
        {"all wrong", Answers(0, 4), 0, -100.0f},
        {"half, one time-out", halfWithTimeOut, 0, 0.0f},
        {"2 of 2, two corrections", Answers(2, 2), 2, static_cast<float>(0.5 / 1.2 * 200.0)},
        {"3 of 4, one time-out",
         {Answer(true, 1), Answer(true, 1), Answer(true, 1, 1), Answer(false, 1)},
         0,
         static_cast<float>(0.25 / 1.2 * 200.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CWyniki> answers = c.answers;
        answers[0].corrections = c.corrections;
        EXPECT_FLOAT_EQ(Segment(answers).score, c.score);
    }
}

TEST_F(ResultsTest, MeanReactionCountsRightAnswersInTimeOverEveryAnswerInTime) {
    const TRN_RESULTS& s = Segment({Answer(true, 4), Answer(true, 9, 1), Answer(false, 2), Answer(false, 6)});
    EXPECT_EQ(s.total, 4);
    EXPECT_EQ(s.correct, 2);
    EXPECT_EQ(s.incorrect, 2);
    EXPECT_EQ(s.timeExp, 1);
    // Only the 4 s answer is both right and in time, while three answers (4, 2 and 6 s) are in
    // time, hence 4 / 3. The late 9 s answer counts in neither number, although it still counts as
    // correct above.
    EXPECT_FLOAT_EQ(s.meanReaction, 4.0f / 3.0f);
    // The timed-out answer takes no part in the extremes.
    EXPECT_FLOAT_EQ(s.minReaction, 2.0f);
    EXPECT_FLOAT_EQ(s.maxReaction, 6.0f);
    // Work time does include the late answer, 4 + 9 + 2 + 6 = 21, and stays in days, whereas the
    // reaction fields are in seconds.
    EXPECT_NEAR(s.workTime, 21 * kSecond, 1e-12);
    EXPECT_TRUE(engine.answers.empty());
}

TEST_F(ResultsTest, ReactionTimesCountInWholeSecondsAndTheMinimumStartsAt60) {
    struct Case {
        double seconds;
        float min, max;
    };
    // Fractions are cut, not rounded: 59.9 becomes 59 and 0.4 becomes 0. The minimum can only fall
    // from 60, so a lone answer of 61 s leaves it at 60, below the maximum of 61.
    const Case cases[] = {{59.9, 59.0f, 59.0f}, {61.0, 60.0f, 61.0f}, {0.4, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        const TRN_RESULTS& s = Segment({Answer(true, c.seconds)});
        EXPECT_FLOAT_EQ(s.minReaction, c.min);
        EXPECT_FLOAT_EQ(s.maxReaction, c.max);
    }
}

TEST_F(ResultsTest, EverySegmentLogsOneSettingsLine) {
    std::vector<CWyniki> answers = {Answer(true, 2, 0, 2), Answer(false, 3, 1, 3)};
    answers[0].pauses = 2;
    answers[1].pauses = 1;
    answers[0].plays = 4;
    answers[1].corrections = 1;
    Segment(answers);
    engine.AggregateSegment();  // nothing left: no segment, no line

    EXPECT_EQ(engine.segmentResults.size(), 1u);
    const std::vector<std::string> lines = log.LinesStartingWith("Ustawienia: ");
    ASSERT_EQ(lines.size(), 1u);
    // Pauses are summed over the answers (2 + 1 = 3), RepetUsed is the sum of plays, and the level
    // range runs from 2 to 3.
    EXPECT_EQ(lines[0],
              "Ustawienia: LevelStart=2;LevelStop=3;Correct=1;Incorrect=1;Total=2;TimeExp=1;Pauses=3;RepetUsed=4;"
              "CorrectionUsed=1;");
}

TEST_F(ResultsTest, TrainingMergesSegmentsMeanScoreSmallestStartLastStop) {
    Segment(Answers(4, 5, 3.0, 3));                       // score 60
    std::vector<CWyniki> second = Answers(3, 5, 5.0, 2);  // score 20
    // The second segment now spans levels 2 to 4 and the first only level 3, so start and stop of
    // the merged record both come from the second.
    second.back().levelNumber = 4;
    Segment(second);
    engine.AggregateTraining();

    const TRN_RESULTS& r = engine.results;
    // The mean of the two segment scores, (60 + 20) / 2.
    EXPECT_FLOAT_EQ(r.score, 40.0f);
    EXPECT_EQ(r.levelStart, 2);
    EXPECT_EQ(r.levelStop, 4);
    EXPECT_EQ(r.correct, 7);
    EXPECT_EQ(r.incorrect, 3);
    EXPECT_EQ(r.total, 10);
    // The segment means are 4 * 3 / 5 = 2.4 and 3 * 5 / 5 = 3, and the training takes their
    // average, 2.7.
    EXPECT_FLOAT_EQ(r.meanReaction, (4 * 3.0f / 5 + 3 * 5.0f / 5) / 2);
    EXPECT_FLOAT_EQ(r.minReaction, 3.0f);
    EXPECT_FLOAT_EQ(r.maxReaction, 5.0f);
    EXPECT_TRUE(engine.segmentResults.empty());
}

TEST_F(ResultsTest, ASegmentWithoutATimelyAnswerSetsTheTrainingMinimumToOne) {
    // Both answers are late, so neither touches the extremes and the segment keeps its starting
    // values, 60 and 0.
    const TRN_RESULTS& allLate = Segment({Answer(false, 5, 1), Answer(true, 5, 1)});
    EXPECT_FLOAT_EQ(allLate.minReaction, 60.0f);
    EXPECT_FLOAT_EQ(allLate.maxReaction, 0.0f);
    engine.AggregateTraining();
    EXPECT_FLOAT_EQ(engine.results.minReaction, 1.0f);

    // A later segment can only lower it further.
    Segment({Answer(true, 3)});
    // Nothing was delivered in between, so this merge continues on the same record: the smaller of
    // 1 and 3 stays 1, the larger of 0 and 3 becomes 3.
    engine.AggregateTraining();
    EXPECT_FLOAT_EQ(engine.results.minReaction, 1.0f);
    EXPECT_FLOAT_EQ(engine.results.maxReaction, 3.0f);
}

TEST_F(ResultsTest, DeliveryHandsTheHostItsValuesThenResetsTheRecord) {
    FakePanel panel;
    panel.settingsText = "TolvamirCkMysz=1; TolvamirEPoziom=2; ";
    engine.AttachPanel(&panel);
    ResetResults(engine.results);
    engine.results.hostValue1 = 17;
    engine.results.hostValue2 = -4;
    engine.StartTraining();
    // The delivered work time follows the clock since StartTraining: 90 s, not the 3 * 3 = 9 s
    // that the answers below add up to.
    app.AdvanceSeconds(90);
    engine.pausedTime = 12 * kSecond;
    engine.answers = Answers(2, 3);
    // The counter lives in a namespace, not in the fixture, so an earlier test may have left it
    // above zero.
    calls = 0;

    // No aggregate call comes first: delivery itself turns the pending answers into a segment and
    // merges it, which is why the host sees a total of 3.
    engine.DeliverResults(99.0, true, Receive);

    ASSERT_EQ(calls, 1);
    EXPECT_EQ(received.hostValue1, 17);
    EXPECT_EQ(received.hostValue2, -4);
    EXPECT_EQ(received.total, 3);
    EXPECT_EQ(received.correct, 2);
    EXPECT_DOUBLE_EQ(received.percent, 99.0);
    EXPECT_EQ(received.userBreak, 1);
    EXPECT_EQ(received.props.str(), panel.settingsText);
    EXPECT_TRUE(received.script.IsEmpty());
    EXPECT_NEAR(received.workTime, 90 * kSecond, 1e-9);
    EXPECT_NEAR(received.pauseTime, 12 * kSecond, 1e-12);

    // Reset for the next training; the host values stay until the next showing stores new ones.
    const TRN_RESULTS& r = engine.results;
    EXPECT_EQ(r.total, 0);
    // The start level rests at 100 so that a smaller level number can replace it in the next
    // merge.
    EXPECT_EQ(r.levelStart, 100);
    EXPECT_TRUE(r.props.IsEmpty());
    EXPECT_EQ(r.hostValue1, 17);
    EXPECT_TRUE(engine.answers.empty());
    EXPECT_TRUE(engine.segmentResults.empty());
    // The panel is local to this test and dies before the engine, so the engine must let go of the
    // pointer here.
    engine.AttachPanel(nullptr);
}

TEST_F(ResultsTest, ATrainingWithoutAnswersReportsTheResetValues) {
    ResetResults(engine.results);
    calls = 0;
    engine.DeliverResults(0.0, false, Receive);
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(received.total, 0);
    // With no segment merged the range stays inverted, start 100 above stop 0, and the minimum
    // stays 60 instead of the 1 that a segment of late answers produces.
    EXPECT_EQ(received.levelStart, 100);
    EXPECT_EQ(received.levelStop, 0);
    EXPECT_FLOAT_EQ(received.score, 0.0f);
    EXPECT_FLOAT_EQ(received.minReaction, 60.0f);
    EXPECT_FLOAT_EQ(received.maxReaction, 0.0f);
    EXPECT_EQ(received.userBreak, 0);

    // Without a callback the results are still aggregated and reset.
    engine.answers = Answers(1, 1);
    engine.DeliverResults(99.0, false, nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(engine.results.total, 0);
    EXPECT_TRUE(engine.answers.empty());
}

TEST_F(ResultsTest, SnapshotSumsCountsOnlyAndChangesNothing) {
    std::vector<CWyniki> answers = {Answer(true, 4, 0, 2), Answer(false, 7, 1, 3)};
    answers[1].plays = 2;
    answers[0].idleTime = 5 * kSecond;
    engine.answers = answers;

    const TRN_RESULTS s = engine.SnapshotResults();
    EXPECT_EQ(s.levelStart, 2);
    EXPECT_EQ(s.levelStop, 3);
    EXPECT_EQ(s.correct, 1);
    EXPECT_EQ(s.incorrect, 1);
    EXPECT_EQ(s.total, 2);
    EXPECT_EQ(s.timeExp, 1);
    EXPECT_EQ(s.repetUsed, 2);
    EXPECT_NEAR(s.workTime, 11 * kSecond, 1e-12);
    // The pause time of a snapshot is summed from the idle time of the answers. Score and reaction
    // figures are not computed and keep their reset values.
    EXPECT_NEAR(s.pauseTime, 5 * kSecond, 1e-12);
    EXPECT_FLOAT_EQ(s.score, 0.0f);
    EXPECT_FLOAT_EQ(s.minReaction, 60.0f);
    EXPECT_FLOAT_EQ(s.maxReaction, 0.0f);
    EXPECT_FLOAT_EQ(s.meanReaction, 0.0f);
    EXPECT_EQ(engine.answers.size(), 2u);
    EXPECT_TRUE(engine.segmentResults.empty());

    engine.answers.clear();
    EXPECT_EQ(engine.SnapshotResults().levelStart, 100);
}

}  // namespace
