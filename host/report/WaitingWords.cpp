/*
 * Words, in Polish, which trainings still wait in the fallback journal and what became of them
 * when they are sent on to the store. The public functions read the journal afresh through
 * Waiting(), and small helpers make noun and verb agree with the count. SendWaitingWords imports
 * first and words the remainder afterwards, so its text tells the state after the attempt.
 */
#include "report/WaitingWords.h"

#include "report/Wording.h"

namespace {

// The verb's form for a count, as Plural chooses the noun's.
const char* Agree(size_t n, const char* one, const char* few, const char* many) {
    return PluralForm(static_cast<long long>(n), one, few, many);
}

// "czekają 3 treningi"
std::string CountWaiting(size_t n) {
    // The verb takes the singular form again for many: 1 "czeka", 3 "czekają", 5 "czeka".
    return std::string(Agree(n, "czeka", "czekają", "czeka")) + " " +
           Plural(static_cast<long long>(n), "trening", "treningi", "treningów");
}

// The first `named` trainings by patient and start, then how many others.
std::string FirstOfWaiting(const std::vector<TrainingRecord>& waiting, size_t named) {
    std::string words;
    for (size_t i = 0; i < waiting.size() && i < named; ++i)
        words += (i ? ", " : "") + waiting[i].patientName + " " + StartWords(waiting[i]);
    // With 7 waiting and 5 named this adds " i 2 inne"; with 5 or fewer nothing is added.
    if (waiting.size() > named)
        words += " i " + Plural(static_cast<long long>(waiting.size() - named), "inny", "inne", "innych");
    return words;
}

}  // namespace

std::string WaitingWords(const FallbackJournal& journal) {
    const std::vector<TrainingRecord> waiting = journal.Waiting();
    if (waiting.empty()) return "";
    const size_t n = waiting.size();
    return "Na zapis w bazie wyników " + CountWaiting(n) + " z pliku zapasowego: " + FirstOfWaiting(waiting, 5) + "; " +
           Agree(n, "trafi", "trafią", "trafi") + " do bazy, gdy znów przyjmie trening.";
}

std::string WaitingLine(const FallbackJournal& journal) {
    const std::vector<TrainingRecord> waiting = journal.Waiting();
    if (waiting.empty()) return "";
    return "Poza bazą wyników " + CountWaiting(waiting.size()) + ": " + FirstOfWaiting(waiting, 2);
}

std::string WaitingOutside(int waiting, const std::string& where) {
    // Here the count and noun come before the verb, the reverse of CountWaiting, so the phrase is
    // built separately.
    return Plural(waiting, "trening", "treningi", "treningów") + " " +
           PluralForm(waiting, "czeka", "czekają", "czeka") + " w pliku zapasowym i nie ma " +
           (waiting == 1 ? "go" : "ich") + " jeszcze w " + where;
}

SentWords SendWaitingWords(ResultsStore& store, FallbackJournal& journal) {
    SentWords out;
    // With nothing waiting the store is not touched and the words stay empty.
    if (journal.Waiting().empty()) return out;
    ImportReport sent = journal.ImportInto(store);
    if (sent.stored > 0)
        out.words = "Wysłano do bazy wyników " + Plural(sent.stored, "trening", "treningi", "treningów") +
                    " z pliku zapasowego.";
    // Must follow the import: the journal is asked again, and whatever it still holds is appended
    // after the "sent" sentence, or stands alone when nothing was stored.
    std::string still = WaitingWords(journal);
    out.stillWaiting = !still.empty();
    if (out.stillWaiting) out.words += (out.words.empty() ? "" : " ") + still;
    return out;
}
