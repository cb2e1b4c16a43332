#pragma once
#include <array>
#include <string>

#include "engine/Enginelinks.h"
#include "engine/Tolvamir.h"
#include "module/ScriptTypes.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/Forms.h"
#include "toolkit/StdCtrls.h"

class ControlPanel;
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
class TTolvamirMainForm : public TForm, public TrainingView {
public:
    // Builds the designed components, seeds the random generator from the clock, loads the
    // material and, when that succeeded, creates the hidden summary panel and checks the archive's
    // resources. loadFailed tells whether the material could not be loaded.
    explicit TTolvamirMainForm(TComponent* owner);
    ~TTolvamirMainForm() override;

    // TrainingView: the end-of-training message over the hidden centre panel.
    void ShowTrainingEnd(const std::string& info) override;

    // Runs whenever the window closes: aggregates the answers, logs the closing line and hands the
    // results to the host callback.
    void FormClose(TObject* sender, TCloseAction& action);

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
    double windowStartTime = 0.0;  // time of day the window was shown
    double taskStartTime = 0.0;    // time of day the task was shown
    int secondsSincePlay = 0;
    bool autoRepeatPending = true;
    bool countNextPlay = false;
    TRN_CALLBACK hostCallback = nullptr;  // set by SetCallbackFunction; null: no callback
    CTolvamir engine;
    TileControls tileControls;
    bool loadFailed = false;
    int startLevelNumber = 0;  // 1-based level number handed to the pause summary
    ControlPanel* controlPanel = nullptr;

    // The settings form this window reads and writes (not owned; null when there is none).
    TTolvamirPanelForm* panelForm = nullptr;

private:
    void CreateDesignedComponents();
    void FillTileControls();
    void CreateSummaryPanel();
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
// Puts the module's own application, screen and backend back, if CreateModuleForms saved them.
void RestoreModuleToolkit();

// The seed the window gives the random generator: whole seconds since 1970-01-01 of the local
// date and time `now`, modulo 2^32.
uint32_t SeedOfTime(double now);
