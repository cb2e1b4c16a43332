#include "window/Tolvamirform.h"

#include <cmath>
#include <exception>

#include "settings/Panelcont.h"
#include "support/Log.h"
#include "toolkit/Backend.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Exception.h"
#include "toolkit/Random.h"
#include "toolkit/SysUtils.h"

// The summary panel is built by its own unit; until that unit is part of the build the window
// runs without one (the pause summary then shows nothing).
#if __has_include("summary/Infopanel.h")
#include "summary/Infopanel.h"
#define TVX_HAS_SUMMARY_PANEL 1
#endif

namespace {

constexpr TColor kBackground = 10801789;  // (125, 210, 164), a light green
constexpr TColor kTileBrush = 15859198;   // (254, 253, 241)
constexpr TColor kRingPen = 256508;       // (252, 233, 3), a yellow
constexpr TColor kDarkGreen = 32768;      // (0, 128, 0)

// OLE date of 1970-01-01.
constexpr double kUnixEpoch = 25569.0;

std::string Numbered(const char* base, int k) {
    return base + IntToStr(k);
}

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

TTimer* MakeTimer(TComponent* owner, const std::string& name, int interval) {
    auto* t = new TTimer(owner);
    t->SetName(name);
    t->SetEnabled(false);
    t->SetInterval(interval);
    return t;
}

bool ValidRowTile(int row, int tile) {
    return row >= 0 && row < 2 && tile >= 0 && tile < TileControls::kTiles;
}

}  // namespace

// ---- TileControls -------------------------------------------------------------------------------

TLabel* TileControls::Label(int row, int tile) const {
    if (!ValidRowTile(row, tile)) return nullptr;
    return row == 0 ? captionLabels[static_cast<size_t>(tile)] : frameLabels[static_cast<size_t>(tile)];
}

TShape* TileControls::FrameShape(int row, int tile) const {
    if (!ValidRowTile(row, tile)) return nullptr;
    return frameShapes[static_cast<size_t>(row)][static_cast<size_t>(tile)];
}

TPanel* TileControls::TilePanel(int row, int tile) const {
    if (!ValidRowTile(row, tile)) return nullptr;
    return tilePanels[static_cast<size_t>(row)][static_cast<size_t>(tile)];
}

uint32_t SeedOfTime(double now) {
    const double seconds = std::floor((now - kUnixEpoch) * 86400.0);
    if (!std::isfinite(seconds)) return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(std::fmod(seconds, 4294967296.0))));
}

// ---- Construction -------------------------------------------------------------------------------

TTolvamirMainForm::TTolvamirMainForm(TComponent* owner) : TForm(owner) {
    CreateDesignedComponents();
    windowStartTime = 0.0;
    taskStartTime = 0.0;

    // The settings form is created first, by the same owner; the engine reads the settings from
    // it, writes level changes back into it, and the loader writes the level counts into it.
    if (owner)
        for (int i = 0; i < owner->ComponentCount() && !panelForm; ++i)
            panelForm = dynamic_cast<TTolvamirPanelForm*>(owner->Components(i));
    engine.view = this;
    engine.AttachPanel(panelForm);

    FillTileControls();
    for (TLabel* l : Label) l->SetCaption("");
    LabelZdanie->SetCaption("");

    tempo = 1;
    secondsSincePlay = 0;
    autoRepeatPending = true;
    countNextPlay = false;

    RandSeed(SeedOfTime(Now()));

    loadFailed = false;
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
    engine.view = nullptr;
}

void TTolvamirMainForm::CreateDesignedComponents() {
    SetName("TolvamirMainForm");
    SetBorderStyle(TFormBorderStyle::bsNone);
    SetPosition(TPosition::poScreenCenter);
    SetColor(kBackground);
    Font()->SetName("Arial");
    Font()->SetHeight(-11);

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
    for (int k = 1; k <= 6; ++k)
        PanelRamka[k - 1] = MakePanel(this, CenterPanel, Numbered("Panel", 10 + k), kDarkGreen);
    for (int k = 1; k <= 6; ++k) {
        TPanel* p = MakePanel(this, CenterPanel, Numbered("PRys", k), kBackground);
        p->SetParentColor(true);
        PRys[k - 1] = p;
        ShapeRys[k - 1] = MakeTileShape(this, p, Numbered("Shape", 10 + k));
        auto* image = new TImage(this);
        image->SetName(Numbered("Image", k));
        image->SetParent(p);
        image->SetAlign(TAlign::alClient);
        image->SetCenter(true);
        image->SetStretch(true);
        Image[k - 1] = image;
    }

    TimerSec = MakeTimer(this, "TimerSec", 1000);
    TimerOpoznienie = MakeTimer(this, "TimerOpoznienie", 200);
    TimerTics = MakeTimer(this, "TimerTics", 500);
    TimerSignal = MakeTimer(this, "TimerSignal", 100);

    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
}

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

void TTolvamirMainForm::CreateSummaryPanel() {
#ifdef TVX_HAS_SUMMARY_PANEL
    infoPanel = new InfoPanel(this);
    infoPanel->SetParent(this);
    infoPanel->Hide();
#endif
}

// ---- Engine view --------------------------------------------------------------------------------

void TTolvamirMainForm::ShowTrainingEnd(const std::string& info) {
    LInfo->SetCaption(info);
    LSecInfo->SetCaption("");
    CenterPanel->Hide();
    // The control bar's message is cleared by the bar once it exists.
}

// ---- Closing ------------------------------------------------------------------------------------

void TTolvamirMainForm::FormClose(TObject* sender, TCloseAction& action) {
    engine.AggregateSegment();
    engine.AggregateTraining();
    const TRN_RESULTS& r = engine.results;
    const double percent = r.total >= engine.settings.minTasks ? 99.0 : 0.0;
    const std::string line = "Ekranow=" + IntToStr(r.total) + ";" + "CzasPracy=" + TimeToStr(r.workTime) + ";" +
                             "Percent=" + FloatToStr(percent) + ";" + "UsrBreak=" + (userBreak ? "1" : "0") + ";" +
                             "Props=" + r.props.str() + "Script=" + r.script.str() + ";";
    LogWrite(kLogModule, Pl("Zamknięcie: ") + line);

    engine.DeliverResults(percent, userBreak, hostCallback);

    TimerSec->SetEnabled(false);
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

// ---- The module's forms -------------------------------------------------------------------------

namespace {

// The module's own application, screen and backend, kept while the host's are in use.
struct SavedToolkit {
    bool saved = false;
    TApplication* application = nullptr;
    TScreen* screen = nullptr;
    Backend* backend = nullptr;
};
SavedToolkit savedToolkit;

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
    if (!savedToolkit.saved) {
        savedToolkit.screen = Screen;
        savedToolkit.application = Application;
        savedToolkit.backend = CurrentBackendOrNull();
        savedToolkit.saved = true;
    }
    AdoptApplication(application, screen);
    mainForm = nullptr;
    panelForm = nullptr;
    if (!application) return -1;
    try {
        // The window's constructor loads the material, which writes the level counts into the
        // settings form: that form must exist first.
        application->CreateForm(panelForm);
        application->CreateForm(mainForm);
        return mainForm->engine.archive.status != 0 || mainForm->loadFailed ? -1 : 0;
    } catch (const std::exception& e) {
        ShowInExceptionBox(application, &e);
    } catch (...) {
        ShowInExceptionBox(application, nullptr);
    }
    return -1;
}

int RunTraining(TTolvamirMainForm* mainForm, int32_t hostValue1, int32_t hostValue2) {
    if (!mainForm) return -1;
    std::string message;  // a toolkit exception's own message; any other exception shows empty
    try {
        TRN_RESULTS& results = mainForm->engine.results;
        ResetResults(results);
        results.hostValue1 = hostValue1;
        results.hostValue2 = hostValue2;
        mainForm->ShowModal();
        return 0;
    } catch (const Exception& e) {
        message = e.Message();
    } catch (...) {
    }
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

TPanel* SettingsPanelOf(TTolvamirPanelForm* panelForm) {
    return panelForm ? panelForm->Panel_Tolvamir : nullptr;
}

void SetHostCallback(TTolvamirMainForm* mainForm, TRN_CALLBACK callback) {
    if (mainForm) mainForm->hostCallback = callback;
}

void RestoreModuleToolkit() {
    if (!savedToolkit.saved) return;
    Screen = savedToolkit.screen;
    Application = savedToolkit.application;
    SetCurrentBackend(savedToolkit.backend);
}
