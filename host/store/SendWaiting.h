#pragma once
// Sending what waits in the fallback journal once the store takes records again: a clinic server
// that was stopped or out of reach comes back, and the records kept on the workstation meanwhile
// go to it, each once (the journal's import offers them by their idempotency keys). The host calls
// this after every training the store took and on a timer while records wait, so they arrive
// without a restart.
#include <memory>
#include <string>
#include <vector>

#include "store/Fallback.h"
#include "store/OpenStore.h"

struct SendReport {
    ImportReport import;      // what the import did (nothing when the store could not be opened)
    size_t stillWaiting = 0;  // records still in the journal afterwards
    std::string failure;      // why not everything went: the store cannot be opened or refused one
};

// When `store` is null (it could not be opened when the host started) opens `address` first and, when
// that works, hands the new store back in `store`. Never throws.
SendReport SendWaiting(const std::string& address, const StoreOptions& options, std::unique_ptr<ResultsStore>& store,
                       FallbackJournal& journal);

// The window's words (Polish, UTF-8) for the trainings that wait in `journal`: "" when none, else
// "Na zapis w bazie wyników czekają 2 treningi z pliku zapasowego: Anna Nowak 24.12.2026 14:05,
// Ewa Kos 24.12.2026 15:10; trafią do bazy, gdy znów przyjmie trening." (the first five named).
// A file of the journal that cannot be read counts as holding nothing (FallbackJournal::Waiting).
std::string WaitingWords(const FallbackJournal& journal);

// The same, short, for a line that stays in the window while records wait: "" when none, else
// "Poza bazą wyników czekają 2 treningi: Anna Nowak 24.12.2026 14:05, Ewa Kos 24.12.2026 15:10"
// (the first two named, the rest counted).
std::string WaitingLine(const FallbackJournal& journal);

struct SentWords {
    std::string words;  // what was sent and what still waits; "" when nothing waited
    bool stillWaiting = false;
};

// After a training the store took: sends what waits in `journal` to `store`, and answers the
// window's words for it. Never throws.
SentWords SendWaitingWords(ResultsStore& store, FallbackJournal& journal);
