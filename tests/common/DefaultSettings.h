#pragma once
// The module's settings text of its panel right after it is built and its window created, every
// setting at its default: the settings tests check that the panel writes exactly this, the host's
// tests read it as a record's settings.
namespace tvxtest {

inline constexpr char kDefaultSettingsText[] =
    "TolvamirCBInfoPanel=poziom; TolvamirCBSzybkosc=normalne; TolvamirCkCzasReakcji=0; TolvamirCkCzasTreningu=1; "
    "TolvamirCkEkran=0; TolvamirCkInformacjaSluchowa=0; TolvamirCkInformacjaWzrokowa=1; "
    "TolvamirCkInformacjaZmianyPoziomu=0; TolvamirCkKlawiatura=1; TolvamirCkLiczbaPoprawek=1; "
    "TolvamirCkLiczbaPowtPrez=1; TolvamirCkMysz=1; TolvamirCkPanel=0; TolvamirCkPodpis=1; TolvamirCkPojedyncza=0; "
    "TolvamirCkPonownaPrez=1; TolvamirCkPoziom=1; TolvamirCkZestawy=0; TolvamirECzasReakcji=30; "
    "TolvamirECzasTreningu=30; TolvamirEKolekcje=1; TolvamirELiczbaPoprawek=0; TolvamirELiczbaPowtPrez=2; "
    "TolvamirEOpoznienie=10; TolvamirEPary=1; TolvamirEPoziom=1; TolvamirEPoziomAktualny=60-80; "
    "TolvamirEPoziomMaterial=1; TolvamirEPoziomNizszy=60; TolvamirEPoziomWyzszy=80; TolvamirRBAnaliza=0; "
    "TolvamirRBDetekcja=1; TolvamirRBKolekcje=0; TolvamirRBPary=1; TolvamirRBUzupelnianie=0; TolvamirRBZnikanie=1; "
    "TolvamirUDCzasReakcji=30; TolvamirUDCzasTreningu=30; TolvamirUDLiczbaPoprawek=0; TolvamirUDLiczbaPowtPrez=2; "
    "TolvamirUDOpoznienie=10; TolvamirUDPoziom=1; TolvamirUDPoziomMaterial=1; TolvamirUDPoziomNizszy=60; "
    "TolvamirUDPoziomWyzszy=80; ";

}  // namespace tvxtest
