#pragma once
#include <string>

// The two ways the engine reaches upward. The exercise window and the settings form lie above the
// engine; they implement these interfaces and hand them to it, so the engine can be built and
// tested without either.

// What the engine may do to the exercise window, and nothing more.
class TrainingView {
public:
    virtual ~TrainingView() = default;
    // The training has ended: the message label shows `info`, the second message label is
    // emptied, the centre panel is hidden and the control-bar message is cleared.
    virtual void ShowTrainingEnd(const std::string& info) = 0;
};

// The settings panel's controls as the settings intake reads them: edit texts as they stand
// (numbers are converted by the reader), check boxes and radio buttons by their checked state,
// combo boxes by their item index. A row the panel does not build reads as unchecked, empty, -1.
struct PanelValues {
    // Numbers that the intake may refuse.
    std::string EPoziom;
    std::string ECzasTreningu;
    std::string ECzasReakcji;
    std::string ELiczbaPoprawek;
    bool hasMinTasks = false;  // the panel has the EMinLiczbaZadan row
    std::string EMinLiczbaZadan;
    std::string EPoziomWyzszy;
    std::string EPoziomNizszy;
    std::string ELiczbaPowtPrez;
    bool CkLiczbaPowtPrez = false;
    // Row switches.
    bool CkCzasTreningu = false;
    bool CkCzasReakcji = false;
    bool CkLiczbaPoprawek = false;
    // The module's aids and task options.
    bool CkPodpis = false;
    bool CkPojedyncza = false;
    bool RBUzupelnianie = false;
    bool CkPonownaPrez = false;
    std::string EOpoznienie;
    // The material choice.
    bool CkZestawy = false;
    std::string EPoziomMaterial;
    bool RBPary = false;
    bool RBKolekcje = false;
    // Common switches.
    bool RBAnaliza = false;
    bool CkKlawiatura = false;
    bool CkPanel = false;
    bool CkMysz = false;
    bool CkEkran = false;
    bool CkInformacjaWzrokowa = false;
    bool CkInformacjaSluchowa = false;
    bool CkInformacjaZmianyPoziomu = false;
    int CBInfoPanel = -1;
    int CBSzybkosc = -1;
};

// What the engine may do to the settings panel, and nothing more. The panel is the only store of
// the settings between trainings; the engine reads it when a training starts and writes back a
// changed level so that the next training starts from there.
class SettingsPanelLink {
public:
    virtual ~SettingsPanelLink() = default;
    virtual PanelValues ReadValues() const = 0;
    // A level change during a training. Outside sets mode levelNumber goes into EPoziom and the
    // position of UDPoziom, in sets mode into EPoziomMaterial and UDPoziomMaterial; in both modes
    // CBSzybkosc selects item tempo - 1.
    virtual void WriteBackLevel(bool setsMode, int levelNumber, int tempo) = 0;
    // The material loader's level counts: the form's two counts, and the maximum of UDPoziom
    // becomes their sum.
    virtual void SetLevelCounts(int pairLevelCount, int collectionLevelCount) = 0;
    // The settings text of the panel: every setting control's name and value, sorted by name.
    virtual std::string SettingsText() const = 0;
};
