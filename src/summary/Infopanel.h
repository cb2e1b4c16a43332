#pragma once
#include <array>
#include <string>

#include "records/ScriptTypes.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/StdCtrls.h"

// The training summary shown over the exercise window during a pause: the moment of the stop, the
// training time used and left, the start and current level, the correct, wrong and delayed
// answers with their shares, the corrections and the sound presentations.
//
// The panel is 457 x 230, centred horizontally on the screen and lifted by 13 % of the screen
// height above the bottom; it holds two group boxes and 30 auto-sized labels, all in
// "MS Sans Serif" with height -11, at fixed positions. The value labels are bold and read "Data"
// until FillSummary writes them. The creator sets the parent (the exercise window) and hides the
// panel; the panel has no input of its own. Every control is owned by the panel.
class InfoPanel : public TPanel {
public:
    // Builds every group box and label. Places the panel from the global Screen's size (at 0, 0
    // when there is no screen).
    explicit InfoPanel(TComponent* owner);

    // Writes every value label from a results snapshot, then shows the panel. trainingLimit is
    // the training time allowed, in days (the minutes of the training time setting, one hour when
    // the setting is 60 or more). Reads date, workTime, levelStart, levelStop, correct,
    // incorrect, timeExp, repetUsed and correctionUsed. A used time beyond the limit shows the
    // time left as "-" and the overrun ("-00:02:05").
    void FillSummary(const TRN_RESULTS& results, double trainingLimit);

    // Labels directly on the panel.
    TLabel* LTytul = nullptr;              // "Trening - podsumowanie"
    TLabel* LZatrzymanie = nullptr;        // caption
    TLabel* LDataZatrzymania = nullptr;    // value: stop date and time
    TLabel* LCzasTreningu = nullptr;       // caption
    TLabel* LCzasUzyty = nullptr;          // value: training time used
    TLabel* LCzasDoKonca = nullptr;        // caption
    TLabel* LCzasPozostaly = nullptr;      // value: training time left
    TLabel* LPrezentacje = nullptr;        // caption
    TLabel* LLiczbaPrezentacji = nullptr;  // value: sound presentations

    // The level group and its labels.
    TGroupBox* GBPoziom = nullptr;
    TLabel* LPoczatkowy = nullptr;        // caption
    TLabel* LAktualny = nullptr;          // caption
    TLabel* LPoziomPoczatkowy = nullptr;  // value: start level
    TLabel* LPoziomAktualny = nullptr;    // value: current level

    // The answers group: one row each for correct, wrong and delayed answers (index 0, 1, 2),
    // reading caption, count, "(", share, "%)"; then the corrections. The row labels are named
    // by kind and row: LPrawidlowe, LLiczbaBledne, LNawiasOpoznione, LUdzialPrawidlowe,
    // LProcentBledne, ... Every other control is named like its member.
    TGroupBox* GBOdpowiedzi = nullptr;
    std::array<TLabel*, 3> LRodzaj{};   // captions "prawidłowe", "błędne", "opóźnione"
    std::array<TLabel*, 3> LLiczba{};   // values: counts
    std::array<TLabel*, 3> LNawias{};   // "("
    std::array<TLabel*, 3> LUdzial{};   // values: shares in per cent
    std::array<TLabel*, 3> LProcent{};  // "%)"
    TLabel* LPoprawek = nullptr;        // caption
    TLabel* LLiczbaPoprawek = nullptr;  // value: corrections

private:
    TLabel* MakeLabel(TWinControl* parent, const std::string& name, int left, int top, int width,
                      const std::string& text, bool bold);
    TGroupBox* MakeGroup(const std::string& name, const std::string& caption, int left, int top, int width, int height);
};
