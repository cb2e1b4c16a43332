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
