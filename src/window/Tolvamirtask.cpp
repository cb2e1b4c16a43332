// Presenting a task and taking the answer: drawing through the engine, the target and the
// captions, the pictures and the word, the clicks and keys, the evaluation and what follows it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "controlbar/Untcontrolpanel.h"
#include "settings/Panelcont.h"
#include "support/Log.h"
#include "support/Mytime.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Exception.h"
#include "toolkit/Random.h"
#include "toolkit/Sound.h"
#include "toolkit/SysUtils.h"
#include "window/Tolvamirform.h"
#include "window/Tolvamirlook.h"

using namespace tolvamir_window;

namespace {

// Random choices repeat until they hit an eligible tile. An eligible tile always exists when they
// start, so this bound is never reached with a working generator; it only rules out an endless
// loop, after which the first eligible tile is taken.
constexpr int kTargetDraws = 10000;

// Masks a shift state down to the three modifier keys, so other bits in it cannot spoil a
// comparison such as "Ctrl alone".
constexpr TShiftState kModifiers = ssShift | ssAlt | ssCtrl;

// LoadPicture tries a name as it stands before this form; PlayWord uses this form straight away.
// "red car" becomes "red_car".
std::string Underscored(std::string name) {
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

}  // namespace

// ---- Presenting a task --------------------------------------------------------------------------

void TTolvamirMainForm::ResetTileColours() {
    for (size_t k = 0; k < 6; ++k) {
        PanelRamka[k]->SetColor(kBackground);
        PRys[k]->Hide();
    }
    // PlaceCursor also writes the cursor position into the exercise, so this puts it back to row
    // 1, tile 0 as well as hiding the ring.
    PlaceCursor(1, 0, false, kDarkGreen);
    SDuzaRamka->Pen()->Color = kRingPen;
    SDuzaRamka->Show();
}

// The frame is shown but painted in its parent's colour, so it cannot be told from the background
// until something gives it another colour. A shape without a parent has no such colour and is left
// alone.
void TTolvamirMainForm::ResetFrame(int row, int tile) {
    TShape* s = tileControls.FrameShape(row, tile);
    if (!s || !s->Parent()) return;
    s->Brush()->Color = s->Parent()->Color();
    s->Pen()->Color = s->Parent()->Color();
    s->Pen()->Width = 2;
    s->Show();
}

// Gives the number the next draw starts from and tells through mapPosition how to read it: true
// for a position in the order of levels, false for a direct level index. ShowNewTask asks again
// before every draw, because a draw may have moved the level.
int TTolvamirMainForm::TaskLevel(bool& mapPosition) {
    CProperties& s = engine.settings;
    if (s.setsMode) {
        mapPosition = false;
        // The choice on the settings panel wins while that panel exists; the stored material kind
        // serves only without it.
        const bool pairs = panelForm ? panelForm->RBPary->Checked() : s.materialKind == 0;
        const bool collections = panelForm ? panelForm->RBKolekcje->Checked() : s.materialKind == 1;
        if (pairs) return s.materialLevel;
        // Collection levels are numbered after the pair levels: with 10 pair levels, collection
        // level 3 is index 13.
        if (collections) return engine.pairLevelCount + s.materialLevel;
        return s.level;
    }
    mapPosition = true;
    s.level = s.levelPosition;
    return s.levelPosition;
}

// Draws a task, lays it out, loads it and then plays its word. The order matters: the layout
// depends on the number of tiles drawn, the caption limits come from the tile panels the layout
// has sized, and the target must be known before the word is played.
void TTolvamirMainForm::ShowNewTask() {
    CCwiczenie& x = engine.exercise;
    try {
        if (!TimerSec->Enabled()) TimerSec->SetEnabled(true);
        TimerOpoznienie->SetEnabled(false);
        // RecordResult measures its reaction time from here, so drawing and loading the task count
        // towards it.
        taskStartTime = Now();
        ResetTileColours();

        bool mapPosition = true;
        engine.DrawTask(TaskLevel(mapPosition), mapPosition);
        // A level without sets yields no task, only a level decision: the next draw, on the level
        // that decision chose, follows at once. Every such decision moves the level or ends the
        // training, so this ends within the number of levels.
        for (size_t tries = 0; x.count == 0 && x.state == TaskState::Waiting && tries <= engine.material.levels.size();
             ++tries)
            engine.DrawTask(TaskLevel(mapPosition), mapPosition);

        // The sentence panel stays hidden; it is only sized.
        const bool pairs = engine.KindOfLevel(engine.settings.level) == 0;
        PanelZdanie->SetWidth(TruncProduct(CenterPanel->Width(), pairs ? 0.45 : 0.95));
        // This hides the centre panel and the caption panels, whose positions depend on the new
        // tile count. The panels come back in FitAllCaptions, the centre panel further down.
        FormResize(this);
        ChooseTargetAndCaptions();
        FitAllCaptions();
        if (!LoadAllPictures()) ShowTaskErrorBox();
    } catch (const std::exception&) {
        // After the box the task still goes on as far as it was set up, provided the state is
        // still Waiting.
        ShowTaskErrorBox();
    }
    // The engine ended the training while drawing (state 8).
    if (x.state != TaskState::Waiting) return;

    SDuzaRamka->Pen()->Color = kRingPen;
    SDuzaRamka->Show();
    CenterPanel->Show();
    BarRestore(true);
    // The clock is shown only when the level of settings puts a limit on the reaction time.
    BarShowClock(engine.settings.reactionSeconds != kNoLimit);
    BarClockFill(1.0f);

    tileDone.fill(false);
    for (int row = 0; row < 2; ++row)
        for (int k = 0; k < 6; ++k) ResetFrame(row, k);
    for (TShape* frame : SRamkaOdpowiedzi) frame->Hide();
    SKursor->Hide();

    // The new task on the screen before its word blocks the thread; only what changed is painted.
    Update();
    // These must be reset before PlayWord: with countNextPlay false the first presentation uses up
    // no replay and is heard even when replays are switched off.
    userBreak = false;
    secondsSincePlay = 0;
    autoRepeatPending = true;
    countNextPlay = false;
    x.plays = 0;

    // The sound plays synchronously, so the cursor appears only once the word has ended.
    PlayWord(true);
    PlaceCursor(1, 0, true, kCursorFill);
    // Comes last, so that preparing captions for coming tasks delays neither this task's pictures
    // nor its word.
    FitCaptionsAhead();
}

// Sets the captions and picks the target tile, marking its element as used so that later tasks
// prefer other elements.
void TTolvamirMainForm::ChooseTargetAndCaptions() {
    CCwiczenie& x = engine.exercise;
    const int n = TileCount();
    if (CaptionsShown())
        for (int k = 0; k < n; ++k)
            if (TLabel* l = tileControls.Label(0, k)) l->SetCaption(Trim(x.captions[static_cast<size_t>(k)]));
    // Without tiles there is no target to choose, and the indexing below relies on a target within
    // the tiles.
    if (n == 0) return;

    // The target is a tile whose element has not yet been a target since the training started or
    // the level was last judged. When every tile's element has been (material the drawing cannot
    // satisfy), any tile will do.
    std::vector<int32_t>& used = engine.elementUsed;
    // An element number that is negative or beyond the list counts as not eligible, so it is never
    // used as an index.
    auto unused = [&](int k) {
        const int32_t id = x.elements[static_cast<size_t>(k)];
        return id >= 0 && static_cast<size_t>(id) < used.size() && used[static_cast<size_t>(id)] == 0;
    };
    // The first eligible tile serves twice: it proves that the repeated draw below can succeed,
    // and it is the answer if the draws run out.
    int firstUnused = -1;
    for (int k = 0; k < n && firstUnused < 0; ++k)
        if (unused(k)) firstUnused = k;
    if (firstUnused < 0) {
        x.ChooseTarget(n);
    } else {
        int draws = 0;
        do x.ChooseTarget(n);
        while (!unused(x.target) && ++draws < kTargetDraws);
        if (!unused(x.target)) x.target = firstUnused;
    }
    const int32_t id = x.elements[static_cast<size_t>(x.target)];
    // The mark is set whichever way the target was chosen, including the case where every element
    // had been used already.
    if (id >= 0 && static_cast<size_t>(id) < used.size()) used[static_cast<size_t>(id)] = 1;
}

// Looks for the picture under its plain name, then with underscores, then takes the fallback
// picture. A missing entry replaced by the fallback still returns true; false means that loading
// threw an exception. The tile must be 0 to 5, as it is used as an index unchecked.
bool TTolvamirMainForm::LoadPicture(int tile) {
    const size_t k = static_cast<size_t>(tile);
    RESDATFILE& archive = engine.archive;
    const std::string fallback = "not_found (default).jpg";
    std::string name = "pic\\" + engine.exercise.pictures[k] + ".jpg";
    if (archive.FindEntry(name) < 0) name = Underscored(name);
    if (archive.FindEntry(name) < 0) name = fallback;
    bool loaded = true;
    try {
        archive.LoadJpeg(name, Image[k], false);
    } catch (const std::exception& e) {
        // The tile still gets a picture: the fallback, or an empty one when that fails too.
        loaded = false;
        // Only the toolkit's own exception type carries a message for the log; others are logged
        // with the picture name alone.
        const Exception* own = dynamic_cast<const Exception*>(&e);
        LogWrite(kLogModule, Pl("Błąd wczytania obrazka: ") + name + (own ? " (" + own->Message() + ")" : ""));
        // When the fallback itself was the one that failed, trying it again would gain nothing.
        if (name != fallback) {
            try {
                archive.LoadJpeg(fallback, Image[k], false);
            } catch (const std::exception&) {
            }
        }
    }
    // Shown after a failure too, so the tile keeps its place and can be clicked. ReplaceTiles also
    // takes a hidden picture panel as a sign that the tile needs refilling.
    Image[k]->Show();
    PRys[k]->Show();
    return loaded;
}

bool TTolvamirMainForm::LoadAllPictures() {
    const int n = TileCount();
    for (int k = 0; k < n; ++k) Image[static_cast<size_t>(k)]->Hide();
    bool loaded = true;
    // The call stands to the left of && on purpose: the other way round, the first failure would
    // keep the remaining pictures from being loaded.
    for (int k = 0; k < n; ++k) loaded = LoadPicture(k) && loaded;
    for (TPanel* frame : PanelRamka) frame->SetColor(kDarkGreen);
    return loaded;
}

void TTolvamirMainForm::ShowTaskErrorBox() {
    // The one-second timer stands still while the box is open: the reaction time and the
    // time-out must not run on while nobody can answer. The time the box stood open is idle time.
    const bool ticking = TimerSec->Enabled();
    // The earlier state is put back afterwards, so a timer that was already off is not started by
    // the box.
    TimerSec->SetEnabled(false);
    const double opened = Now();
    ShowMessage(ModuleErrorText(Pl("Błąd ustawienia wartości dla ćwiczenia.")));
    // Times are in days, so a box open for 5 seconds adds 5/86400. Both reaction times subtract
    // the idle time.
    engine.exercise.idleTime += Now() - opened;
    TimerSec->SetEnabled(ticking);
}

// ---- The word -----------------------------------------------------------------------------------

void TTolvamirMainForm::GlosnikClick(TObject*) {
    PlayWord(false);
}

// Plays the target's word and restarts the reaction time. countNextPlay decides whether this
// playing uses up a replay; every playing sets it, so the next one counts unless a caller clears
// it. With maxPlays 2 the first presentation leaves plays at 0, two replays raise it to 2, and a
// further request returns at once.
void TTolvamirMainForm::PlayWord(bool firstPresentation) {
    CCwiczenie& x = engine.exercise;
    const int maxPlays = engine.settings.maxPlays;
    if (x.state == TaskState::Stopping) return;
    // Without replays the first presentation of a target is still heard: it is what the patient
    // answers to, and it is not counted.
    if (maxPlays <= 0 ? !(firstPresentation && !countNextPlay) : x.plays >= maxPlays) return;
    if (countNextPlay)
        ++x.plays;
    else
        countNextPlay = true;
    secondsSincePlay = 0;
    // The speaker stays visible only while a replay is left; with maxPlays 0 it is hidden straight
    // after the first presentation.
    BarShowSpeaker(x.plays < maxPlays);

    std::string word;
    if (CaptionsShown() && x.target >= 0 && x.target < 6) word = x.sounds[static_cast<size_t>(x.target)];
    const std::string name = "wav\\" + Underscored(word) + ".wav";
    // A missing entry answers -1 and a wave the device rejects 0: either way the word was not heard.
    if (engine.archive.PlaySound(name, kSoundSync, false) <= 0) {
        if (engine.archive.FindEntry("not_found.wav") >= 0)
            engine.archive.PlaySound("not_found.wav", kSoundSync, false);
        LogWrite(kLogModule, Pl("Błąd odtworzenia dźwięku: ") + name);
    }
    // The reaction time runs from the end of the word.
    wordEndTime = Now();
    // Taking off the idle time so far cancels what ConfirmAnswer later subtracts for it, so only
    // idle time after the word counts. With 3 s idle before the word's end, 2 s after it and an
    // answer 10 s after it, the result is 10 + 3 - 5 = 8 s.
    x.reactionStart = wordEndTime - x.idleTime;
}

void TTolvamirMainForm::PlaySync(const std::string& name) {
    engine.archive.PlaySound(name, kSoundSync, false);
}

// ---- Answers ------------------------------------------------------------------------------------

void TTolvamirMainForm::ConfirmAnswer() {
    CCwiczenie& x = engine.exercise;
    // The moment of the click or key itself, for the answer callback: the evaluation follows on
    // the next tick or two.
    Backend* backend = CurrentBackendOrNull();
    chosen.input = backend ? backend->CurrentInput() : Backend::InputEvent{Backend::InputDevice::None, Now()};
    // Days into milliseconds. It starts at the end of the word, unlike the reaction time in
    // RecordResult, which starts when the task was begun.
    chosen.reactionMs = (chosen.input.time - x.reactionStart - x.idleTime) * 86400000.0;
    chosen.wordEnd = wordEndTime;
    // Hides the ring but writes the same row and tile back, so the chosen position survives for
    // the evaluation.
    PlaceCursor(x.cursorRow, x.cursorCol, false, 0);
    BarMessage(ControlPanel::kNoMessage);
    x.state = TaskState::AnswerChosen;
    x.countdown = PerTempo(1);
}

// Common end of the mouse handlers, which leave the clicked tile in clickRow and clickCol. Outside
// the Waiting state the click is dropped here.
void TTolvamirMainForm::SelectClicked() {
    CCwiczenie& x = engine.exercise;
    if (!engine.settings.mouse || x.state != TaskState::Waiting) return;
    x.cursorRow = x.clickRow;
    x.cursorCol = x.currentTile = x.clickCol;
    ConfirmAnswer();
    // ConfirmAnswer has just hidden the ring, so it is shown again after it. It goes to row 1
    // whichever row was clicked; the evaluation compares only the tile, so the answer is
    // unchanged.
    PlaceCursor(1, x.clickCol, true, kCursorFill);
}

void TTolvamirMainForm::RysunekOnClick(TObject* sender) {
    if (!engine.settings.mouse) return;
    const int n = TileCount();
    int tile = 0;
    for (int k = 0; k < n; ++k)
        if (sender == Image[static_cast<size_t>(k)]) tile = k;
    engine.exercise.clickRow = 0;
    engine.exercise.clickCol = tile;
    SelectClicked();
}

// Looks the sender up in both rows of labels and ignores a label that belongs to no current tile.
// The left button answers with that tile; the right one only moves the cursor position there.
void TTolvamirMainForm::LabelMouseDown(TObject* sender, TMouseButton button, TShiftState, int, int) {
    CCwiczenie& x = engine.exercise;
    if (!engine.settings.mouse || x.state != TaskState::Waiting) return;
    const int n = TileCount();
    int row = -1, tile = -1;
    for (int r = 0; r < 2 && row < 0; ++r)
        for (int k = 0; k < n && row < 0; ++k)
            if (sender == tileControls.Label(r, k)) {
                row = r;
                tile = k;
            }
    if (row < 0) return;
    x.clickRow = row;
    x.clickCol = tile;
    if (button == TMouseButton::mbRight) {
        // The cursor position moves without the frame being redrawn.
        x.cursorRow = row;
        x.cursorCol = tile;
        return;
    }
    SelectClicked();
}

void TTolvamirMainForm::PanelClick(TObject* sender) {
    if (!engine.settings.mouse) return;
    const int n = TileCount();
    int tile = 0;
    for (int k = 0; k < n; ++k)
        if (sender == Panel[static_cast<size_t>(k)]) tile = k;
    engine.exercise.clickRow = 0;
    engine.exercise.clickCol = tile;
    SelectClicked();
}

// A click on a shape is passed on as a click on the tile's caption panel, because PanelClick finds
// the tile by comparing the sender with those panels.
void TTolvamirMainForm::ShapeMouseDown(int tile, TObject*, TMouseButton, TShiftState, int, int) {
    if (tile >= 0 && tile < 6) PanelClick(Panel[static_cast<size_t>(tile)]);
}

// Moves on without an answer: nothing is recorded for the task that is left.
void TTolvamirMainForm::DalejClick(TObject*) {
    CCwiczenie& x = engine.exercise;
    if (!engine.settings.mouse || x.state != TaskState::Waiting) return;
    SKursor->Hide();
    ShowNewTask();
}

void TTolvamirMainForm::EvaluateAnswer() {
    CCwiczenie& x = engine.exercise;
    SDuzaRamka->Pen()->Color = kRightGreen;
    // Only the tile number counts, so the picture and the caption of a tile are the same answer.
    const bool right = x.cursorCol == x.target;
    TShape* frame = x.cursorCol >= 0 && x.cursorCol < 6 ? SRamkaOdpowiedzi[static_cast<size_t>(x.cursorCol)] : nullptr;
    if (frame) {
        frame->Pen()->Color = right ? kRightGreen : kWrongRed;
        frame->Show();
    }
    SDuzaRamka->Pen()->Color = right ? kDarkGreen : kWrongRed;
    ++x.evaluations;
    // The coloured big frame gives the verdict away, so it is shown only when detection is set.
    SDuzaRamka->SetVisible(engine.settings.detection);
    x.isCorrect = right;
    RecordResult();
}

// Turns the state of the exercise into one result, stores it in the engine's list and then reports
// the same values to the host.
void TTolvamirMainForm::RecordResult() {
    const CCwiczenie& x = engine.exercise;
    CWyniki a;
    a.pauses = x.pauses;
    // Capped at the allowed number: a wrongFlag of 5 with at most 3 corrections is stored as 3.
    a.corrections = std::min(x.wrongFlag, engine.settings.maxCorrections);
    a.idleTime = x.idleTime;
    const double now = Now();
    // Runs from the start of the task to its evaluation, so it includes the playing of the word
    // and the short countdown after the choice.
    a.reactionTime = now - taskStartTime - x.idleTime;
    a.isCorrect = x.isCorrect;
    a.timedOut = x.timedOut;
    a.levelNumber = engine.PositionOfLevel(engine.settings.level) + 1;
    a.plays = x.plays;
    engine.answers.push_back(a);
    TellAnswer(a, now);
}

void TTolvamirMainForm::TellAnswer(const CWyniki& a, double now) {
    // Counted before the callback is looked at, so the numbers stay right even if no callback was
    // set for earlier answers.
    ++answersGiven;
    if (!answerCallback) return;
    const CCwiczenie& x = engine.exercise;
    const CProperties& s = engine.settings;
    TRN_ANSWER r;
    // Clearing the whole record gives defined values to all that is not set below, such as
    // wordsCut and the words of tiles not in use.
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    r.version = TRN_ANSWER_VERSION;
    r.hostValue1 = engine.results.hostValue1;
    r.hostValue2 = engine.results.hostValue2;
    r.answerNumber = answersGiven;
    // The running segment is one more than those finished: with two results stored this is segment
    // 3.
    r.segment = static_cast<int32_t>(engine.segmentResults.size()) + 1;
    r.inputTime = chosen.input.time;
    r.evaluatedTime = now;
    r.wordEndTime = chosen.wordEnd;
    r.taskShownTime = taskStartTime;
    r.reactionTime = a.reactionTime;
    r.idleTime = a.idleTime;
    // Limited to one day either way, 86,400,000 ms, which fits the 32-bit field.
    r.reactionMs = static_cast<int32_t>(std::clamp(std::llround(chosen.reactionMs), -86400000LL, 86400000LL));
    r.reactionSeconds = SecondsOfTime(a.reactionTime);
    r.levelIndex = s.level;
    r.levelKind = engine.KindOfLevel(s.level);
    r.levelPosition = a.levelNumber;
    r.setId = x.taskNo;
    const int n = TileCount();
    r.tileCount = n;
    r.targetTile = x.target;
    // A choice outside the shown tiles is reported as -1; tile slots past the tile count get -1 as
    // their element too.
    r.chosenTile = x.cursorCol >= 0 && x.cursorCol < n ? x.cursorCol : -1;
    r.correct = a.isCorrect ? 1 : 0;
    r.timedOut = a.timedOut;
    r.replays = a.plays;
    r.attempt = x.evaluations;
    r.pauses = a.pauses;
    r.corrections = a.corrections;
    switch (chosen.input.device) {
        case Backend::InputDevice::Mouse:
            r.input = TRN_INPUT_MOUSE;
            break;
        case Backend::InputDevice::Touch:
            r.input = TRN_INPUT_TOUCH;
            break;
        case Backend::InputDevice::Keyboard:
            r.input = TRN_INPUT_KEYBOARD;
            break;
        case Backend::InputDevice::None:
            r.input = TRN_INPUT_UNKNOWN;
            break;
    }
    r.mode = s.analysis ? TRN_MODE_ANALYSIS : TRN_MODE_DETECTION;
    r.tempo = tempo;
    r.captionsShown = engine.showCaptions && CaptionsShown() ? 1 : 0;
    for (size_t k = 0; k < TRN_ANSWER_TILES; ++k) {
        const bool onTile = static_cast<int>(k) < n;
        r.tileElements[k] = onTile ? x.elements[k] : -1;
        if (onTile && CopyText(r.tileWords[k], sizeof r.tileWords[k], x.captions[k])) r.wordsCut = 1;
    }
    // The host's trouble is not the training's: whatever its callback throws stays here.
    try {
        // The record lives on this function's stack, so the host may use the pointer only during
        // the call and must copy what it wants to keep.
        answerCallback(&r);
    } catch (...) {
    }
}

// Points out the target and repeats its word, then leaves the state given by the caller with a
// countdown of n.
void TTolvamirMainForm::ShowCorrectAnswer(int n, TaskState next) {
    CCwiczenie& x = engine.exercise;
    x.countdown = PerTempo(n);
    x.state = next;
    // Moves the stored cursor to the target as well, so the tile the patient chose can no longer
    // be read from cursorCol after this.
    PlaceCursor(1, x.target, false, kDarkGreen);
    SKursor->Hide();
    if (x.target >= 0 && x.target < 6) {
        TShape* frame = SRamkaOdpowiedzi[static_cast<size_t>(x.target)];
        frame->Pen()->Color = kRightGreen;
        frame->Show();
    }
    blinkPhase = 1;
    TimerTics->SetEnabled(true);
    SDuzaRamka->Pen()->Color = kRightGreen;
    // The word once more, as the last replay: the speaker hides.
    countNextPlay = true;
    // With maxPlays 3 this sets 2, PlayWord counts it up to 3, and since 3 < 3 is false the
    // speaker hides. When no replays are allowed PlayWord returns without playing.
    x.plays = engine.settings.maxPlays - 1;
    PlayWord(false);
}

// ---- Continuing with the same pictures ----------------------------------------------------------

void TTolvamirMainForm::ContinueSameSet() {
    for (TShape* frame : SRamkaOdpowiedzi) frame->Hide();
    ShowTaskArea();
    ContinueWithVisibleTiles();
}

// The bar back to its waiting look (no message, its controls, a full clock) and the tiles shown.
void TTolvamirMainForm::ShowTaskArea() {
    BarMessage(ControlPanel::kNoMessage);
    BarRestore(true);
    BarClockFill(1.0f);
    BarRefresh();
    CenterPanel->Show();
}

// Picks a new target among the tiles still visible and presents it like a first word, keeping the
// pictures. When no tile is left the task ends instead.
void TTolvamirMainForm::ContinueWithVisibleTiles() {
    CCwiczenie& x = engine.exercise;
    const int n = TileCount();
    auto visible = [this](int k) { return PanelRamka[static_cast<size_t>(k)]->Visible(); };
    int first = -1;
    for (int k = 0; k < n && first < 0; ++k)
        if (visible(k)) first = k;
    if (first < 0) {
        EndTaskWithMessage("", 0);
        return;
    }
    x.cursorCol = x.currentTile = first;
    // The new target may be the tile that was the target before.
    int draws = 0;
    // ChooseTarget draws from all tiles, including removed ones, so it is repeated until it hits a
    // visible one, with the first visible tile as the way out.
    do x.ChooseTarget(n);
    while (!visible(x.target) && ++draws < kTargetDraws);
    if (!visible(x.target)) x.target = first;
    countNextPlay = false;
    x.plays = 0;
    PlayWord(true);
    PlaceCursor(1, x.cursorCol, true, kCursorFill);
    secondsSincePlay = 0;
    autoRepeatPending = true;
    // Set only after the word has been played; until then the click and key handlers see another
    // state and take no answer.
    x.state = TaskState::Waiting;
}

// Takes the target's tile off the screen after it was found, then goes on with the remaining ones
// or ends the task after the last.
void TTolvamirMainForm::RemoveFoundTile() {
    CCwiczenie& x = engine.exercise;
    for (TShape* frame : SRamkaOdpowiedzi) frame->Hide();
    SKursor->Hide();
    if (x.target >= 0 && x.target < 6) {
        const size_t t = static_cast<size_t>(x.target);
        Panel[t]->Hide();
        Shape[t]->Hide();
        PanelRamka[t]->Hide();
        ShapeRys[t]->Hide();
        PRys[t]->Hide();
        // Whether tiles are left is judged by these marks, not by visibility; ShowNewTask clears
        // them.
        tileDone[t] = true;
    }
    const int n = TileCount();
    bool left = false;
    for (int k = 0; k < n; ++k) left = left || !tileDone[static_cast<size_t>(k)];
    if (!left) {
        EndTaskWithMessage("", 0);
        return;
    }
    ShowTaskArea();
    ContinueWithVisibleTiles();
}

// Swaps the current tile and any removed ones for new elements. True means the task goes on or the
// training is ending; false means the level has changed and the caller must draw a new task, as
// FormKeyDown does.
bool TTolvamirMainForm::ReplaceTiles() {
    CCwiczenie& x = engine.exercise;
    ShowTaskArea();
    for (int row = 0; row < 2; ++row)
        for (int k = 0; k < 6; ++k) ResetFrame(row, k);
    for (TShape* frame : SRamkaOdpowiedzi) frame->Hide();
    SKursor->Hide();

    const int level = engine.settings.level;
    const bool mapPosition = !engine.settings.setsMode;
    engine.ReplaceTile(level, mapPosition, x.currentTile);
    // Ending the training keeps the level; a new task must not be drawn over the ending.
    if (x.state == TaskState::Stopping) return true;
    // The other tiles still belong to the old level, so filling single tiles would mix two levels.
    if (engine.settings.level != level) return false;

    // A picture that cannot be decoded is reported as in ShowNewTask; the task goes on.
    auto refill = [this](int tile) {
        bool shown = false;
        try {
            // The caption goes first because fitting it also shows the tile frames again;
            // LoadPicture then shows the picture panel.
            FitOneCaption(tile);
            shown = LoadPicture(tile);
        } catch (const std::exception&) {
        }
        if (!shown) ShowTaskErrorBox();
        PanelRamka[static_cast<size_t>(tile)]->SetColor(kDarkGreen);
    };
    if (x.currentTile >= 0 && x.currentTile < 6) refill(x.currentTile);
    const int n = TileCount();
    for (int k = 0; k < n; ++k) {
        // A visible picture panel means the tile is already filled, so only tiles hidden earlier
        // get a new element here.
        if (PRys[static_cast<size_t>(k)]->Visible()) continue;
        x.currentTile = k;
        engine.ReplaceTile(level, mapPosition, k);
        refill(k);
    }
    if (x.state == TaskState::Stopping) return true;
    ContinueSameSet();
    // Filling the hidden tiles may have moved the level as well, so it is compared once more.
    return engine.settings.level == level;
}

// Clears the task area and leaves a message with a countdown of n. RemoveFoundTile and
// ContinueWithVisibleTiles use it with an empty text and 0 when no tile is left.
void TTolvamirMainForm::EndTaskWithMessage(const std::string& text, int n) {
    CCwiczenie& x = engine.exercise;
    // Passing the ring's present colour back keeps it unchanged; the call is meant to hide the
    // ring and reset the position.
    PlaceCursor(0, 0, false, SKursor->Brush()->Color);
    BarMessage(ControlPanel::kNoMessage);
    CenterPanel->Show();
    LInfo->SetCaption(text);
    LSecInfo->SetCaption("");
    x.state = TaskState::EndOfTask;
    x.countdown = PerTempo(n);
    // All six are cleared whatever the tile count, so nothing of a larger earlier task can remain.
    for (size_t k = 0; k < 6; ++k) {
        SRamkaOdpowiedzi[k]->Hide();
        PRys[k]->Hide();
        PanelRamka[k]->SetColor(kBackground);
        Panel[k]->Hide();
        PanelRamka[k]->Hide();
    }
    PanelZdanie->Hide();
    SDuzaRamka->Hide();
}

// ---- Keys ---------------------------------------------------------------------------------------

void TTolvamirMainForm::FormKeyDown(TObject*, uint16_t& key, TShiftState shift) {
    // Stop and pause come before the state check below, so they work at any stage of the task.
    if (key == vkEscape) {
        StopKey();
        return;
    }
    if (key == vkPause) {
        PauseKey();
        return;
    }
    CCwiczenie& x = engine.exercise;
    if (trainingOver || x.state != TaskState::Waiting || !engine.settings.keyboard) return;
    const bool ctrlAlone = (shift & kModifiers) == ssCtrl;
    switch (key) {
        case vkReturn:
        case 'G':
            ConfirmAnswer();
            break;
        case vkSpace:
            // A running delay timer swallows the key, which tames a held-down key. MoveCursor uses
            // the same timer, so a replay asked for right after a cursor move is dropped too.
            if (TimerOpoznienie->Enabled()) break;
            TimerOpoznienie->SetEnabled(true);
            countNextPlay = true;
            GlosnikClick(this);
            break;
        case vkLeft:
        case vkUp:
        case vkRight:
        case vkDown:
            MoveCursor(key);
            break;
        case vkMultiply: {
            const int chosen = AskTempo();
            // AskTempo gives 0 without a control bar; anything outside 1 to 3 leaves the tempo as
            // it was.
            if (chosen >= 1 && chosen <= 3) {
                tempo = chosen;
                engine.settings.tempo = chosen;
            }
            break;
        }
        case vkAdd:
            if (ctrlAlone) {
                const int n = TileCount();
                // The check on n avoids a division by zero when no tile is shown.
                if (n > 0) x.currentTile = Rand() % n;
                if (!ReplaceTiles()) ShowNewTask();
            } else {
                ShowNewTask();
            }
            break;
        case vkF11:
            if (ctrlAlone) ShowDiagnosticOverlay();
            break;
        default:
            break;
    }
}

void TTolvamirMainForm::FormKeyUp(TObject*, uint16_t& key, TShiftState shift) {
    if (key != vkTab || engine.exercise.state != TaskState::Waiting) return;
    // Tab steps to the right; with Shift, Alt or Ctrl held it steps to the left.
    MoveCursor((shift & kModifiers) == 0 ? vkRight : vkLeft);
}

// Moves the cursor over the visible tiles, which form two rows of n/2. With six tiles, Down from
// tile 1 leads to 4 and Up from 4 back to 1. If no tile can be reached, the cursor is placed where
// it was.
void TTolvamirMainForm::MoveCursor(uint16_t key) {
    if (TimerOpoznienie->Enabled()) return;
    TimerOpoznienie->SetEnabled(true);
    CCwiczenie& x = engine.exercise;
    const int n = TileCount();
    const int b = x.cursorCol;
    const int half = n / 2;
    const int row = x.cursorRow;
    auto visible = [&](int k) {
        const TPanel* p = tileControls.TilePanel(row, k);
        return k >= 0 && k < n && p && p->Visible();
    };
    int result = b;
    switch (key) {
        case vkDown:
            if (b < half && visible(b + half)) result = b + half;
            break;
        case vkUp:
            if (b >= half && visible(b - half)) result = b - half;
            break;
        // Searches to the right of the cursor, then from tile 0 up to it. With six tiles it goes
        // from 5 to 0, and from 0 to 2 when tile 1 is hidden.
        case vkRight: {
            int found = -1;
            for (int k = b + 1; k < n && found < 0; ++k)
                if (visible(k)) found = k;
            for (int k = 0; k < b && found < 0; ++k)
                if (visible(k)) found = k;
            if (found >= 0) result = found;
            break;
        }
        // The mirror image: to the left first, then from the last tile down, so tile 0 of six
        // leads to 5.
        case vkLeft: {
            int found = -1;
            for (int k = b - 1; k >= 0 && found < 0; --k)
                if (visible(k)) found = k;
            for (int k = n - 1; k > b && found < 0; --k)
                if (visible(k)) found = k;
            if (found >= 0) result = found;
            break;
        }
        default:
            return;
    }
    x.currentTile = result;
    PlaceCursor(row, result, true, kCursorFill);
}
