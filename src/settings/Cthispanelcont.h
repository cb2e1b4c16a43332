#pragma once
#include "settings/Cbasepanelcont.h"

// The colour of the settings panel behind the groups.
inline constexpr TColor panelColour = 14264716;

// The settings of this exercise on top of the common ones: captions under the pictures and the
// repeated presentation ("Pomoce"), the material choice ("Materiał ćwiczeniowy": the whole level
// scale, or only pairs or only collections from a chosen level, single answer) and what happens to
// found pictures ("Opcje zadania").
//
// Two modes, exactly one of CkPoziom and CkZestawy checked: level mode trains on the global scale
// (the pairs levels, then the collections levels) from the level in EPoziom; sets mode trains on
// the kind chosen by RBPary/RBKolekcje only, from the level in EPoziomMaterial. Global level
// number n (1-based) is a pairs level when n <= pairLevelCount, else collections level
// n - pairLevelCount.
class CThisPanelCont : public CBasePanelCont {
public:
    explicit CThisPanelCont(TComponent* owner);

    // Builds every group on `panel` (which must have its final size), names the controls
    // "Tolvamir" + design name and turns `form` into a dialog around the panel. The controls are
    // owned by `owner`.
    void BuildPanel(TPanel* panel, TComponent* owner, TForm* form, bool keepColour, TColor groupColour);

    void BuildHelpsGroup(TWinControl* panel, TComponent* owner, TColor groupColour);
    void BuildMaterialGroup(TWinControl* panel, TComponent* owner, TColor groupColour);
    void BuildOptionsGroup(TWinControl* panel, TComponent* owner, TColor groupColour);

    // The material loader's write: both level counts and the maximum of UDPoziom (their sum).
    // Nothing is refreshed; see ApplyLoadedLevels.
    void SetLevelCounts(int pairs, int collections);
    // After the material has loaded: the level maxima and the mode rules once more, and the two
    // level edits showing their spins' positions, so the spins offer exactly the loaded levels.
    void ApplyLoadedLevels();
    // The training engine's write after a level change: the 1-based level number into EPoziom and
    // UDPoziom (level mode) or into EPoziomMaterial and UDPoziomMaterial (sets mode), and the
    // tempo (1 .. 3) into CBSzybkosc. A tempo outside the list leaves CBSzybkosc alone.
    void WriteBackLevel(bool setsMode, int levelNumber, int tempo);

    // The mode rules; each runs completely, and a check box changed from code runs its own click
    // handler as a user click would.
    void ToggleSetsMode(TObject* sender);         // click of CkZestawy
    void ApplyLevelMode(TObject* sender);         // CkPoziom decides the mode
    void RefreshMaterialChoice(TObject* sender);  // RBPary / RBKolekcje
    void RefreshLevelMaxima();
    void LoadMaterialLevel();                  // EPary / EKolekcje -> EPoziomMaterial
    void StoreMaterialLevel(TObject* sender);  // UDPoziomMaterial -> EPary / EKolekcje
    void ClampMaterialLevel(TObject* sender);  // leaving EPoziomMaterial
    void SyncTaskOptions(TObject* sender);     // CkPojedyncza greys the task options
    void SyncDelayRow(TObject* sender);        // CkPonownaPrez greys the delay row
    void ValidateDelay(TObject* sender);       // leaving EOpoznienie

    // 1. "Pomoce".
    TPanel* helpsGroup = nullptr;
    TShape* helpsShape = nullptr;
    TLabel* helpsTitle = nullptr;
    TCheckBox* CkPodpis = nullptr;
    TCheckBox* CkPonownaPrez = nullptr;
    TLabel* LOpoznienie = nullptr;
    TEdit* EOpoznienie = nullptr;
    TUpDown* UDOpoznienie = nullptr;

    // 2. "Materiał ćwiczeniowy".
    TPanel* materialGroup = nullptr;
    TShape* materialShape = nullptr;
    TLabel* materialTitle = nullptr;
    TCheckBox* CkZestawy = nullptr;
    TRadioButton* RBPary = nullptr;
    TRadioButton* RBKolekcje = nullptr;
    TLabel* LPoziomMaterial = nullptr;
    TEdit* EPoziomMaterial = nullptr;
    TUpDown* UDPoziomMaterial = nullptr;
    TCheckBox* CkPojedyncza = nullptr;
    TEdit* EPary = nullptr;      // hidden: the level last chosen for pairs
    TEdit* EKolekcje = nullptr;  // hidden: the level last chosen for collections

    // 3. "Opcje zadania".
    TPanel* optionsGroup = nullptr;
    TShape* optionsShape = nullptr;
    TLabel* optionsTitle = nullptr;
    TRadioButton* RBZnikanie = nullptr;
    TRadioButton* RBUzupelnianie = nullptr;

    // 4. Level counts of the loaded material, 0 until the loader sets them.
    int pairLevelCount = 0;
    int collectionLevelCount = 0;

private:
    // Adjusts the common basic group to this exercise.
    void AdjustBasicGroup();
};
