#include "store/SendWaiting.h"

#include "store/Wording.h"

namespace {

// The verb's form for a count, as Plural chooses the noun's.
const char* Agree(size_t n, const char* one, const char* few, const char* many) {
    char form = Plural(static_cast<long long>(n), "1", "2", "5").back();
    return form == '1' ? one : form == '2' ? few : many;
}

}  // namespace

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
    try {
        report.stillWaiting = journal.Waiting().size();
    } catch (const StoreError& e) {
        if (report.failure.empty()) report.failure = e.what();
    }
    return report;
}

std::string WaitingWords(const FallbackJournal& journal) {
    std::vector<TrainingRecord> waiting;
    try {
        waiting = journal.Waiting();
    } catch (const StoreError& e) {
        return std::string("Nie można odczytać pliku zapasowego: ") + e.what();
    }
    if (waiting.empty()) return "";
    const size_t n = waiting.size();
    std::string words = std::string("Na zapis w bazie wyników ") + Agree(n, "czeka", "czekają", "czeka") + " " +
                        Plural(static_cast<long long>(n), "trening", "treningi", "treningów") +
                        " z pliku zapasowego: ";
    constexpr size_t kNamed = 5;
    for (size_t i = 0; i < n && i < kNamed; ++i)
        words += (i ? ", " : "") + waiting[i].patientName + " " + StartWords(waiting[i]);
    if (n > kNamed) words += " i " + Plural(static_cast<long long>(n - kNamed), "inny", "inne", "innych");
    return words + "; " + Agree(n, "trafi", "trafią", "trafi") + " do bazy, gdy znów przyjmie trening.";
}

std::string WaitingLine(const FallbackJournal& journal) {
    std::vector<TrainingRecord> waiting;
    try {
        waiting = journal.Waiting();
    } catch (const StoreError& e) {
        return std::string("Nie można odczytać pliku zapasowego: ") + e.what();
    }
    if (waiting.empty()) return "";
    const size_t n = waiting.size();
    std::string line = std::string("Poza bazą wyników ") + Agree(n, "czeka", "czekają", "czeka") + " " +
                       Plural(static_cast<long long>(n), "trening", "treningi", "treningów") + ": ";
    constexpr size_t kNamed = 2;
    for (size_t i = 0; i < n && i < kNamed; ++i)
        line += (i ? ", " : "") + waiting[i].patientName + " " + StartWords(waiting[i]);
    if (n > kNamed) line += " i " + Plural(static_cast<long long>(n - kNamed), "inny", "inne", "innych");
    return line;
}

SentWords SendWaitingWords(ResultsStore& store, FallbackJournal& journal) {
    SentWords out;
    std::string before = WaitingWords(journal);
    if (before.empty()) return out;
    ImportReport sent = journal.ImportInto(store);
    if (sent.stored > 0)
        out.words = "Wysłano do bazy wyników " + Plural(sent.stored, "trening", "treningi", "treningów") +
                    " z pliku zapasowego.";
    std::string still = WaitingWords(journal);
    out.stillWaiting = !still.empty();
    if (out.stillWaiting) out.words += (out.words.empty() ? "" : " ") + still;
    return out;
}
