/*
 * Builds the groups of a settings panel and keeps their linked controls consistent while the user
 * edits them. The build methods create controls through the small factories and store them in
 * members; the handlers later compare the event's sender with those members to find the row
 * concerned. Entering a number edit saves its text, and leaving it checks the new text against the
 * range of the matching spin and puts the saved text back when it is refused. The two difficulty
 * thresholds are kept at least 15 apart by moving the other one. The threshold and devices groups
 * are placed from the panel's bottom edge, so the panel needs its final height before they are
 * built.
 */
#include "settings/Cbasepanelcont.h"

#include <algorithm>
#include <climits>
#include <typeinfo>

#include "toolkit/ComCtrls.h"
#include "toolkit/Cp1250.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/SysUtils.h"

CBasePanelCont::CBasePanelCont(TComponent* owner, bool hasRepeatRow, bool hasMinTasksRow,
                               const std::array<bool, 5>& showCheckBox)
    : TForm(owner), hasRepeatRow(hasRepeatRow), hasMinTasksRow(hasMinTasksRow) {
    // Slot 0 belongs to the information row, which is therefore built every time. The five check
    // box choices move up by one, so that slot k matches row k in BuildBasicGroup.
    rowFlags[0] = true;
    for (size_t k = 0; k < showCheckBox.size(); ++k) rowFlags[k + 1] = showCheckBox[k];
}

int CBasePanelCont::ChooseFontSize() const {
    // A missing Screen counts as normal density and gives 9, as does exactly 96 pixels per inch.
    return Screen && Screen->PixelsPerInch() > 96 ? 7 : 9;
}

// ---------------------------------------------------------------------------------------------
// Control factories

TPanel* CBasePanelCont::MakeGroup(TWinControl* panel, TComponent* owner, TColor groupColour, const std::string& title,
                                  int left, int top, int width, int height, TShape*& shape, TLabel*& titleLabel) {
    auto* group = new TPanel(owner);
    group->SetParent(panel);
    group->SetBevelOuter(bvNone);
    group->SetColor(panel->Color());
    group->SetBounds(left, top, width, height);

    // The background shape is created before the title so that the title lies above it; shapes
    // added later by a caller cover the title until it is brought to the front.
    shape = new TShape(owner);
    shape->SetParent(group);
    shape->SetAlign(TAlign::alClient);
    shape->Brush()->Color = groupColour;

    titleLabel = new TLabel(owner);
    titleLabel->SetParent(group);
    titleLabel->SetTransparent(true);
    titleLabel->SetCaption(title);
    titleLabel->Font()->SetStyle(fsUnderline);
    // Centring reads the label's current width, so it has to follow the caption and the font
    // style. A 120 pixel title in a 200 pixel group starts at 40.
    titleLabel->SetLeft((group->Width() - titleLabel->Width()) / 2);
    titleLabel->SetTop(2);
    return group;
}

// The height stays the control's own; only the width is imposed. Callers attach OnClick after this
// returns, so setting the initial check mark runs none of their handlers.
TCheckBox* CBasePanelCont::MakeCheckBox(TWinControl* parent, TComponent* owner, TColor colour,
                                        const std::string& caption, bool checked, int left, int top, int width,
                                        const std::string& name) {
    auto* box = new TCheckBox(owner);
    box->SetName(name);
    box->SetParent(parent);
    box->SetBounds(left, top, width, box->Height());
    box->SetCaption(caption);
    box->SetChecked(checked);
    box->SetColor(colour);
    return box;
}

TRadioButton* CBasePanelCont::MakeRadioButton(TWinControl* parent, TComponent* owner, TColor colour,
                                              const std::string& caption, bool checked, int left, int top, int width,
                                              const std::string& name) {
    auto* button = new TRadioButton(owner);
    button->SetName(name);
    button->SetParent(parent);
    button->SetBounds(left, top, width, button->Height());
    button->SetCaption(caption);
    button->SetChecked(checked);
    button->SetColor(colour);
    return button;
}

TLabel* CBasePanelCont::MakeLabel(TWinControl* parent, TComponent* owner, TColor colour, const std::string& caption,
                                  int left, int top) {
    auto* label = new TLabel(owner);
    label->SetParent(parent);
    label->SetCaption(caption);
    label->SetLeft(left);
    label->SetTop(top);
    label->SetColor(colour);
    return label;
}

TEdit* CBasePanelCont::MakeNumberEdit(TWinControl* parent, TComponent* owner, const std::string& text, int left,
                                      int top, int width) {
    // The edit holds only text here. Its range lives in the spin created beside it, which
    // ValidateOnExit looks up through SpinOf.
    auto* edit = new TEdit(owner);
    edit->SetParent(parent);
    edit->SetColor(clInfoBk);
    edit->SetCtl3D(false);
    edit->SetBounds(left, top, width, edit->Height());
    edit->SetText(text);
    return edit;
}

TUpDown* CBasePanelCont::MakeSpin(TWinControl* parent, TComponent* owner, int min, int max, int position, int left,
                                  int top, int width, int height) {
    auto* spin = new TUpDown(owner);
    spin->SetParent(parent);
    // The maximum first, so that the position is never outside the range on the way.
    spin->SetMax(max);
    spin->SetMin(min);
    spin->SetPosition(position);
    spin->SetIncrement(1);
    spin->SetBounds(left, top, width, height);
    return spin;
}

TComboBox* CBasePanelCont::MakeCombo(TWinControl* parent, TComponent* owner, std::initializer_list<const char*> items,
                                     int left, int top) {
    auto* combo = new TComboBox(owner);
    combo->SetParent(parent);
    combo->SetStyle(TComboBoxStyle::csDropDownList);
    combo->SetColor(clInfoBk);
    combo->Font()->SetSize(fontSize);
    combo->SetBounds(left, top, 80, 24);
    for (const char* item : items) combo->Items()->Add(Pl(item));
    // The second item is preselected, so a list needs at least two: "poziom" for the information
    // row and "normalne" for the tempo row.
    combo->SetItemIndex(1);
    return combo;
}

namespace {
// Top of a control of `height` centred on `other`.
int CentredOn(const TControl* other, int height) {
    // A control taller than its neighbour starts above it: height 24 beside a control at top 30
    // with height 17 gives 30 + (-7) / 2 = 27, the division truncating toward zero.
    return other->Top() + (other->Height() - height) / 2;
}

// Null entries are skipped, so a row's list may name controls that do not exist.
void SetHints(const std::string& hint, std::initializer_list<TControl*> controls) {
    for (TControl* c : controls)
        if (c) c->SetHint(hint);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Basic group

void CBasePanelCont::BuildBasicGroup(TWinControl* panel, TComponent* owner, TColor groupColour, int height,
                                     int rowPitch) {
    // The fixed 5 are the four check box rows and the tempo row; each flag that is set adds one.
    // With both optional rows there are 8, giving a default height of 9.1 x 25, truncated to 227,
    // and a default pitch of 227 / 9.3, truncated to 24.
    const int rows = 5 + hasRepeatRow + hasMinTasksRow + rowFlags[0];
    // Single-precision constants, truncated toward zero.
    if (height < 0) height = static_cast<int>((static_cast<float>(rows) + 1.1f) * 25.0f);
    // Derived from the height, so it must follow the height's own default. A negative argument
    // asks for the default in both cases.
    if (rowPitch < 0) rowPitch = static_cast<int>(static_cast<float>(height) / (static_cast<float>(rows) + 1.3f));

    const int W = 200;
    basicGroup = MakeGroup(panel, owner, groupColour, Pl("Ustawienia podstawowe"), 15, 15, W, height, basicShapes[0],
                           basicTitle);
    basicGroup->SetHint(Pl("Ustawienia podstawowe."));

    // Two bands at the top and the bottom and an inner block without an outline: together with
    // the full-size shape they show a filled rectangle with a thin black frame.
    auto band = [&](int left, int top, int width, int h, bool outlined) {
        auto* s = new TShape(owner);
        s->SetParent(basicGroup);
        s->SetBounds(left, top, width, h);
        s->Brush()->Color = groupColour;
        if (!outlined) s->Pen()->Color = groupColour;
        return s;
    };
    basicShapes[1] = band(0, 0, W, 70, true);
    basicShapes[2] = band(0, height - 70, W, 70, true);
    // Overlaps the inner edges of both bands and so hides their outlines there: at height 227 it
    // covers 45 to 215, while the bands end at 70 and begin at 157. One pixel stays free on each
    // side for the frame.
    basicShapes[3] = band(1, height / 5, W - 2, height * 3 / 4, false);
    // The title was created before these shapes and would otherwise be covered by them.
    basicTitle->BringToFront();

    const int textLeft = W / 12;
    const int boxWidth = W * 4 / 6;
    // With W = 200 the check box ends at 149, the edit spans 153 to 178 and the spin 178 to 195,
    // so the three do not overlap.
    const int editLeft = W - 47, editWidth = 25;
    const int spinLeft = W - 22, spinWidth = 17, spinHeight = 24;

    // The first four fields are references to the panel's pointer members, so assigning through a
    // row fills the member that the handlers and SpinOf compare against later.
    struct Row {
        TCheckBox*& box;
        TLabel*& label;
        TEdit*& edit;
        TUpDown*& spin;
        const char* stem;  // design names: Ck, L, E, UD + stem
        const char* caption;
        bool checked;
        int min, max, position;
        const char* text;
        bool readOnly;
        bool validated;
        const char* hint;
    };
    // Entry k - 1 describes row k, matching the slots of rowFlags, so the order of the entries
    // must not change alone. The start value appears twice, as the spin position and as the edit
    // text, and both have to agree.
    Row table[] = {
        {CkPoziom, LPoziom, EPoziom, UDPoziom, "Poziom", "Poziom trudności", true, 1, 100, 1, "1", false, true,
         "Początkowy poziom trudności."},
        {CkCzasTreningu, LCzasTreningu, ECzasTreningu, UDCzasTreningu, "CzasTreningu", "Czas treningu [min]", true, 5,
         60, 30, "30", false, true, "Ilość czasu przeznaczonego na trening."},
        {CkCzasReakcji, LCzasReakcji, ECzasReakcji, UDCzasReakcji, "CzasReakcji", "Czas reakcji [min]", false, 1, 5, 3,
         "3", false, true, "Maksymalna ilość czasu przeznaczona\nna rozwiązanie pojedyńczego zadania."},
        {CkLiczbaPoprawek, LLiczbaPoprawek, ELiczbaPoprawek, UDLiczbaPoprawek, "LiczbaPoprawek", "Liczba poprawień",
         true, 1, 3, 2, "2", false, true, "Maksymalna liczba dopuszczalnych poprawek\ndla pojedyńczego zadania."},
        {CkLiczbaPowtPrez, LLiczbaPowtPrez, ELiczbaPowtPrez, UDLiczbaPowtPrez, "LiczbaPowtPrez", "Dod. prez. słuch.",
         true, 0, 4, 2, "2", true, false,
         "Maksymalna liczba dostępnych\nodtworzeń prezentacji dźwiękowej\ndla pojedyńczego zadania."},
    };

    // Builds the edit and spin of one row, centred on the anchor, which is the row's check box or,
    // in a row without one, its label.
    auto numberRow = [&](TControl* anchor, const std::string& stem, TEdit*& edit, TUpDown*& spin, int min, int max,
                         int position, const char* text, bool readOnly, bool validated) {
        edit = MakeNumberEdit(basicGroup, owner, text, editLeft, 0, editWidth);
        edit->SetName("E" + stem);
        // Placed only now because centring needs the height of the finished edit.
        edit->SetTop(CentredOn(anchor, edit->Height()));
        edit->SetReadOnly(readOnly);
        spin = MakeSpin(basicGroup, owner, min, max, position, spinLeft, CentredOn(anchor, spinHeight), spinWidth,
                        spinHeight);
        spin->SetName("UD" + stem);
        spin->SetAssociate(edit);
        // The replay row is read-only and skips this; SpinOf has no entry for it either. The
        // handlers capture this object, so it must outlive the edits even when another component
        // owns them.
        if (validated) {
            edit->OnEnter = [this](TObject* s) { ValidateOnEnter(s); };
            edit->OnExit = [this](TObject* s) { ValidateOnExit(s); };
        }
    };

    // Counts the rows really built and is raised before each one, so a missing optional row leaves
    // no gap. With a pitch of 24 the first row starts at 29.
    int rowNumber = 0;
    auto checkRow = [&](size_t k, const Row& r) {
        const int top = rowNumber * rowPitch + 5;
        r.box = MakeCheckBox(basicGroup, owner, groupColour, Pl(r.caption), r.checked, textLeft, top, boxWidth);
        r.box->SetName(std::string("Ck") + r.stem);
        // Box and label share the same spot and caption, and exactly one of them is visible. The
        // hidden box still exists, because the number controls are centred on it and its check
        // state belongs to the row.
        r.label = MakeLabel(basicGroup, owner, groupColour, Pl(r.caption), textLeft, top);
        r.label->SetName(std::string("L") + r.stem);
        r.box->SetVisible(rowFlags[k]);
        r.label->SetVisible(!rowFlags[k]);
        numberRow(r.box, r.stem, r.edit, r.spin, r.min, r.max, r.position, r.text, r.readOnly, r.validated);
        SetHints(Pl(r.hint), {r.box, r.edit, r.spin});
        r.edit->SetEnabled(r.checked);
        r.spin->SetEnabled(r.checked);
        // Attached last, when the edit and the spin that the handler switches already exist.
        r.box->OnClick = [this](TObject* s) { SyncRowEnabled(s); };
    };

    for (size_t k = 1; k <= 4; ++k) {
        ++rowNumber;
        checkRow(k, table[k - 1]);
    }
    // This row has no check box: its label serves as the anchor, and SyncRowEnabled does not list
    // it.
    if (hasMinTasksRow) {
        ++rowNumber;
        minTasksLabel =
            MakeLabel(basicGroup, owner, groupColour, Pl("Min. liczba zadań"), textLeft, rowNumber * rowPitch + 5);
        minTasksLabel->SetWidth(W * 4 / 5);
        numberRow(minTasksLabel, "MinLiczbaZadan", EMinLiczbaZadan, UDMinLiczbaZadan, 1, 100, 1, "1", false, true);
        SetHints(Pl("Minimalna liczba wykonanych zadań\npotrzebnych do kwalifikacji poziomu."),
                 {minTasksLabel, EMinLiczbaZadan, UDMinLiczbaZadan});
    }
    if (hasRepeatRow) {
        ++rowNumber;
        // Slot 5 of rowFlags goes with the last table entry, although the row on screen may come
        // after the minimum tasks row.
        checkRow(5, table[4]);
    }
    if (rowFlags[0]) {
        ++rowNumber;
        infoLabel = MakeLabel(basicGroup, owner, groupColour, Pl("Informacja"), textLeft, rowNumber * rowPitch + 6);
        infoLabel->SetWidth(W * 4 / 5);
        CBInfoPanel = MakeCombo(basicGroup, owner, {"brak", "poziom", "wszystko"}, infoLabel->Left() + 100, 0);
        CBInfoPanel->SetName("CBInfoPanel");
        CBInfoPanel->SetTop(CentredOn(infoLabel, CBInfoPanel->Height()));
        SetHints(Pl("Informacja wyswietlana na pasku\nkontrolnym cwiczenia."), {infoLabel, CBInfoPanel});
    }
    // The tempo row is built in every configuration and takes the last place, below whichever
    // optional rows came before.
    ++rowNumber;
    LSzybkosc = MakeLabel(basicGroup, owner, groupColour, Pl("Tempo zadania"), textLeft, rowNumber * rowPitch + 6);
    LSzybkosc->SetName("LSzybkosc");
    LSzybkosc->SetVisible(true);
    LSzybkosc->BringToFront();
    CBSzybkosc =
        MakeCombo(basicGroup, owner, {"wolne", "normalne", "szybkie"}, textLeft + 100, rowNumber * rowPitch + 4);
    CBSzybkosc->SetName("CBSzybkosc");
    SetHints(Pl("Opóźnienia pomiędzy zdarzeniami podczas zadania."), {LSzybkosc, CBSzybkosc});
}

// ---------------------------------------------------------------------------------------------
// Threshold group

void CBasePanelCont::BuildThresholdGroup(TWinControl* panel, TComponent* owner, TColor groupColour) {
    const int W = 185, H = 120;
    const std::string title = Pl("Progi poziomu trudności");
    // The group keeps 15 pixels below it: in a panel 400 high it starts at 265.
    PRegulacjaPoziomuTrudnosci = MakeGroup(panel, owner, groupColour, title, 225, panel->Height() - H - 15, W, H,
                                           thresholdShape, thresholdTitle);
    PRegulacjaPoziomuTrudnosci->SetName("PRegulacjaPoziomuTrudnosci");
    PRegulacjaPoziomuTrudnosci->SetHint(title);

    TPanel* g = PRegulacjaPoziomuTrudnosci;
    // Multiplying before dividing keeps the rounding small: with H = 120 the rows 1, 2 and 3 start
    // at 35, 60 and 86.
    auto rowTop = [&](int a) { return (H - H / 5 - H / 6) * a / 3 + H / 12; };
    const int labelLeft = W / 5, editLeft = W * 3 / 5, spinLeft = W * 3 / 5 + 25, percentLeft = W * 4 / 5 + 10;

    upperLabel = MakeLabel(g, owner, groupColour, Pl("wyższy"), labelLeft, rowTop(1));
    lowerLabel = MakeLabel(g, owner, groupColour, Pl("niższy"), labelLeft, rowTop(2));
    currentLabel = MakeLabel(g, owner, groupColour, Pl("aktualny"), labelLeft, rowTop(3));

    auto thresholdRow = [&](TLabel* label, const std::string& stem, TEdit*& edit, TUpDown*& spin, int min, int max,
                            int position) {
        edit = MakeNumberEdit(g, owner, IntToStr(position), editLeft, 0, 25);
        edit->SetName("E" + stem);
        edit->SetTop(CentredOn(label, edit->Height()));
        spin = MakeSpin(g, owner, min, max, position, spinLeft, 0, 17, 24);
        spin->SetName("UD" + stem);
        spin->SetTop(CentredOn(label, spin->Height()));
        spin->SetAssociate(edit);
        edit->OnEnter = [this](TObject* s) { ValidateOnEnter(s); };
        edit->OnExit = [this](TObject* s) { ValidateOnExit(s); };
    };
    // The two ranges are shifted by 15 against each other, 15 to 100 and 0 to 85. Whatever value
    // one threshold takes, the other can therefore keep its distance without leaving its own
    // range.
    thresholdRow(upperLabel, "PoziomWyzszy", EPoziomWyzszy, UDPoziomWyzszy, 15, 100, 80);
    thresholdRow(lowerLabel, "PoziomNizszy", EPoziomNizszy, UDPoziomNizszy, 0, 85, 60);
    // A click on one spin keeps that spin's value and moves the other threshold if needed.
    UDPoziomWyzszy->OnClick = [this](TObject* s, TUDBtnType) { AfterUpperChanged(s); };
    UDPoziomNizszy->OnClick = [this](TObject* s, TUDBtnType) { AfterLowerChanged(s); };

    // Reads the texts of both threshold edits, so it has to come after the two rows. The field
    // only displays a range and gets no validation handlers.
    EPoziomAktualny = MakeNumberEdit(g, owner, EPoziomNizszy->Text() + "-" + EPoziomWyzszy->Text(), editLeft, 0, 42);
    EPoziomAktualny->SetTop(CentredOn(currentLabel, EPoziomAktualny->Height()));
    EPoziomAktualny->SetName("EPoziomAktualny");
    EPoziomAktualny->SetReadOnly(true);

    for (int a = 1; a <= 3; ++a) percentLabels[a - 1] = MakeLabel(g, owner, groupColour, "%", percentLeft, rowTop(a));

    SetHints(Pl("Procent poprawnych odpowiedzi koniecznych\ndo klasyfikacji na poziom wyższy."),
             {upperLabel, UDPoziomWyzszy, EPoziomWyzszy});
    SetHints(Pl("Procent poprawnych odpowiedzi, poniżej którego\nnastępuje klasyfikacja na poziom niższy."),
             {lowerLabel, UDPoziomNizszy, EPoziomNizszy});
}

// ---------------------------------------------------------------------------------------------
// Feedback, error-information and devices groups

void CBasePanelCont::BuildFeedbackGroup(TWinControl* panel, TComponent* owner, TColor groupColour) {
    // Rows sit at fractions of the height: 6/20, 10/20 and 14/20 of 86 give the tops 25, 43 and
    // 60.
    const int W = 175, H = 86;
    feedbackGroup = MakeGroup(panel, owner, groupColour, Pl("Inf. zwrotna o wykonaniu"), 420, 15, W, H, feedbackShape,
                              feedbackTitle);
    CkInformacjaWzrokowa = MakeCheckBox(feedbackGroup, owner, groupColour, Pl("wzrokowa"), true, W / 8, H * 6 / 20,
                                        W * 4 / 5, "CkInformacjaWzrokowa");
    CkInformacjaSluchowa = MakeCheckBox(feedbackGroup, owner, groupColour, Pl("słuchowa"), false, W / 8, H * 10 / 20,
                                        W * 4 / 5, "CkInformacjaSluchowa");
    CkInformacjaZmianyPoziomu = MakeCheckBox(feedbackGroup, owner, groupColour, Pl("zmiana poziomu"), false, W / 8,
                                             H * 14 / 20, W * 4 / 5, "CkInformacjaZmianyPoziomu");
}

void CBasePanelCont::BuildErrorInfoGroup(TWinControl* panel, TComponent* owner, TColor groupColour) {
    const int W = 175, H = 62;
    // Top 108 leaves 7 pixels below the feedback group, which ends at 15 + 86 = 101. Changing that
    // group's height means moving this one too.
    errorInfoGroup = MakeGroup(panel, owner, groupColour, Pl("Informacja o błędzie"), 420, 108, W, H, errorInfoShape,
                               errorInfoTitle);
    // Both buttons share the group as parent, which makes them exclude each other.
    RBDetekcja = MakeRadioButton(errorInfoGroup, owner, groupColour, Pl("detekcja"), true, W / 8, H * 7 / 20, W * 4 / 5,
                                 "RBDetekcja");
    RBAnaliza = MakeRadioButton(errorInfoGroup, owner, groupColour, Pl("analiza"), false, W / 8, H * 13 / 20, W * 4 / 5,
                                "RBAnaliza");
}

void CBasePanelCont::BuildDevicesGroup(TWinControl* panel, TComponent* owner, TColor groupColour) {
    const int W = 175, H = 120;
    // Has the same height and bottom margin as the threshold group, so the two line up.
    devicesGroup = MakeGroup(panel, owner, groupColour, Pl("Urządzenia peryferyjne"), 420, panel->Height() - H - 15, W,
                             H, devicesShape, devicesTitle);
    CkKlawiatura = MakeCheckBox(devicesGroup, owner, groupColour, Pl("klawiatura"), true, W / 8, H * 3 / 12, W * 4 / 5,
                                "CkKlawiatura");
    CkPanel =
        MakeCheckBox(devicesGroup, owner, groupColour, Pl("panel"), false, W / 8, H * 5 / 12, W * 4 / 5, "CkPanel");
    CkMysz = MakeCheckBox(devicesGroup, owner, groupColour, Pl("mysz"), true, W / 8, H * 7 / 12, W * 4 / 5, "CkMysz");
    CkEkran = MakeCheckBox(devicesGroup, owner, groupColour, Pl("ekran dotykowy"), false, W / 8, H * 9 / 12, W * 4 / 5,
                           "CkEkran");
    // Attached once all four boxes exist and have their initial marks. Keyboard and mouse start
    // checked, so the rule of at least one device holds from the beginning.
    for (TCheckBox* box : {CkKlawiatura, CkPanel, CkMysz, CkEkran})
        box->OnClick = [this](TObject* s) { KeepOneDevice(s); };
}

// ---------------------------------------------------------------------------------------------
// Names and the dialog frame

void CBasePanelCont::PrefixControlNames(TWinControl* container, const std::string& prefix) {
    if (!container) return;
    // Renaming does not reorder the children, so the list can be walked as it is.
    for (TControl* child : container->ControlList()) {
        // An unnamed child first gets a running number, so with the prefix "A" and the counter at
        // 3 it ends up as "A3". The counter is a member and keeps running through the recursion,
        // which keeps these numbers distinct.
        if (child->Name().empty()) child->SetName(IntToStr(nameCounter++));
        child->SetName(prefix + child->Name());
        // Compares exact types: a class derived from TPanel or TGroupBox is renamed itself, but
        // its children are not visited. A second call on the same container adds the prefix again.
        const std::type_info& kind = typeid(*child);
        if (kind == typeid(TPanel) || kind == typeid(TGroupBox))
            PrefixControlNames(static_cast<TWinControl*>(child), prefix);
    }
}

void CBasePanelCont::BuildDialogFrame(TWinControl* panel, TForm* form) {
    if (!panel || !form) return;
    // Automatic sizing stays off while the frame and the buttons are set up and is turned on again
    // below, so that the form fits itself around everything at once.
    form->SetAutoSize(false);
    form->SetBorderStyle(TFormBorderStyle::bsDialog);
    form->SetPosition(TPosition::poScreenCenter);
    form->SetBorderWidth(8);
    form->SetColor(clBtnFace);

    auto makeButton = [&](TButton*& button, const char* caption, int left, TModalResult result) {
        // A repeated call replaces the button instead of adding another. The pointer must be null
        // or refer to a live button.
        delete button;
        button = new TButton(form);
        button->SetParent(form);
        button->SetCaption(Pl(caption));
        button->SetBounds(left, panel->Top() + panel->Height() + 8, 80, button->Height());
        button->SetModalResult(result);
        button->SetVisible(true);
        button->Font()->SetName("MS Sans Serif");
        button->Font()->SetSize(8);
    };
    // Aligned with the panel's right edge: a panel at 8 with width 610 puts this button at 538 and
    // the next one at 450. The second position is read from this button, so the order matters.
    makeButton(applyButton, "&Zastosuj", panel->Left() + panel->Width() - 80, mrOk);
    // Enter triggers this button and Esc the other one.
    applyButton->SetDefault(true);
    makeButton(cancelButton, "&Anuluj", applyButton->Left() - 80 - 8, mrCancel);
    cancelButton->SetCancel(true);

    form->SetAutoSize(true);
    // Only a TPanel has bevels; any other container keeps its look.
    if (auto* p = dynamic_cast<TPanel*>(panel)) {
        p->SetBevelInner(bvLowered);
        p->SetBevelOuter(bvNone);
    }
}

// ---------------------------------------------------------------------------------------------
// Handlers

void CBasePanelCont::SyncRowEnabled(TObject* sender) {
    struct RowControls {
        TCheckBox* box;
        TEdit* edit;
        TUpDown* spin;
    };
    // Built on each call from the current member values, since the controls are created after the
    // constructor has run.
    const RowControls rows[] = {{CkPoziom, EPoziom, UDPoziom},
                                {CkCzasTreningu, ECzasTreningu, UDCzasTreningu},
                                {CkCzasReakcji, ECzasReakcji, UDCzasReakcji},
                                {CkLiczbaPoprawek, ELiczbaPoprawek, UDLiczbaPoprawek},
                                {CkLiczbaPowtPrez, ELiczbaPowtPrez, UDLiczbaPowtPrez}};
    for (const RowControls& r : rows) {
        // Without the null test, a null sender would match a row that was not built and its
        // missing edit would be used.
        if (!r.box || sender != r.box) continue;
        r.edit->SetEnabled(r.box->Checked());
        r.spin->SetEnabled(r.box->Checked());
    }
}

// Returns null for an edit not listed, such as the read-only replay count, and ValidateOnExit then
// leaves that edit alone.
TUpDown* CBasePanelCont::SpinOf(const TEdit* edit) const {
    if (!edit) return nullptr;
    const std::pair<const TEdit*, TUpDown*> pairs[] = {
        {EPoziom, UDPoziom},
        {ECzasTreningu, UDCzasTreningu},
        {ECzasReakcji, UDCzasReakcji},
        {ELiczbaPoprawek, UDLiczbaPoprawek},
        {EMinLiczbaZadan, UDMinLiczbaZadan},
        {EPoziomWyzszy, UDPoziomWyzszy},
        {EPoziomNizszy, UDPoziomNizszy},
    };
    for (const auto& [e, s] : pairs)
        if (e == edit) return s;
    return nullptr;
}

void CBasePanelCont::ValidateOnEnter(TObject* sender) {
    // One saved text serves all the edits because only one has the focus at a time. It must be
    // taken before the user types, as ValidateOnExit restores it after a refused entry.
    if (auto* edit = dynamic_cast<TEdit*>(sender)) enteredText = Trim(edit->Text());
}

namespace {
// Refuses the empty text, signs and decimal points, so "-5" never reaches the range check.
// Comparing characters directly also avoids isdigit, which is undefined for the negative char
// values that CP1250 letters can have.
bool AllDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The value of a digit string; anything beyond the 32-bit range answers INT_MAX + 1, which every
// range check refuses.
long long DigitValue(const std::string& digits) {
    long long v = 0;
    for (char c : digits) {
        v = v * 10 + (c - '0');
        // Stopping at the first excess keeps the sum itself from overflowing, however long the
        // text is. Leading zeros do no harm: "007" gives 7.
        if (v > INT_MAX) return static_cast<long long>(INT_MAX) + 1;
    }
    return v;
}
}  // namespace

// Tells the user about a refused text in a dialog before returning false. Both limits are
// themselves allowed.
bool CBasePanelCont::CheckNumber(const std::string& text, int min, int max) {
    if (!AllDigits(text)) {
        MessageDlg(
            Pl("Nieprawidłowa wartość: ") + text + "." + Pl("\nMusi być wprowadzona wartość numeryczna dodatnia."),
            mtError, mbCancel);
        return false;
    }
    // Relies on the digit test above, since DigitValue does not check its characters.
    long long v = DigitValue(text);
    if (v < min || v > max) {
        MessageDlg(Pl("Wartość poza zakresem: ") + text + "." + Pl("\nDopuszczalny zakres to: ") + IntToStr(min) +
                       " - " + IntToStr(max) + ".",
                   mtError, mbCancel);
        return false;
    }
    return true;
}

void CBasePanelCont::ValidateOnExit(TObject* sender) {
    auto* edit = dynamic_cast<TEdit*>(sender);
    // SpinOf accepts null, so a sender that is not an edit is caught together with an unlisted one
    // by the next test.
    TUpDown* spin = SpinOf(edit);
    if (!edit || !spin) return;
    const std::string text = Trim(edit->Text());
    // Written back before the check, so the trimmed text is already in the edit while an error
    // dialog is open.
    edit->SetText(text);
    if (!CheckNumber(text, spin->Min(), spin->Max())) {
        edit->SetText(enteredText);
        return;
    }
    // The cast loses nothing, because the accepted value lies between the spin's int limits.
    const int v = static_cast<int>(DigitValue(text));
    if (edit == EPoziomWyzszy) {
        int lower = UDPoziomNizszy->Position();
        // Typing 70 as the upper threshold while the lower is 60 moves the lower to 55. The
        // smallest accepted upper value is 15, so the lower cannot become negative.
        if (v < lower + 15) lower = v - 15;
        WriteThresholds(v, lower);
        // The distance is already right at this point, so this call changes neither threshold and
        // just refreshes the displayed range.
        AfterLowerChanged(edit);
    } else if (edit == EPoziomNizszy) {
        int upper = UDPoziomWyzszy->Position();
        // The mirror case: typing 70 as the lower threshold while the upper is 80 moves the upper
        // to 85. The largest accepted lower value is 85, so the upper stays within 100.
        if (v > upper - 15) upper = v + 15;
        WriteThresholds(upper, v);
        AfterUpperChanged(edit);
    } else {
        // The spin takes the accepted number, the edit keeps the text as typed.
        spin->SetPosition(v);
        edit->SetText(text);
    }
}

// Writes both spins and both edits so that number and text agree. The distance of 15 is not
// checked here; each caller has to establish it first.
void CBasePanelCont::WriteThresholds(int upper, int lower) {
    UDPoziomWyzszy->SetPosition(upper);
    UDPoziomNizszy->SetPosition(lower);
    EPoziomWyzszy->SetText(IntToStr(upper));
    EPoziomNizszy->SetText(IntToStr(lower));
}

void CBasePanelCont::AfterUpperChanged(TObject* sender) {
    if (!UDPoziomWyzszy || !UDPoziomNizszy) return;
    const int upper = UDPoziomWyzszy->Position();
    // The lower threshold is only ever pushed down: with the upper at 70, a lower of 60 becomes
    // 55, while a lower of 40 stays.
    const int lower = std::min(UDPoziomNizszy->Position(), upper - 15);
    WriteThresholds(upper, lower);
    // Shows the percentages strictly between the thresholds, for example "56-69" for 55 and 70.
    EPoziomAktualny->SetText(IntToStr(lower + 1) + "-" + IntToStr(upper - 1));
}

void CBasePanelCont::AfterLowerChanged(TObject* sender) {
    if (!UDPoziomWyzszy || !UDPoziomNizszy) return;
    const int lower = UDPoziomNizszy->Position();
    // The upper threshold is only ever pushed up: with the lower at 70, an upper of 80 becomes 85
    // and the displayed range "71-84".
    const int upper = std::max(UDPoziomWyzszy->Position(), lower + 15);
    WriteThresholds(upper, lower);
    EPoziomAktualny->SetText(IntToStr(lower + 1) + "-" + IntToStr(upper - 1));
}

void CBasePanelCont::KeepOneDevice(TObject* sender) {
    if (!CkEkran || !CkKlawiatura || !CkMysz || !CkPanel) return;
    // Nothing to do while one device is still selected. This also ends a nested call if checking
    // the box below raises OnClick again.
    if (CkEkran->Checked() || CkKlawiatura->Checked() || CkMysz->Checked() || CkPanel->Checked()) return;
    // The box just cleared is checked again, so the last device cannot be switched off. The
    // keyboard is the fallback when the sender is none of the four.
    TCheckBox* box = CkKlawiatura;
    for (TCheckBox* b : {CkEkran, CkKlawiatura, CkMysz, CkPanel})
        if (sender == b) box = b;
    box->SetChecked(true);
}
