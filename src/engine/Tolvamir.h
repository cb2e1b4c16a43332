#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "archive/RESDATFILE.h"
#include "engine/Ccwiczenie.h"
#include "engine/Cproperties.h"
#include "engine/Enginelinks.h"
#include "material/Tolvamirclasses.h"
#include "records/Cwyniki.h"
#include "records/ScriptTypes.h"

// The outcome of judging a level pass, by the letter the module has always told it by: the same
// level, one harder ("N", następny) or one easier ("P", poprzedni). None until the first judgement.
enum class LevelDecision : char { None = 0, Same = 'C', Harder = 'N', Easier = 'P' };

// The engine of the exercise: the resource archive, the material, the settings of the running
// training, the task on screen, the answers so far and the results for the host. It has no window;
// the exercise window holds exactly one engine by value and drives it from its event handlers.
//
// Levels are indices into material.levels: the pairs levels first (0 .. pairLevelCount - 1), then
// the collections levels. A level outside that range is invalid: every operation answers for it as
// for an empty level. Times are TDateTime values (days); "now" comes from the toolkit clock.
//
// The engine reaches upward only through the two links: the window's TrainingView (the end of a
// training) and the panel's SettingsPanelLink (settings intake, level write-back, level counts,
// settings text). Either may be null; the engine then skips what it would have told it.
class CTolvamir {
public:
    // Opens the archive (a missing file leaves archive.status at -1; nothing is raised), starts
    // with default settings and an empty material, and opens the module's log.
    CTolvamir();
    explicit CTolvamir(const std::string& archivePath);
    CTolvamir(const CTolvamir&) = delete;
    CTolvamir& operator=(const CTolvamir&) = delete;

    RESDATFILE archive;
    CCwiczenie exercise;
    CProperties settings;
    bool showCaptions = false;
    bool autoRepeat = false;
    int32_t repeatDelay = 0;  // seconds
    bool singleAnswer = false;
    bool replenish = false;
    CVektorPoziomow material;
    std::vector<CWyniki> answers;  // the current segment
    TRN_RESULTS results;           // the training's results, handed to the host
    std::vector<TRN_RESULTS> segmentResults;
    double pausedTime = 0.0;                          // days
    double startTime = 0.0;                           // date and time the training started
    LevelDecision levelChange = LevelDecision::None;  // the last level decision
    int32_t pairLevelCount = 0;
    int32_t collectionLevelCount = 0;
    // Element ids put on a tile in the current collections cycle; -1 stands for an empty tile.
    std::vector<int32_t> shownElements;
    std::vector<int32_t> elementUsed;  // one flag per element id; 1 once the element was a target
    int32_t passCount = 0;             // completed passes through the current level (single answer)

    // The links upward (not owned).
    TrainingView* view = nullptr;
    void AttachPanel(SettingsPanelLink* panel) { settings.panel = panel; }
    SettingsPanelLink* Panel() const { return settings.panel; }

    // ---- Lifecycle ----
    void ResetEngine();
    // The start of a training: times, exercise, drawn sets, shown elements, target flags and the
    // level letter; answers and results are left alone.
    void StartTraining();
    void ClearExercise();

    // ---- Material ----
    // Reads "tolvamir1.txt" (pairs) and "tolvamir2.txt" (collections) from the archive into the
    // material, the level counts and elementUsed, and tells the panel the counts. True when both
    // files were read to their end.
    bool LoadMaterial();
    // Logs the pictures and sounds the material names but the archive lacks.
    void CheckResources();

    // ---- Settings intake ----
    // Copies the panel into settings and the switch members and logs them. A number it cannot read
    // shows a message and leaves the rest as it was; EOpoznienie and EPoziomMaterial are converted
    // outside that protection (EConvertError reaches the caller).
    void SetPropertiesFormForm();

    // ---- Task flow ----
    // The next task of the level (a progression position when mapPosition). When the level's sets
    // are used up, the segment is judged first and the task comes from the level that follows.
    void DrawTask(int level, bool mapPosition);
    // Collections with replenishing pictures: a new, not yet shown element on `tile` that no other
    // tile shows; when every element of the level has been shown, the segment is judged instead
    // and nothing is replaced.
    void ReplaceTile(int level, bool mapPosition, int tile);
    // Closes the segment, judges it and answers the level to continue with; ends the training when
    // the decision cannot be applied.
    int ChooseNextLevel(int level, bool mapPosition);
    // The level rule over the current segment; false when the decided change is not possible.
    bool DecideLevel(int levelCount);

    int KindOfLevel(int level) const;
    void AnswerCounts(int& right, int& wrong) const;
    int UnshownElements(int level) const;
    // The level at a progression position; -1 outside the mapping.
    int LevelOfPosition(int position) const;
    // The first progression position holding the level; 0 when none does.
    int PositionOfLevel(int level) const;
    // Tiles of every task of the level: the element count of its first set.
    int SetSize(int level) const;
    bool IsPairsMaterial(int level) const;
    bool IsCollectionsMaterial(int level) const;

    // ---- Results ----
    // Sums the current answers into a new segment record, logs it and empties the answers; nothing
    // when there are none.
    void AggregateSegment();
    // Merges the segment records into results, with the training's times and the panel's settings
    // text, and empties the segment records.
    void AggregateTraining();
    // The last step of closing the window: the final aggregation, the percentage and the user-break
    // flag, the host callback (when not null), then results is reset. The reset happens even when
    // the callback throws (the exception then goes on to the caller), so a record is never handed
    // over twice.
    void DeliverResults(double percent, bool userBreak, TRN_CALLBACK callback);
    // The current segment summed for the pause summary (counts and times only), changing nothing.
    TRN_RESULTS SnapshotResults() const;

private:
    void PrepareTask(int level);
    // Puts a not yet shown element of the level on the tile, never one whose element or picture
    // another tile of the task shows; false when there is none.
    bool ReplaceElement(int level, int tile);
    void ClearAllUsedSets();
    void EndTraining();
};

// The module's name in its log and messages.
inline constexpr const char* kLogModule = "tvx_Tolvamir";
