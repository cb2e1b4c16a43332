#include "session/Recorder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "records/ScriptTypes.h"
#include "records/Trnanswer.h"
#include "report/TrainingEnd.h"
#include "report/TrainingSettings.h"
#include "session/Material.h"
#include "session/ModuleBinding.h"
#include "store/ProblemWords.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Translate.h"

Kept Recorder::Begin(const Patient& patient, int32_t hostValue1, int32_t hostValue2, int64_t startedUnixMs,
                     const std::string& settingsText) {
    patient_ = patient;
    startLevel_ = StartLevelOf(settingsText, context_.pairLevels);
    hostValue1_ = hostValue1;
    hostValue2_ = hostValue2;
    startedUnixMs_ = startedUnixMs;
    answers_.clear();
    // The archive is hashed here rather than at the host's start, which would read it whole once
    // more before the window shows; one that cannot be read now leaves the hash empty.
    if (context_.materialSha256.empty() && !context_.materialPath.empty()) {
        std::string error;
        context_.materialSha256 = FileSha256(context_.materialPath, error);
    }

    // The row the training has while it runs: the host's fields, the results record as the module
    // resets it.
    TrainingRecord r;
    FillHostFields(r);
    r.levelStart = 100;
    r.minReaction = 60.0f;
    r.finished = 0;
    r.idempotencyKey = MakeIdempotencyKey(r);
    trainingKey_ = r.idempotencyKey;
    if (patient_.id == 0) return {};
    return Keep(BegunTraining{std::move(r)});
}

Kept Recorder::Answer(const TRN_ANSWER& answer) {
    AnswerRecord a;
    CopyAnswer(answer, a);
    a.trainingKey = trainingKey_;
    a.patientId = patient_.id;
    answers_.push_back(a);
    if (patient_.id == 0) return {};
    return Keep(std::move(a));
}

// The fields the host gives every record of the training: who, where, on what, when it began and
// the host values handed to the module.
void Recorder::FillHostFields(TrainingRecord& r) const {
    r.patientId = patient_.id;
    r.patientName = patient_.name;
    r.workstation = context_.workstation;
    r.moduleDescription = context_.moduleDescription;
    r.materialName = context_.materialName;
    r.materialSha256 = context_.materialSha256;
    r.pairLevels = context_.pairLevels;
    r.collectionLevels = context_.collectionLevels;
    r.startedUnixMs = startedUnixMs_;
    r.hostValue1 = hostValue1_;
    r.hostValue2 = hostValue2_;
    r.startLevel = startLevel_;
}

namespace {
StoredIn StoredInOf(KeptIn where) {
    return where == KeptIn::Store          ? StoredIn::Store
           : where == KeptIn::StoreAlready ? StoredIn::StoreAlready
                                           : StoredIn::Fallback;
}
}  // namespace

Kept Recorder::Keep(JournalRecord record) {
    Kept kept;
    if (!context_.journal) return kept;
    if (context_.send) {
        // Journal first; the sender takes it to the store. A journal that takes nothing (no place
        // can be written) does not stop the sending.
        std::string file;
        try {
            file = context_.journal->Append(record);
            kept.where = StoredIn::Fallback;
        } catch (const std::exception& e) {
            kept.problem = e.what();
        }
        std::string key = JournalKey(record);
        context_.send(JournalEntry{std::move(file), std::move(key), std::move(record)});
        return kept;
    }
    try {
        const KeepOutcome outcome = KeepEntry(context_.store, *context_.journal, record);
        kept.where = StoredInOf(outcome.where);
        if (context_.store) kept.problem = outcome.storeError;
    } catch (const std::exception& e) {
        kept.problem = e.what();
    }
    return kept;
}

Delivery Recorder::Receive(const TRN_RESULTS& results, int64_t endedUnixMs) {
    Delivery d;
    TrainingRecord& r = d.record;
    CopyResults(results, r);
    // The key is made of what the host handed out, so it identifies the training even when the
    // module gives back other values; the record keeps the module's.
    const int32_t delivered1 = r.hostValue1, delivered2 = r.hostValue2;
    FillHostFields(r);
    r.endedUnixMs = endedUnixMs;
    r.idempotencyKey = MakeIdempotencyKey(r);
    r.hostValue1 = delivered1;
    r.hostValue2 = delivered2;
    // A signal closes the exercise window the normal way: only the host knows it came. The module
    // may show what its window said as it closed.
    std::optional<WindowAtClose> window;
    TRN_STATE state{};
    state.size = sizeof state;
    if (context_.trainingState && context_.trainingState(&state) == 0 &&
        state.size >= offsetof(TRN_STATE, infoText) + sizeof state.infoText) {
        state.infoText[sizeof state.infoText - 1] = '\0';
        window = WindowAtClose{Cp1250ToUtf8(state.infoText), static_cast<char>(state.levelDecision)};
    }
    r.endReason = EndReasonOf(r, endingSignal_ ? endingSignal_() : 0, false, window ? &*window : nullptr);
    r.finished = 1;
    d.answers = answers_;

    if (context_.journal) {
        try {
            const KeepOutcome kept = KeepTraining(context_.store, *context_.journal, r);
            d.where = StoredInOf(kept.where);
            d.fallbackFile = kept.fallbackFile;
            d.problem = kept.storeError;
            d.problemWords = kept.storeWords;
        } catch (const std::exception& e) {
            d.problem = e.what();
            d.problemWords = ReasonWords(e);
        }
    }
    if (!context_.resultsFile.empty()) {
        AppendLine(context_.resultsFile, ResultsLine(r, answers_), d.resultsFileProblem);
    }
    return d;
}

std::string ResultsLine(const TrainingRecord& record, const std::vector<AnswerRecord>& answers) {
    std::string line = ToJsonLine(record);
    line.pop_back();  // the object's closing brace
    line += ",\"answers\":[";
    for (size_t i = 0; i < answers.size(); ++i) line += (i ? "," : "") + ToJson(answers[i]);
    return line + "]}";
}

bool AppendLine(const std::string& path, const std::string& line, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = Fmt(Tr("cannot open %s: %s"), path, std::strerror(errno));
        return false;
    }
    // `what`: the message, with the file and the system's reason as %s.
    auto fail = [&](const char* what) {
        error = Fmt(Tr(what), path, std::strerror(errno));
        ::close(fd);
        return false;
    };
    // The lock keeps the look at the file's end and the write together when several hosts
    // append to one file.
    while (::flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) return fail(TrMark("cannot lock %s: %s"));
    struct stat st;
    if (::fstat(fd, &st) != 0) return fail(TrMark("cannot read %s: %s"));
    // A line a killed writer left without its end is ended first, so the new line is one of its own.
    std::string text;
    char last = '\n';
    if (st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n') text.push_back('\n');
    text += line + "\n";
    // One write call per line where the system allows, so lines of several writers never interleave.
    size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    if (!ok) {
        const int written = errno;
        // No part of the line stays behind; if even that fails, the next append ends the piece.
        if (S_ISREG(st.st_mode) && ::ftruncate(fd, st.st_size) == 0) ::fsync(fd);
        errno = written;
        return fail(TrMark("cannot write %s: %s"));
    }
    if (::close(fd) != 0) {
        error = Fmt(Tr("cannot write %s: %s"), path, std::strerror(errno));
        return false;
    }
    return true;
}

RecorderContext HostRecorderContext(const ModuleBinding& module, const MaterialCheck& material, ResultsStore* store,
                                    FallbackJournal* journal, const std::string& resultsFile) {
    RecorderContext context;
    context.store = store;
    context.journal = journal;
    context.resultsFile = resultsFile;
    context.workstation = WorkstationName();
    context.moduleDescription = ModuleDescription(module);
    context.materialName = material.name;
    context.materialPath = material.path;
    context.pairLevels = material.pairLevels;
    context.collectionLevels = material.collectionLevels;
    context.trainingState = module.getTrainingState;
    return context;
}
