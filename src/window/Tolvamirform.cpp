/*
 * Builds and runs the exercise window, and holds the entry functions through which a host creates,
 * runs, inspects and destroys the module's two forms. The constructor makes the fixed controls,
 * attaches the engine to the window and the settings form, and loads the material. Each showing
 * then sets up its own control bar, label rows and start level, and hands control to the
 * one-second timer. That timer drives the task states kept in engine.exercise, while the Esc and
 * Pause handling changes the same state from outside. Closing delivers the results once per
 * showing and undoes what the showing set up.
 */
#include "window/Tolvamirform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "controlbar/Untcontrolpanel.h"
#include "settings/Panelcont.h"
#include "support/Log.h"
#include "support/Mytime.h"
#include "toolkit/Backend.h"
#include "toolkit/ComCtrls.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Exception.h"
#include "toolkit/Random.h"
#include "toolkit/Sound.h"
#include "toolkit/SysUtils.h"
#include "window/Tolvamirlook.h"

using namespace tolvamir_window;

namespace {

// OLE date of 1970-01-01.
constexpr double kUnixEpoch = 25569.0;

// Joins a base name and a number, so Numbered("Label", 3) gives "Label3". Callers count from 1,
// while the arrays that hold the controls count from 0.
std::string Numbered(const char* base, int k) {
    return base + IntToStr(k);
}

// The owner frees the panel and the parent displays it; the two differ for nested controls. The
// caption is cleared after the name is set, so no text shows on the panel whatever naming does to
// the caption.
TPanel* MakePanel(TComponent* owner, TWinControl* parent, const std::string& name, TColor colour) {
    auto* p = new TPanel(owner);
    p->SetName(name);
    p->SetParent(parent);
    p->SetBevelOuter(bvNone);
    p->SetBevelInner(bvNone);
    p->SetCaption("");
    p->SetColor(colour);
    return p;
}

// Makes a rectangle whose fill and outline are set separately. It gets no position here: the
// caller aligns it or the layout places it.
TShape* MakeShape(TComponent* owner, TWinControl* parent, const std::string& name, TColor brush, TColor pen,
                  int penWidth) {
    auto* s = new TShape(owner);
    s->SetName(name);
    s->SetParent(parent);
    s->SetShape(stRectangle);
    s->Brush()->Color = brush;
    s->Pen()->Color = pen;
    s->Pen()->Width = penWidth;
    return s;
}

// A tile's shape: it fills its panel.
TShape* MakeTileShape(TComponent* owner, TWinControl* parent, const std::string& name) {
    TShape* s = MakeShape(owner, parent, name, kTileBrush, kDarkGreen, 2);
    s->SetAlign(TAlign::alClient);
    return s;
}

// Auto-sizing is off because the label takes its size from its alignment or from SetBounds.
// Centring only has an effect when the label may be larger than its text.
TLabel* MakeCentredLabel(TComponent* owner, TWinControl* parent, const std::string& name) {
    auto* l = new TLabel(owner);
    l->SetName(name);
    l->SetParent(parent);
    l->SetAutoSize(false);
    l->SetAlignment(TAlignment::taCenter);
    l->SetLayout(TTextLayout::tlCenter);
    l->SetTransparent(true);
    return l;
}

// The timer is created disabled, so nothing ticks until the code that needs it switches it on. The
// interval is in milliseconds.
TTimer* MakeTimer(TComponent* owner, const std::string& name, int interval) {
    auto* t = new TTimer(owner);
    t->SetName(name);
    t->SetEnabled(false);
    t->SetInterval(interval);
    return t;
}

// The shared bounds check of the TileControls lookups: rows 0 and 1, tiles 0 to kTiles - 1. It
// must pass before the indices are cast to size_t, where a negative one would become huge.
bool ValidRowTile(int row, int tile) {
    return row >= 0 && row < 2 && tile >= 0 && tile < TileControls::kTiles;
}

}  // namespace

// Puts the module's path on the first line and the message on the second.
std::string tolvamir_window::ModuleErrorText(const std::string& what) {
    return Pl("Moduł: ") + ProgramDirectory() + "/tvx_Tolvamir.so" + "\n" + what;
}

// Copies as much text as fits and always ends it with a NUL when the field has any room. Returns
// true when something was cut off: "abcdef" into a field of 4 bytes leaves "abc" and returns true,
// while "abc" fits exactly and returns false. A field of size 0 is not touched, so any non-empty
// text counts as cut.
bool tolvamir_window::CopyText(char* field, size_t size, const std::string& text) {
    if (size == 0) return !text.empty();
    const size_t kept = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), kept);
    field[kept] = 0;
    return kept < text.size();
}

// ---- TileControls -------------------------------------------------------------------------------

TLabel* TileControls::Label(int row, int tile) const {
    // Row 0 holds the labels on the word tiles and row 1 those on the frame panels. Besides bad
    // indices, null also comes back while the label rows do not exist, that is, before
    // CreateLabelRows and after FreeLabelRows.
    if (!ValidRowTile(row, tile)) return nullptr;
    return row == 0 ? captionLabels[static_cast<size_t>(tile)] : frameLabels[static_cast<size_t>(tile)];
}

// Row 0 gives the shapes of the word tiles and row 1 those behind the pictures, as
// FillTileControls stored them.
TShape* TileControls::FrameShape(int row, int tile) const {
    if (!ValidRowTile(row, tile)) return nullptr;
    return frameShapes[static_cast<size_t>(row)][static_cast<size_t>(tile)];
}

// For row 1 this is the frame panel, not the panel that carries the picture; that one is in
// picturePanels.
TPanel* TileControls::TilePanel(int row, int tile) const {
    if (!ValidRowTile(row, tile)) return nullptr;
    return tilePanels[static_cast<size_t>(row)][static_cast<size_t>(tile)];
}

// Turns a time value into whole seconds since 1970, reduced modulo 2^32. For example, 25570.5 is
// 1.5 days after the epoch and gives 129600. The cast goes through int64_t because converting a
// negative double straight to an unsigned type is undefined; one second before the epoch thus
// wraps to 4294967295. A value that is not finite gives 0.
uint32_t SeedOfTime(double now) {
    const double seconds = std::floor((now - kUnixEpoch) * 86400.0);
    if (!std::isfinite(seconds)) return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(std::fmod(seconds, 4294967296.0))));
}

// ---- Construction -------------------------------------------------------------------------------

TTolvamirMainForm::TTolvamirMainForm(TComponent* owner) : TForm(owner) {
    // Must come first: everything below, from FillTileControls to the caption loops, uses the
    // controls it creates.
    CreateDesignedComponents();
    fitAheadTimer = new TTimer(this);
    fitAheadTimer->SetEnabled(false);
    fitAheadTimer->SetInterval(1);
    fitAheadTimer->OnTimer = [this](TObject*) { FitAheadTimerTimer(); };
    windowStartTime = 0.0;
    taskStartTime = 0.0;

    // The settings form is created first, by the same owner; the engine reads the settings from
    // it, writes level changes back into it, and the loader writes the level counts into it.
    if (owner)
        for (int i = 0; i < owner->ComponentCount() && !panelForm; ++i)
            panelForm = dynamic_cast<TTolvamirPanelForm*>(owner->Components(i));
    // The view is set before LoadMaterial so that the engine already has its window while loading.
    // panelForm is still null here when there is no owner or the owner holds no settings form,
    // which is why its later uses are guarded.
    engine.view = this;
    engine.AttachPanel(panelForm);

    FillTileControls();
    for (TLabel* l : Label) l->SetCaption("");
    LabelZdanie->SetCaption("");

    tempo = 1;
    secondsSincePlay = 0;
    autoRepeatPending = true;
    countNextPlay = false;

    // The seed has a resolution of one second, so two windows created within the same second start
    // from the same seed.
    RandSeed(SeedOfTime(Now()));

    loadFailed = false;
    // A failed load does not throw. It is only recorded in loadFailed, which Usable reports to the
    // creator and which makes FormShow close the window at once. The summary panel exists only
    // after a successful load.
    if (engine.LoadMaterial()) {
        if (panelForm) panelForm->ApplyLoadedLevels();
        TimerSec->SetEnabled(false);
        CreateSummaryPanel();
        engine.CheckResources();
    } else {
        loadFailed = true;
    }
}

TTolvamirMainForm::~TTolvamirMainForm() {
    // The settings form may already be gone (it is destroyed first); nothing may reach it now.
    engine.AttachPanel(nullptr);
    // The engine holds a plain pointer to this window, so it is cleared before the window's parts
    // are torn down.
    engine.view = nullptr;
}

// Needs both a good archive status and loaded material. CreateModuleForms turns the answer into
// its return code.
bool TTolvamirMainForm::Usable() const {
    return engine.archive.status == 0 && !loadFailed;
}

// The reset comes first; done afterwards, it could wipe the two host values. RunTraining calls
// this before each modal showing.
void TTolvamirMainForm::PrepareResults(int32_t hostValue1, int32_t hostValue2) {
    ResetResults(engine.results);
    engine.results.hostValue1 = hostValue1;
    engine.results.hostValue2 = hostValue2;
}

// Creates the controls from the bottom of the stack to the top, then the timers, and connects the
// handlers last, when every control they are attached to exists.
void TTolvamirMainForm::CreateDesignedComponents() {
    SetName("TolvamirMainForm");
    SetBorderStyle(TFormBorderStyle::bsNone);
    SetPosition(TPosition::poScreenCenter);
    SetColor(kBackground);
    Font()->SetName("Arial");
    Font()->SetHeight(-11);
    // Lets the form see key events before the focused control does, so its key handlers work
    // wherever the focus is.
    SetKeyPreview(true);

    // The two message labels get a font of their own, because SizeMessageLabels scales them with
    // the window and the form's font must stay as it is.
    auto messageLabel = [this](const char* name) {
        TLabel* l = MakeCentredLabel(this, this, name);
        l->SetParentFont(false);
        l->Font()->SetName("Arial");
        l->Font()->SetHeight(-11);
        return l;
    };
    LInfo = messageLabel("LInfo");
    LSecInfo = messageLabel("LSecInfo");

    CenterPanel = MakePanel(this, this, "CenterPanel", kBackground);
    // Inside the centre panel the creation order is the stacking order, bottom to top: the rings
    // first, so that they show only in the margins around the tiles they surround.
    SDuzaRamka = MakeShape(this, CenterPanel, "SDuzaRamka", kBackground, kRingPen, 8);
    SKursor = MakeShape(this, CenterPanel, "SKursor", kBackground, kRingPen, 8);
    for (int k = 1; k <= 6; ++k)
        SRamkaOdpowiedzi[k - 1] =
            MakeShape(this, CenterPanel, Numbered("SRamkaOdpowiedzi", k), kBackground, kRingPen, 8);
    for (int k = 1; k <= 6; ++k) {
        Panel[k - 1] = MakePanel(this, CenterPanel, Numbered("Panel", k), kBackground);
        Shape[k - 1] = MakeTileShape(this, Panel[k - 1], Numbered("Shape", k));
        Label[k - 1] = MakeCentredLabel(this, Panel[k - 1], Numbered("Label", k));
        Label[k - 1]->SetAlign(TAlign::alClient);
    }
    PanelZdanie = MakePanel(this, CenterPanel, "PanelZdanie", kBackground);
    ShapeZdanie = MakeTileShape(this, PanelZdanie, "ShapeZdanie");
    LabelZdanie = MakeCentredLabel(this, PanelZdanie, "LabelZdanie");
    LabelZdanie->SetAlign(TAlign::alClient);
    // These frame panels continue the numbering of the word panels with an offset of 10, so they
    // are named Panel11 to Panel16. The shapes behind the pictures are likewise Shape11 to
    // Shape16.
    for (int k = 1; k <= 6; ++k)
        PanelRamka[k - 1] = MakePanel(this, CenterPanel, Numbered("Panel", 10 + k), kDarkGreen);
    for (int k = 1; k <= 6; ++k) {
        TPanel* p = MakePanel(this, CenterPanel, Numbered("PRys", k), kBackground);
        // Replaces the colour just given by MakePanel: from here on the panel follows the colour
        // of CenterPanel.
        p->SetParentColor(true);
        PRys[k - 1] = p;
        ShapeRys[k - 1] = MakeTileShape(this, p, Numbered("Shape", 10 + k));
        // Created after the tile shape in the same panel, so the picture lies on top of the shape
        // that also fills the panel.
        auto* image = new TImage(this);
        image->SetName(Numbered("Image", k));
        image->SetParent(p);
        image->SetAlign(TAlign::alClient);
        image->SetCenter(true);
        image->SetStretch(true);
        Image[k - 1] = image;
    }

    // Only TimerSec drives the state machine, and its 1000 ms interval is what makes one countdown
    // step last a second. The idle and pause times, which grow by kOneSecond per tick, rely on it
    // too.
    TimerSec = MakeTimer(this, "TimerSec", 1000);
    TimerOpoznienie = MakeTimer(this, "TimerOpoznienie", 200);
    TimerTics = MakeTimer(this, "TimerTics", 500);
    TimerSignal = MakeTimer(this, "TimerSignal", 100);

    // The handlers of the design.
    OnShow = [this](TObject* sender) { FormShow(sender); };
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
    OnResize = [this](TObject* sender) { FormResize(sender); };
    OnKeyDown = [this](TObject* sender, uint16_t& key, TShiftState shift) { FormKeyDown(sender, key, shift); };
    OnKeyUp = [this](TObject* sender, uint16_t& key, TShiftState shift) { FormKeyUp(sender, key, shift); };
    TimerSec->OnTimer = [this](TObject* sender) { TimerSecTimer(sender); };
    TimerOpoznienie->OnTimer = [this](TObject* sender) { TimerOpoznienieTimer(sender); };
    TimerTics->OnTimer = [this](TObject* sender) { TimerTicsTimer(sender); };
    TimerSignal->OnTimer = [this](TObject* sender) { TimerSignalTimer(sender); };
    for (TImage* image : Image) image->OnClick = [this](TObject* sender) { RysunekOnClick(sender); };
    // One handler serves all the panels, so PanelClick has to tell them apart by the sender.
    auto panelClick = [this](TObject* sender) { PanelClick(sender); };
    for (TPanel* p : Panel) p->OnClick = panelClick;
    for (TPanel* p : PanelRamka) p->OnClick = panelClick;
    PanelZdanie->OnClick = panelClick;
    auto labelMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
        LabelMouseDown(sender, button, shift, x, y);
    };
    for (TLabel* l : Label) l->OnMouseDown = labelMouseDown;
    LabelZdanie->OnMouseDown = labelMouseDown;
    // Each handler captures its own copy of k, so ShapeMouseDown receives the zero-based tile
    // index directly. Capturing k by reference would leave every handler with a dead loop
    // variable.
    for (int k = 0; k < 6; ++k)
        Shape[static_cast<size_t>(k)]->OnMouseDown = [this, k](TObject* sender, TMouseButton button, TShiftState shift,
                                                               int x, int y) {
            ShapeMouseDown(k, sender, button, shift, x, y);
        };
}

// Collects the designed controls into one table that is addressed by row and tile. The label
// pointers are left out because those labels are made anew for each showing by CreateLabelRows.
void TTolvamirMainForm::FillTileControls() {
    for (size_t k = 0; k < 6; ++k) {
        tileControls.frameShapes[0][k] = Shape[k];
        tileControls.frameShapes[1][k] = ShapeRys[k];
        tileControls.tilePanels[0][k] = Panel[k];
        tileControls.tilePanels[1][k] = PanelRamka[k];
        tileControls.images[k] = Image[k];
        tileControls.picturePanels[k] = PRys[k];
        tileControls.answerFrames[k] = SRamkaOdpowiedzi[k];
    }
    tileControls.shapeZdanie = ShapeZdanie;
    tileControls.panelZdanie = PanelZdanie;
}

void TTolvamirMainForm::CreateLabelRows() {
    // Makes one label that fills its parent panel. The label is owned by the form, yet
    // FreeLabelRows may delete it earlier.
    auto make = [this](TPanel* parent) {
        auto* l = new TLabel(this);
        l->SetParent(parent);
        l->SetAutoSize(false);
        l->SetAlign(TAlign::alClient);
        l->SetAlignment(TAlignment::taCenter);
        l->SetLayout(TTextLayout::tlCenter);
        l->SetTransparent(true);
        l->SetParentFont(true);
        l->SetCaption("");
        // The label covers its whole panel, so a press on the tile lands on the label and has to
        // be handled here.
        l->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
            LabelMouseDown(sender, button, shift, x, y);
        };
        return l;
    };
    // Removes the rows of an earlier call first, so calling this twice does not pile up labels.
    // Each new label is stored as soon as it is made; if a later one throws, FreeLabelRows can
    // still find the earlier ones.
    FreeLabelRows();
    for (size_t k = 0; k < 6; ++k) {
        tileControls.captionLabels[k] = make(Panel[k]);
        tileControls.frameLabels[k] = make(PanelRamka[k]);
    }
    tileControls.sentenceLabel = make(PanelZdanie);
}

// The loops go by reference so that each slot becomes null after its label is deleted. A second
// call then deletes only null pointers, which does nothing.
void TTolvamirMainForm::FreeLabelRows() {
    for (TLabel*& l : tileControls.captionLabels) {
        delete l;
        l = nullptr;
    }
    for (TLabel*& l : tileControls.frameLabels) {
        delete l;
        l = nullptr;
    }
    delete tileControls.sentenceLabel;
    tileControls.sentenceLabel = nullptr;
}

// ---- Engine view --------------------------------------------------------------------------------

void TTolvamirMainForm::ShowTrainingEnd(const std::string& info) {
    // Hiding the centre panel takes the tiles away with it, since they are all its children, and
    // leaves the message standing alone.
    LInfo->SetCaption(info);
    LSecInfo->SetCaption("");
    CenterPanel->Hide();
    BarMessage(ControlPanel::kNoMessage);
}

// ---- What a host may look at ---------------------------------------------------------------------

void TTolvamirMainForm::DescribeState(TRN_STATE& s) const {
    const CCwiczenie& x = engine.exercise;
    const int level = engine.settings.level;
    s.shown = Visible() ? 1 : 0;
    s.state = static_cast<int32_t>(x.state);
    s.countdown = x.countdown;
    s.levelIndex = level;
    s.levelKind = engine.KindOfLevel(level);
    // PositionOfLevel counts from 0, and the state shown to the host counts from 1. levelIndex
    // above is passed on as the engine keeps it.
    s.levelPosition = engine.PositionOfLevel(level) + 1;
    s.levelCount = static_cast<int32_t>(engine.material.mapping.size());
    s.segmentAnswers = static_cast<int32_t>(engine.answers.size());
    s.levelDecision = static_cast<int32_t>(engine.levelChange);
    s.setId = x.taskNo;
    s.tileCount = x.count;
    s.targetTile = x.target;
    s.taskShownTime = taskStartTime;
    for (size_t k = 0; k < TRN_STATE_TILES; ++k) {
        s.tileElements[k] = x.elements[k];
        // Words too long for the fixed field are cut, and the return value that would tell so is
        // ignored; the text always ends in a NUL.
        CopyText(s.tileWords[k], sizeof s.tileWords[k], x.captions[k]);
    }
    CopyText(s.infoText, sizeof s.infoText, LInfo ? LInfo->Caption() : std::string());
    // The bar text is reported only while it is really showing. Without a control bar, or with its
    // message hidden, the field becomes empty.
    const TLabel* bar = controlPanel ? controlPanel->messageLabel : nullptr;
    CopyText(s.barText, sizeof s.barText, bar && bar->Visible() ? bar->Caption() : std::string());
}

// ---- Showing ------------------------------------------------------------------------------------

void TTolvamirMainForm::FormShow(TObject*) {
    // Cleared for each showing, because FormClose delivers results only while this is false.
    resultsDelivered = false;
    answersGiven = 0;
    LogNoticeFailuresAgain();
    if (loadFailed) {
        Close();
        return;
    }
    CreateControlBar();
    try {
        CreateLabelRows();
    } catch (const std::exception&) {
        ShowMessage(ModuleErrorText(Pl("Błąd funkcji TworzenieTablicDynamicznych().")));
        Close();
        return;
    }

    windowStartTime = Now();
    engine.SetPropertiesFormForm();
    engine.StartTraining();

    // Becoming maximized runs the layout through OnResize, unless the size stays the same.
    if (WindowState() == TWindowState::wsMaximized) {
        FormResize(this);
    } else {
        const int width = Width(), height = Height();
        SetWindowState(TWindowState::wsMaximized);
        if (Width() == width && Height() == height) FormResize(this);
    }

    PlaceControlBar();
    BuildControlBar();
    // The old cursor is saved before it is hidden. The flag tells FormClose that there is
    // something to restore, so a cursor that was never hidden is left alone.
    if (engine.settings.touchScreen && Screen) {
        hiddenScreenCursor = true;
        savedScreenCursor = Screen->Cursor();
        Screen->SetCursor(crNone);
    }

    trainingOver = false;
    startLevelNumber = 0;
    if (panelForm) {
        // With CkPoziom checked, the spin already holds the overall level number. Otherwise the
        // number counts within one kind of material, and collections come after all pairs levels:
        // with 8 pairs levels, collections level 3 becomes 11, thus index 10, whose position plus
        // 1 is the start number. If neither radio button is checked, the level counts as pairs.
        // The summary shows this value as the start level.
        if (panelForm->CkPoziom->Checked()) {
            startLevelNumber = panelForm->UDPoziom->Position();
        } else {
            int level = panelForm->UDPoziomMaterial->Position();
            if (!panelForm->RBPary->Checked() && panelForm->RBKolekcje->Checked()) level += engine.pairLevelCount;
            startLevelNumber = engine.PositionOfLevel(level - 1) + 1;
        }
    }
    tempo = engine.settings.tempo;
    ResetTileColours();

    SizeMessageLabels();
    LInfo->SetCaption(Pl("Proszę wskazać właściwy obrazek."));
    LSecInfo->SetCaption("");

    // The instruction stands for six ticks whatever the tempo.
    engine.exercise.countdown = 5;
    engine.exercise.state = TaskState::StartUp;
    // Started only after the state and countdown are set, so the first tick finds StartUp and not
    // a state left from an earlier showing.
    TimerSec->SetEnabled(true);
    FitCaptionsAhead();
    if (engine.settings.auditoryFeedback)
        engine.archive.PlaySound(Pl("std\\wav\\proszę wskazać właściwy obrazek.wav"), kSoundAsync, false);
}

// The font takes the tighter of the height and width limits: a 1920 x 1080 window gives min(45,
// 60) = 45. There LInfo starts at 360 - 45 = 315 and is 90 high, so LSecInfo begins exactly at its
// lower edge, 405.
void TTolvamirMainForm::SizeMessageLabels() {
    const int cw = ClientWidth(), ch = ClientHeight();
    const int size = std::min(ch / 24, cw / 32);
    LInfo->Font()->SetSize(size);
    LSecInfo->Font()->SetSize(size);
    LInfo->SetBounds(0, Height() / 3 - ch / 24, cw, ch / 12);
    LSecInfo->SetBounds(0, ch / 24 + Height() / 3, cw, ch / 12);
}

// ---- Closing ------------------------------------------------------------------------------------

void TTolvamirMainForm::FormClose(TObject*, TCloseAction&) {
    fitAheadTimer->SetEnabled(false);
    // Close can be reached several times in one showing, for instance by Esc and by a timer state.
    // The flag is set before the work begins, so the results are summed, logged and delivered only
    // once.
    if (!resultsDelivered) {
        resultsDelivered = true;
        // The segment is aggregated before the training, and the results are read only after both,
        // so that the log line and the delivery use the final totals.
        engine.AggregateSegment();
        engine.AggregateTraining();
        const TRN_RESULTS& r = engine.results;
        // The value only tells whether enough tasks were done: with minTasks at 20, a total of 20
        // gives 99 and a total of 19 gives 0.
        const double percent = r.total >= engine.settings.minTasks ? 99.0 : 0.0;
        const std::string line = "Ekranow=" + IntToStr(r.total) + ";" + "CzasPracy=" + TimeToStr(r.workTime) + ";" +
                                 "Percent=" + FloatToStr(percent) + ";" + "UsrBreak=" + (userBreak ? "1" : "0") + ";" +
                                 "Props=" + r.props.str() + "Script=" + r.script.str() + ";";
        LogWrite(kLogModule, Pl("Zamknięcie: ") + line);
        engine.DeliverResults(percent, userBreak, hostCallback);
    }

    // Nothing of the window ticks once it is closed.
    TimerSec->SetEnabled(false);
    TimerOpoznienie->SetEnabled(false);
    // Puts back the interval the timer was created with, so a changed one does not carry over into
    // the next showing.
    TimerOpoznienie->SetInterval(200);
    TimerTics->SetEnabled(false);
    TimerSignal->SetEnabled(false);
    if (hiddenScreenCursor) {
        hiddenScreenCursor = false;
        if (Screen) Screen->SetCursor(savedScreenCursor);
    }
    FreeLabelRows();
}

// ---- The state machine --------------------------------------------------------------------------

int TTolvamirMainForm::PerTempo(int countdown) const {
    // Divides in whole numbers, so a higher tempo shortens the waits: 7 at tempo 3 gives 2. A
    // tempo below 1 counts as 1, which also rules out a division by zero.
    return countdown / (tempo >= 1 ? tempo : 1);
}

// Works in two passes: the first books the second as idle time where the user is not expected to
// answer, the second runs the action of the state.
void TTolvamirMainForm::TimerSecTimer(TObject*) {
    CCwiczenie& x = engine.exercise;
    // The state at the start of the tick is kept, because the actions below overwrite x.state
    // while the code still needs the old value.
    const TaskState state = x.state;
    switch (state) {
        case TaskState::Waiting:
        case TaskState::AnswerChosen:
        case TaskState::TimeOver:
            break;
        case TaskState::Paused:
        case TaskState::Feedback:
        case TaskState::FeedbackAnalysis:
        case TaskState::EndOfTask:
        case TaskState::ShowingAnswer:
        case TaskState::TimeOut:
        case TaskState::Stopping:
        case TaskState::AfterRight:
        case TaskState::AfterTimeOut:
        case TaskState::StartUp:
        case TaskState::LevelMessage:
        case TaskState::AfterWrong:
        case TaskState::AfterWrongAnalysis:
            // EvaluationTick subtracts this sum from the clock. Waiting, AnswerChosen and TimeOver
            // do not add to it.
            x.idleTime += kOneSecond;
            break;
        default:
            return;  // an unknown state does nothing
    }
    // Counting down: the state's action runs on the tick on which the countdown drops below 0.
    auto countedOut = [&x] { return --x.countdown < 0; };

    // The countdown is tested after it is lowered, so a value of n acts on tick n + 1: 2 passes
    // through 1 and 0 and acts at -1, on the third tick. A value of 0 acts on the very next tick.
    switch (state) {
        case TaskState::Waiting:
            WaitingTick();
            break;
        case TaskState::Paused:
            engine.pausedTime += kOneSecond;
            break;
        case TaskState::Feedback:
        case TaskState::FeedbackAnalysis:
            if (!countedOut()) break;
            x.state = TaskState::Waiting;
            x.timedOut = 0;
            x.wrongFlag = 0;
            if (x.isCorrect) {
                x.state = TaskState::AfterRight;
            } else {
                x.wrongFlag = 1;
                // Uses the state from the start of the tick to keep the two routes apart: with
                // analysis, a wrong answer is followed by showing the right one; without it, the
                // same set simply goes on.
                x.state = state == TaskState::Feedback ? TaskState::AfterWrong : TaskState::AfterWrongAnalysis;
            }
            x.countdown = PerTempo(2);
            break;
        case TaskState::EndOfTask:
            if (countedOut()) EndOfTaskTick();
            break;
        case TaskState::AnswerChosen:
            if (countedOut()) EvaluationTick();
            break;
        case TaskState::ShowingAnswer:
            if (!countedOut()) break;
            blinkPhase = 0;
            x.state = TaskState::AfterWrong;
            x.countdown = PerTempo(2);
            break;
        case TaskState::TimeOut:
            TimeOutTick();
            break;
        // The countdown is lowered first, but the bar message is cleared on every tick, not just
        // the last. The state leaves Stopping before Close is called.
        case TaskState::Stopping: {
            const bool out = countedOut();
            BarMessage(ControlPanel::kNoMessage);
            if (!out) break;
            x.state = TaskState::Waiting;
            Close();
            break;
        }
        case TaskState::AfterRight:
            if (countedOut()) AfterCorrectTick();
            break;
        case TaskState::AfterTimeOut:
            if (countedOut()) AfterTimeOutTick();
            break;
        case TaskState::StartUp:
            if (!countedOut()) break;
            x.state = TaskState::Waiting;
            CenterPanel->Show();
            BarRestore(true);
            ShowNewTask();
            break;
        // The state is not changed here, unlike in Stopping; Close ends the ticking because
        // FormClose disables the timer.
        case TaskState::TimeOver: {
            const bool out = countedOut();
            BarMessage(ControlPanel::kNoMessage);
            if (out) Close();
            break;
        }
        case TaskState::LevelMessage:
            CenterPanel->Hide();
            if (!countedOut()) break;
            x.state = TaskState::Waiting;
            CenterPanel->Show();
            ShowNewTask();
            break;
        case TaskState::AfterWrong:
            if (!countedOut()) break;
            blinkPhase = 0;
            ContinueSameSet();
            break;
        // The right answer is shown first. AfterWrong is handed over as the state to follow, and
        // its tick goes on with the same set.
        case TaskState::AfterWrongAnalysis:
            if (!countedOut()) break;
            BarMessage(ControlPanel::kMsgPrawidlowe);
            ShowCorrectAnswer(10, TaskState::AfterWrong);
            break;
        default:
            break;
    }
}

void TTolvamirMainForm::EvaluationTick() {
    CCwiczenie& x = engine.exercise;
    x.state = engine.settings.analysis ? TaskState::FeedbackAnalysis : TaskState::Feedback;
    x.countdown = PerTempo(6);
    x.timeoutSoundPending = true;
    // Must run before the lines below, which choose the message and the sound by x.isCorrect.
    EvaluateAnswer();
    if (engine.settings.visualFeedback) {
        BarMessage(x.isCorrect ? ControlPanel::kMsgDobrze : ControlPanel::kMsgZle);
        // The bar is refreshed before the sound is played, so the message does not have to wait
        // for the sound call to return.
        BarRefresh();
    }
    if (engine.settings.auditoryFeedback) PlaySync(x.isCorrect ? "wav\\_ping_dobrze.wav" : "wav\\_ping_zle.wav");
    // Moves the start back by the idle time gathered so far: at 10:00:10 with three idle seconds
    // it becomes 10:00:07. It can therefore be compared only with clock values that have the idle
    // time taken off in the same way.
    x.reactionStart = Now() - x.idleTime;
}

void TTolvamirMainForm::EndOfTaskTick() {
    CCwiczenie& x = engine.exercise;
    // The end of the training time takes precedence over a level message, and that over a new
    // task; the first case that applies returns.
    if (TrainingTimeIsOver()) {
        x.countdown = PerTempo(7);
        x.state = TaskState::TimeOver;
        LInfo->SetCaption(Pl("MINĄŁ CZAS TRENINGU"));
        LSecInfo->SetCaption("");
        CenterPanel->Hide();
        BarMessage(ControlPanel::kNoMessage);
        // From now on StopKey closes the window at once and PauseKey does nothing.
        trainingOver = true;
        return;
    }
    if (engine.settings.levelChangeInfo && engine.levelChange != LevelDecision::None) {
        CenterPanel->Hide();
        x.countdown = PerTempo(7);
        x.state = TaskState::LevelMessage;
        const int cw = ClientWidth(), ch = ClientHeight();
        LInfo->SetTop(ch / 3);
        LInfo->Font()->SetSize(std::min(ch / 24, cw / 32));
        switch (engine.levelChange) {
            case LevelDecision::Same:
                LInfo->SetCaption(Pl("Proszę poćwiczyć podobne zadania."));
                break;
            case LevelDecision::Harder:
                LInfo->SetCaption(Pl("Następne zadania będą trudniejsze."));
                break;
            case LevelDecision::Easier:
                LInfo->SetCaption(Pl("Następne zadania będą łatwiejsze."));
                break;
            default:
                break;
        }
        // Cleared once it has been announced, so the next finished task does not repeat the
        // message. After the countdown, the LevelMessage state brings the tiles back and shows the
        // new task.
        engine.levelChange = LevelDecision::None;
        return;
    }
    x.state = TaskState::Waiting;
    ShowNewTask();
}

void TTolvamirMainForm::AfterCorrectTick() {
    // Collections go on with the same pictures unless a task asks for one picture only. Pairs
    // material draws a new task, and so (so that the window never stays here) does a level of
    // neither kind.
    if (engine.IsCollectionsMaterial(engine.settings.level) && !engine.singleAnswer) {
        // Without replenishing, the found tile is taken away and the set shrinks. With it,
        // ReplaceTiles tries to fill the set up, and a new task is drawn only when it returns
        // false.
        if (!engine.replenish)
            RemoveFoundTile();
        else if (!ReplaceTiles())
            ShowNewTask();
        return;
    }
    ShowNewTask();
}

// Both branches lead to ShowingAnswer, then AfterWrong, and so back to the same set. The analysis
// setting decides only whether the right answer is shown on the way.
void TTolvamirMainForm::AfterTimeOutTick() {
    CCwiczenie& x = engine.exercise;
    if (engine.settings.analysis) {
        BarMessage(ControlPanel::kMsgPrawidlowe);
        ShowCorrectAnswer(10, TaskState::ShowingAnswer);
    } else {
        x.state = TaskState::ShowingAnswer;
        x.countdown = PerTempo(2);
    }
}

// ---- Esc and Pause ------------------------------------------------------------------------------

void TTolvamirMainForm::StopKey() {
    CCwiczenie& x = engine.exercise;
    TimerTics->SetEnabled(false);
    TimerSignal->SetEnabled(false);
    userBreak = true;
    HideSummary();
    // The first press shows the closing message and lets the Stopping countdown run: 7 at tempo 1,
    // so eight ticks. A second press during that time, or any press after the training time is
    // over, closes at once.
    if (x.state == TaskState::Stopping || trainingOver) {
        Close();
        return;
    }
    CenterPanel->Hide();
    LInfo->SetCaption("KONIEC TRENINGU");
    LSecInfo->SetCaption("");
    BarMessage(ControlPanel::kNoMessage);
    x.state = TaskState::Stopping;
    x.countdown = PerTempo(7);
}

void TTolvamirMainForm::PauseKey() {
    if (trainingOver) return;
    CCwiczenie& x = engine.exercise;
    // A pause can begin only while the window waits for an answer. In any other state except
    // Paused the key is ignored, so a running feedback or message is never interrupted.
    if (x.state == TaskState::Waiting) {
        // The summary works on a copy, so writing the start level into it leaves the engine's own
        // results unchanged.
        TRN_RESULTS snapshot = engine.SnapshotResults();
        snapshot.levelStart = startLevelNumber;
        ShowSummary(snapshot, TrainingLimit(engine.settings.trainingMinutes));
        ++x.pauses;
        x.savedState = TaskState::Waiting;
        x.savedCountdown = PerTempo(x.countdown);
        x.state = TaskState::Paused;
        CenterPanel->Hide();
        LInfo->SetCaption("PAUZA");
        LSecInfo->SetCaption("");
        BarMessage(ControlPanel::kNoMessage);
    } else if (x.state == TaskState::Paused) {
        HideSummary();
        x.state = x.savedState;
        x.countdown = PerTempo(x.savedCountdown);
        CenterPanel->Show();
        BarRestore(false);
    }
}

// ---- The module's forms -------------------------------------------------------------------------

namespace {

// The module's own application, screen and backend, kept while the host's are in use.
struct SavedToolkit {
    // Needed beside the pointers because each of them may rightly be null, which therefore cannot
    // mean that nothing has been saved.
    bool saved = false;
    TApplication* application = nullptr;
    TScreen* screen = nullptr;
    Backend* backend = nullptr;
};
SavedToolkit savedToolkit;

// A toolkit exception is shown with its own message, any other with an empty one; a null pointer
// takes the second path as well. Errors raised by the box itself are swallowed, since this already
// runs inside error handling.
void ShowInExceptionBox(TApplication* application, const std::exception* e) {
    try {
        if (const auto* ours = dynamic_cast<const Exception*>(e))
            application->ShowException(*ours);
        else
            application->ShowException(Exception(""));
    } catch (...) {
    }
}

}  // namespace

int CreateModuleForms(TApplication* application, TScreen* screen, TTolvamirPanelForm*& panelForm,
                      TTolvamirMainForm*& mainForm) {
    // Saved on the first call only. A later call would find the host's objects in the globals and
    // store them as the module's own.
    if (!savedToolkit.saved) {
        savedToolkit.screen = Screen;
        savedToolkit.application = Application;
        savedToolkit.backend = CurrentBackendOrNull();
        savedToolkit.saved = true;
    }
    // Runs even for a null application, which is rejected only afterwards; the module's own
    // objects are already saved by then, so RestoreModuleToolkit can bring them back.
    AdoptApplication(application, screen);
    mainForm = nullptr;
    panelForm = nullptr;
    if (!application) return -1;
    try {
        // The window's constructor loads the material, which writes the level counts into the
        // settings form: that form must exist first.
        application->CreateForm(panelForm);
        application->CreateForm(mainForm);
        // An unusable window gives -1 although both forms exist and both pointers are set, so the
        // caller still has to call DestroyModuleForms.
        return mainForm->Usable() ? 0 : -1;
    } catch (const std::exception& e) {
        ShowInExceptionBox(application, &e);
    } catch (...) {
        ShowInExceptionBox(application, nullptr);
    }
    return -1;
}

// Blocks until the window closes and returns 0 then; a missing window or any exception gives -1.
// No exception leaves this function.
int RunTraining(TTolvamirMainForm* mainForm, int32_t hostValue1, int32_t hostValue2) {
    if (!mainForm) return -1;
    std::string message;  // a toolkit exception's own message; any other exception shows empty
    try {
        mainForm->PrepareResults(hostValue1, hostValue2);
        mainForm->ShowModal();
        return 0;
    } catch (const Exception& e) {
        message = e.Message();
    } catch (...) {
    }
    // Showing the message and closing the window are guarded separately, so a failure of the
    // message box does not keep the window from being closed.
    try {
        ShowMessage(message);
    } catch (...) {
    }
    try {
        mainForm->Close();
    } catch (...) {
    }
    return -1;
}

// The settings form goes first; the window's destructor only detaches it and does not use it. Each
// caller's pointer is cleared before its form is deleted, so a second call finds null and does
// nothing.
void DestroyModuleForms(TTolvamirPanelForm*& panelForm, TTolvamirMainForm*& mainForm) {
    try {
        if (TTolvamirPanelForm* form = panelForm) {
            panelForm = nullptr;
            delete form;
        }
        if (TTolvamirMainForm* form = mainForm) {
            mainForm = nullptr;
            delete form;
        }
    } catch (...) {
    }
}

// The panel still belongs to the settings form, so the pointer is valid only until
// DestroyModuleForms.
TPanel* SettingsPanelOf(TTolvamirPanelForm* panelForm) {
    return panelForm ? panelForm->Panel_Tolvamir : nullptr;
}

void SetHostCallback(TTolvamirMainForm* mainForm, TRN_CALLBACK callback) {
    if (mainForm) mainForm->SetHostCallback(callback);
}

// Unlike SetHostCallback, which ignores a missing window silently, this reports it with -1.
int SetAnswerCallback(TTolvamirMainForm* mainForm, TRN_ANSWER_CALLBACK callback) {
    if (!mainForm) return -1;
    mainForm->SetAnswerCallback(callback);
    return 0;
}

// The caller must fill in state->size first, as it limits how much is written. The state is built
// in a full local record and only min(caller's size, own size) bytes are copied, so a caller with
// a shorter record gets its leading part. The size in the copy tells how many bytes were filled.
int DescribeTrainingState(const TTolvamirMainForm* mainForm, TRN_STATE* state) {
    if (!mainForm || !state || state->size < 8) return -1;
    TRN_STATE s;
    // Zeroes the whole record, so fields that DescribeState leaves alone and the padding do not
    // carry stray memory to the caller.
    std::memset(&s, 0, sizeof s);
    mainForm->DescribeState(s);
    s.size = std::min<uint32_t>(state->size, sizeof s);
    s.version = TRN_STATE_VERSION;
    std::memcpy(state, &s, s.size);
    return 0;
}

// Does nothing before the first CreateModuleForms. The saved values are kept afterwards, so this
// can be called again after the host's objects have been adopted once more.
void RestoreModuleToolkit() {
    if (!savedToolkit.saved) return;
    Screen = savedToolkit.screen;
    Application = savedToolkit.application;
    SetCurrentBackend(savedToolkit.backend);
}
