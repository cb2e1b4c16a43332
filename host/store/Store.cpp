/*
 * Supplies what a results store needs whatever its engine: random keys for new entries, and calls
 * built on the virtual ones. Saving settings wraps the text in a keyed change and passes it to
 * WriteSettings. The gathering calls collect into a vector what the streaming ones hand over
 * record by record. Goals and notes throw here unless an engine overrides them.
 */
#include "store/Store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>

std::string WorkstationName() {
    char name[256] = {};
    // One byte less than the buffer is offered, so the last zero still ends a name that fills the
    // rest.
    if (::gethostname(name, sizeof name - 1) != 0 || !name[0]) return "localhost";
    return name;
}

std::string MakeSettingsChangeKey(const std::string& workstation) {
    return MakeEntryKey("settings", workstation);
}

std::string MakeEntryKey(const std::string& kind, const std::string& workstation) {
    unsigned char bytes[12] = {};
    const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    // A short read counts as a failure too, so no key is built from bytes left at zero.
    if (fd < 0 || read(fd, bytes, sizeof bytes) != static_cast<ssize_t>(sizeof bytes)) {
        if (fd >= 0) close(fd);
        throw StoreError("cannot make a key for a new " + kind + " entry: /dev/urandom cannot be read");
    }
    close(fd);
    std::string key = kind + "|" + workstation + "|";
    // Twelve bytes give 24 hex digits; a byte of 10 is padded to 0a, so the random part has a
    // fixed length.
    for (unsigned char b : bytes) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", b);
        key += hex;
    }
    return key;
}

SettingsWrite ResultsStore::SaveSettings(int64_t patientId, const std::string& text, int64_t readVersion,
                                         const std::string& workstation) {
    SettingsChange change;
    change.key = MakeSettingsChangeKey(workstation);
    change.patientId = patientId;
    change.text = text;
    change.readVersion = readVersion;
    change.workstation = workstation;
    return WriteSettings(change, SettingsPolicy::LastWriteWins);
}

std::vector<TrainingRecord> ResultsStore::History(int64_t patientId, const HistoryFilter& filter) {
    std::vector<TrainingRecord> out;
    EachTraining(patientId, filter, [&](TrainingRecord& r) { out.push_back(std::move(r)); });
    return out;
}

namespace {

StoreError KeepsNoPlans(const ResultsStore& store) {
    return StoreError("the store " + store.Describe() + " keeps no goals or notes");
}

}  // namespace

AddOutcome ResultsStore::AddGoal(Goal&) {
    throw KeepsNoPlans(*this);
}

bool ResultsStore::RemoveGoal(const std::string&) {
    throw KeepsNoPlans(*this);
}

std::vector<Goal> ResultsStore::Goals(int64_t, bool) {
    throw KeepsNoPlans(*this);
}

AddOutcome ResultsStore::AddNote(TrainingNote&) {
    throw KeepsNoPlans(*this);
}

std::vector<TrainingNote> ResultsStore::Notes(int64_t) {
    throw KeepsNoPlans(*this);
}

std::vector<AnswerRecord> ResultsStore::Answers(int64_t patientId, const HistoryFilter& filter) {
    std::vector<AnswerRecord> out;
    EachAnswer(patientId, filter, [&](AnswerRecord& a) { out.push_back(std::move(a)); });
    return out;
}

std::vector<TrainingRecord> ResultsStore::Latest(int64_t patientId, const HistoryFilter& filter, int64_t count) {
    HistoryFilter page = filter;
    // Replaces the filter's own page. With 12 matching trainings and a count of 5, 7 are skipped
    // and 5 follow; with 3 trainings, 3 - 5 is raised to 0 and all three come back.
    page.offset = std::max<int64_t>(0, CountTrainings(patientId, filter) - count);
    page.limit = count;
    return History(patientId, page);
}
