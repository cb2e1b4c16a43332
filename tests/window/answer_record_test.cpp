// The answer callback: one TRN_ANSWER per evaluated answer, whose figures agree with the patient's
// own actions and add up to the training's results record, and which changes nothing for a host
// that does not ask for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "records/Trnanswer.h"
#include "support/Mytime.h"
#include "tests/window/WindowTestSupport.h"

namespace {

using windowtest::SmallMaterial;
using windowtest::Training;

// What the host's answer callback received, one copy per call, and the callbacks' order.
std::vector<TRN_ANSWER> g_answers;
std::vector<std::string> g_calls;
void ReceiveAnswer(const TRN_ANSWER* a) {
    g_answers.push_back(*a);
    g_calls.push_back("answer " + std::to_string(a->answerNumber));
}

std::string Word(const TRN_ANSWER& a, int tile) {
    return Cp1250ToUtf8(a.tileWords[tile]);
}

// A patient whose every action has a known moment: it listens to the window's sound device and,
// after the end of each word of the material, waits a planned delay and then clicks the target,
// taps another tile, asks for the word again, or lets the time run out.
class TimedPatient {
public:
    enum class Act { Right, Wrong, TapRight, Replay, Late };
    struct Plan {
        Act act;
        int delayMs;
    };
    // What the patient did for one evaluated answer: the delay from the end of the word, the tile
    // and the device.
    struct Done {
        int delayMs;
        int tile;
        int input;
        std::string heard;  // the word it heard (UTF-8)
    };

    TimedPatient(Training& t, std::vector<Plan> plans) : t_(t), plans_(std::move(plans)) {
        const windowtest::Material m = SmallMaterial();
        for (const ArchiveEntryIn& e : windowtest::MaterialEntries(m))
            for (const std::string& w : m.words)
                if (e.name == Utf8ToCp1250("wav\\" + w + ".wav")) words_[WaveDigest(e.data.data(), e.data.size())] = w;
        t_.app.Sound().OnEvent = [this](const HeadlessSoundDevice::Event& e) { Heard(e); };
    }
    ~TimedPatient() { t_.app.Sound().OnEvent = nullptr; }

    std::vector<Done> done;

private:
    void Heard(const HeadlessSoundDevice::Event& e) {
        if (e.kind != HeadlessSoundDevice::Event::Played || e.async) return;
        auto word = words_.find(e.digest);
        if (word == words_.end()) return;  // a ping or a prompt
        const Plan plan = plans_[next_++ % plans_.size()];
        const int hearing = ++hearings_;
        const int64_t end = e.atMs + e.durationMs;
        const std::string heard = word->second;
        if (plan.act == Act::Late) return;
        t_.app.backend.Schedule(end + plan.delayMs, [this, plan, hearing, heard] {
            if (hearing != hearings_ || t_.State() != 0 || !t_.Window().Visible()) return;
            if (plan.act == Act::Replay) {
                t_.Key(vkSpace);
                return;
            }
            const int target = t_.Task().target;
            const int tile = plan.act == Act::Wrong ? OtherShownTile() : target;
            TControl& image = *t_.Inside().Image[static_cast<size_t>(tile)];
            if (plan.act == Act::TapRight)
                Tap(image);
            else
                Click(image);
            done.push_back({plan.delayMs, tile, plan.act == Act::TapRight ? TRN_INPUT_TOUCH : TRN_INPUT_MOUSE, heard});
        });
    }

    // A tile on screen other than the target (found pictures of a collection go away).
    int OtherShownTile() {
        const int n = t_.Task().count, target = t_.Task().target;
        for (int i = 1; i < n; ++i) {
            const int k = (target + i) % n;
            if (t_.Inside().Image[static_cast<size_t>(k)]->Showing()) return k;
        }
        return target;
    }

    Training& t_;
    std::vector<Plan> plans_;
    std::map<uint64_t, std::string> words_;
    size_t next_ = 0;
    int hearings_ = 0;
};

const std::vector<TimedPatient::Plan> kPlans = {
    {TimedPatient::Act::Right, 1250},   {TimedPatient::Act::Wrong, 730},  {TimedPatient::Act::Right, 2017},
    {TimedPatient::Act::TapRight, 401}, {TimedPatient::Act::Replay, 950}, {TimedPatient::Act::Right, 3333},
    {TimedPatient::Act::Late, 0},       {TimedPatient::Act::Right, 1999}, {TimedPatient::Act::Wrong, 5012},
    {TimedPatient::Act::Right, 999},    {TimedPatient::Act::Right, 1500}, {TimedPatient::Act::TapRight, 2500},
};

int Answered(Training& t) {
    // The current segment's answers and those already summed into segment records.
    int n = static_cast<int>(t.Inside().engine.answers.size());
    for (const TRN_RESULTS& s : t.Inside().engine.segmentResults) n += s.total;
    return n;
}

// A training of the small material with a reaction-time limit, without the automatic
// re-presentation (every word the patient hears is one it answers to), ended with Esc after
// `answers` answers.
void Prepare(Training& t, int answers) {
    t.Create(SmallMaterial());
    t.ReactionTime(15);
    t.Panel().CkPonownaPrez->SetChecked(false);
    t.Whenever([&t, answers] { return t.State() == 0 && t.Window().Visible() && Answered(t) >= answers; },
               [&t] { t.PressEscTwice(); });
}

TEST(AnswerRecord, EveryAnswerCarriesThePatientsOwnTimingAndTheAnswersAddUpToTheRecord) {
    g_answers.clear();
    g_calls.clear();
    Training t;
    Prepare(t, 30);
    t.Window().SetAnswerCallback(&ReceiveAnswer);
    TimedPatient patient(t, kPlans);
    t.Run(41, 7);
    ASSERT_EQ(t.delivered.size(), 1u);
    const TRN_RESULTS& r = t.delivered[0];

    // One record per answer the patient gave, each with the delay the patient waited after the
    // word, to the millisecond, and what it did.
    ASSERT_EQ(g_answers.size(), patient.done.size());
    ASSERT_GE(g_answers.size(), 30u);
    int timeOuts = 0, replays = 0, touches = 0;
    for (size_t i = 0; i < g_answers.size(); ++i) {
        const TRN_ANSWER& a = g_answers[i];
        const TimedPatient::Done& d = patient.done[i];
        SCOPED_TRACE(testing::Message() << "answer " << i + 1);
        EXPECT_EQ(a.size, sizeof(TRN_ANSWER));
        EXPECT_EQ(a.version, static_cast<uint32_t>(TRN_ANSWER_VERSION));
        EXPECT_EQ(a.answerNumber, static_cast<int>(i) + 1);
        EXPECT_EQ(a.hostValue1, 41);
        EXPECT_EQ(a.hostValue2, 7);
        EXPECT_EQ(a.reactionMs, d.delayMs);
        EXPECT_NEAR((a.inputTime - a.wordEndTime) * 86400000.0, d.delayMs, 0.01);
        EXPECT_GE(a.evaluatedTime, a.inputTime);
        EXPECT_EQ(a.chosenTile, d.tile);
        EXPECT_EQ(a.correct, a.chosenTile == a.targetTile ? 1 : 0);
        EXPECT_EQ(a.input, d.input);
        EXPECT_EQ(Word(a, a.targetTile), d.heard);
        EXPECT_EQ(a.mode, TRN_MODE_DETECTION);
        EXPECT_EQ(a.captionsShown, 1);
        EXPECT_EQ(a.reactionSeconds, SecondsOfTime(a.reactionTime));
        EXPECT_GE(a.attempt, 1);
        for (int k = 0; k < a.tileCount; ++k) EXPECT_FALSE(Word(a, k).empty());
        for (int k = a.tileCount; k < TRN_ANSWER_TILES; ++k) EXPECT_EQ(a.tileElements[k], -1);
        timeOuts += a.timedOut;
        replays += a.replays;
        touches += a.input == TRN_INPUT_TOUCH;
    }
    // The plans led through time-outs, replays and touches.
    EXPECT_GT(timeOuts, 0);
    EXPECT_GT(replays, 0);
    EXPECT_GT(touches, 0);

    // Their sums are the record's.
    int right = 0, pauses = 0, corrections = 0;
    for (const TRN_ANSWER& a : g_answers) {
        right += a.correct;
        pauses += a.pauses;
        corrections += a.corrections;
    }
    EXPECT_EQ(static_cast<int>(g_answers.size()), r.total);
    EXPECT_EQ(right, r.correct);
    EXPECT_EQ(static_cast<int>(g_answers.size()) - right, r.incorrect);
    EXPECT_EQ(timeOuts, r.timeExp);
    EXPECT_EQ(replays, r.repetUsed);
    EXPECT_EQ(pauses, r.pausesUsed);
    EXPECT_EQ(corrections, r.correctionUsed);
    EXPECT_EQ(g_answers.front().levelPosition, r.levelStart);
    EXPECT_EQ(g_answers.back().levelPosition, r.levelStop);

    // The whole seconds are the figures the record's reaction statistics are made of: per level
    // pass the smallest and largest over the timely answers and the right timely ones' sum over
    // the timely ones' number, then the passes merged as the module merges them.
    float minimum = 60.0f, maximum = 0.0f, meanSum = 0.0f;
    const int segments = g_answers.back().segment;
    for (int s = 1; s <= segments; ++s) {
        float sMin = 60.0f, sMax = 0.0f, sSum = 0.0f;
        int timely = 0;
        for (const TRN_ANSWER& a : g_answers) {
            if (a.segment != s || a.timedOut) continue;
            const float seconds = static_cast<float>(a.reactionSeconds);
            ++timely;
            if (a.correct) sSum += seconds;
            sMin = std::min(sMin, seconds);
            sMax = std::max(sMax, seconds);
        }
        if (timely) sSum /= static_cast<float>(timely);
        meanSum += sSum;
        minimum = std::min(minimum, sMin);
        maximum = std::max(maximum, sMax);
        if (maximum < minimum) minimum = 1.0f;
    }
    EXPECT_GT(segments, 1);
    EXPECT_EQ(r.minReaction, minimum);
    EXPECT_EQ(r.maxReaction, maximum);
    EXPECT_EQ(r.meanReaction, meanSum / static_cast<float>(segments));

    // Every answer came before the results.
    EXPECT_EQ(g_calls.size(), g_answers.size());
    for (size_t i = 1; i < g_answers.size(); ++i) EXPECT_LE(g_answers[i - 1].segment, g_answers[i].segment);
}

// The bytes of the module's day logs of a training.
std::string LogBytes(const Training& t) {
    std::string out;
    const std::filesystem::path folder = t.log.Root() + "/Quendel/Tevuno/Log/tvx_Tolvamir";
    std::vector<std::filesystem::path> files;
    for (const auto& f : std::filesystem::directory_iterator(folder)) files.push_back(f.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        out += s.str();
    }
    return out;
}

struct Outcome {
    std::vector<TRN_RESULTS> delivered;
    std::vector<std::string> props;
    std::string log;
    std::vector<std::string> states;
};

Outcome RunSameTraining(bool withAnswers) {
    g_answers.clear();
    Training t;
    Prepare(t, 24);
    if (withAnswers) t.Window().SetAnswerCallback(&ReceiveAnswer);
    TimedPatient patient(t, kPlans);
    t.Run(3, 9);
    Outcome o;
    o.delivered = t.delivered;
    for (const TRN_RESULTS& r : t.delivered) o.props.push_back(r.props.str());
    o.log = LogBytes(t);
    o.states.push_back(t.Path());
    return o;
}

TEST(AnswerRecord, AHostWithoutTheAnswerCallbackSeesTheSameTrainingByteForByte) {
    const Outcome without = RunSameTraining(false);
    EXPECT_TRUE(g_answers.empty());
    const Outcome with = RunSameTraining(true);
    EXPECT_FALSE(g_answers.empty());

    ASSERT_EQ(without.delivered.size(), 1u);
    ASSERT_EQ(with.delivered.size(), 1u);
    // The record byte for byte up to its texts, then the texts themselves. The padding before the
    // texts belongs to no field, and a copy of the record need not keep it.
    const TRN_RESULTS& a = without.delivered[0];
    const TRN_RESULTS& b = with.delivered[0];
    EXPECT_EQ(std::memcmp(&a, &b, offsetof(TRN_RESULTS, meanReaction) + sizeof a.meanReaction), 0);
    EXPECT_EQ(a.percent, b.percent);
    EXPECT_EQ(a.userBreak, b.userBreak);
    EXPECT_EQ(without.props, with.props);
    EXPECT_EQ(without.log, with.log);
    EXPECT_FALSE(without.log.empty());
    EXPECT_EQ(without.states, with.states);
    EXPECT_EQ(static_cast<int>(g_answers.size()), b.total);
}

TEST(AnswerRecord, TheKeyboardsAnswerIsTakenAtTheKeyAndSaysSo) {
    g_answers.clear();
    Training t;
    t.Create(SmallMaterial());
    t.Window().SetAnswerCallback(&ReceiveAnswer);
    int64_t keyAt = -1;
    t.WhenWaiting([&] {
        // Enter on the tile under the cursor, which starts on the first picture.
        keyAt = t.app.backend.TickMs();
        t.Key(vkReturn);
    });
    t.WhenState(2, [&t] { t.PressEscTwice(); });
    t.Run();
    ASSERT_EQ(g_answers.size(), 1u);
    const TRN_ANSWER& a = g_answers[0];
    EXPECT_EQ(a.input, TRN_INPUT_KEYBOARD);
    EXPECT_EQ(a.chosenTile, 0);
    EXPECT_EQ(a.attempt, 1);
    EXPECT_EQ(a.tileCount, 2);
    // Taken at the key, evaluated on a later tick.
    const double start = t.app.backend.Now() - static_cast<double>(t.app.backend.TickMs()) / 86400000.0;
    EXPECT_NEAR(a.inputTime, start + static_cast<double>(keyAt) / 86400000.0, 1e-9);
    EXPECT_GT(a.evaluatedTime, a.inputTime);
    EXPECT_EQ(a.reactionMs, std::llround((a.inputTime - a.wordEndTime) * 86400000.0));
}

}  // namespace
