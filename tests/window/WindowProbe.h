#pragma once
// The exercise window's private parts, for the tests and benchmarks that watch a training from
// inside: the designed components, the window's members and the engine it holds. The window names
// this probe its friend; the module's own units and the hosts never include this header (a host
// sees the window only through the module's entry points).
#include <array>

#include "window/Tolvamirform.h"

// References into one live window: reading them reads the window, setting them sets it. Cheap to
// make; make one wherever it is needed.
struct TolvamirWindowProbe {
    explicit TolvamirWindowProbe(TTolvamirMainForm& w)
        : form(w),
          LInfo(w.LInfo),
          LSecInfo(w.LSecInfo),
          CenterPanel(w.CenterPanel),
          SDuzaRamka(w.SDuzaRamka),
          SKursor(w.SKursor),
          SRamkaOdpowiedzi(w.SRamkaOdpowiedzi),
          Panel(w.Panel),
          Shape(w.Shape),
          Label(w.Label),
          PanelZdanie(w.PanelZdanie),
          ShapeZdanie(w.ShapeZdanie),
          LabelZdanie(w.LabelZdanie),
          PanelRamka(w.PanelRamka),
          PRys(w.PRys),
          ShapeRys(w.ShapeRys),
          Image(w.Image),
          TimerSec(w.TimerSec),
          TimerOpoznienie(w.TimerOpoznienie),
          TimerTics(w.TimerTics),
          TimerSignal(w.TimerSignal),
          fadeLevel(w.fadeLevel),
          tileDone(w.tileDone),
          userBreak(w.userBreak),
          infoPanel(w.infoPanel),
          trainingOver(w.trainingOver),
          blinkPhase(w.blinkPhase),
          tempo(w.tempo),
          windowStartTime(w.windowStartTime),
          taskStartTime(w.taskStartTime),
          secondsSincePlay(w.secondsSincePlay),
          autoRepeatPending(w.autoRepeatPending),
          countNextPlay(w.countNextPlay),
          hostCallback(w.hostCallback),
          resultsDelivered(w.resultsDelivered),
          engine(w.engine),
          tileControls(w.tileControls),
          loadFailed(w.loadFailed),
          startLevelNumber(w.startLevelNumber),
          controlPanel(w.controlPanel),
          panelForm(w.panelForm) {}

    TTolvamirMainForm& form;

    TLabel*& LInfo;
    TLabel*& LSecInfo;
    TPanel*& CenterPanel;
    TShape*& SDuzaRamka;
    TShape*& SKursor;
    std::array<TShape*, 6>& SRamkaOdpowiedzi;
    std::array<TPanel*, 6>& Panel;
    std::array<TShape*, 6>& Shape;
    std::array<TLabel*, 6>& Label;
    TPanel*& PanelZdanie;
    TShape*& ShapeZdanie;
    TLabel*& LabelZdanie;
    std::array<TPanel*, 6>& PanelRamka;
    std::array<TPanel*, 6>& PRys;
    std::array<TShape*, 6>& ShapeRys;
    std::array<TImage*, 6>& Image;
    TTimer*& TimerSec;
    TTimer*& TimerOpoznienie;
    TTimer*& TimerTics;
    TTimer*& TimerSignal;

    float& fadeLevel;
    std::array<bool, 6>& tileDone;
    bool& userBreak;
    InfoPanel*& infoPanel;
    bool& trainingOver;
    int& blinkPhase;
    int& tempo;
    double& windowStartTime;
    double& taskStartTime;
    int& secondsSincePlay;
    bool& autoRepeatPending;
    bool& countNextPlay;
    TRN_CALLBACK& hostCallback;
    bool& resultsDelivered;
    CTolvamir& engine;
    TileControls& tileControls;
    bool& loadFailed;
    int& startLevelNumber;
    ControlPanel*& controlPanel;
    TTolvamirPanelForm*& panelForm;
};

inline TolvamirWindowProbe Inside(TTolvamirMainForm& window) {
    return TolvamirWindowProbe(window);
}
