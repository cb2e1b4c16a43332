#pragma once
// Where a training goes when the store cannot take it: an append-only file of JSON lines (one
// ToJsonLine per record), and how its lines get into the store on the host's next start.
//
// The file is beside the store's database (FallbackFileFor). When that folder cannot be written
// either (read-only, the disk full), the line goes to the first alternate folder that takes it:
// $XDG_STATE_HOME/tevuno (else ~/.local/state/tevuno), then a private folder under $TMPDIR (else
// /tmp) named tevuno-UID. There the file's name starts with a hash of the primary file's path,
// so that each store finds its own lines. An append holds the file's lock (flock), writes the
// whole line and syncs it to the disk before it returns; a line cut short by a crash is ended
// before the next one is written, so it spoils no other.
//
// Import takes each file's lock, stores its records one by one (a record whose idempotency key is
// stored already is not stored again, so an import cut short and run again doubles nothing) and,
// when every line is dealt with, renames the file to "<name without .jsonl>.imported-N.jsonl"
// (N = 1, 2, ...), which keeps it for reference and makes it wait no more. Each imported record
// carries the path it was imported from (TrainingRecord::importedFrom). When the store refuses a
// record the file stays as it is and the next import continues.
#include <string>
#include <vector>

#include "store/Store.h"

struct ImportReport {
    int stored = 0;                          // records newly stored
    int alreadyStored = 0;                   // records the store had already
    int unreadable = 0;                      // lines that are no record (kept in the renamed file)
    std::vector<std::string> importedFiles;  // the names the imported files have now
    std::string failure;                     // why the store refused a record; empty when all went in
};

class FallbackJournal {
public:
    FallbackJournal(std::string primaryFile, std::vector<std::string> alternateFolders);
    // The journal for the store an address names, with the default alternate folders.
    static FallbackJournal ForStore(const std::string& address);
    static std::vector<std::string> DefaultAlternateFolders();

    // Every file where lines may wait, the primary first; they need not exist.
    std::vector<std::string> Places() const;

    // Appends the record and answers the file that took it. Throws StoreError, naming every place
    // and why it failed, when none did.
    std::string Append(const TrainingRecord& record);

    // The records that wait now, from every place, in the order they were written there;
    // `unreadable` (when given) counts the lines that are no record.
    std::vector<TrainingRecord> Waiting(int* unreadable = nullptr) const;

    // Stores what waits. A record's patient is the store's patient of its id when there is one,
    // else the patient of its name, who is added when missing.
    ImportReport ImportInto(ResultsStore& store);

private:
    std::string primary_;
    std::vector<std::string> alternates_;  // files, not folders
};

enum class KeptIn { Store, StoreAlready, Fallback };

struct KeepOutcome {
    KeptIn where = KeptIn::Store;
    std::string fallbackFile;  // when in the fallback
    std::string storeError;    // why the store did not take it (empty when it did)
};

// What the host does with each training it receives: stores it, or when there is no store (it
// could not be opened: null) or the store refuses it, appends it to the journal. Throws
// StoreError, with both reasons, only when neither took it.
KeepOutcome KeepTraining(ResultsStore* store, FallbackJournal& journal, TrainingRecord& record);
