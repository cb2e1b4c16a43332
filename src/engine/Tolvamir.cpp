/*
 * Runs a training from the settings intake to the delivered results: it puts sets of the material
 * on the tiles, judges the answers of a level and chooses the level that follows. DrawTask and
 * ReplaceTile change the tiles; when a level has nothing new to offer, both turn to
 * ChooseNextLevel, which empties the draw records, lets DecideLevel judge `answers` and ends the
 * training if no level follows. Each judgement folds `answers` into one entry of segmentResults,
 * and DeliverResults merges these entries into `results`. The material has to be loaded before the
 * settings are taken in, because a collection level is numbered from pairLevelCount.
 */
#include "engine/Tolvamir.h"

#include <algorithm>
#include <climits>
#include <string>
#include <unordered_set>

#include "engine/Inventory.h"
#include "material/Loader.h"
#include "support/Log.h"
#include "support/Mytime.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Exception.h"
#include "toolkit/Forms.h"
#include "toolkit/Random.h"
#include "toolkit/SysUtils.h"

namespace {

// A random draw that keeps missing gives up after this many tries per index it could draw and
// takes the first eligible index instead. The generator yields only 0..32767, so with more sets than that some
// indices can never be drawn; the bound turns that into a fallback instead of an endless loop.
constexpr int kDrawsPerCandidate = 64;

const char* Flag(bool b) {
    return b ? "1" : "0";
}

// The loader's level counts go to the settings panel.
class PanelLevelCounts : public LevelCountSink {
public:
    explicit PanelLevelCounts(SettingsPanelLink* panel) : panel_(panel) {}
    void SetLevelCounts(int32_t pairs, int32_t collections) override {
        if (panel_) panel_->SetLevelCounts(pairs, collections);
    }

private:
    // Not owned; null drops the counts.
    SettingsPanelLink* panel_;
};

// a + b without overflow, clamped to the int range.
int SaturatingAdd(long long a, long long b) {
    // The sum is formed in long long, so INT_MIN and -1 give INT_MIN instead of wrapping round.
    return static_cast<int>(std::clamp(a + b, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)));
}

}  // namespace

// ---- Lifecycle ----------------------------------------------------------------------------------

CTolvamir::CTolvamir() : CTolvamir(EngineArchivePath()) {}

CTolvamir::CTolvamir(const std::string& archivePath) : archive(archivePath) {
    ClearExercise();
    ResetEngine();
    LogInit(kLogModule);
    LogCleanup(kLogModule);
}

void CTolvamir::ResetEngine() {
    pausedTime = 0.0;
    startTime = Now();
    segmentResults.clear();
    ClearExercise();
    ResetResults(results);
    passCount = 0;
    levelChange = LevelDecision::None;
    std::fill(elementUsed.begin(), elementUsed.end(), 0);
}

// Empties the draw records and restarts the clock. The answers, segments and totals are not
// touched here; DeliverResults is what leaves them empty for the next training.
void CTolvamir::StartTraining() {
    pausedTime = 0.0;
    startTime = Now();
    ClearExercise();
    ClearAllUsedSets();
    shownElements.clear();
    levelChange = LevelDecision::None;
    passCount = 0;
    std::fill(elementUsed.begin(), elementUsed.end(), 0);
}

void CTolvamir::ClearExercise() {
    exercise.Reset(Now());
}

// Every level of the container, which covers 0 .. pairLevelCount + collectionLevelCount - 1.
void CTolvamir::ClearAllUsedSets() {
    for (size_t l = 0; l < material.levels.size(); ++l) material.ClearUsedSets(static_cast<int32_t>(l));
}

// ---- Material ----------------------------------------------------------------------------------

bool CTolvamir::LoadMaterial() {
    PanelLevelCounts counts(settings.panel);
    return ::LoadMaterial(archive, material, pairLevelCount, collectionLevelCount, elementUsed, &counts);
}

void CTolvamir::CheckResources() {
    ::CheckResources(archive, material);
}

// ---- Settings intake ----------------------------------------------------------------------------

void CTolvamir::SetPropertiesFormForm() {
    // Without a panel the settings stay as they are.
    if (!settings.panel) return;
    const PanelValues v = settings.panel->ReadValues();

    // The first text that is not a number ends the intake with a message, and the fields after it
    // keep their former values.
    try {
        // The panel counts levels from 1, the engine from 0: "3" becomes 2.
        settings.level = SaturatingAdd(StrToInt(v.EPoziom), -1);
        settings.trainingMinutes = StrToInt(v.ECzasTreningu);
        settings.reactionSeconds = StrToInt(v.ECzasReakcji);
        settings.maxCorrections = StrToInt(v.ELiczbaPoprawek);
        if (v.hasMinTasks) settings.minTasks = StrToInt(v.EMinLiczbaZadan);
        settings.upperThreshold = StrToInt(v.EPoziomWyzszy);
        settings.lowerThreshold = StrToInt(v.EPoziomNizszy);
        // An unchecked box means no replays, yet its text still has to convert.
        settings.maxPlays = StrToInt(v.ELiczbaPowtPrez) * (v.CkLiczbaPowtPrez ? 1 : 0);
    } catch (const Exception&) {
        ShowMessage(Pl("Błąd w funkcji Tolvamir::SetPropertiesFormForm()."));
        return;
    }

    // The row switches are applied after the conversion, so they override whatever number the row
    // held.
    if (!v.CkCzasTreningu) settings.trainingMinutes = kNoLimit;
    if (!v.CkCzasReakcji) settings.reactionSeconds = kNoLimit;
    if (!v.CkLiczbaPoprawek) settings.maxCorrections = 0;

    showCaptions = v.CkPodpis;
    singleAnswer = v.CkPojedyncza;
    replenish = v.RBUzupelnianie;
    autoRepeat = v.CkPonownaPrez;
    repeatDelay = StrToInt(v.EOpoznienie);

    settings.setsMode = v.CkZestawy;
    settings.materialLevel = std::max(0, SaturatingAdd(StrToInt(v.EPoziomMaterial), -1));
    settings.materialKind = v.RBPary ? 0 : (v.RBKolekcje ? 1 : 0);
    // In sets mode the level within the kind becomes an index into material.levels, where the
    // collection levels follow the pair levels: with 4 pair levels, collection level 2 becomes 6.
    if (settings.setsMode) {
        if (v.RBPary)
            settings.level = settings.materialLevel;
        else if (v.RBKolekcje)
            settings.level = SaturatingAdd(pairLevelCount, settings.materialLevel);
        else
            settings.level = 0;
    }
    // A panel level of "0" arrives here as -1 and is raised to the first level.
    if (settings.level < 0) settings.level = 0;
    // Outside sets mode ChooseNextLevel steps from this position, so it has to start in line with
    // the level just read.
    settings.levelPosition = settings.level;

    settings.analysis = v.RBAnaliza;
    settings.detection = !settings.analysis;
    settings.keyboard = v.CkKlawiatura;
    settings.bar = v.CkPanel;
    settings.mouse = v.CkMysz;
    settings.touchScreen = v.CkEkran;
    // A touch screen implies the mouse, whatever the mouse box says.
    if (settings.touchScreen) settings.mouse = true;
    settings.visualFeedback = v.CkInformacjaWzrokowa;
    settings.auditoryFeedback = v.CkInformacjaSluchowa;
    settings.levelChangeInfo = v.CkInformacjaZmianyPoziomu;
    settings.infoMode = v.CBInfoPanel;
    // Item 0 of the combo box is tempo 1; the write-back of a level change selects item tempo - 1
    // again.
    settings.tempo = v.CBSzybkosc + 1;

    const std::string line =
        "Poziom=" + IntToStr(settings.level + 1LL) + ";" + "CzasTreningu=" + IntToStr(settings.trainingMinutes) + ";" +
        "CzasReakcji=" + IntToStr(settings.reactionSeconds) + ";" + "Podpisy=" + Flag(showCaptions) + ";" +
        "PonownaPrez=" + Flag(autoRepeat) + ";" + "Opoznienie=" + IntToStr(repeatDelay) + ";" +
        "Zestawy=" + Flag(settings.setsMode) + ";" + "RodzajMat=" + IntToStr(settings.materialKind) + ";" +
        "PoziomMat=" + IntToStr(settings.materialLevel + 1LL) + ";" + "Analiza=" + Flag(settings.analysis) + ";";
    LogWrite(kLogModule, Pl("Właściwości: ") + line);
}

// ---- Level queries ------------------------------------------------------------------------------

int CTolvamir::KindOfLevel(int level) const {
    return ::KindOfLevel(level, pairLevelCount, collectionLevelCount);
}

// In sets mode the chosen kind decides alone and `level` is ignored. Otherwise the index decides:
// with 4 pair and 3 collection levels, 0..3 are pairs and 4..6 collections.
bool CTolvamir::IsPairsMaterial(int level) const {
    return settings.setsMode ? settings.materialKind == kKindPairs : level < pairLevelCount;
}

bool CTolvamir::IsCollectionsMaterial(int level) const {
    if (settings.setsMode) return settings.materialKind == kKindCollections;
    // The leading 0LL makes the sum of the two counts long long, so it cannot overflow.
    return level >= pairLevelCount && static_cast<long long>(level) < 0LL + pairLevelCount + collectionLevelCount;
}

void CTolvamir::AnswerCounts(int& right, int& wrong) const {
    right = 0;
    wrong = 0;
    for (const CWyniki& a : answers) ++(a.isCorrect ? right : wrong);
}

// The first set stands for the whole level: its count, limited to the six tiles, is the number of
// tiles every task of the level gets.
int CTolvamir::SetSize(int level) const {
    return std::clamp(material.GetSet(0, level).count, 0, CCwiczenie::kTiles);
}

// Counts tiles, not distinct elements: 10 sets of 4 with 12 entries shown leave 28. An element
// that occurs in several sets is counted each time, so the result can be higher than what can
// really still be drawn.
int CTolvamir::UnshownElements(int level) const {
    return material.SetCount(level) * SetSize(level) - static_cast<int>(shownElements.size());
}

// Gives -1 for a position outside the mapping.
int CTolvamir::LevelOfPosition(int position) const {
    if (position < 0 || static_cast<size_t>(position) >= material.mapping.size()) return -1;
    return material.mapping[static_cast<size_t>(position)].level;
}

int CTolvamir::PositionOfLevel(int level) const {
    return material.PositionOfLevel(level);
}

// ---- Task flow ----------------------------------------------------------------------------------

void CTolvamir::DrawTask(int level, bool mapPosition) {
    // The reset has to come first: ChooseNextLevel may end the training by setting the state and
    // countdown of this same exercise, and a later reset would wipe them.
    ClearExercise();
    if (mapPosition) {
        // With mapPosition the caller passes a progression position; from here on `level` is an
        // index into material.levels.
        level = LevelOfPosition(level);
        settings.level = level;
    }
    // A level without sets has the answers judged at once, and this call prepares no task.
    if (material.SetCount(level) == 0) {
        material.ClearUsedSets(ChooseNextLevel(level, mapPosition));
        return;
    }
    // Pairs always run as single answer, so they take the pass counting below.
    if (IsPairsMaterial(level)) singleAnswer = true;
    if (material.RemainingSets(level) >= 1) {
        PrepareTask(level);
        return;
    }
    // With several answers per task one pass through the sets is enough for the level to be
    // judged.
    if (!singleAnswer) {
        const int next = ChooseNextLevel(level, mapPosition);
        material.ClearUsedSets(next);
        PrepareTask(next);
        return;
    }
    // Single answer: a level is judged after as many passes as its tasks have tiles, so every
    // element of every set becomes the target once.
    ++passCount;
    // With four tiles the first three completed passes repeat the level and the fourth has it
    // judged. The count restarts even when the level stays the same.
    if (passCount >= SetSize(level)) {
        level = ChooseNextLevel(level, mapPosition);
        passCount = 0;
    }
    // PrepareTask draws nothing while every set is marked as used, so the record must be emptied
    // before it runs.
    material.ClearUsedSets(level);
    PrepareTask(level);
}

// Writes the tiles, their count and the set id but leaves state and countdown alone, so a stop
// ordered by EndTraining just before survives the new task.
void CTolvamir::PrepareTask(int level) {
    const int sets = material.SetCount(level);
    if (sets <= 0) return;
    if (!IsPairsMaterial(level) && !IsCollectionsMaterial(level)) return;
    const CPoziom& lv = material.levels[static_cast<size_t>(level)];

    // The drawn-set record as flags, so that a large level costs one pass.
    std::vector<bool> used(static_cast<size_t>(sets), false);
    for (int32_t r : lv.usedSets)
        if (r >= 0 && r < sets) used[static_cast<size_t>(r)] = true;
    // The lowest unused set is found first. It proves that a draw can succeed and is the fallback
    // if the random tries all miss.
    int drawn = -1;
    for (int r = 0; r < sets && drawn < 0; ++r)
        if (!used[static_cast<size_t>(r)]) drawn = r;
    if (drawn < 0) return;
    // For 10 sets this allows 640 tries; the product is formed in long long so that a large level
    // cannot overflow it.
    for (long long attempt = 0; attempt < 1LL * kDrawsPerCandidate * sets; ++attempt) {
        const int r = Rand() % sets;
        if (!used[static_cast<size_t>(r)]) {
            drawn = r;
            break;
        }
    }
    // Marked as soon as it is drawn, so RemainingSets falls with each task and the pass comes to
    // an end.
    material.MarkSetUsed(level, drawn);

    const CZestaw& set = lv.sets[static_cast<size_t>(drawn)];
    const int n = SetSize(level);
    const bool collections = IsCollectionsMaterial(level);
    for (int i = 0; i < n; ++i) {
        // Slots past the set's own count are not part of it: they show as empty tiles. An empty
        // tile still counts as shown (id -1), so that UnshownElements, which counts tiles, does
        // not wait for elements the short set never had.
        const CElement e = i < set.count ? set.elements[static_cast<size_t>(i)] : CElement{};
        exercise.captions[i] = e.word;
        exercise.pictures[i] = e.picture;
        exercise.sounds[i] = e.sound;
        exercise.elements[i] = e.id;
        // The list is kept for collections because ReplaceElement exchanges tiles nowhere else.
        if (collections) shownElements.push_back(e.id);
    }
    exercise.taskNo = set.id;
    exercise.count = n;
}

// Here `level` is already a level index, even with mapPosition. If no new element can be found,
// the answers are judged and the tile keeps its content; drawing the next task is left to the
// caller.
void CTolvamir::ReplaceTile(int level, bool mapPosition, int tile) {
    if (tile < 0 || tile >= CCwiczenie::kTiles) return;
    if (material.SetCount(level) == 0) {
        material.ClearUsedSets(ChooseNextLevel(level, mapPosition));
        return;
    }
    // The count may promise more than there is, so ReplaceElement can still return false, and that
    // too leads to a judgement.
    if (UnshownElements(level) >= 1 && ReplaceElement(level, tile)) return;
    material.ClearUsedSets(ChooseNextLevel(level, mapPosition));
}

// False means that the level has no fitting element left. True outside collections keeps
// ReplaceTile from judging the level for a tile that needs no exchange.
bool CTolvamir::ReplaceElement(int level, int tile) {
    if (!IsCollectionsMaterial(level)) return true;  // nothing to replace outside collections
    const int sets = material.SetCount(level);
    const int n = SetSize(level);
    if (sets <= 0 || n <= 0) return false;
    const CPoziom& lv = material.levels[static_cast<size_t>(level)];

    // A hash set makes each candidate test cheap. The vector itself is kept because
    // UnshownElements needs its length, repeated and -1 entries included.
    const std::unordered_set<int32_t> shownIds(shownElements.begin(), shownElements.end());
    auto shown = [&](int32_t id) { return shownIds.count(id) != 0; };
    // What the other tiles show stays on screen. The list of shown elements forgets it when a
    // judged segment keeps the level, and another set may hold the same picture: either way a
    // second copy would make pointing at one copy of the target count as wrong.
    std::unordered_set<int32_t> onScreenIds;
    std::unordered_set<std::string> onScreenPictures;
    for (int k = 0; k < exercise.count && k < CCwiczenie::kTiles; ++k) {
        // The tile being replaced does not block its own picture, so another element with the same
        // picture may take its place.
        if (k == tile || exercise.elements[static_cast<size_t>(k)] < 0) continue;
        onScreenIds.insert(exercise.elements[static_cast<size_t>(k)]);
        onScreenPictures.insert(exercise.pictures[static_cast<size_t>(k)]);
    }
    // Element j of set r is a candidate when it belongs to the set, has not been shown and is not
    // on another tile. The element count behind UnshownElements may exceed the distinct elements
    // present, so the first candidate is found first and the draw is bounded.
    auto candidate = [&](int r, int j) {
        const CZestaw& s = lv.sets[static_cast<size_t>(r)];
        const CElement& e = s.elements[static_cast<size_t>(j)];
        return j < s.count && e.id >= 0 && !shown(e.id) && onScreenIds.count(e.id) == 0 &&
               onScreenPictures.count(e.picture) == 0;
    };
    int r = -1, j = -1;
    for (int cr = 0; cr < sets && r < 0; ++cr)
        for (int cj = 0; cj < n && r < 0; ++cj)
            if (candidate(cr, cj)) {
                r = cr;
                j = cj;
            }
    if (r < 0) return false;

    // Only the random choice is limited, to 2560 tries for 10 sets of 4; if all of them miss, the
    // first candidate found above is used.
    for (long long attempt = 0; attempt < 1LL * kDrawsPerCandidate * sets * n; ++attempt) {
        const int tr = Rand() % sets;
        const int tj = Rand() % n;
        if (candidate(tr, tj)) {
            r = tr;
            j = tj;
            break;
        }
    }
    const CElement& e = lv.sets[static_cast<size_t>(r)].elements[static_cast<size_t>(j)];
    // Lowers UnshownElements by one, which in the end brings the level to its judgement.
    shownElements.push_back(e.id);
    exercise.captions[tile] = e.word;
    exercise.pictures[tile] = e.picture;
    exercise.sounds[tile] = e.sound;
    exercise.elements[tile] = e.id;
    // The tiles no longer come from one set, so no set id fits them.
    exercise.taskNo = -1;
    exercise.count = n;
    return true;
}

// The draw records of all levels are emptied whatever the decision is, so a level that is kept
// starts again with all its sets. Returns an index into material.levels, or a progression position
// when mapPosition is false outside sets mode.
int CTolvamir::ChooseNextLevel(int level, bool mapPosition) {
    ClearAllUsedSets();
    shownElements.clear();
    std::fill(elementUsed.begin(), elementUsed.end(), 0);

    bool ok = false;
    int next = level;
    if (!settings.setsMode) {
        // The decision works on progression positions.
        settings.level = settings.levelPosition;
        ok = DecideLevel(pairLevelCount + collectionLevelCount);
        next = settings.level;
        settings.levelPosition = next;
        if (mapPosition) {
            next = LevelOfPosition(next);
            settings.level = next;
        }
    } else if (settings.materialKind == kKindPairs) {
        // The limit is the count of the chosen kind, so a pairs training cannot climb into the
        // collections.
        ok = DecideLevel(pairLevelCount);
        next = settings.materialLevel;
    } else if (settings.materialKind == kKindCollections) {
        ok = DecideLevel(collectionLevelCount);
        next = SaturatingAdd(pairLevelCount, settings.materialLevel);
    }
    // The training ends when a step up is refused at the top, a step down at the bottom, or when
    // the position maps to no level of the material.
    if (ok && next >= 0 && static_cast<size_t>(next) < material.levels.size()) return next;
    EndTraining();
    return next;
}

void CTolvamir::EndTraining() {
    if (view) view->ShowTrainingEnd(Pl("KONIEC TRENINGU"));
    exercise.state = TaskState::Stopping;
    // Ticks of the window's one-second timer, so the closing message stays for about seven
    // seconds.
    exercise.countdown = 7;
}

// Returns false when the step it decided on is not possible; levelChange still tells the
// direction.
bool CTolvamir::DecideLevel(int levelCount) {
    int n = static_cast<int>(answers.size());
    int right = 0;
    for (const CWyniki& a : answers)
        if (a.isCorrect) ++right;
    // Without answers this only prevents a division by zero: `right` is 0, so the percentage is 0
    // for any divisor.
    if (n < 1) n = 100;
    const double pct = right * 100.0 / n;

    // Empties `answers`, so the percentage has to be worked out before it.
    AggregateSegment();
    levelChange = LevelDecision::Same;
    // With thresholds 80 and 60, 4 right of 5 (80 %) goes up, 3 of 4 (75 %) and 3 of 5 (60 %)
    // stay, and 1 of 2 (50 %) goes down.
    if (pct > settings.upperThreshold - 1) {
        levelChange = LevelDecision::Harder;
        return settings.LevelUp(levelCount);
    }
    if (pct < settings.lowerThreshold) {
        levelChange = LevelDecision::Easier;
        return settings.LevelDown();
    }
    return true;
}

// ---- Results ------------------------------------------------------------------------------------

void CTolvamir::AggregateSegment() {
    // An empty segment is not stored, as it would count as one more divisor in the averages of
    // AggregateTraining.
    if (answers.empty()) return;
    TRN_RESULTS s;
    ResetResults(s);
    s.levelStart = answers.front().levelNumber;
    for (const CWyniki& a : answers) {
        AddAnswerCounts(s, a);
        // An answer that timed out is kept out of the mean, shortest and longest reaction times.
        if (a.timedOut == 0) {
            const int32_t t = SecondsOfTime(a.reactionTime);
            if (a.isCorrect) s.meanReaction += static_cast<float>(t);
            if (t < s.minReaction) s.minReaction = static_cast<float>(t);
            if (t > s.maxReaction) s.maxReaction = static_cast<float>(t);
        }
    }
    // The numerator holds only right answers in time, the divisor every answer in time.
    if (s.total - s.timeExp != 0) s.meanReaction = s.meanReaction / static_cast<float>(s.total - s.timeExp);
    s.score = SegmentScore(s);

    LogWrite(kLogModule, "Ustawienia: LevelStart=" + IntToStr(s.levelStart) + ";LevelStop=" + IntToStr(s.levelStop) +
                             ";Correct=" + IntToStr(s.correct) + ";Incorrect=" + IntToStr(s.incorrect) +
                             ";Total=" + IntToStr(s.total) + ";TimeExp=" + IntToStr(s.timeExp) +
                             ";Pauses=" + IntToStr(s.pausesUsed) + ";RepetUsed=" + IntToStr(s.repetUsed) +
                             ";CorrectionUsed=" + IntToStr(s.correctionUsed) + ";");
    segmentResults.push_back(s);
    // With the answers gone a second call does nothing, so DeliverResults can close the last
    // segment without counting a judged one twice.
    answers.clear();
}

void CTolvamir::AggregateTraining() {
    for (const TRN_RESULTS& s : segmentResults) MergeResults(results, s);
    if (!segmentResults.empty()) {
        // Each segment weighs the same, however many answers it holds: scores of 60 and 90 average
        // to 75.
        const float segments = static_cast<float>(segmentResults.size());
        results.meanReaction /= segments;
        results.score /= segments;
    }
    // The work time is the whole span since the start; pauses are reported beside it and not
    // subtracted.
    results.workTime = Now() - startTime;
    results.pauseTime = pausedTime;
    results.props = settings.panel ? AnsiString(settings.panel->SettingsText()) : AnsiString();
    segmentResults.clear();
}

void CTolvamir::DeliverResults(double percent, bool userBreak, TRN_CALLBACK callback) {
    // The order matters: answers not yet judged must become a segment before the segments are
    // merged.
    AggregateSegment();
    AggregateTraining();
    results.percent = percent;
    results.userBreak = userBreak ? 1 : 0;
    // The destructor resets the totals when the function is left, also if the callback throws or
    // there is none.
    struct ResetAfterwards {
        TRN_RESULTS& r;
        ~ResetAfterwards() { ResetResults(r); }
    } reset{results};
    if (callback) callback(results);
}

// Counts the answers of the segment still running, without times or score, and leaves them in
// place for the judgement.
TRN_RESULTS CTolvamir::SnapshotResults() const {
    TRN_RESULTS s;
    ResetResults(s);
    if (!answers.empty()) s.levelStart = answers.front().levelNumber;
    for (const CWyniki& a : answers) AddAnswerCounts(s, a);
    return s;
}
