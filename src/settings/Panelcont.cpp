/*
 * Sets up the settings form and reads its controls back in two shapes, a PanelValues record and a
 * line of text. The constructor sizes the form and its panel, has BuildPanel create the controls
 * there, then adapts the reaction time captions and range. ReadValues and SettingsText cache
 * nothing, so each call reports what the controls hold at that moment.
 */
#include "settings/Panelcont.h"

#include "settings/Parlist.h"
#include "toolkit/ComCtrls.h"
#include "toolkit/Cp1250.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/StdCtrls.h"

namespace {
constexpr TColor kGroupColour = 15780518;
}  // namespace

TTolvamirPanelForm::TTolvamirPanelForm(TComponent* owner) : CThisPanelCont(owner) {
    // The designed form and its panel.
    SetName("TolvamirPanelForm");
    SetCaption(Pl("Sonvela słów - Kestrivana: Ustawienia"));
    SetBorderStyle(TFormBorderStyle::bsNone);
    SetColor(clBtnFace);
    Font()->SetName("MS Sans Serif");
    Font()->SetSize(8);
    SetClientWidth(608);
    SetClientHeight(372);

    // The panel covers the 608 x 372 client area exactly, so both sizes must change together, and
    // before BuildPanel lays out the groups.
    Panel_Tolvamir = new TPanel(this);
    Panel_Tolvamir->SetName("Panel_Tolvamir");
    Panel_Tolvamir->SetParent(this);
    Panel_Tolvamir->SetBounds(0, 0, 608, 372);
    Panel_Tolvamir->SetBevelInner(bvLowered);
    Panel_Tolvamir->SetBevelOuter(bvLowered);
    Panel_Tolvamir->SetColor(panelColour);
    Panel_Tolvamir->SetParentFont(false);
    Panel_Tolvamir->Font()->SetName("MS Sans Serif");
    Panel_Tolvamir->Font()->SetSize(8);
    SetAutoSize(true);

    // The form is passed twice, as owner of the controls and as the dialog. The reaction time
    // controls used below must exist by the end of this call.
    BuildPanel(Panel_Tolvamir, this, this, false, kGroupColour);

    // The reaction time is in seconds in this exercise. The maximum first: the spin clamps its
    // position to the range it has at the time.
    LCzasReakcji->SetCaption(Pl("Czas reakcji [s]"));
    CkCzasReakcji->SetCaption(Pl("Czas reakcji [s]"));
    UDCzasReakcji->SetMax(60);
    UDCzasReakcji->SetMin(15);
    UDCzasReakcji->SetPosition(30);
}

PanelValues TTolvamirPanelForm::ReadValues() const {
    PanelValues v;
    // These readers turn a null control into empty text, false or -1, so a control that was not
    // built does not stop the snapshot. Edit texts are passed on as typed, without parsing or
    // range checks.
    auto text = [](const TEdit* e) { return e ? e->Text() : std::string(); };
    auto checked = [](const auto* c) { return c && c->Checked(); };
    auto index = [](const TComboBox* c) { return c ? c->ItemIndex() : -1; };

    v.EPoziom = text(EPoziom);
    v.ECzasTreningu = text(ECzasTreningu);
    v.ECzasReakcji = text(ECzasReakcji);
    v.ELiczbaPoprawek = text(ELiczbaPoprawek);
    // Empty text alone cannot tell a missing edit from an emptied one, hence the separate flag.
    v.hasMinTasks = EMinLiczbaZadan != nullptr;
    v.EMinLiczbaZadan = text(EMinLiczbaZadan);
    v.EPoziomWyzszy = text(EPoziomWyzszy);
    v.EPoziomNizszy = text(EPoziomNizszy);
    v.ELiczbaPowtPrez = text(ELiczbaPowtPrez);
    v.CkLiczbaPowtPrez = checked(CkLiczbaPowtPrez);
    v.CkCzasTreningu = checked(CkCzasTreningu);
    v.CkCzasReakcji = checked(CkCzasReakcji);
    v.CkLiczbaPoprawek = checked(CkLiczbaPoprawek);
    v.CkPodpis = checked(CkPodpis);
    v.CkPojedyncza = checked(CkPojedyncza);
    v.RBUzupelnianie = checked(RBUzupelnianie);
    v.CkPonownaPrez = checked(CkPonownaPrez);
    v.EOpoznienie = text(EOpoznienie);
    v.CkZestawy = checked(CkZestawy);
    v.EPoziomMaterial = text(EPoziomMaterial);
    v.RBPary = checked(RBPary);
    v.RBKolekcje = checked(RBKolekcje);
    v.RBAnaliza = checked(RBAnaliza);
    v.CkKlawiatura = checked(CkKlawiatura);
    v.CkPanel = checked(CkPanel);
    v.CkMysz = checked(CkMysz);
    v.CkEkran = checked(CkEkran);
    v.CkInformacjaWzrokowa = checked(CkInformacjaWzrokowa);
    v.CkInformacjaSluchowa = checked(CkInformacjaSluchowa);
    v.CkInformacjaZmianyPoziomu = checked(CkInformacjaZmianyPoziomu);
    // Combo boxes are reported by index here, but by their text in SettingsText.
    v.CBInfoPanel = index(CBInfoPanel);
    v.CBSzybkosc = index(CBSzybkosc);
    return v;
}

std::string TTolvamirPanelForm::SettingsText() const {
    ParList list;
    CollectPanelSettings(Panel_Tolvamir, list);
    std::string text;
    ToText(list, text);
    return text;
}
