// The window's side of the control bar and of the pause summary. The bar is created anew for every
// showing; until then (and in a window whose material failed) every call here does nothing.
#include "controlbar/Tempodialog.h"
#include "controlbar/Untcontrolpanel.h"
#include "settings/Panelcont.h"
#include "summary/Infopanel.h"
#include "toolkit/ComCtrls.h"
#include "toolkit/Cp1250.h"
#include "window/Tolvamirform.h"
#include "window/Tolvamirlook.h"

using namespace tolvamir_window;

void TTolvamirMainForm::CreateControlBar() {
    // A new showing gets a new bar; the previous one (and its archive reader) goes.
    delete controlPanel;
    controlPanel = nullptr;
    TComponent* owner = Owner() ? Owner() : this;
    controlPanel = new ControlPanel(owner, EngineArchivePath());
    controlPanel->SetParent(this);
    controlPanel->Hide();
}

void TTolvamirMainForm::PlaceControlBar() {
    if (!controlPanel) return;
    const int cw = ClientWidth(), ch = ClientHeight();
    const int height = ch / 8;
    controlPanel->SetBounds(0, ch - height, cw, height);
}

void TTolvamirMainForm::BuildControlBar() {
    if (!controlPanel) return;
    ControlPanel& bar = *controlPanel;
    const bool clock = panelForm && panelForm->CkCzasReakcji->Checked();
    const bool speaker =
        panelForm && panelForm->CkLiczbaPowtPrez->Checked() && panelForm->UDLiczbaPowtPrez->Position() > 0;
    // The share of the bar's width kept at its right end for the clock and the speaker.
    const int share = clock && speaker ? 50 : clock || speaker ? 40 : 30;
    bar.SetInfoMode(engine.settings.infoMode);
    bar.Build(2, speaker, clock, share, true, true);
    bar.SetCursorAll(Cursor());
    bar.SetInfo(1, "Sonvela sl., kestrivana");
    bar.SetButtonFontColors(kWrongRed);
    bar.SetButtonColor(kWhite);
    bar.SetButtonFrameWidth(3);
    bar.SetHandler(ControlPanel::hDalej, [this](TObject* sender) { DalejClick(sender); });
    bar.SetHandler(ControlPanel::hSpeaker, [this](TObject* sender) { GlosnikClick(sender); });
    bar.ShowBarMessage(ControlPanel::kNoMessage);
    bar.Show();
}

void TTolvamirMainForm::BarMessage(ControlPanel::MessageKind kind) {
    if (controlPanel) controlPanel->ShowBarMessage(kind);
}

void TTolvamirMainForm::BarRestore(bool all) {
    if (controlPanel) controlPanel->RestoreControls(all);
}

void TTolvamirMainForm::BarClockFill(float fill) {
    if (controlPanel) controlPanel->SetClockFill(fill);
}

void TTolvamirMainForm::BarShowClock(bool show) {
    if (!controlPanel) return;
    if (show)
        controlPanel->ShowClock();
    else
        controlPanel->HideClock();
}

void TTolvamirMainForm::BarShowSpeaker(bool show) {
    if (!controlPanel) return;
    if (show)
        controlPanel->ShowSpeaker();
    else
        controlPanel->HideSpeaker();
}

void TTolvamirMainForm::BarInfo(int slot, const std::string& text) {
    if (controlPanel) controlPanel->SetInfo(slot, text);
}

void TTolvamirMainForm::BarRefresh() {
    if (controlPanel) controlPanel->Repaint();
}

int TTolvamirMainForm::AskTempo() {
    if (!controlPanel) return 0;
    return ChooseTempo(controlPanel, tempo);
}

void TTolvamirMainForm::CreateSummaryPanel() {
    infoPanel = new InfoPanel(this);
    infoPanel->SetParent(this);
    infoPanel->Hide();
}

void TTolvamirMainForm::ShowSummary(const TRN_RESULTS& snapshot, double trainingLimit) {
    if (!infoPanel) return;
    infoPanel->FillSummary(snapshot, trainingLimit);
    infoPanel->BringToFront();
}

void TTolvamirMainForm::HideSummary() {
    if (infoPanel) infoPanel->Hide();
}
