#include "controlbar/Untcontrolpanel.h"

#include <algorithm>

#include "controlbar/Cclockmsz.h"
#include "toolkit/Cp1250.h"

namespace {

constexpr TColor kBarColour = 13871749;        // RGB 133, 170, 211
constexpr TColor kInfoPanelColour = 13740163;  // RGB 131, 168, 209
constexpr TColor kNewButtonColour = 65280;     // bright green until the window recolours
constexpr TColor kPressedColour = 65535;       // yellow
constexpr TColor kReleasedColour = 16777215;   // white
constexpr TColor kGreen = 32768, kRed = 255, kBlue = 16711680, kBlack = 0;

// Font sizes grow one point at a time while a text still fits; the face's em height stops
// growing at 2048 pixels, so an absurdly large bar must not keep the loop going for ever.
constexpr int kMaxFontSize = 1536;

// Indexed by slot, with an empty name holding place 7. ButtonFontColour recognises buttons by
// these names, so the two must agree.
const char* const kSlotNames[9] = {"PTak", "PNie", "PGotowe", "PDobrze", "PZle", "PMinalCzas", "PDalej", "", "PNext"};

struct InfoRow {
    const char* captionName;
    const char* valueName;
    int valueLeft;
    TColor valueColour;
};
// Slots 1..6; slot 7 is the large level number alone.
constexpr InfoRow kInfoRows[6] = {
    {"LabelNazwa", "LabelModuleName", 60, kBlue},        {"LabelCzasMiniony", "LabelTimeExpired", 100, kBlue},
    {"LabelCzasPozostaly", "LabelTimeLeft", 100, kBlue}, {"LabelPoziomTrudn", "LabelLevel", 136, kBlue},
    {"LabelPoprawne", "LabelCorrect", 136, kGreen},      {"LabelBledne", "LabelFailed", 136, kRed},
};
// Rows 1 to 6 take two places each, 0 to 11, so the level number comes at 12.
constexpr int kLevelNumberLabel = 12;

int Trunc(long double v) {
    return static_cast<int>(v);
}

// A product with a decimal constant: the constant as the nearest double, the product formed in
// extended precision, so that 100 x 0.42 comes out just below 42 and truncates to 41.
long double Times(int v, double constant) {
    return static_cast<long double>(v) * constant;
}

TFontStyles Bold(bool bold) {
    return bold ? TFontStyles(fsBold) : TFontStyles(0);
}

void UseArial(TFont& font, int size, bool bold) {
    font.SetName("Arial");
    font.SetSize(size);
    font.SetStyle(Bold(bold));
}

// Ties the colour to the component name rather than the caption, so a changed text keeps its
// colour. An unlisted name gets the fallback.
TColor ButtonFontColour(const std::string& name, TColor fallback) {
    if (name == "PTak" || name == "PDobrze") return kGreen;
    if (name == "PNie" || name == "PZle") return kRed;
    if (name == "PGotowe" || name == "PMinalCzas" || name == "PDalej" || name == "PNext") return kBlue;
    return fallback;
}

// Sets the control and, when it is a windowed one, goes down through its children; other controls
// end the recursion.
void SetCursorTree(TControl& c, TCursor cursor) {
    c.SetCursor(cursor);
    if (auto* w = dynamic_cast<TWinControl*>(&c))
        for (TControl* child : w->ControlList()) SetCursorTree(*child, cursor);
}

}  // namespace

// ---- ControlButton ------------------------------------------------------------------------------

ControlButton::ControlButton(TComponent* owner) : TSpeedButton(owner) {
    SetColor(clBtnFace);
    SetBounds(Left(), Top(), 100, 20);
}

void ControlButton::Paint() {
    TCanvas& c = *Canvas();
    const int width = Width(), height = Height();
    c.Brush.Style = TBrushStyle::bsSolid;
    c.Brush.Color = Color();
    c.FillRect({3, 3, width - 3, height - 3});

    const TSize ext = c.TextExtent(Caption());
    // A clear brush keeps the text from painting a box behind itself. It stays in force for
    // Rectangle below, which would otherwise fill over the caption.
    c.Brush.Style = TBrushStyle::bsClear;
    c.TextOut((width - ext.cx) / 2, (height - ext.cy) / 2, Caption());

    c.Pen.Color = frameColor;
    c.Pen.Width = frameWidth;
    c.Pen.Style = TPenStyle::psSolid;
    // The pen is centred on its line, so the frame moves in by half its width: at 4 pixels the
    // line runs 2 pixels inside the edge.
    const int w = frameWidth / 2;
    c.Rectangle(w, w, width - w, height - w);
}

// ---- ControlPanel: creation and clearing --------------------------------------------------------

ControlPanel::ControlPanel(TComponent* owner, const std::string& archivePath) : TPanel(owner), archive(archivePath) {
    SetBevelWidth(1);
    SetBevelInner(bvRaised);
    SetBevelOuter(bvSpace);
    SetColor(kBarColour);
}

ControlPanel::~ControlPanel() {
    // Has to happen in the body: the clock holds a pointer to the member archive, which is
    // destroyed once the body has ended.
    ClearControls();
}

void ControlPanel::ClearControls() {
    // The clock frees its segment images and the information panel its labels.
    while (ControlCount() > 0) delete Controls(ControlCount() - 1);
    buttons.fill(nullptr);
    speaker = nullptr;
    clock = nullptr;
    messageLabel = nullptr;
    infoPanel = nullptr;
    infoLabels.fill(nullptr);
    hiddenMarks_.clear();
}

// ---- Messages and visibility --------------------------------------------------------------------

void ControlPanel::ShowBarMessage(int kind) {
    RemoveBarMessage();
    for (TControl* child : ControlList()) child->Hide();

    // 0.58 of the bar's size with the margin 0.06.
    const int wMax = Trunc(Width() - 7.0L * margin * Width());
    const int hMax = Trunc(Height() - 7.0L * margin * Height());
    const int ppi = GraphicsPixelsPerInch();
    const bool fitKnown = messageFit_.wMax == wMax && messageFit_.hMax == hMax && messageFit_.bold == messageBold &&
                          messageFit_.ppi == ppi;

    messageLabel = new TLabel(this);
    // With the fit known nothing needs measuring on the way: the label sizes itself once, complete.
    if (fitKnown) messageLabel->SetAutoSize(false);
    messageLabel->SetParent(this);
    messageLabel->Hide();
    UseArial(*messageLabel->Font(), 1, messageBold);
    messageLabel->SetCaption(Pl("PROSZĘ POPRAWIĆ"));

    int size = 1;
    if (fitKnown) {
        size = messageFit_.size;
    } else {
        while (messageLabel->Width() < wMax && messageLabel->Height() < hMax && size < kMaxFontSize)
            messageLabel->Font()->SetSize(++size);
        messageFit_ = {wMax, hMax, ppi, messageBold, size};
    }
    // One step back below the limit; a bar too small for even size 2 keeps size 1.
    messageLabel->Font()->SetSize(std::max(size - 1, 1));
    messageLabel->Show();

    struct Message {
        const char* text;
        TColor colour;
    };
    static const Message kMessages[5] = {
        {"DOBRZE", kGreen},
        {"ŹLE", kRed},
        {"MINĄŁ CZAS", kBlack},
        {"PROSZĘ POPRAWIĆ", kBlack},
        {"PRAWIDŁOWE WYKONANIE", kBlack},
    };
    if (kind >= 0 && kind < 5) {
        messageLabel->SetCaption(Pl(kMessages[kind].text));
        messageLabel->Font()->SetColor(kMessages[kind].colour);
    } else if (kind == kNoMessage) {
        messageLabel->Hide();
    }
    messageLabel->SetAutoSize(true);
    messageLabel->SetBounds((Width() - messageLabel->Width()) / 2, (Height() - messageLabel->Height()) / 2,
                            messageLabel->Width(), messageLabel->Height());
}

void ControlPanel::RemoveBarMessage() {
    if (!messageLabel) return;
    messageLabel->Hide();
    delete messageLabel;
    messageLabel = nullptr;
}

void ControlPanel::RestoreControls(bool all) {
    // The label is a child too, so it must go before the loop shows the children.
    RemoveBarMessage();
    // With all false, controls hidden by HideSpeaker or HideClock stay hidden; with all true they
    // return and their marks are dropped.
    for (TControl* child : ControlList())
        if (all || !HiddenMark(child)) child->Show();
    if (all) hiddenMarks_.clear();
}

bool ControlPanel::HiddenMark(const TControl* child) const {
    return std::find(hiddenMarks_.begin(), hiddenMarks_.end(), child) != hiddenMarks_.end();
}

// The mark makes the hiding outlast a later RestoreControls(false). It is entered once however
// often this is called.
void ControlPanel::HideSpeaker() {
    if (!speaker) return;
    speaker->Hide();
    if (!HiddenMark(speaker)) hiddenMarks_.push_back(speaker);
}

void ControlPanel::ShowSpeaker() {
    if (!speaker) return;
    speaker->Show();
    std::erase(hiddenMarks_, speaker);
}

void ControlPanel::HideClock() {
    if (!clock) return;
    clock->Hide();
    if (!HiddenMark(clock)) hiddenMarks_.push_back(clock);
}

void ControlPanel::ShowClock() {
    if (!clock) return;
    clock->Show();
    std::erase(hiddenMarks_, clock);
}

void ControlPanel::SetClockFill(float fraction) {
    if (clock) clock->SetFill(fraction);
}

// ---- Buttons, handlers, cursor ------------------------------------------------------------------

void ControlPanel::SetButtonColor(TColor color) {
    for (TControl* child : ControlList())
        if (auto* b = dynamic_cast<ControlButton*>(child)) {
            b->SetColor(color);
            b->Invalidate();
        }
}

void ControlPanel::SetButtonFontColors(TColor defaultColor) {
    for (TControl* child : ControlList())
        if (auto* b = dynamic_cast<ControlButton*>(child)) {
            const TColor colour = ButtonFontColour(b->Name(), defaultColor);
            b->Font()->SetColor(colour);
            // Paint draws with the canvas font, so it must change along with the control's own.
            b->Canvas()->Font.SetColor(colour);
            b->Invalidate();
        }
}

void ControlPanel::SetButtonFrameWidth(int width) {
    for (TControl* child : ControlList())
        if (auto* b = dynamic_cast<ControlButton*>(child)) {
            b->frameWidth = width;
            b->Invalidate();
        }
}

// Turns a handler kind into a button slot through the table; hSpeaker goes to the speaker picture
// instead and does not read it. A control the current layout lacks is skipped, and as Build makes
// new controls, handlers must be set again after it.
void ControlPanel::SetHandler(int kind, TNotifyEvent handler) {
    static constexpr int kSlotOfKind[9] = {kDobrze, kZle, kMinalCzas, -1, kDalej, kTak, kNie, kGotowe, kNext};
    if (kind < 0 || kind > 8) return;
    TControl* target = kind == hSpeaker ? static_cast<TControl*>(speaker) : buttons[kSlotOfKind[kind]];
    if (target) target->OnClick = std::move(handler);
}

void ControlPanel::SetCursorAll(TCursor cursor) {
    SetCursorTree(*this, cursor);
}

// ---- Information panel --------------------------------------------------------------------------

void ControlPanel::SetInfoMode(int mode) {
    // Records the mode; BuildInfo acts on it at the next Build. -1 counts as 1, and 0 turns the
    // panel off.
    if (mode == -1) mode = 1;
    infoMode = mode;
    infoOn = mode != 0;
}

void ControlPanel::SetInfo(int slot, const std::string& text) {
    int index = -1;
    // Value labels stand at odd places: slot 3 gives 2 * 2 + 1 = 5. Slots outside 1 to 7 leave
    // index at -1 and change nothing.
    if (slot >= 1 && slot <= 6) index = 2 * (slot - 1) + 1;
    if (slot == 7) index = kLevelNumberLabel;
    if (index >= 0 && infoLabels[index]) infoLabels[index]->SetCaption(text);
}

void ControlPanel::CreateInfoPanel() {
    const int W = Width();
    infoPanel = new TPanel(this);
    infoPanel->SetName("PanelInfo");
    infoPanel->SetParent(this);
    infoPanel->SetCaption("");
    infoPanel->Font()->SetName("Arial");
    infoPanel->SetColor(kInfoPanelColour);
    // Wider bars give the panel a smaller share: 1024 pixels give 1024 / 6 = 170, and 1280 give
    // 1280 / 7 = 182.
    const int divisor = W <= 800 ? 5 : W <= 1024 ? 6 : W <= 1280 ? 7 : 8;
    infoPanel->SetBounds(8, 8, W / divisor, Height() - 16);
    infoPanel->SetBevelInner(bvLowered);
    infoPanel->SetBevelOuter(bvNone);
    infoPanel->SetBevelWidth(1);
    infoPanel->Show();
    infoPanel->BringToFront();
}

void ControlPanel::AddInfoRow(int slot, const std::string& caption) {
    if (!infoPanel || slot < 1 || slot > 7) return;
    // Font size and row spacing follow the parent's height. Without a parent it counts as 0 and
    // takes the smallest case.
    const int P = Parent() ? Parent()->Height() : 0;  // the exercise window
    const int clientH = ClientHeight();
    const int panelW = infoPanel->Width(), panelH = infoPanel->Height();

    int size = 8, rowTop = 0;
    const bool bold = P > 768;
    if (P <= 600) {
        size = 7;
        rowTop = clientH / 64 + (panelH / 7 + 1) * (slot - 1);
    } else if (P <= 768) {
        rowTop = clientH / 32 + (panelH / 7 + 1) * (slot - 1);
    } else {
        // Multiplying before dividing keeps the rounding from adding up: for a panel height of
        // 100, slot 7 gives 600 / 7 = 85, not 6 * 14 = 84.
        rowTop = ((slot - 1) * panelH) / 7 + clientH / 16;
    }

    // Six rows of a sample text must fit the panel's height.
    {
        // A local label, so it leaves the panel at the end of the block, before the real labels
        // are made. The size steps down until the text fits or the size reaches 1.
        TLabel probe(this);
        probe.SetName("LabelTestCzcionki");
        probe.SetParent(infoPanel);
        probe.SetCaption("Tevuno - panel kontrolny");
        UseArial(*probe.Font(), size, false);
        while (probe.Height() > panelH / 6 && size > 1) probe.Font()->SetSize(--size);
    }

    if (slot <= 6) {
        const InfoRow& row = kInfoRows[slot - 1];
        auto* name = new TLabel(this);
        name->SetName(row.captionName);
        name->SetParent(infoPanel);
        name->SetCaption(caption);
        UseArial(*name->Font(), size, bold);
        name->SetBounds(8, rowTop, name->Width(), name->Height());

        auto* value = new TLabel(this);
        value->SetName(row.valueName);
        value->SetParent(infoPanel);
        value->SetCaption("");
        UseArial(*value->Font(), size, bold);
        value->Font()->SetColor(row.valueColour);
        value->SetAutoSize(false);  // keeps the height of one line of its font
        value->SetBounds(row.valueLeft, rowTop, panelW - row.valueLeft - 2, value->Height());

        // Pairs lie side by side, caption first: slot 2 fills places 2 and 3. SetInfo relies on
        // this order.
        infoLabels[2 * (slot - 1)] = name;
        infoLabels[2 * (slot - 1) + 1] = value;
    } else {
        auto* level = new TLabel(this);
        level->SetName("LabelLevelNumber");
        level->SetParent(infoPanel);
        level->SetCaption("");
        UseArial(*level->Font(), 4 * size, true);
        level->Font()->SetColor(kBlue);
        level->SetAutoSize(false);
        level->SetAlignment(TAlignment::taCenter);
        level->SetBounds(4, panelH / 2 - level->Height() / 2, panelW - 8, level->Height());
        infoLabels[kLevelNumberLabel] = level;
    }
}

void ControlPanel::ApplyInfoMode() {
    // The modes address the labels without further tests, so one missing label ends the method
    // with everything as it was.
    for (TLabel* l : infoLabels)
        if (!l) return;
    switch (infoMode) {
        case 0:
            for (TLabel* l : infoLabels) l->Hide();
            break;
        case 1:
            for (TLabel* l : infoLabels) l->Hide();
            infoLabels[kLevelNumberLabel]->Show();
            break;
        case 2:
            for (TLabel* l : infoLabels) l->Show();
            infoLabels[kLevelNumberLabel]->Hide();
            break;
        default:
            break;
    }
}

void ControlPanel::BuildInfo() {
    if (!infoOn) return;
    // The order matters: AddInfoRow does nothing without the panel, and ApplyInfoMode does nothing
    // until the seven slots are filled.
    CreateInfoPanel();
    static const char* const kCaptions[7] = {
        "Moduł:", "Czas pracy:", "Czas do końca:", "Poziom trudności:", "Odp. poprawne:", "Odp. błędne:", ""};
    for (int slot = 1; slot <= 7; ++slot) AddInfoRow(slot, Pl(kCaptions[slot - 1]));
    ApplyInfoMode();
}

// ---- Layouts ------------------------------------------------------------------------------------

ControlButton* ControlPanel::MakeButton(int slot, const std::string& caption) {
    auto* b = new ControlButton(this);
    b->SetName(kSlotNames[slot]);
    b->SetParent(this);
    b->SetCaption(caption);
    b->Font()->SetName("Arial");
    b->Canvas()->Font.SetName("Arial");
    b->SetColor(kNewButtonColour);
    buttons[slot] = b;
    return b;
}

// Uses the mouse events and leaves OnClick to SetHandler. The lambdas keep a plain pointer to the
// very button that stores them. After a press the button turns white, not back to its earlier
// colour.
void ControlPanel::GivePressColours(ControlButton* b) {
    b->OnMouseDown = [b](TObject*, TMouseButton, TShiftState, int, int) { b->SetColor(kPressedColour); };
    b->OnMouseUp = [b](TObject*, TMouseButton, TShiftState, int, int) { b->SetColor(kReleasedColour); };
}

void ControlPanel::FitButtonFonts(const std::vector<ControlButton*>& fitted, int maxWidth, int maxHeight) {
    for (ControlButton* b : fitted) {
        b->Canvas()->Font.SetSize(1);
        b->Font()->SetSize(1);
        if (buttonsBold) {
            b->Canvas()->Font.SetStyle(fsBold);
            b->Font()->SetStyle(fsBold);
        }
    }
    // The buttons grow together, one point per pass, until a pass finds one at its limit. Others
    // in that pass still grow: if one stops at 14, the rest may end at 15. An empty list must
    // start as finished, since nothing in the loop could end it.
    for (bool limitReached = fitted.empty(); !limitReached;) {
        for (ControlButton* b : fitted) {
            TFont& font = b->Canvas()->Font;
            const TSize ext = b->Canvas()->TextExtent(b->Caption() + ".");
            if (ext.cx < maxWidth && ext.cy < maxHeight && font.Size() < kMaxFontSize)
                font.SetSize(font.Size() + 1);
            else
                limitReached = true;
        }
    }
}

int ControlPanel::SideWidth() const {
    // More than the whole bar means nothing more, and keeps the product within range.
    return Width() * std::min(sidePercent, 100) / 100;
}

// Works leftwards from xr: the clock, when wanted, takes the right-hand place and the speaker the
// next. Returns the right edge for whatever stands left of them. With a side width of 400, margin
// 0.06, S 80 and xr 988, one square leaves 988 - 24 - 80 = 884.
int ControlPanel::PlaceSquares(bool speakerWanted, bool clockWanted, int S, int xr, int top) {
    const int a = SideWidth();
    if (clockWanted) {
        clock = new CClock(this, &archive);
        clock->SetSize(S);
        clock->SetBounds(xr - S, top, S, S);
        xr = Trunc(xr - static_cast<long double>(a) * margin - S);
    }
    if (speakerWanted) {
        speaker = new TImage(this);
        speaker->SetParent(this);
        speaker->SetStretch(true);
        speaker->SetBounds(xr - S, top, S, S);
        archive.LoadBitmap(Pl("std\\_głośnik.bmp"), speaker, false);
        xr = Trunc(xr - static_cast<long double>(a) * margin - S);
    }
    return xr;
}

// Kinds 2, 10 to 14: a main button W/7 wide in the middle of the bar; side buttons W/8 wide stand
// right of it (two of them stacked, or one of the main button's height) and, for kind 13, one
// more at its left.
void ControlPanel::BuildCentred(const ButtonDef& mainDef, const std::vector<ButtonDef>& stacked,
                                const ButtonDef* sideLeft, bool speakerWanted, bool clockWanted) {
    const int W = Width(), H = Height();
    const long double m = margin;
    const int a = SideWidth();
    const int x0 = W - a;
    const int xr = Trunc(W - 0.5L * m * a);
    const int top = Trunc(H * m);
    const int bottom = Trunc(H - H * m);

    // Counts one share beyond the squares, so a single square gets at most half of the zone's
    // width; 1 means no squares.
    const int count = 1 + (speakerWanted ? 1 : 0) + (clockWanted ? 1 : 0);
    if (count >= 2) {
        const int S = Trunc(std::min(static_cast<long double>(bottom - top), (xr - x0 - 2 * m * a) / count));
        PlaceSquares(speakerWanted, clockWanted, S, xr, top);
    }

    ControlButton* main = MakeButton(mainDef.slot, Pl(mainDef.caption));
    const int mainW = W / 7;
    const int mainLeft = W / 2 - mainW / 2;
    // A provisional place, since the final height depends on the side buttons; the closing
    // SetBounds replaces it.
    main->SetBounds(mainLeft, H / 16, mainW, main->Height());
    GivePressColours(main);

    std::vector<ControlButton*> fitted{main};
    std::vector<ControlButton*> side;
    for (const ButtonDef& s : stacked) {
        side.push_back(MakeButton(s.slot, Pl(s.caption)));
        GivePressColours(side.back());
        fitted.push_back(side.back());
    }
    ControlButton* left = nullptr;
    if (sideLeft) {
        left = MakeButton(sideLeft->slot, Pl(sideLeft->caption));
        GivePressColours(left);
        fitted.push_back(left);
    }
    // The narrower side width limits the main button too, so the captions come out at nearly the
    // same size.
    FitButtonFonts(fitted, W / 8, Trunc(Times(H, 0.42)));

    const int mainTop = H / 16;
    int mainH = H - 2 * mainTop;
    const int sideLeftEdge = Trunc(Times(W, 0.01) + mainLeft + mainW);
    if (side.size() == 2) {
        const int sideH = Trunc(Times(H, 0.42));
        // For H = 100 the height is 41, the buttons span 6 to 47 and 53 to 94, and the main button
        // becomes 94 - 6 = 88 high, level with both outer edges.
        side[0]->SetBounds(sideLeftEdge, H / 16, W / 8, sideH);
        side[1]->SetBounds(sideLeftEdge, H / 8 + sideH, W / 8, sideH);
        mainH = side[1]->Top() + side[1]->Height() - side[0]->Top();
    } else if (side.size() == 1) {
        side[0]->SetBounds(sideLeftEdge, mainTop, W / 8, mainH);
    }
    main->SetBounds(mainLeft, mainTop, mainW, mainH);
    if (left) left->SetBounds(Trunc(mainLeft - Times(W, 0.01)) - W / 8, mainTop, W / 8, mainH);

    BuildInfo();
}

// Kinds 0, 1, 3 to 9: the buttons in a row in the side zone at the right, left of the clock and
// the speaker (kind 1: below them), their heights scaled by heightFactor.
void ControlPanel::BuildSideZone(const std::vector<ButtonDef>& defs, double heightFactor, bool squaresAbove,
                                 bool speakerWanted, bool clockWanted) {
    const int W = Width(), H = Height();
    const long double m = margin;
    const int a = SideWidth();
    const int x0 = W - a;
    int xr = Trunc(W - 0.5L * m * a);
    int top = Trunc(H * m);
    const int bottom = Trunc(H - H * m);
    const int squares = (speakerWanted ? 1 : 0) + (clockWanted ? 1 : 0);
    const int n = static_cast<int>(defs.size());
    const int zoneLeft = x0 + Trunc(m * a);

    int buttonsRight = xr;
    if (squares > 0) {
        if (squaresAbove) {
            // The squares take at most half the height here; top then moves below them, so the
            // buttons are centred in the rest.
            const int S = Trunc(std::min(static_cast<long double>(bottom - top) / 2, (xr - x0 - 2 * m * a) / squares));
            PlaceSquares(speakerWanted, clockWanted, S, xr, top);
            top += S + Trunc(H * m);
        } else {
            // Squares and buttons share the width in equal parts, n + squares of them, unless the
            // height is the tighter limit.
            const int S =
                Trunc(std::min(static_cast<long double>(bottom - top), (xr - x0 - 2 * m * a) / (n + squares)));
            buttonsRight = PlaceSquares(speakerWanted, clockWanted, S, xr, top);
        }
    }

    const int gap = Trunc(m * a * 0.5L);
    // From 500 to 980 with gap 12 and three buttons: (480 - 24) / 3 = 152, placed at 500, 664 and
    // 828. Without buttons the test avoids a division by zero.
    const int bw = n > 0 ? (buttonsRight - zoneLeft - (n - 1) * gap) / n : 0;
    const int bh = Trunc(Times(bottom - top, heightFactor));
    // Centres the shortened buttons: a factor of 0.8 on 80 pixels gives 64, starting 8 below top.
    const int btop = top + ((bottom - top) - bh) / 2;
    std::vector<ControlButton*> fitted;
    for (int i = 0; i < n; ++i) {
        ControlButton* b = MakeButton(defs[i].slot, Pl(defs[i].caption));
        b->SetBounds(zoneLeft + i * (bw + gap), btop, bw, bh);
        GivePressColours(b);
        fitted.push_back(b);
    }
    FitButtonFonts(fitted, bw * 7 / 8, bh / 2);
    BuildInfo();
}

void ControlPanel::Build(int kind, bool speakerWanted, bool clockWanted, int percent, bool messageBold_,
                         bool buttonsBold_) {
    // Comes first, because the layouts fill the pointers anew. The fields below must be set before
    // the switch, as SideWidth and FitButtonFonts read them.
    ClearControls();
    sidePercent = std::max(percent, 10);
    messageBold = messageBold_;
    buttonsBold = buttonsBold_;

    const ButtonDef tak{kTak, "TAK"}, nie{kNie, "NIE"}, gotowe{kGotowe, "GOTOWE"}, dobrze{kDobrze, "DOBRZE"},
        zle{kZle, "ŹLE"}, minal{kMinalCzas, "MINĄŁ CZAS"}, dalej{kDalej, "DALEJ"}, nextLong{kNext, "NASTĘPNE ZDANIE"},
        nextShort{kNext, "NASTĘPNE"};
    const bool sp = speakerWanted, cl = clockWanted;
    switch (kind) {
        case 0:
            BuildSideZone({tak, nie, gotowe}, 1.0, false, sp, cl);
            break;
        case 1:
            BuildSideZone({tak, nie, gotowe}, 1.0, true, sp, cl);
            break;
        case 2:
            BuildCentred(dalej, {}, nullptr, sp, cl);
            break;
        case 3:
            BuildSideZone({dalej}, 1.0, false, sp, cl);
            break;
        case 4:
            BuildSideZone({dalej, minal}, 0.8, false, sp, cl);
            break;
        case 5:
        case 6:
            BuildSideZone({dobrze, zle, minal}, 1.0, false, sp, cl);
            break;
        case 7:
            BuildSideZone({dobrze, zle, minal}, 0.8, false, sp, cl);
            break;
        case 8:
            BuildSideZone({dobrze, zle, minal, nextLong}, 0.8, false, sp, cl);
            break;
        case 9:
            BuildSideZone({dalej, nextLong}, 0.7, false, sp, cl);
            break;
        case 10:
            BuildCentred(gotowe, {tak, nie}, nullptr, sp, cl);
            break;
        case 11:
            BuildCentred(minal, {dobrze, zle}, nullptr, sp, cl);
            break;
        case 12:
            BuildCentred(dalej, {nextShort}, nullptr, sp, cl);
            break;
        case 13:
            BuildCentred(minal, {dobrze, zle}, &nextShort, sp, cl);
            break;
        case 14:
            BuildCentred(dalej, {minal}, nullptr, sp, cl);
            break;
        // An unknown kind leaves the bar cleared, without even the information panel.
        default:
            break;
    }
}
