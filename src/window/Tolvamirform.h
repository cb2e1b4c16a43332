#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "controlbar/Untcontrolpanel.h"
#include "engine/Enginelinks.h"
#include "engine/Tolvamir.h"
#include "records/ScriptTypes.h"
#include "records/Trnanswer.h"
#include "records/Trnstate.h"
#include "toolkit/Backend.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/Forms.h"
#include "toolkit/StdCtrls.h"

class InfoPanel;
class TTolvamirPanelForm;

// The per-tile controls, indexed by (row, tile) with tile 0..5: row 0 is the caption row
// (Panel1..6), row 1 the picture-frame row (Panel11..16). The lookups answer null for a row or tile
// outside the table.
struct TileControls {
    static constexpr int kTiles = 6;

    std::array<TLabel*, kTiles> captionLabels{};               // created on Panel1..6 when the window is shown
    std::array<TLabel*, kTiles> frameLabels{};                 // created on Panel11..16 when shown; never get a text
    std::array<std::array<TShape*, kTiles>, 2> frameShapes{};  // Shape1..6 / Shape11..16
    std::array<std::array<TPanel*, kTiles>, 2> tilePanels{};   // Panel1..6 / Panel11..16
    std::array<TImage*, kTiles> images{};                      // Image1..6
    std::array<TPanel*, kTiles> picturePanels{};               // PRys1..6
    std::array<TShape*, kTiles> answerFrames{};                // SRamkaOdpowiedzi1..6
    TLabel* sentenceLabel = nullptr;                           // created on PanelZdanie when shown
    TShape* shapeZdanie = nullptr;
    TPanel* panelZdanie = nullptr;

    TLabel* Label(int row, int tile) const;
    TShape* FrameShape(int row, int tile) const;
    TPanel* TilePanel(int row, int tile) const;
};

// The full-screen exercise window. The module creates one, hidden, after the settings form (it
// finds that form among its owner's components and hands it to the engine as its settings link),
// and shows it modally for every training. It owns the engine by value, the controls it creates,
// the summary panel and the control bar. It implements the engine's TrainingView.
//
// A training is driven by the one-second timer TimerSec: every task passes through a small state
// machine whose state number and countdown live in engine.exercise (CCwiczenie). States:
//   0 waiting for an answer     1 paused                 2 feedback, detection    3 feedback, analysis
//   4 end of task               5 answer chosen          6 showing the correct answer
//   7 reaction time out         8 stopping after Esc     9 after a correct answer
//   10 after the time out       11 start-up instruction  12 training time over
//   15 level-change message     21 after a wrong answer  22 after a wrong answer, analysis
// A countdown of k keeps its state for k + 1 ticks; most countdowns are divided by `tempo`.
//
// Times: windowStartTime, taskStartTime and exercise.reactionStart are dates and times (days
// since 30 December 1899, as Now() answers), so that their differences stay right when a training
// runs across midnight; exercise.idleTime and engine.pausedTime are durations in days;
// engine.startTime is a date and time. Every clock reading comes from the toolkit (Now()).
class TTolvamirMainForm : public TForm, public TrainingView {
public:
    // Builds the designed components, seeds the random generator from the clock, loads the
    // material and, when that succeeded, creates the hidden summary panel and checks the archive's
    // resources. loadFailed tells whether the material could not be loaded.
    explicit TTolvamirMainForm(TComponent* owner);
    ~TTolvamirMainForm() override;

    // TrainingView: the end-of-training message over the hidden centre panel, the bar blank.
    void ShowTrainingEnd(const std::string& info) override;

    // ---- Lifecycle ----
    // Prepares a training when the window is shown modally: control bar, label rows, settings
    // intake, training start, layout, start-up instruction (state 11) and TimerSec.
    void FormShow(TObject* sender);
    // Runs whenever the window closes: aggregates the answers, logs the closing line and hands the
    // results to the host callback (exactly once per showing).
    void FormClose(TObject* sender, TCloseAction& action);
    // The layout pass: every tile, frame and the bar from the client size and exercise.count.
    // Nothing while the window is hidden or the material failed to load.
    void FormResize(TObject* sender);

    // ---- Input ----
    void FormKeyDown(TObject* sender, uint16_t& key, TShiftState shift);
    void FormKeyUp(TObject* sender, uint16_t& key, TShiftState shift);
    void RysunekOnClick(TObject* sender);  // Image1..6
    void PanelClick(TObject* sender);      // Panel1..6, Panel11..16, PanelZdanie
    void LabelMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    // Shape1..6, by tile 0..5: a press on a caption tile's shape is a click on its panel.
    void ShapeMouseDown(int tile, TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    // Plays the target word (the speaker picture on the bar; also every presentation from code).
    void GlosnikClick(TObject* sender);
    // "DALEJ": skips the task without recording a result (mouse input, waiting state only).
    void DalejClick(TObject* sender);

    // ---- Timers ----
    void TimerSecTimer(TObject* sender);
    void TimerOpoznienieTimer(TObject* sender);
    void TimerTicsTimer(TObject* sender);
    void TimerSignalTimer(TObject* sender);

    // ---- Task presentation ----
    // Draws a task through the engine and presents it; the first presentation of the word ends it.
    void ShowNewTask();
    // Hides the cursor, blanks the bar and enters state 5 (evaluation on the next tick or two).
    void ConfirmAnswer();
    // The clicked tile becomes the answer (mouse input, waiting state only).
    void SelectClicked();
    // Compares cursorCol with the target, frames the chosen tile and records the answer.
    void EvaluateAnswer();
    // Frames the target green and blinks it, plays the word once more, then state `next` with
    // countdown n / tempo.
    void ShowCorrectAnswer(int n, TaskState next);
    // A new target among the visible tiles of the same task; EndTaskWithMessage when none is left.
    void ContinueSameSet();
    // Disappearing pictures: the found tile goes away, then ContinueSameSet.
    void RemoveFoundTile();
    // Replenishing pictures: the found tile (currentTile) gets a new element. False when the level
    // changed meanwhile, so the caller draws a new task instead.
    bool ReplaceTiles();
    // Clears the tiles and shows `text`; state 4 with countdown n / tempo.
    void EndTaskWithMessage(const std::string& text, int n);
    void ResetTileColours();
    // The yellow cursor ring around a caption tile (row 0) or a picture frame (row 1); also moves
    // the cursor position there.
    void PlaceCursor(int row, int tile, bool visible, TColor fill);
    void ResetFrame(int row, int tile);
    void RecordResult();
    // Arrow keys and Tab (as Right or Left); at most one move per 200 ms.
    void MoveCursor(uint16_t key);
    // Ctrl+F11: the current task's internals in an information box.
    void ShowDiagnosticOverlay();
    std::string DiagnosticText() const;

    // ---- What the module's entry points ask of the window ----
    // The archive opened and the material loaded: the window can run trainings.
    bool Usable() const;
    // A fresh results record with the host's two values, before the window is shown.
    void PrepareResults(int32_t hostValue1, int32_t hostValue2);
    // The host's results callback (null: none).
    void SetHostCallback(TRN_CALLBACK callback) { hostCallback = callback; }
    // The host's answer callback (null: none): one TRN_ANSWER per evaluated answer.
    void SetAnswerCallback(TRN_ANSWER_CALLBACK callback) { answerCallback = callback; }
    // Where the training stands, as records/Trnstate.h describes it (every field of the record).
    void DescribeState(TRN_STATE& state) const;

private:
    // Tests and benchmarks look inside through the probe (tests/window/WindowProbe.h).
    friend struct TolvamirWindowProbe;

    // Designed components, in the order they are created (which is their stacking order).
    TLabel* LInfo = nullptr;
    TLabel* LSecInfo = nullptr;
    TPanel* CenterPanel = nullptr;
    TShape* SDuzaRamka = nullptr;
    TShape* SKursor = nullptr;
    std::array<TShape*, 6> SRamkaOdpowiedzi{};  // SRamkaOdpowiedzi1..6
    std::array<TPanel*, 6> Panel{};             // Panel1..6, the caption tiles
    std::array<TShape*, 6> Shape{};             // Shape1..6
    std::array<TLabel*, 6> Label{};             // Label1..6
    TPanel* PanelZdanie = nullptr;
    TShape* ShapeZdanie = nullptr;
    TLabel* LabelZdanie = nullptr;
    std::array<TPanel*, 6> PanelRamka{};  // Panel11..16, the picture frames
    std::array<TPanel*, 6> PRys{};        // PRys1..6
    std::array<TShape*, 6> ShapeRys{};    // Shape11..16
    std::array<TImage*, 6> Image{};       // Image1..6
    TTimer* TimerSec = nullptr;
    TTimer* TimerOpoznienie = nullptr;
    TTimer* TimerTics = nullptr;
    TTimer* TimerSignal = nullptr;

    // Window members.
    float fadeLevel = 0.0f;  // clock fill during the time-out animation
    std::array<bool, 6> tileDone{};
    bool userBreak = false;  // the user stopped the training with Esc
    InfoPanel* infoPanel = nullptr;
    bool trainingOver = false;     // the training-time limit was reached
    int blinkPhase = 0;            // 0 no blinking, 1 or 2 the phase of the blinking answer frame
    int tempo = 1;                 // 1..3; state countdowns marked /tempo are divided by it
    double windowStartTime = 0.0;  // date and time the window was shown
    double taskStartTime = 0.0;    // date and time the task was shown
    int secondsSincePlay = 0;
    bool autoRepeatPending = true;
    bool countNextPlay = false;
    TRN_CALLBACK hostCallback = nullptr;  // set by SetCallbackFunction; null: no callback
    // The results of this showing went to the host (or the attempt threw): a close that follows,
    // such as the one after an exception left the modal loop, delivers nothing more.
    bool resultsDelivered = false;
    CTolvamir engine;
    TileControls tileControls;
    bool loadFailed = false;
    int startLevelNumber = 0;  // 1-based level number handed to the pause summary
    ControlPanel* controlPanel = nullptr;

    // The settings form this window reads and writes (not owned; null when there is none).
    TTolvamirPanelForm* panelForm = nullptr;

    // The answers told to the host's answer callback (records/Trnanswer.h). What the input that
    // chose an answer looked like is kept from that input to the evaluation a tick or two later.
    TRN_ANSWER_CALLBACK answerCallback = nullptr;  // set by SetAnswerCallbackFunction; null: none
    int answersGiven = 0;                          // answers of this showing so far
    double wordEndTime = 0.0;                      // date and time the word last finished playing
    struct ChosenAnswer {
        Backend::InputEvent input;  // the event that chose it, with its own time
        double reactionMs = 0.0;    // from the end of the word to that event, idle time left out
        double wordEnd = 0.0;       // wordEndTime at that event
    } chosen;
    void TellAnswer(const CWyniki& answer, double now);

    // The screen's cursor while a touch-screen training hides it.
    bool hiddenScreenCursor = false;
    TCursor savedScreenCursor = crDefault;

    void CreateDesignedComponents();
    void FillTileControls();
    void CreateSummaryPanel();
    // The caption and frame labels and the sentence label of one showing; freed by FormClose.
    void CreateLabelRows();
    void FreeLabelRows();
    // LInfo and LSecInfo: font size, size and place for the client area.
    void SizeMessageLabels();
    // Countdowns marked /tempo.
    int PerTempo(int countdown) const;

    // The state machine's handlers.
    void WaitingTick();       // state 0
    void EndOfTaskTick();     // state 4
    void EvaluationTick();    // state 5
    void TimeOutTick();       // state 7
    void AfterCorrectTick();  // state 9
    void AfterTimeOutTick();  // state 10
    void StartTimeOut();
    bool TrainingTimeIsOver() const;
    // Esc and Pause, in any state.
    void StopKey();
    void PauseKey();

    // Task presentation steps.
    // The level argument of DrawTask and whether it is a progression position; settings.level
    // follows the position outside sets mode.
    int TaskLevel(bool& mapPosition);
    void ChooseTargetAndCaptions();
    void FitAllCaptions();
    void FitOneCaption(int tile);
    // Steps 1 to 4 of the caption fitting for one tile: the font size it reached.
    int GrowCaption(int tile);
    // Growing a caption measures it at every size on the way; where it stops depends only on the
    // caption, the font it starts with, the limits and the screen's resolution (CaptionFitKey).
    // A set's captions come back task after task, so the sizes they reached are remembered, and
    // the captions of the level a task was drawn from and of the levels beside it on the scale
    // are grown ahead while the window waits for an answer (a hidden label of the caption's font,
    // a few captions a tick of fitAheadTimer), so a task finds its captions' sizes known.
    std::string CaptionFitKey(const std::string& caption, const TFont& font, int maxWidth, int maxHeight) const;
    std::unordered_map<std::string, int> captionFits;
    // Queues the captions still unknown of the levels around the current one, and starts the timer.
    void FitCaptionsAhead();
    void FitAheadTimerTimer();
    void FitQueuedCaptions(int maxWidth, int maxHeight);
    TTimer* fitAheadTimer = nullptr;
    std::unique_ptr<TLabel> fitLabel;   // parentless: its growing paints nothing
    std::vector<std::string> fitQueue;  // captions to grow, the next one last
    std::string fitQueuedFor;           // level, limits and font of what was queued last
    void ApplyCaptionSize(int size);
    void ShowTilePanels();
    // Every tile gets its picture; one that cannot be decoded gets the fallback picture and a log
    // line naming its entry. False when any picture failed.
    bool LoadAllPictures();
    bool LoadPicture(int tile);
    // The error box of a task that could not be set up fully, with the one-second timer held.
    void ShowTaskErrorBox();
    // The word of the target: with firstPresentation the first play of a new target, which is
    // heard even when no replays are allowed.
    void PlayWord(bool firstPresentation);
    // Plays an archive sound to its end (feedback, time out).
    void PlaySync(const std::string& name);
    // The new target of ContinueSameSet and the rest of it from the point the tiles are known.
    void ContinueWithVisibleTiles();
    void ShowTaskArea();
    bool CaptionsShown() const;  // the level's material kind is pairs or collections
    int TileCount() const;       // exercise.count limited to 0..6

    // The control bar and the summary panel. Every call does nothing while the bar (or panel)
    // does not exist.
    void CreateControlBar();  // hidden, on the window; the previous showing's bar is released
    void PlaceControlBar();   // the bottom eighth of the client area
    // Layout kind 2 with the clock and the speaker as the settings want them, the module name,
    // the button colours and the two handlers; the bar is left blank and shown.
    void BuildControlBar();
    void BarMessage(ControlPanel::MessageKind kind);  // kNoMessage leaves the bar blank
    void BarRestore(bool all);
    void BarClockFill(float fill);
    void BarShowClock(bool show);
    void BarShowSpeaker(bool show);
    void BarInfo(int slot, const std::string& text);
    void BarRefresh();
    int AskTempo();  // the tempo dialog; 0 without a bar
    void ShowSummary(const TRN_RESULTS& snapshot, double trainingLimit);
    void HideSummary();
};

// ---- The module's forms ----
// The work behind the module's entry points. It lives here, below the exported unit, so that the
// library's exported unit itself stays free of code the linker would export.

// Adopts the host's application and screen (saving the module's own the first time), then creates
// through the application the settings form and after it the exercise window, into the two
// references. 0, or -1 when the archive or the material could not be loaded, the application is
// null, or the construction raised (shown in the application's exception box).
int CreateModuleForms(TApplication* application, TScreen* screen, TTolvamirPanelForm*& panelForm,
                      TTolvamirMainForm*& mainForm);
// A fresh results record with the host's two values, then the window shown modally: 0 after it
// closed, -1 without a window or when an exception reached here (its message shown, the window
// asked to close).
int RunTraining(TTolvamirMainForm* mainForm, int32_t hostValue1, int32_t hostValue2);
// Destroys the settings form, then the window; both references become null.
void DestroyModuleForms(TTolvamirPanelForm*& panelForm, TTolvamirMainForm*& mainForm);
// Panel_Tolvamir of the settings form, or null.
TPanel* SettingsPanelOf(TTolvamirPanelForm* panelForm);
// Stores the host callback in the window (nothing without a window).
void SetHostCallback(TTolvamirMainForm* mainForm, TRN_CALLBACK callback);
// Stores the host's answer callback in the window: 0, or -1 (nothing stored) without a window.
int SetAnswerCallback(TTolvamirMainForm* mainForm, TRN_ANSWER_CALLBACK callback);
// The window's state into the host's record, as far as its size says: 0, or -1 (nothing filled)
// for a null record, one of fewer than 8 bytes, or without a window.
int DescribeTrainingState(const TTolvamirMainForm* mainForm, TRN_STATE* state);
// Puts the module's own application, screen and backend back, if CreateModuleForms saved them.
void RestoreModuleToolkit();

// The seed the window gives the random generator: whole seconds since 1970-01-01 of the local
// date and time `now`, modulo 2^32.
uint32_t SeedOfTime(double now);

// Geometry helpers of the layout, exposed for its tests.
// v x k with k a decimal constant: k rounded to double, the product formed in extended precision
// and truncated toward zero (1080 x 1.2 gives 1295).
int TruncProduct(int v, double k);
