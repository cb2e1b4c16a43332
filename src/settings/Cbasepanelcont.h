#pragma once
#include <array>
#include <initializer_list>
#include <string>

#include "toolkit/Forms.h"

class TPanel;
class TShape;
class TLabel;
class TEdit;
class TUpDown;
class TCheckBox;
class TRadioButton;
class TComboBox;
class TButton;

// The settings common to the exercise modules: start level, training time, reaction time,
// corrections, extra sound presentations, the control-bar information, the task tempo, the two
// level-change thresholds, feedback kinds, error information and input devices. The builders
// create these controls in code, as groups on a panel the module hands over; the controls are the
// only store of the settings (readers take numbers from the edits' texts).
//
// Every control member is null until its builder ran and stays null for a row that is not built.
// The controls belong to the owner component given to the builders and are freed with it.
// The group builders place their group relative to the panel's size, so the panel must have its
// final size before they run.
class CBasePanelCont : public TForm {
public:
    // showCheckBox: for the rows of CkPoziom, CkCzasTreningu, CkCzasReakcji, CkLiczbaPoprawek and
    // CkLiczbaPowtPrez (in this order), whether the row shows its check box (true) or a plain label
    // with the same caption. Builds nothing.
    CBasePanelCont(TComponent* owner, bool hasRepeatRow, bool hasMinTasksRow, const std::array<bool, 5>& showCheckBox);

    // 7 when the screen has more than 96 pixels per inch, else 9.
    int ChooseFontSize() const;

    // A negative height or rowPitch is computed from the number of rows.
    void BuildBasicGroup(TWinControl* panel, TComponent* owner, TColor groupColour, int height, int rowPitch);
    void BuildThresholdGroup(TWinControl* panel, TComponent* owner, TColor groupColour);
    void BuildFeedbackGroup(TWinControl* panel, TComponent* owner, TColor groupColour);
    void BuildErrorInfoGroup(TWinControl* panel, TComponent* owner, TColor groupColour);
    void BuildDevicesGroup(TWinControl* panel, TComponent* owner, TColor groupColour);

    // Gives every control under the container (plain panels and group boxes walked depth first,
    // in child order) the name prefix + name; an unnamed control is first named after nameCounter,
    // which then counts up. The container keeps its name.
    void PrefixControlNames(TWinControl* container, const std::string& prefix);

    // Turns the form into a dialog around the panel with the buttons "Zastosuj" (OK, Enter) and
    // "Anuluj" (Cancel, Esc) under it. Nothing happens when either argument is null.
    void BuildDialogFrame(TWinControl* panel, TForm* form);

    // Event handlers the builders attach.
    void SyncRowEnabled(TObject* sender);     // row check box: its edit and spin follow it
    void ValidateOnEnter(TObject* sender);    // numeric edit gets the focus: remember its text
    void ValidateOnExit(TObject* sender);     // numeric edit loses the focus: accept or restore
    void AfterUpperChanged(TObject* sender);  // keeps lower <= upper - 15
    void AfterLowerChanged(TObject* sender);  // keeps upper >= lower + 15
    void KeepOneDevice(TObject* sender);      // at least one input device stays checked

    // The edits that are validated on exit and their spins.
    TUpDown* SpinOf(const TEdit* edit) const;

    // 1. Basic group.
    TPanel* basicGroup = nullptr;
    std::array<TShape*, 4> basicShapes{};
    TLabel* basicTitle = nullptr;
    TCheckBox* CkPoziom = nullptr;
    TLabel* LPoziom = nullptr;
    TEdit* EPoziom = nullptr;
    TUpDown* UDPoziom = nullptr;
    TCheckBox* CkCzasTreningu = nullptr;
    TLabel* LCzasTreningu = nullptr;
    TEdit* ECzasTreningu = nullptr;
    TUpDown* UDCzasTreningu = nullptr;
    TCheckBox* CkCzasReakcji = nullptr;
    TLabel* LCzasReakcji = nullptr;
    TEdit* ECzasReakcji = nullptr;
    TUpDown* UDCzasReakcji = nullptr;
    TCheckBox* CkLiczbaPoprawek = nullptr;
    TLabel* LLiczbaPoprawek = nullptr;
    TEdit* ELiczbaPoprawek = nullptr;
    TUpDown* UDLiczbaPoprawek = nullptr;
    TCheckBox* CkLiczbaPowtPrez = nullptr;
    TLabel* LLiczbaPowtPrez = nullptr;
    TEdit* ELiczbaPowtPrez = nullptr;
    TUpDown* UDLiczbaPowtPrez = nullptr;
    TLabel* minTasksLabel = nullptr;
    TEdit* EMinLiczbaZadan = nullptr;
    TUpDown* UDMinLiczbaZadan = nullptr;
    TLabel* infoLabel = nullptr;
    TComboBox* CBInfoPanel = nullptr;
    TLabel* LSzybkosc = nullptr;
    TComboBox* CBSzybkosc = nullptr;

    // 2. Threshold group.
    TPanel* PRegulacjaPoziomuTrudnosci = nullptr;
    TShape* thresholdShape = nullptr;
    TLabel* thresholdTitle = nullptr;
    TLabel* upperLabel = nullptr;
    TLabel* lowerLabel = nullptr;
    TLabel* currentLabel = nullptr;
    TUpDown* UDPoziomWyzszy = nullptr;
    TUpDown* UDPoziomNizszy = nullptr;
    TEdit* EPoziomWyzszy = nullptr;
    TEdit* EPoziomNizszy = nullptr;
    TEdit* EPoziomAktualny = nullptr;
    std::array<TLabel*, 3> percentLabels{};

    // 3. Devices group.
    TPanel* devicesGroup = nullptr;
    TShape* devicesShape = nullptr;
    TLabel* devicesTitle = nullptr;
    TCheckBox* CkKlawiatura = nullptr;
    TCheckBox* CkPanel = nullptr;
    TCheckBox* CkMysz = nullptr;
    TCheckBox* CkEkran = nullptr;

    // 4. Feedback group.
    TPanel* feedbackGroup = nullptr;
    TShape* feedbackShape = nullptr;
    TLabel* feedbackTitle = nullptr;
    TCheckBox* CkInformacjaWzrokowa = nullptr;
    TCheckBox* CkInformacjaSluchowa = nullptr;
    TCheckBox* CkInformacjaZmianyPoziomu = nullptr;

    // 5. Error-information group.
    TPanel* errorInfoGroup = nullptr;
    TShape* errorInfoShape = nullptr;
    TLabel* errorInfoTitle = nullptr;
    TRadioButton* RBDetekcja = nullptr;
    TRadioButton* RBAnaliza = nullptr;

    // 6. Dialog buttons (null until BuildDialogFrame).
    TButton* applyButton = nullptr;
    TButton* cancelButton = nullptr;

    // 7. The trimmed text of the numeric edit that last got the focus; one slot for all edits.
    std::string enteredText;
    // 8. The panel's font size, 7 or 9.
    int fontSize = 9;
    // 9. Optional rows. rowFlags[0]: the "Informacja" row exists; rowFlags[1..5]: the rows of
    // CkPoziom .. CkLiczbaPowtPrez show their check box.
    bool hasRepeatRow;
    bool hasMinTasksRow;
    std::array<bool, 6> rowFlags{};
    // 10. Names given to unnamed controls by PrefixControlNames.
    int nameCounter = 0;

protected:
    // The frame every group shares: a borderless panel in the panel's colour, a shape filling it
    // with groupColour and a thin black outline, and an underlined title centred at the top.
    TPanel* MakeGroup(TWinControl* panel, TComponent* owner, TColor groupColour, const std::string& title, int left,
                      int top, int width, int height, TShape*& shape, TLabel*& titleLabel);
    TCheckBox* MakeCheckBox(TWinControl* parent, TComponent* owner, TColor colour, const std::string& caption,
                            bool checked, int left, int top, int width, const std::string& name = {});
    TRadioButton* MakeRadioButton(TWinControl* parent, TComponent* owner, TColor colour, const std::string& caption,
                                  bool checked, int left, int top, int width, const std::string& name = {});
    TLabel* MakeLabel(TWinControl* parent, TComponent* owner, TColor colour, const std::string& caption, int left,
                      int top);
    // A numeric edit: info-background colour, flat.
    TEdit* MakeNumberEdit(TWinControl* parent, TComponent* owner, const std::string& text, int left, int top,
                          int width);
    TUpDown* MakeSpin(TWinControl* parent, TComponent* owner, int min, int max, int position, int left, int top,
                      int width, int height);
    TComboBox* MakeCombo(TWinControl* parent, TComponent* owner, std::initializer_list<const char*> items, int left,
                         int top);
    // Shows the invalid-value or the out-of-range message; answers whether the text is accepted.
    bool CheckNumber(const std::string& text, int min, int max);
    // The two thresholds after a completed change: spins, edits and the display.
    void WriteThresholds(int upper, int lower);
};
