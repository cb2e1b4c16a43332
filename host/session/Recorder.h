#pragma once
// One training's way from the module's callback into the host's keeping: the host's fields are
// added to the delivered record, the record is stored for its patient in one transaction before
// the callback returns, a record the store refuses goes to the fallback, and --results gets its
// JSON line. The window and the headless host share this.
//
// A training is kept from its start: Begin keeps its row (not finished) and every answer the
// module hands over (Answer) is kept on its own as it comes, each journal first, so a host that
// ends in the middle of a training leaves the answers so far under a training marked not
// finished. The results complete that row.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "records/Trnstate.h"
#include "store/Fallback.h"
#include "store/Store.h"
#include "store/TrainingRecord.h"

struct TRN_ANSWER;
struct TRN_RESULTS;
struct MaterialCheck;
struct ModuleBinding;

// What the host knows about every training it runs.
struct RecorderContext {
    ResultsStore* store = nullptr;       // null: the fallback takes every record
    FallbackJournal* journal = nullptr;  // where a record the store refuses waits; null (and then no
                                         // store either): the record is only handed on
    std::string resultsFile;             // --results FILE; empty for none
    std::string workstation;             // this machine's host name
    std::string moduleDescription;
    std::string materialName;    // the archive's file name
    std::string materialPath;    // the archive (UTF-8), hashed when the first training begins
    std::string materialSha256;  // lower-case hex of its bytes; empty until hashed
    int pairLevels = 0;          // its level counts, so that levels can be named as it calls them
    int collectionLevels = 0;
    // The module's optional look at its window (null when it has none): what the window showed as
    // it closed tells how the training ended.
    GetTrainingStateFn trainingState = nullptr;
    // Where a training's start and its answers go once kept in the journal, instead of to `store`
    // on the caller's thread (a host whose store is reached by a worker of its own, off the
    // window's thread); may be null. The finished record still goes to `store`.
    std::function<void(const JournalEntry&)> send;
};

enum class StoredIn { Store, StoreAlready, Fallback, Nowhere };

struct Delivery {
    TrainingRecord record;
    StoredIn where = StoredIn::Nowhere;
    std::string fallbackFile;           // when in the fallback
    std::string problem;                // why the store (and the fallback) failed; UTF-8
    std::string problemWords;           // the same in the window's words (ReasonWords)
    std::string resultsFileProblem;     // why the --results line could not be written
    std::vector<AnswerRecord> answers;  // the training's answers, in order
};

// What became of a training's start or an answer.
struct Kept {
    StoredIn where = StoredIn::Nowhere;
    std::string problem;  // why the store (and the journal) did not take it; UTF-8
};

class Recorder {
public:
    explicit Recorder(RecorderContext context) : context_(std::move(context)) {}

    const RecorderContext& Context() const { return context_; }

    // Right before ShowExerForm: whose training it is, the two values handed to the module, the
    // wall-clock start and the panel's settings text as the training takes it (its start level).
    // Keeps the training's start (with a journal: its row, not finished; none without a patient).
    Kept Begin(const Patient& patient, int32_t hostValue1, int32_t hostValue2, int64_t startedUnixMs,
               const std::string& settingsText = "");
    // Inside the module's answer callback: keeps the answer under the training begun last, and
    // collects it for the training's --results line.
    Kept Answer(const TRN_ANSWER& answer);
    // The answers of the training begun last, so far.
    const std::vector<AnswerRecord>& Answers() const { return answers_; }
    // How the host tells the signal that is ending it (0 for none), so that a training it closes
    // says so; without one no signal is known.
    void SetEndingSignal(int (*endingSignal)()) { endingSignal_ = endingSignal; }
    // Inside the callback: builds the record (every field of `results`, the host's fields, the end
    // time, how the training ended), stores it and answers where it went.
    Delivery Receive(const TRN_RESULTS& results, int64_t endedUnixMs);

private:
    Kept Keep(JournalRecord record);
    void FillHostFields(TrainingRecord& r) const;

    RecorderContext context_;
    Patient patient_;
    int32_t hostValue1_ = 0, hostValue2_ = 0;
    int64_t startedUnixMs_ = 0;
    int32_t startLevel_ = 0;
    int (*endingSignal_)() = nullptr;
    std::string trainingKey_;
    std::vector<AnswerRecord> answers_;
};

// A --results line: the record's JSON line with its answers under "answers", each as ToJson of
// the AnswerRecord.
std::string ResultsLine(const TrainingRecord& record, const std::vector<AnswerRecord>& answers);

// Appends one line to a file (created when missing), holding the file's lock (flock), and syncs it
// before it answers. A last line that a killed writer left without its end is ended first, so a
// torn line never takes the next record with it; a line that cannot be written whole is taken back.
bool AppendLine(const std::string& path, const std::string& line, std::string& error);

// The context of a host on this workstation running `module` on the checked `material`.
RecorderContext HostRecorderContext(const ModuleBinding& module, const MaterialCheck& material, ResultsStore* store,
                                    FallbackJournal* journal, const std::string& resultsFile);
