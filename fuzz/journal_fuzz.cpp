// The workstation's journal: the input is a journal file as a crash, a full disk or a hand may
// leave it. Its entries are read (every kind: trainings, their starts, answers, settings changes,
// goals, notes, marks), each entry is written into a journal of its own and read back the same,
// and the file is imported into an embedded store, which takes each entry or refuses it with its
// reason. Reading never throws: a damaged journal never keeps a host from starting.
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "store/Fallback.h"
#include "store/OpenStore.h"

namespace {

// One store for the whole run, as a workstation keeps one: what earlier inputs stored stays.
ResultsStore& Store() {
    static ScratchFile file("fuzz_journal_store");
    static std::unique_ptr<ResultsStore> store = [] {
        std::remove(file.Path().c_str());
        return OpenStore("sqlite:" + file.Path());
    }();
    return *store;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScratchFile journalFile("fuzz_journal");
    static ScratchFile copyFile("fuzz_journal_copy");
    journalFile.Write(data, size);
    FallbackJournal journal(journalFile.Path(), {});
    int unreadable = -1;
    const std::vector<JournalEntry> pending = journal.Pending(&unreadable);
    if (unreadable < 0) std::abort();
    journal.Waiting();

    // What was read is written as the journal writes it, and reads back as the same entries.
    copyFile.Write("", 0);
    FallbackJournal copy(copyFile.Path(), {});
    for (const JournalEntry& e : pending) {
        if (e.key.empty() || e.file != journalFile.Path()) std::abort();
        copy.Append(e.record);
    }
    int copyUnreadable = -1;
    const std::vector<JournalEntry> again = copy.Pending(&copyUnreadable);
    if (copyUnreadable != 0) std::abort();
    // A later settings change of a patient supersedes an earlier one still waiting: the copy may
    // hold fewer of those, never anything else.
    size_t j = 0;
    for (const JournalEntry& e : pending) {
        if (j < again.size() && again[j].key == e.key) {
            if (!(again[j].record == e.record)) std::abort();
            ++j;
        } else if (!std::holds_alternative<SettingsChange>(e.record)) {
            std::abort();
        }
    }
    if (j != again.size()) std::abort();

    try {
        const ImportReport report = journal.ImportInto(Store());
        if (report.unreadable != unreadable) std::abort();
        // A retired file is kept under a new name; the next input needs none of them.
        for (const std::string& f : report.importedFiles) std::remove(f.c_str());
    } catch (const StoreError&) {
        // The store refused an entry: said, and the journal keeps it.
    }
    return 0;
}
