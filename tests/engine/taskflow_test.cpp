// Drawing tasks, judging segments, moving between levels and ending the training, on small
// in-memory material.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/Tolvamir.h"
#include "tests/engine/TestSupport.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Random.h"
#include "toolkit/Testing.h"

namespace {

// Stands in for the window: it keeps the end messages in order of arrival, so a test can check
// both the text and that the end was announced exactly once.
class RecordingView : public TrainingView {
public:
    std::vector<std::string> ends;
    void ShowTrainingEnd(const std::string& info) override { ends.push_back(info); }
};

// Joins an engine to a recording view and a panel. Tests load word lists, set a starting level,
// add answers by hand, and then call the engine's drawing and judging methods directly. No timer
// or user input is involved.
class TaskFlowTest : public ::testing::Test {
protected:
    // The body runs after the members have been constructed, so the addresses of the view and
    // panel declared below the engine are already valid here. The fixed seed makes the random
    // draws repeatable. Tempo 2 turns up again in the write-back checks.
    TaskFlowTest() {
        engine.view = &view;
        engine.AttachPanel(&panel);
        engine.settings.tempo = 2;
        RandSeed(12345);
    }

    // Pairs levels first, then collections levels, mapped in that order.
    void Load(const std::vector<LevelWords>& pairs, const std::vector<LevelWords>& collections) {
        // Both counters run on through the two loops, so set and element ids are unique across
        // levels. With one pairs level of one two-element set, the first collections level starts
        // at set 1 and element 2. The final element count also sizes elementUsed.
        int set = 0, element = 0;
        for (const LevelWords& l : pairs) AddLevel(engine.material, l, kKindPairs, set, element);
        for (const LevelWords& l : collections) AddLevel(engine.material, l, kKindCollections, set, element);
        engine.pairLevelCount = static_cast<int>(pairs.size());
        engine.collectionLevelCount = static_cast<int>(collections.size());
        engine.elementUsed.assign(static_cast<size_t>(element), 0);
    }

    // Starts on a progression position outside sets mode, as the window does.
    void StartAtPosition(int position) {
        // The settings go in before StartTraining, so the training begins with the position and
        // the level in agreement.
        engine.settings.setsMode = false;
        engine.settings.levelPosition = position;
        engine.settings.level = position;
        engine.StartTraining();
    }

    // Copies the position into the level before drawing, because a judgement in an earlier draw
    // may have moved the position. The true flag goes with a level given as a progression
    // position; the sets mode tests pass false.
    void Draw() {
        engine.settings.level = engine.settings.levelPosition;
        engine.DrawTask(engine.settings.levelPosition, true);
    }

    // Appends answers without playing any task: the first `right` of them are correct and the rest
    // wrong, so Record(4, 5) gives 80 %. Level numbers in answers count from 1, hence the added
    // one.
    void Record(int right, int total) {
        for (int i = 0; i < total; ++i) {
            CWyniki a;
            a.isCorrect = i < right;
            a.levelNumber = engine.settings.levelPosition + 1;
            engine.answers.push_back(a);
        }
    }

    // The end of training shows as the Stopping state together with a countdown of 7. Both are
    // compared, so stopping with another countdown does not count as ended.
    bool Ended() const { return engine.exercise.state == TaskState::Stopping && engine.exercise.countdown == 7; }

    HeadlessApp app;
    TempLogFolder log;
    // The archive path does not exist, so the material comes from Load alone, and a test that
    // skips Load works on empty material.
    CTolvamir engine{"/nonexistent/tvx_Tolvamir.dat"};
    RecordingView view;
    FakePanel panel;
};

// The level has three sets, so two passes take six draws and the seventh triggers the judgement.
// Four right of five is 80 %, enough to move up, and that same draw already delivers a task from
// the next level.
TEST_F(TaskFlowTest, APairsLevelRunsTwoPassesEachSetOncePerPassThenIsJudged) {
    Load({Words(0, 3, 2), Words(1, 3, 2)}, {});
    StartAtPosition(0);

    for (int pass = 0; pass < 2; ++pass) {
        // Collects the set numbers of one pass. Three draws giving exactly 0, 1 and 2 prove that
        // no set repeats before the others have had their turn.
        std::set<int> drawn;
        for (int task = 0; task < 3; ++task) {
            Draw();
            ASSERT_EQ(engine.exercise.count, 2);
            drawn.insert(engine.exercise.taskNo);
            const CZestaw set = engine.material.GetSet(engine.exercise.taskNo, 0);
            EXPECT_EQ(engine.exercise.captions[0], set.elements[0].word);
            EXPECT_EQ(engine.exercise.elements[1], set.elements[1].id);
        }
        EXPECT_EQ(drawn, (std::set<int>{0, 1, 2})) << "pass " << pass;
    }
    EXPECT_TRUE(engine.singleAnswer);  // forced on pairs material
    EXPECT_EQ(engine.levelChange, LevelDecision::None);

    Record(4, 5);
    // Marks every element as used, so the zeros found after the draw can only come from the
    // judgement's reset.
    engine.elementUsed.assign(engine.elementUsed.size(), 1);
    Draw();  // the seventh task: the level is judged first

    EXPECT_EQ(engine.levelChange, LevelDecision::Harder);
    EXPECT_EQ(engine.settings.levelPosition, 1);
    EXPECT_EQ(engine.settings.level, 1);
    EXPECT_EQ(engine.passCount, 0);
    EXPECT_EQ(engine.segmentResults.size(), 1u);
    EXPECT_TRUE(engine.answers.empty());
    EXPECT_TRUE(std::all_of(engine.elementUsed.begin(), engine.elementUsed.end(), [](int f) { return f == 0; }));
    EXPECT_GE(engine.exercise.taskNo, 3);  // a set of the second level
    // One of the second level's three sets went to the new task, leaving two. The level just left
    // has all three available again.
    EXPECT_EQ(engine.material.RemainingSets(1), 2);
    EXPECT_EQ(engine.material.RemainingSets(0), 3);
    ASSERT_EQ(panel.writeBacks.size(), 1u);
    EXPECT_FALSE(panel.writeBacks[0].setsMode);
    // The panel receives a level number counted from 1, so position 1 arrives as 2.
    EXPECT_EQ(panel.writeBacks[0].levelNumber, 2);
    EXPECT_EQ(panel.writeBacks[0].tempo, 2);
}

// With four sets of four elements, one pass shows 16 elements, and the fifth draw judges the
// level. Three right of five is 60 %, which keeps the level, so the panel gets no write-back.
TEST_F(TaskFlowTest, ACollectionsLevelWithoutSingleAnswerIsJudgedAfterOnePass) {
    Load({Words(0, 1, 2)}, {Words(1, 4, 4)});
    StartAtPosition(1);
    engine.singleAnswer = false;

    std::set<int> drawn;
    for (int task = 0; task < 4; ++task) {
        Draw();
        ASSERT_EQ(engine.exercise.count, 4);
        drawn.insert(engine.exercise.taskNo);
    }
    EXPECT_EQ(drawn.size(), 4u);
    EXPECT_EQ(engine.shownElements.size(), 16u);
    EXPECT_FALSE(engine.singleAnswer);

    Record(3, 5);
    Draw();
    EXPECT_EQ(engine.levelChange, LevelDecision::Same);
    EXPECT_EQ(engine.settings.level, 1);
    EXPECT_EQ(engine.exercise.count, 4);
    EXPECT_EQ(engine.shownElements.size(), 4u);  // the new cycle holds only the new task
    EXPECT_TRUE(panel.writeBacks.empty());
}

// Probes both limits from the middle of three levels, so that a move either way is possible. More
// than 79 % goes up and less than 60 % goes down: 79 of 100 stays, 159 of 200 rises, 3 of 5 stays
// and 599 of 1000 falls.
TEST_F(TaskFlowTest, TheLevelRuleDecidesByTheShareOfRightAnswers) {
    struct Case {
        int right, total;
        LevelDecision decision;
        int position;
    };
    constexpr LevelDecision N = LevelDecision::Harder, C = LevelDecision::Same, P = LevelDecision::Easier;
    const Case cases[] = {
        {4, 5, N, 2}, {159, 200, N, 2},                     // 79.5 % is above 80 - 1
        {3, 5, C, 1}, {79, 100, C, 1},  {599, 1000, P, 0},  // 59.9 %
        {0, 0, P, 0},                                       // no answers count as 0 %
    };
    Load({Words(0, 1, 2), Words(1, 1, 2), Words(2, 1, 2)}, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.right << " of " << c.total);
        // Returns to the middle position for each case, since the decision before it may have
        // moved the level.
        StartAtPosition(1);
        Record(c.right, c.total);
        EXPECT_EQ(engine.ChooseNextLevel(1, true), c.position);
        EXPECT_EQ(engine.levelChange, c.decision);
        EXPECT_EQ(engine.settings.levelPosition, c.position);
        EXPECT_FALSE(Ended());
    }
    EXPECT_TRUE(view.ends.empty());
}

// Covers both ends of a two-level material: 100 % at the top position and 20 % at the bottom. The
// decision is still recorded, but the position stays put and the panel is not told of any change.
TEST_F(TaskFlowTest, TheTrainingEndsWhenNoLevelIsLeftToGoTo) {
    struct Case {
        int position, right, total;
        LevelDecision decision;
    };
    const Case cases[] = {{1, 5, 5, LevelDecision::Harder}, {0, 1, 5, LevelDecision::Easier}};
    Load({Words(0, 1, 2)}, {Words(1, 1, 3)});
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<char>(c.decision));
        // The view is shared by both cases, so the first message must go before the second case
        // can expect exactly one.
        view.ends.clear();
        StartAtPosition(c.position);
        Record(c.right, c.total);
        engine.ChooseNextLevel(c.position, true);
        EXPECT_TRUE(Ended());
        EXPECT_EQ(engine.levelChange, c.decision);
        EXPECT_EQ(engine.settings.levelPosition, c.position);
        ASSERT_EQ(view.ends.size(), 1u);
        EXPECT_EQ(view.ends[0], "KONIEC TRENINGU");
    }
    EXPECT_TRUE(panel.writeBacks.empty());
}

// In sets mode materialLevel counts within its kind while level counts across the whole material.
// With two pairs levels, collections level 0 is level 2, and moving up gives 1 and 3. The panel
// gets the number within the kind, counted from 1, hence 2.
TEST_F(TaskFlowTest, InSetsModeTheMaterialLevelAndTheLevelMoveTogether) {
    Load({Words(0, 1, 2), Words(1, 1, 2)}, {Words(2, 1, 3), Words(3, 1, 3)});
    engine.StartTraining();
    engine.settings.setsMode = true;
    engine.settings.materialKind = kKindCollections;
    engine.settings.materialLevel = 0;
    engine.settings.level = 2;

    Record(5, 5);
    EXPECT_EQ(engine.ChooseNextLevel(2, false), 3);
    EXPECT_EQ(engine.settings.materialLevel, 1);
    EXPECT_EQ(engine.settings.level, 3);
    ASSERT_EQ(panel.writeBacks.size(), 1u);
    EXPECT_TRUE(panel.writeBacks[0].setsMode);
    EXPECT_EQ(panel.writeBacks[0].levelNumber, 2);

    // The top of the collections levels: nothing left.
    Record(5, 5);
    engine.ChooseNextLevel(3, false);
    EXPECT_TRUE(Ended());
    EXPECT_EQ(engine.settings.materialLevel, 1);
    EXPECT_EQ(panel.writeBacks.size(), 1u);
}

TEST_F(TaskFlowTest, AnInvalidLevelIsJudgedAtOnce) {
    // Empty material: the decision cannot go anywhere.
    StartAtPosition(0);
    Draw();
    // No answers count as 0 %, so the decision is Easier, and below position 0 there is nowhere to
    // go.
    EXPECT_TRUE(Ended());
    EXPECT_EQ(engine.exercise.count, 0);
    EXPECT_EQ(engine.levelChange, LevelDecision::Easier);

    // Sets mode one level beyond the loaded pairs levels: the level goes down, no task yet, and
    // the next draw starts on the resulting level.
    Load({Words(0, 2, 2), Words(1, 2, 2)}, {});
    engine.StartTraining();
    engine.settings.setsMode = true;
    engine.settings.materialKind = kKindPairs;
    engine.settings.materialLevel = 2;
    engine.settings.level = 2;
    engine.DrawTask(2, false);
    EXPECT_EQ(engine.exercise.count, 0);
    EXPECT_EQ(engine.exercise.state, TaskState::Waiting);
    EXPECT_EQ(engine.settings.materialLevel, 1);
    engine.DrawTask(engine.settings.materialLevel, false);
    EXPECT_EQ(engine.exercise.count, 2);
    // Sets 0 and 1 belong to the first level, so a number from 2 upwards shows that the draw used
    // the level reached by the decision.
    EXPECT_GE(engine.exercise.taskNo, 2);
}

// The level holds two sets of three, six elements in all. The first task shows three and three
// replacements show the others, so the fourth replacement finds nothing unshown and judges the
// level instead.
TEST_F(TaskFlowTest, ReplacingTilesShowsEveryElementOnceThenJudgesTheLevel) {
    Load({Words(0, 1, 2)}, {Words(1, 2, 3)});
    StartAtPosition(1);
    engine.replenish = true;
    Draw();
    ASSERT_EQ(engine.exercise.count, 3);
    std::set<int> shown(engine.exercise.elements.begin(), engine.exercise.elements.begin() + 3);

    for (int i = 0; i < 3; ++i) {
        engine.ReplaceTile(engine.settings.level, true, 1);
        // After a replacement the tiles no longer form one set of the material, so the task number
        // is -1.
        EXPECT_EQ(engine.exercise.taskNo, -1);
        EXPECT_TRUE(shown.insert(engine.exercise.elements[1]).second) << "element shown twice";
    }
    EXPECT_EQ(engine.UnshownElements(1), 0);
    EXPECT_EQ(engine.levelChange, LevelDecision::None);

    Record(3, 5);  // the decision keeps the level
    const int before = engine.exercise.elements[1];
    engine.ReplaceTile(engine.settings.level, true, 1);
    EXPECT_EQ(engine.levelChange, LevelDecision::Same);
    EXPECT_EQ(engine.exercise.elements[1], before);  // nothing replaced this time
    EXPECT_TRUE(engine.shownElements.empty());

    // The call after the judgement opens a new cycle, in which the tile just placed is the only
    // element shown.
    engine.ReplaceTile(engine.settings.level, true, 1);
    EXPECT_EQ(engine.shownElements.size(), 1u);
    EXPECT_EQ(engine.exercise.elements[1], engine.shownElements[0]);
}

TEST_F(TaskFlowTest, SetsOfUnevenSizeShowTheFirstSetsSizeAndNeverDrawEndlessly) {
    // First set 3 elements, second only 1: every task has 3 tiles; the short set shows empty ones.
    Load({Words(0, 1, 2)}, {{{"a", "b", "c"}, {"d"}}});
    StartAtPosition(1);
    engine.replenish = true;
    bool sawShortSet = false;
    // Two draws use up both sets of the level, so the short one must appear in one of them
    // whatever the random order.
    for (int task = 0; task < 2; ++task) {
        Draw();
        ASSERT_EQ(engine.exercise.count, 3);
        if (engine.exercise.captions[0] == "d") {
            sawShortSet = true;
            EXPECT_EQ(engine.exercise.elements[1], -1);
            EXPECT_EQ(engine.exercise.captions[2], "");
        }
    }
    EXPECT_TRUE(sawShortSet);

    // The element count used for replacing (2 sets x 3) exceeds the four elements there are: the
    // replacement must notice that nothing is left and judge the level.
    Record(3, 5);
    // The limit of ten ends the loop even if no judgement comes, and the check after it then
    // fails. Three right of five keeps the level.
    for (int i = 0; i < 10 && engine.levelChange == LevelDecision::None; ++i)
        engine.ReplaceTile(engine.settings.level, true, 0);
    EXPECT_EQ(engine.levelChange, LevelDecision::Same);
}

TEST_F(TaskFlowTest, TheEmptyTilesOfAShortSetCountAsShown) {
    // Sets of 3 and 1 elements: the short set fills all three tiles of the cycle's count, so after
    // it exactly the three elements of the other set are left to replace.
    Load({Words(0, 1, 2)}, {{{"a", "b", "c"}, {"d"}}});
    StartAtPosition(1);
    engine.replenish = true;
    // Marks the three-element set as used, which leaves the short one as the only possible draw.
    engine.material.MarkSetUsed(1, 0);
    Draw();
    ASSERT_EQ(engine.exercise.captions[0], "d");
    // Elements 0 and 1 are in the pairs level and 2 to 4 in the longer set, so "d" is 5. The two
    // empty tiles are entered as -1, and the count of unshown elements becomes 2 x 3 - 3 = 3.
    EXPECT_EQ(engine.shownElements, (std::vector<int32_t>{5, -1, -1}));
    EXPECT_EQ(engine.UnshownElements(1), 3);

    std::set<int> replaced;
    for (int i = 0; i < 3; ++i) {
        engine.ReplaceTile(engine.settings.level, true, 0);
        replaced.insert(engine.exercise.elements[0]);
    }
    EXPECT_EQ(replaced, (std::set<int>{2, 3, 4}));
    EXPECT_EQ(engine.UnshownElements(1), 0);
    EXPECT_EQ(engine.levelChange, LevelDecision::None);
}

TEST_F(TaskFlowTest, ALevelWithMoreSetsThanTheGeneratorReachesStillDraws) {
    // Rand() yields 0..32767, so set 32768 can only be found without the generator.
    constexpr int kSets = 32769;
    Load({Words(0, kSets, 2)}, {});
    StartAtPosition(0);
    // Uses up sets 0 to 32767, every index the generator can yield, so only the last set remains.
    for (int r = 0; r < kSets - 1; ++r) engine.material.MarkSetUsed(0, r);
    Draw();
    EXPECT_EQ(engine.exercise.taskNo, kSets - 1);
}

// Plants leftovers in the cycle, the decision, the pass count and the task, then checks that a
// start resets them: used sets return, and -1 again stands for no target, task or element. The
// host value in the results must survive.
TEST_F(TaskFlowTest, StartingATrainingClearsTheCycleButNotTheResults) {
    Load({Words(0, 2, 2)}, {Words(1, 2, 3)});
    engine.material.MarkSetUsed(0, 1);
    engine.material.MarkSetUsed(1, 0);
    engine.shownElements = {4, 5};
    engine.elementUsed[3] = 1;
    engine.levelChange = LevelDecision::Harder;
    engine.passCount = 1;
    engine.results.hostValue1 = 7;
    engine.exercise.target = 2;
    engine.exercise.captions[0] = "x";

    engine.StartTraining();
    EXPECT_EQ(engine.material.RemainingSets(0), 2);
    EXPECT_EQ(engine.material.RemainingSets(1), 2);
    EXPECT_TRUE(engine.shownElements.empty());
    EXPECT_TRUE(std::all_of(engine.elementUsed.begin(), engine.elementUsed.end(), [](int f) { return f == 0; }));
    EXPECT_EQ(engine.levelChange, LevelDecision::None);
    EXPECT_EQ(engine.passCount, 0);
    EXPECT_EQ(engine.results.hostValue1, 7);
    EXPECT_EQ(engine.exercise.target, -1);
    EXPECT_EQ(engine.exercise.taskNo, -1);
    EXPECT_EQ(engine.exercise.captions[0], "");
    EXPECT_EQ(engine.exercise.elements, (std::array<int, 6>{-1, -1, -1, -1, -1, -1}));
}

// Out-of-range levels give fixed answers instead of failing, and they differ by query: KindOfLevel
// gives 0 below the range but -1 above it, while PositionOfLevel falls back to 0. For the valid
// level 1, three sets of four make 12 unshown elements.
TEST_F(TaskFlowTest, QueriesAnswerForLevelsOutsideTheMaterialAsForAnEmptyLevel) {
    Load({Words(0, 2, 2)}, {Words(1, 3, 4)});
    EXPECT_EQ(engine.KindOfLevel(-1), 0);
    EXPECT_EQ(engine.KindOfLevel(1), 1);
    EXPECT_EQ(engine.KindOfLevel(2), -1);
    EXPECT_EQ(engine.LevelOfPosition(1), 1);
    EXPECT_EQ(engine.LevelOfPosition(2), -1);
    EXPECT_EQ(engine.LevelOfPosition(-1), -1);
    EXPECT_EQ(engine.PositionOfLevel(7), 0);
    EXPECT_EQ(engine.UnshownElements(1), 12);
    EXPECT_EQ(engine.UnshownElements(5), 0);

    // A tile outside 0..5 is not replaced and nothing is judged.
    engine.ReplaceTile(1, false, 6);
    EXPECT_EQ(engine.levelChange, LevelDecision::None);

    // Starting at -1 shows that AnswerCounts writes both values.
    int right = -1, wrong = -1;
    Record(2, 3);
    engine.AnswerCounts(right, wrong);
    EXPECT_EQ(right, 2);
    EXPECT_EQ(wrong, 1);
}

// With no tiles ChooseTarget returns 0 and keeps the earlier target, so the result alone does not
// tell whether a tile was drawn.
TEST(ExerciseRecord, ChooseTargetDrawsATileAndLeavesAnEmptyTaskAlone) {
    CCwiczenie e;
    e.target = 3;
    EXPECT_EQ(e.ChooseTarget(0), 0);
    EXPECT_EQ(e.target, 3);

    RandSeed(1);
    // Takes the first number after the seed, modulo four, then seeds again so that ChooseTarget
    // meets the same number.
    const int expected = [] {
        RandSeed(1);
        const int v = Rand() % 4;
        RandSeed(1);
        return v;
    }();
    EXPECT_EQ(e.ChooseTarget(4), expected);
    EXPECT_EQ(e.target, expected);
}

}  // namespace
