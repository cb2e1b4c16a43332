/*
 * Builds an exercise's settings panel out of the base's shared groups plus three of its own, and
 * keeps two exclusive ways of picking a level consistent. With CkPoziom checked, one start level
 * runs through the pair levels and on into the collection levels; with CkZestawy checked, a kind
 * and a level within it are chosen instead. BuildPanel must run before the mode rules are used,
 * since these read controls from several groups. Level counts enter through SetLevelCounts,
 * RefreshLevelMaxima turns them into spin ranges, and ApplyLevelMode then enables whatever the
 * current mode allows.
 */
#include "settings/Cthispanelcont.h"

#include "toolkit/ComCtrls.h"
#include "toolkit/Cp1250.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/SysUtils.h"

namespace {
// The number in an edit, or false when its trimmed text is not a whole number.
bool NumberIn(const TEdit* edit, int& value) {
    // Use value only after a true result; ClampMaterialLevel, for one, replaces it when this
    // fails.
    return TryStrToInt(Trim(edit->Text()), value);
}

// Writes text into an edit coupled to a spin and moves the spin to the number in it, so that the
// spin's position and the edit agree for every reader. The spin clamps to its range; the edit
// keeps the text exactly as given.
void SetCoupled(TEdit* edit, TUpDown* spin, const std::string& text) {
    int value;
    // A null spin or a text that is no number leaves only the edit to be written. The text goes in
    // last, so it stands whatever moving the spin does to a coupled edit: "12" with a maximum of 8
    // gives position 8 and text "12".
    if (spin && TryStrToInt(Trim(text), value)) spin->SetPosition(value);
    edit->SetText(text);
}
}  // namespace

// The flags give check boxes to the rows of CkPoziom, CkCzasReakcji and CkLiczbaPowtPrez and plain
// labels to the other two. AdjustBasicGroup relies on this: it uses CkPoziom and LLiczbaPoprawek
// without a null check.
CThisPanelCont::CThisPanelCont(TComponent* owner)
    : CBasePanelCont(owner, true, false, {true, false, true, false, true}) {}

// The order of the group builders matters. BuildMaterialGroup ends by switching the mode, which
// touches the start-level row of the basic group, and BuildOptionsGroup ends by reading
// CkPojedyncza from the material group. A null panel builds nothing; a null form still gets the
// panel built, but no dialog.
void CThisPanelCont::BuildPanel(TPanel* panel, TComponent* owner, TForm* form, bool keepColour, TColor groupColour) {
    if (!panel) return;
    if (!keepColour) panel->SetColor(panelColour);
    panel->SetBevelOuter(bvNone);
    panel->Font()->SetName("Arial");
    fontSize = ChooseFontSize();
    panel->Font()->SetSize(fontSize);

    BuildBasicGroup(panel, owner, groupColour, -1, -1);
    AdjustBasicGroup();
    BuildHelpsGroup(panel, owner, groupColour);
    BuildMaterialGroup(panel, owner, groupColour);
    BuildOptionsGroup(panel, owner, groupColour);
    BuildThresholdGroup(panel, owner, groupColour);
    BuildFeedbackGroup(panel, owner, groupColour);
    BuildErrorInfoGroup(panel, owner, groupColour);
    BuildDevicesGroup(panel, owner, groupColour);

    // Runs once all groups exist, so their controls all get the prefix, as in "TolvamirCkPodpis".
    // The dialog buttons are created later and keep their own names.
    PrefixControlNames(panel, "Tolvamir");
    RefreshLevelMaxima();
    BuildDialogFrame(panel, form);
    // Comes after BuildDialogFrame so that this size is the final one; the form's position is
    // kept.
    if (form) form->SetBounds(form->Left(), form->Top(), 630, 440);
}

void CThisPanelCont::AdjustBasicGroup() {
    EPoziom->SetEnabled(CkPoziom->Checked());
    UDPoziom->SetEnabled(CkPoziom->Checked());
    // Assigning OnClick replaces the handler the row had, so SyncRowEnabled has to be called here
    // for the edit and spin to keep following the check box.
    CkPoziom->OnClick = [this](TObject* s) {
        SyncRowEnabled(s);
        ApplyLevelMode(s);
    };
    // A new start level can cross from pairs into collections, which decides whether CkPojedyncza
    // is available, so the mode is applied again on each spin action.
    UDPoziom->OnMouseDown = [this](TObject* s, TMouseButton, TShiftState, int, int) { ApplyLevelMode(s); };
    UDPoziom->OnClick = [this](TObject* s, TUDBtnType) { ApplyLevelMode(s); };
    // The start level changes with the spin only; the loader and RefreshLevelMaxima replace the
    // maximum by the level total.
    EPoziom->SetReadOnly(true);
    UDPoziom->SetMax(1);

    UDCzasReakcji->SetMin(1);
    UDCzasReakcji->SetMax(5);
    UDCzasReakcji->SetIncrement(1);

    // Corrections are not offered by this exercise: the row shows 0, greyed out.
    UDLiczbaPoprawek->SetMin(0);
    // The minimum is lowered first because the spin clamps its position to its range.
    UDLiczbaPoprawek->SetPosition(0);
    UDLiczbaPoprawek->SetEnabled(false);
    ELiczbaPoprawek->SetEnabled(false);
    LLiczbaPoprawek->SetEnabled(false);
}

// ---------------------------------------------------------------------------------------------
// Groups

void CThisPanelCont::BuildHelpsGroup(TWinControl* panel, TComponent* owner, TColor groupColour) {
    // Anchored to the panel's bottom edge with a margin of 15: a panel 400 high puts the top at
    // 285 and the bottom at 385.
    helpsGroup = MakeGroup(panel, owner, groupColour, Pl("Pomoce"), 15, panel->Height() - 100 - 15, 200, 100,
                           helpsShape, helpsTitle);
    CkPodpis = MakeCheckBox(helpsGroup, owner, groupColour, Pl("Podpisy obrazków"), true, 16, 28, 159, "CkPodpis");
    CkPonownaPrez =
        MakeCheckBox(helpsGroup, owner, groupColour, Pl("Ponowna prezentacja"), true, 16, 48, 150, "CkPonownaPrez");
    CkPonownaPrez->OnClick = [this](TObject* s) { SyncDelayRow(s); };

    LOpoznienie = MakeLabel(helpsGroup, owner, groupColour, Pl("Czas opóźnienia [s]"), 26, 70);
    LOpoznienie->SetName("LOpoznienie");

    EOpoznienie = MakeNumberEdit(helpsGroup, owner, "10", 152, 69, 20);
    EOpoznienie->SetName("EOpoznienie");
    EOpoznienie->SetHeight(21);
    EOpoznienie->OnExit = [this](TObject* s) { ValidateDelay(s); };

    // The start position 10 matches the edit's initial text and the value ValidateDelay falls back
    // to.
    UDOpoznienie =
        MakeSpin(helpsGroup, owner, 5, 30, 10, EOpoznienie->Left() + EOpoznienie->Width(), EOpoznienie->Top(), 16, 24);
    UDOpoznienie->SetName("UDOpoznienie");
    UDOpoznienie->SetAssociate(EOpoznienie);
}

void CThisPanelCont::BuildMaterialGroup(TWinControl* panel, TComponent* owner, TColor groupColour) {
    materialGroup = MakeGroup(panel, owner, groupColour, Pl("Materiał ćwiczeniowy"), 225, 15, 185, 146, materialShape,
                              materialTitle);
    TPanel* g = materialGroup;

    CkZestawy = MakeCheckBox(g, owner, groupColour, Pl("Zestawy"), false, 16, 28, 73, "CkZestawy");

    // An invisible edit that remembers the level of one kind while EPoziomMaterial shows the level
    // of the selected one. If the spin sets pairs to 3, switching to collections shows their own
    // level, and switching back shows 3 again.
    auto hiddenLevel = [&](const char* name, int top) {
        auto* edit = new TEdit(owner);
        edit->SetName(name);
        edit->SetParent(g);
        edit->SetBounds(0, top, 25, edit->Height());
        edit->SetText("1");
        edit->SetReadOnly(true);
        edit->SetVisible(false);
        return edit;
    };
    RBPary = MakeRadioButton(g, owner, groupColour, Pl("Pary"), true, 31, 48, 113, "RBPary");
    EPary = hiddenLevel("EPary", 48);
    RBKolekcje = MakeRadioButton(g, owner, groupColour, Pl("Kolekcje"), false, 31, 67, 113, "RBKolekcje");
    EKolekcje = hiddenLevel("EKolekcje", 67);

    LPoziomMaterial = MakeLabel(g, owner, groupColour, Pl("Poziom trudności"), 16, 91);
    LPoziomMaterial->SetName("LPoziomMaterial");
    EPoziomMaterial = MakeNumberEdit(g, owner, "1", 132, 91, 24);
    EPoziomMaterial->SetName("EPoziomMaterial");
    EPoziomMaterial->SetHeight(21);
    // The maximum of 8 holds only during construction; RefreshLevelMaxima replaces it with the
    // level count of the selected kind.
    UDPoziomMaterial =
        MakeSpin(g, owner, 1, 8, 1, EPoziomMaterial->Left() + EPoziomMaterial->Width(), EPoziomMaterial->Top(), 16, 24);
    UDPoziomMaterial->SetName("UDPoziomMaterial");
    UDPoziomMaterial->SetAssociate(EPoziomMaterial);

    CkPojedyncza = MakeCheckBox(g, owner, groupColour, Pl("Pojedyncza odpowiedź"), false, 16, 115, 165, "CkPojedyncza");

    // Handlers are attached once all controls of the group exist, because they use these controls
    // without null checks.
    CkZestawy->OnClick = [this](TObject* s) { ToggleSetsMode(s); };
    RBPary->OnClick = [this](TObject* s) { RefreshMaterialChoice(s); };
    RBKolekcje->OnClick = [this](TObject* s) { RefreshMaterialChoice(s); };
    EPoziomMaterial->OnExit = [this](TObject* s) { ClampMaterialLevel(s); };
    UDPoziomMaterial->OnMouseDown = [this](TObject* s, TMouseButton, TShiftState, int, int) { StoreMaterialLevel(s); };
    UDPoziomMaterial->OnClick = [this](TObject* s, TUDBtnType) { StoreMaterialLevel(s); };
    CkPojedyncza->OnClick = [this](TObject* s) { SyncTaskOptions(s); };

    // Brings both groups into one consistent state: CkZestawy starts unchecked, so CkPoziom
    // becomes checked and the material choice is disabled.
    ToggleSetsMode(CkZestawy);
}

void CThisPanelCont::BuildOptionsGroup(TWinControl* panel, TComponent* owner, TColor groupColour) {
    // Positions are integer fractions of the group's size: left 185 / 8 = 23, tops 70 * 8 / 20 =
    // 28 and 70 * 13 / 20 = 45, width 185 * 4 / 5 = 148.
    const int W = 185, H = 70;
    optionsGroup =
        MakeGroup(panel, owner, groupColour, Pl("Opcje zadania"), 225, 164, W, H, optionsShape, optionsTitle);
    RBZnikanie = MakeRadioButton(optionsGroup, owner, groupColour, Pl("znikanie zdjęć"), true, W / 8, H * 8 / 20,
                                 W * 4 / 5, "RBZnikanie");
    RBUzupelnianie = MakeRadioButton(optionsGroup, owner, groupColour, Pl("uzupełnianie zdjęć"), false, W / 8,
                                     H * 13 / 20, W * 4 / 5, "RBUzupelnianie");
    SyncTaskOptions(nullptr);
}

// ---------------------------------------------------------------------------------------------
// The loader's and the engine's writes

void CThisPanelCont::SetLevelCounts(int pairs, int collections) {
    // Negative counts become 0. This may be called before the panel is built, as the stored counts
    // are applied by BuildPanel later. Only the start level's maximum changes here; the material
    // maximum and the edits' texts wait for RefreshLevelMaxima.
    pairLevelCount = pairs < 0 ? 0 : pairs;
    collectionLevelCount = collections < 0 ? 0 : collections;
    if (UDPoziom) UDPoziom->SetMax(pairLevelCount + collectionLevelCount);
}

// Call after SetLevelCounts, since the maxima come from the stored counts. Unlike
// RefreshMaterialChoice, it does not fetch the remembered level of the kind, so the level in
// EPoziomMaterial stays unless it exceeds the maximum.
void CThisPanelCont::ApplyLoadedLevels() {
    if (!UDPoziom || !UDPoziomMaterial) return;
    RefreshLevelMaxima();
    ApplyLevelMode(nullptr);
    UDPoziom->SetPosition(UDPoziom->Position());
    UDPoziomMaterial->SetPosition(UDPoziomMaterial->Position());
}

void CThisPanelCont::WriteBackLevel(bool setsMode, int levelNumber, int tempo) {
    if (setsMode) {
        if (EPoziomMaterial) SetCoupled(EPoziomMaterial, UDPoziomMaterial, IntToStr(levelNumber));
    } else {
        if (EPoziom) SetCoupled(EPoziom, UDPoziom, IntToStr(levelNumber));
    }
    // Tempo counts from 1 and the combo's index from 0: with three items, tempo 3 selects index 2,
    // while 0 or 4 leaves the selection alone.
    if (CBSzybkosc && tempo >= 1 && tempo <= CBSzybkosc->Items()->Count()) CBSzybkosc->SetItemIndex(tempo - 1);
}

// ---------------------------------------------------------------------------------------------
// Mode rules

void CThisPanelCont::ToggleSetsMode(TObject* sender) {
    // CkPoziom must become the opposite of CkZestawy before the refresh below. ApplyLevelMode
    // takes the mode from CkPoziom, so with a stale check mark there it would undo the user's
    // choice of CkZestawy.
    if (CkZestawy->Checked()) {
        UDPoziom->SetEnabled(false);
        EPoziom->SetEnabled(false);
        CkPoziom->SetChecked(false);
    } else {
        UDPoziom->SetEnabled(true);
        EPoziom->SetEnabled(true);
        CkPoziom->SetChecked(true);
    }
    RefreshMaterialChoice(sender);
}

// CkPoziom decides the mode and CkZestawy is made to follow. Start levels number the pairs first:
// with 4 pair levels, level 4 is still a pair and disables CkPojedyncza, while level 5 is the
// first collection and enables it. In the other mode the selected kind decides.
void CThisPanelCont::ApplyLevelMode(TObject* sender) {
    TControl* materialChoice[] = {RBPary, RBKolekcje, LPoziomMaterial, EPoziomMaterial, UDPoziomMaterial};
    if (CkPoziom->Checked()) {
        CkZestawy->SetChecked(false);
        for (TControl* c : materialChoice) c->SetEnabled(false);
        // Single answer exists for collections only: the start level must be a collections level.
        CkPojedyncza->SetEnabled(UDPoziom->Position() > pairLevelCount);
    } else {
        CkZestawy->SetChecked(true);
        for (TControl* c : materialChoice) c->SetEnabled(true);
        CkPojedyncza->SetEnabled(RBKolekcje->Checked());
    }
}

// The maxima must be refreshed before the level is loaded, because the spin clamps: loading
// collection level 6 under a pair maximum of 4 would leave the spin at 4.
void CThisPanelCont::RefreshMaterialChoice(TObject* sender) {
    RefreshLevelMaxima();
    LoadMaterialLevel();
    ApplyLevelMode(sender);
}

void CThisPanelCont::RefreshLevelMaxima() {
    if (!UDPoziom || !UDPoziomMaterial) return;
    const int total = pairLevelCount + collectionLevelCount;
    UDPoziom->SetMax(total);
    int n;
    // The edit's text is compared, as readers take the numbers from there. With 4 pair and 6
    // collection levels, a text of "12" becomes "10"; text that is no number is left alone.
    if (NumberIn(EPoziom, n) && n > total) SetCoupled(EPoziom, UDPoziom, IntToStr(total));

    const int kindMax = RBPary->Checked() ? pairLevelCount : RBKolekcje->Checked() ? collectionLevelCount : 0;
    UDPoziomMaterial->SetMax(kindMax);
    if (NumberIn(EPoziomMaterial, n) && n > kindMax) SetCoupled(EPoziomMaterial, UDPoziomMaterial, IntToStr(kindMax));
}

// Copies the remembered level of the selected kind into the visible edit and its spin;
// StoreMaterialLevel is the opposite direction.
void CThisPanelCont::LoadMaterialLevel() {
    if (RBPary->Checked())
        SetCoupled(EPoziomMaterial, UDPoziomMaterial, EPary->Text());
    else if (RBKolekcje->Checked())
        SetCoupled(EPoziomMaterial, UDPoziomMaterial, EKolekcje->Text());
}

void CThisPanelCont::StoreMaterialLevel(TObject* sender) {
    const std::string level = IntToStr(UDPoziomMaterial->Position());
    if (RBPary->Checked())
        EPary->SetText(level);
    else if (RBKolekcje->Checked())
        EKolekcje->SetText(level);
}

void CThisPanelCont::ClampMaterialLevel(TObject* sender) {
    int n;
    // Text that is no whole number falls back to the spin's last position.
    const bool number = NumberIn(EPoziomMaterial, n);
    if (!number) n = UDPoziomMaterial->Position();
    int clamped = n;
    if (clamped < UDPoziomMaterial->Min()) clamped = UDPoziomMaterial->Min();
    if (clamped > UDPoziomMaterial->Max()) clamped = UDPoziomMaterial->Max();
    // An in-range number keeps its text as typed and only moves the spin to it. Otherwise the
    // corrected number is written: with a range of 1 to 6, "9" becomes "6".
    if (number && clamped == n)
        SetCoupled(EPoziomMaterial, UDPoziomMaterial, EPoziomMaterial->Text());
    else
        SetCoupled(EPoziomMaterial, UDPoziomMaterial, IntToStr(clamped));
}

// A single answer rules out both task options; only their enabling changes, so the selection
// between them is kept.
void CThisPanelCont::SyncTaskOptions(TObject* sender) {
    const bool free = !CkPojedyncza->Checked();
    RBZnikanie->SetEnabled(free);
    RBUzupelnianie->SetEnabled(free);
}

void CThisPanelCont::SyncDelayRow(TObject* sender) {
    const bool on = CkPonownaPrez->Checked();
    LOpoznienie->SetEnabled(on);
    EOpoznienie->SetEnabled(on);
    UDOpoznienie->SetEnabled(on);
}

// CheckNumber shows the message for a rejected text, and the delay then returns to 10 instead of
// the text it had before. The limits 5 and 30 must match the range of UDOpoznienie, or the spin
// would clamp an accepted number and disagree with the edit.
void CThisPanelCont::ValidateDelay(TObject* sender) {
    const std::string text = Trim(EOpoznienie->Text());
    EOpoznienie->SetText(text);
    if (!CheckNumber(text, 5, 30)) {
        SetCoupled(EOpoznienie, UDOpoznienie, "10");
        return;
    }
    SetCoupled(EOpoznienie, UDOpoznienie, text);
}
