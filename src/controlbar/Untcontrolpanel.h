#pragma once
#include <array>
#include <string>
#include <vector>

#include "archive/RESDATFILE.h"
#include "toolkit/Buttons.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/StdCtrls.h"

class CClock;

// A speed button that paints itself: its colour inside a 3-pixel margin, the caption centred in
// its canvas font (Canvas()->Font, which the layouts set to Arial and size), and a frame of
// frameWidth pixels in frameColor. 100 x 20, button-face colour at creation.
class ControlButton : public TSpeedButton {
public:
    explicit ControlButton(TComponent* owner);

    int frameWidth = 1;     // pen width of the frame
    TColor frameColor = 0;  // colour of the frame

protected:
    void Paint() override;
};

// The control bar across the bottom of the exercise window: the answer buttons of a layout, the
// speaker picture (replays the word), the segment clock and the information panel, or instead of
// all of them one large message. It knows nothing of the exercise: the window builds it, fills it
// and attaches its own handlers.
//
// Every control the bar creates is owned by the bar and freed by ClearControls, by the next Build
// and by the bar's destruction. The bar opens its own reader of the resource archive for the
// speaker and clock bitmaps; an archive that cannot be opened only leaves them without pictures.
class ControlPanel : public TPanel {
public:
    // Button slots, by slot number.
    enum Slot { kTak = 0, kNie = 1, kGotowe = 2, kDobrze = 3, kZle = 4, kMinalCzas = 5, kDalej = 6, kNext = 8 };
    // Handler kinds of SetHandler.
    enum HandlerKind {
        hDobrze = 0,
        hZle = 1,
        hMinalCzas = 2,
        hSpeaker = 3,
        hDalej = 4,
        hTak = 5,
        hNie = 6,
        hGotowe = 7,
        hNext = 8
    };
    // Message kinds of ShowBarMessage: "DOBRZE", "ŹLE", "MINĄŁ CZAS", "PROSZĘ POPRAWIĆ",
    // "PRAWIDŁOWE WYKONANIE", and kNoMessage, which leaves the bar blank.
    enum MessageKind {
        kMsgDobrze = 0,
        kMsgZle = 1,
        kMsgMinalCzas = 2,
        kMsgPoprawic = 3,
        kMsgPrawidlowe = 4,
        kNoMessage = 5
    };

    // archivePath: CP1250, "/" between folders.
    ControlPanel(TComponent* owner, const std::string& archivePath);
    ~ControlPanel() override;

    // Frees every child control and empties the button slots, the speaker, the clock, the message
    // label, the information panel and its labels.
    void ClearControls();
    // Clears the bar, then builds layout `kind` (0..14; any other kind leaves the bar empty) for the
    // bar's current size. percent is the share of the bar width kept at the right end for the
    // clock and the speaker (at least 10 is used). The information panel is built when infoOn.
    void Build(int kind, bool speakerWanted, bool clockWanted, int percent, bool messageBold, bool buttonsBold);

    // Hides every child and shows one large message of kind 0..5 (see MessageKind), centred, its
    // font fitted to "PROSZĘ POPRAWIĆ" so that all messages share one size. Any other kind shows
    // "PROSZĘ POPRAWIĆ" in the default colour.
    void ShowBarMessage(int kind);
    void RemoveBarMessage();
    // Removes the message; all = true shows every child and clears the hidden marks, all = false
    // shows only the children without a hidden mark (the speaker or clock stay as they were hidden).
    void RestoreControls(bool all);
    // Hide and set the hidden mark / show and clear it; nothing when the control does not exist.
    void HideSpeaker();
    void ShowSpeaker();
    void HideClock();
    void ShowClock();
    void SetClockFill(float fraction);

    // Applied to every ControlButton on the bar.
    void SetButtonColor(TColor color);
    // Font colours by button name (green TAK and DOBRZE, red NIE and ŹLE, blue for the others
    // named in the layouts), defaultColor for any other name; both the font and the canvas font.
    void SetButtonFontColors(TColor defaultColor);
    void SetButtonFrameWidth(int width);
    // Click handler of a control (see HandlerKind); nothing when the layout has no such control.
    void SetHandler(int kind, TNotifyEvent handler);
    // The bar and every control on it, at any depth.
    void SetCursorAll(TCursor cursor);

    // -1 counts as 1. 0 none, 1 the level number only, 2 everything; takes effect at the next Build
    // (0 builds no information panel).
    void SetInfoMode(int mode);
    // Text of the value label of information slot 1..7 (module name, working time, remaining time,
    // level, right answers, wrong answers, the large level number), when it exists.
    void SetInfo(int slot, const std::string& text);

    // Parts of Build, public for the layouts of other exercises. The information panel's width
    // follows the bar's width (a fifth up to 800, a sixth up to 1024, a seventh up to 1280, else an
    // eighth); the rows' font and spacing follow the height of the bar's parent, the exercise
    // window (up to 600, up to 768, above: bold); a bar without a parent counts as a small window.
    void CreateInfoPanel();
    void AddInfoRow(int slot, const std::string& caption);
    void ApplyInfoMode();
    // Fits the canvas fonts of up to four buttons together: all start at size 1 and grow by one per
    // pass while "caption." stays narrower than maxWidth and lower than maxHeight; the pass in which
    // the first of them reaches a limit is the last.
    void FitButtonFonts(const std::vector<ControlButton*>& fitted, int maxWidth, int maxHeight);

    // Whether a child carries the hidden mark (set by HideSpeaker / HideClock).
    bool HiddenMark(const TControl* child) const;

    bool messageBold = false;
    bool buttonsBold = false;
    float margin = 0.06f;  // relative margin
    RESDATFILE archive;
    std::array<ControlButton*, 9> buttons{};  // by slot; slot 7 is never filled
    TImage* speaker = nullptr;                // "std\_głośnik.bmp"
    CClock* clock = nullptr;
    TLabel* messageLabel = nullptr;  // while a message is shown
    int sidePercent = 10;            // at least 10
    bool infoOn = true;
    TPanel* infoPanel = nullptr;  // "PanelInfo"
    // "LabelNazwa", "LabelModuleName", "LabelCzasMiniony", "LabelTimeExpired", "LabelCzasPozostaly",
    // "LabelTimeLeft", "LabelPoziomTrudn", "LabelLevel", "LabelPoprawne", "LabelCorrect",
    // "LabelBledne", "LabelFailed", "LabelLevelNumber": caption and value of slots 1..6, then the
    // value of slot 7.
    std::array<TLabel*, 13> infoLabels{};
    int infoMode = 1;

private:
    struct ButtonDef {
        int slot;
        const char* caption;  // UTF-8
    };
    ControlButton* MakeButton(int slot, const std::string& caption);
    void GivePressColours(ControlButton* b);
    // The side zone's width: sidePercent of the bar's width (100 at most).
    int SideWidth() const;
    // The clock at the far right, then the speaker left of it, squares of side S from `top`; xr
    // moves left past each. Answers the final xr.
    int PlaceSquares(bool speakerWanted, bool clockWanted, int S, int xr, int top);
    void BuildCentred(const ButtonDef& mainDef, const std::vector<ButtonDef>& stacked, const ButtonDef* sideLeft,
                      bool speakerWanted, bool clockWanted);
    void BuildSideZone(const std::vector<ButtonDef>& defs, double heightFactor, bool squaresAbove, bool speakerWanted,
                       bool clockWanted);
    void BuildInfo();

    std::vector<const TControl*> hiddenMarks_;
    // The message font's fitting, which measures the text at every size on the way: it depends
    // only on the limits, the style and the screen's resolution, so the last one is remembered.
    struct MessageFit {
        int wMax = -1, hMax = -1, ppi = 0;
        bool bold = false;
        int size = 0;  // where the growing stopped
    };
    MessageFit messageFit_;
};
