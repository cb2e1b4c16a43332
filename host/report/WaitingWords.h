#pragma once
// What a therapist reads about the trainings that wait in the fallback journal, and about those
// sent on to the store once it takes records again (Polish, UTF-8).
#include <string>

#include "store/Fallback.h"
#include "store/Store.h"

// The window's words (Polish, UTF-8) for the trainings that wait in `journal`: "" when none, else
// "Na zapis w bazie wyników czekają 2 treningi z pliku zapasowego: Anna Nowak 24.12.2026 14:05,
// Ewa Kos 24.12.2026 15:10; trafią do bazy, gdy znów przyjmie trening." (the first five named).
// A file of the journal that cannot be read counts as holding nothing (FallbackJournal::Waiting).
std::string WaitingWords(const FallbackJournal& journal);

// The same, short, for a line that stays in the window while records wait: "" when none, else
// "Poza bazą wyników czekają 2 treningi: Anna Nowak 24.12.2026 14:05, Ewa Kos 24.12.2026 15:10"
// (the first two named, the rest counted).
std::string WaitingLine(const FallbackJournal& journal);

// What a report or an export of one patient says of that patient's trainings that wait: "2
// treningi czekają w pliku zapasowym i nie ma ich jeszcze w raporcie" (`where` as "w" takes it:
// "raporcie", "tym eksporcie"). `waiting` above 0.
std::string WaitingOutside(int waiting, const std::string& where);

struct SentWords {
    std::string words;  // what was sent and what still waits; "" when nothing waited
    bool stillWaiting = false;
};

// After a training the store took: sends what waits in `journal` to `store`, and answers the
// window's words for it. Never throws.
SentWords SendWaitingWords(ResultsStore& store, FallbackJournal& journal);
