#pragma once
// The keys of a training as the host window's "Klawisze" page names them (UTF-8; the README's
// table says the same): the keyboard and the pointer, then what can be pressed on the exercise's
// bar at the bottom of the screen. Header only, so the module's bar tests can check that every
// control of the bar with a click handler is named here.

struct TrainingKey {
    const char* key;   // as the page names it; for a bar button its caption
    const char* what;  // what it does
};

inline constexpr TrainingKey kTrainingKeys[] = {
    {"Esc", "kończy trening (po kilku sekundach napisu KONIEC TRENINGU)"},
    {"Esc dwa razy", "kończy trening od razu"},
    {"Pause", "przerwa z podsumowaniem dotychczasowych wyników; Pause znowu wznawia"},
    {"Spacja", "powtarza słowo"},
    {"Enter albo G", "wybiera obrazek wskazany kursorem"},
    {"Tab, strzałki", "przesuwają kursor po obrazkach"},
    {"* (klawiatura numeryczna)", "okno tempa: wolne, normalne, szybkie"},
    {"+ (klawiatura numeryczna)", "pomija zadanie; z Ctrl wymienia obrazki"},
    {"Ctrl+F11", "nakładka diagnostyczna (dla terapeuty)"},
    {"myszka, ekran dotykowy", "wskazanie obrazka albo podpisu"},
};

// The bar's buttons, by their captions.
inline constexpr TrainingKey kBarButtons[] = {
    {"DALEJ", "pomija zadanie bez odpowiedzi, gdy ćwiczenie czeka na odpowiedź (przy zaznaczonej myszy)"},
};

// The speaker picture beside the bar's button.
inline constexpr TrainingKey kBarSpeaker = {"głośnik", "powtarza słowo"};
