/*
 * Opens the store if there is none, has the journal import into it, and reports a StoreError or
 * the import's failure beside the count still waiting.
 */
#include "store/SendWaiting.h"

SendReport SendWaiting(const std::string& address, const StoreOptions& options, std::unique_ptr<ResultsStore>& store,
                       FallbackJournal& journal) {
    SendReport report;
    try {
        if (!store) store = OpenStore(address, options);
        report.import = journal.ImportInto(*store);
        report.failure = report.import.failure;
    } catch (const StoreError& e) {
        report.failure = e.what();
    }
    report.stillWaiting = journal.Waiting().size();
    return report;
}
