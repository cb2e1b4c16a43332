#pragma once
// The workstation's journal: every record bound for the store is kept here, synced to the disk,
// before the store sees it, and marked sent once the store has it. So no state of the store (a
// server stopped, frozen or out of reach, a full disk, a damaged file, a newer schema) and no end
// of the host (a signal, a crash) can lose a record: what was not marked sent is offered to the
// store again, and the store takes each record once (trainings by their idempotency keys,
// settings changes by their keys).
//
// The journal is an append-only file of JSON lines beside the store's database (FallbackFileFor).
// When that folder cannot be written either (read-only, the disk full), the line goes to the first
// alternate folder that takes it: $XDG_STATE_HOME/tevuno (else ~/.local/state/tevuno), then a
// private folder under $TMPDIR (else /tmp) named tevuno-UID. There the file's name starts with a
// hash of the primary file's path, so that each store finds its own lines. An append holds the
// file's lock (flock), writes the whole line and syncs it to the disk before it returns; a line
// cut short by a crash is ended before the next one is written, so it spoils no other.
//
// Its lines, one JSON object each:
//   a training         ToJsonLine of the record (no "kind"; so are the lines of earlier hosts)
//   a settings change  {"kind":"settings","key":...,"patientId":...,"patientName":...,"text":...,
//                       "readVersion":...,"workstation":...,"madeUnixMs":...}
//   a goal set         {"kind":"goal","key":...,"remove":false,"goalKey":...,"patientId":...,...}
//                      (GoalChangeJson, store/Goal.h); removing one: "remove":true
//   a training's note  {"kind":"note","key":...,"trainingKey":...,"patientId":...,"text":...}
//   a training begun   {"kind":"begun","key":"begun|TRAININGKEY","training":{...}}: the training's
//                       row as it starts (ToJsonLine of the record, "finished":0)
//   an answer          {"kind":"answer","key":"answer|TRAININGKEY|NUMBER",...} (ToJson of the
//                       AnswerRecord, store/AnswerRecord.h)
//   a mark             {"kind":"sent","key":KEY,"late":BOOL}: the entry of that key is in the store
//                       (late: not at the first offer but from the journal later), or with
//                       "superseded":true, a later change of the same patient's settings replaced it
// Further kinds are objects with a "kind" and a "key" of their own,
// a JournalRecord alternative and a way into the store in SendEntry.
//
// A file in which nothing waits any more is retired: removed when every entry went straight to
// the store, else (something waited, or a line is no entry) renamed to
// "<name without .jsonl>.imported-N.jsonl" (N = 1, 2, ...), kept for reference. Each record
// stored from the journal later carries the file it came from (TrainingRecord::importedFrom).
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "store/Store.h"

// What an entry of the journal holds.
// A training as it starts, before its results: its own entry (its key is not the training's, so
// that marking it sent leaves the finished record waiting).
struct BegunTraining {
    TrainingRecord training;  // finished 0
    bool operator==(const BegunTraining&) const = default;
};

using JournalRecord =
    std::variant<TrainingRecord, SettingsChange, GoalChange, TrainingNote, BegunTraining, AnswerRecord>;

// An entry that waits: where it is, its key, what it holds.
struct JournalEntry {
    std::string file;
    std::string key;
    JournalRecord record;
};

// The key an entry of `record` goes under (a training's idempotency key, made when missing).
std::string JournalKey(const JournalRecord& record);

struct ImportReport {
    int stored = 0;         // trainings newly stored
    int alreadyStored = 0;  // trainings the store had already
    int unreadable = 0;     // lines that are no entry (kept in the renamed file)
    int plans = 0;          // goals set or removed and notes, sent
    int answers = 0;        // answers and trainings' starts, sent
    // Answers whose training the store does not hold yet: they wait on, and the entries after
    // them are sent all the same.
    int answersWaiting = 0;
    std::vector<std::string> importedFiles;  // the names the retired files have now
    std::string failure;                     // why the store refused an entry; empty when all went in
    std::string failureWords;                // the same in the window's words (ReasonWords)
    bool unreachable = false;                // the failure: the store could not be reached
    // Settings changes that went to the store, each with what the store answered (a change that
    // met newer settings is kept aside there: SettingsWrite::applied false).
    std::vector<std::pair<SettingsChange, SettingsWrite>> settings;
};

class FallbackJournal {
public:
    FallbackJournal(std::string primaryFile, std::vector<std::string> alternateFolders);
    // The journal for the store an address names, with the default alternate folders.
    static FallbackJournal ForStore(const std::string& address);
    static std::vector<std::string> DefaultAlternateFolders();

    // Every file where lines may wait, the primary first; they need not exist.
    std::vector<std::string> Places() const;

    // Appends the entry and answers the file that took it. Throws StoreError, naming every place
    // and why it failed, when none did. A settings change supersedes the changes of the same
    // patient that still wait in that file (only the latest is sent).
    std::string Append(const JournalRecord& record);

    // The store has the entries of `keys` from `file` (late: from the journal, not at their first
    // offer): marks them so, and retires the file when nothing waits in it any more. Answers the
    // file's new name when it was renamed, else "". A file that is gone already is left so.
    std::string MarkSent(const std::string& file, const std::vector<std::string>& keys, bool late);

    // The entries that wait now, from every place, in the order they were written there;
    // `unreadable` (when given) counts the lines that are no entry.
    std::vector<JournalEntry> Pending(int* unreadable = nullptr) const;
    // The trainings among them.
    std::vector<TrainingRecord> Waiting(int* unreadable = nullptr) const;

    // Sends every entry that waits to the store, in order, and marks each sent (late); stops at
    // the first the store refuses, which waits on with the rest. The files are not locked while
    // the store works, so a host appending meanwhile never waits for it; an entry that two
    // imports send at once is still stored once.
    ImportReport ImportInto(ResultsStore& store);

private:
    std::string primary_;
    std::vector<std::string> alternates_;  // files, not folders
};

// What the store did with one entry.
struct EntrySent {
    AddOutcome training = AddOutcome::Stored;  // for a training (also for a goal set or a note)
    SettingsWrite settings;                    // for a settings change
};

// Offers one entry to the store: a training (its patient is the store's patient of its id when
// there is one, else the patient of its name, added when missing; `importedFrom` is written into
// the record), a settings change (of the same patient, by id else by name; KeepNewer when `late`,
// else last write wins), a goal set or removed or a note (of the same patient, by id else by name),
// a training's start (as a training), an answer (under its training's key). Throws StoreError when
// the store refuses it (TrainingNotStored for an answer whose training it does not hold yet).
EntrySent SendEntry(ResultsStore& store, JournalEntry& entry, bool late);

enum class KeptIn { Store, StoreAlready, Fallback };

struct KeepOutcome {
    KeptIn where = KeptIn::Store;
    std::string fallbackFile;  // where it waits (when in the fallback)
    std::string storeError;    // why the store did not take it (empty when it did)
    std::string storeWords;    // the same in the window's words (ReasonWords)
};

// A training the host receives, journal first: appended to the journal, then offered to the
// store (none when it could not be opened: null) and marked sent when the store has it. Throws
// StoreError, with both reasons, only when neither the journal nor the store took it.
KeepOutcome KeepTraining(ResultsStore* store, FallbackJournal& journal, TrainingRecord& record);

// Any other entry (a goal set or removed, a note, a training's start, an answer), journal first in the same way:
// appended, offered to the store (last write wins), marked sent when the store has it. Throws StoreError, with both
// reasons, only when neither took it.
KeepOutcome KeepEntry(ResultsStore* store, FallbackJournal& journal, JournalRecord& record);
