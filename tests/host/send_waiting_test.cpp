// What the window says about the trainings that wait in the fallback file, and sending them once
// the store takes records again (the same on every engine; the server's comings and goings are in
// store_postgres_test.cpp).
#include <gtest/gtest.h>

#include "StoreTestSupport.h"
#include "report/WaitingWords.h"
#include "store/OpenStore.h"
#include "tests/common/TempDir.h"

namespace {

using tvxtest::MakeTraining;

// Runs one journal through its whole life: empty, filled in steps, sent to the store, empty again.
// The patient is added first because the waiting trainings carry that id and are later looked up
// by it in History.
TEST(SendWaiting, TheWindowNamesWhatWaitsInPolishAndSaysWhatWasSent) {
    tvxtest::TempDir folder{"tvx_waiting"};
    FallbackJournal journal((folder / "results.db.fallback.jsonl").string(), {});
    auto store = OpenStore("sqlite:" + (folder / "results.db").string());
    Patient a = store->AddPatient("Zoë Łęcka");
    EXPECT_EQ(WaitingWords(journal), "");
    EXPECT_TRUE(SendWaitingWords(*store, journal).words.empty());

    struct Case {
        int count;
        const char* says;
    };
    // The counts are running totals, one for each Polish form: 1 trening, 3 treningi, 7 treningów.
    const Case cases[] = {
        {1, "Na zapis w bazie wyników czeka 1 trening z pliku zapasowego: Zoë Łęcka "},
        {3, "Na zapis w bazie wyników czekają 3 treningi z pliku zapasowego: Zoë Łęcka "},
        {7, "Na zapis w bazie wyników czeka 7 treningów z pliku zapasowego: Zoë Łęcka "},
    };
    // Kept outside the loop, so each case appends only the difference: 1, then 2, then 4
    // trainings. It also moves the time by 60000 ms a step, which keeps the records distinct.
    int written = 0;
    for (const Case& c : cases) {
        for (; written < c.count; ++written)
            journal.Append(MakeTraining(a.id, 1798200000000 + written * 60000, written));
        std::string words = WaitingWords(journal);
        // rfind from position 0 tests for a prefix; the text after the name is not compared here.
        EXPECT_EQ(words.rfind(c.says, 0), 0u) << words;
        // The verb follows the count as well: plural "trafią" for 3, singular "trafi" for 1 and 7.
        EXPECT_NE(words.find(c.count == 3 ? "; trafią do bazy" : "; trafi do bazy"), std::string::npos) << words;
    }
    EXPECT_NE(WaitingWords(journal).find(" i 2 inne;"), std::string::npos) << "five are named, the rest counted";
    std::string line = WaitingLine(journal);
    // The line is shorter than the sentence above: of the 7 it counts 5 as others, so it names
    // two.
    EXPECT_EQ(line.rfind("Poza bazą wyników czeka 7 treningów: Zoë Łęcka ", 0), 0u) << line;
    EXPECT_NE(line.find(" i 5 innych"), std::string::npos) << line;

    SentWords sent = SendWaitingWords(*store, journal);
    EXPECT_EQ(sent.words, "Wysłano do bazy wyników 7 treningów z pliku zapasowego.");
    EXPECT_FALSE(sent.stillWaiting);
    // The store itself is asked, so the count in the message alone is not taken as proof of
    // sending.
    EXPECT_EQ(store->History(a.id).size(), 7u);
    EXPECT_EQ(WaitingWords(journal), "");
    EXPECT_EQ(WaitingLine(journal), "");
}

// A report or an export says how many of the patient's trainings it cannot hold yet.
TEST(SendWaiting, AReportOrAnExportSaysWhatItCannotHoldYetInTheRightForms) {
    struct Case {
        int count;
        const char* where;
        const char* says;
    };
    // The last two digits decide the form: 12 takes "treningów czeka" although it ends in 2, while
    // 22 goes with 3 and takes "treningi czekają". Only 1 has the singular "go". The place is
    // inserted as given, so callers pass it already inflected to follow "w".
    const Case cases[] = {
        {1, "tym eksporcie", "1 trening czeka w pliku zapasowym i nie ma go jeszcze w tym eksporcie"},
        {3, "raporcie", "3 treningi czekają w pliku zapasowym i nie ma ich jeszcze w raporcie"},
        {12, "raporcie", "12 treningów czeka w pliku zapasowym i nie ma ich jeszcze w raporcie"},
        {22, "tym eksporcie", "22 treningi czekają w pliku zapasowym i nie ma ich jeszcze w tym eksporcie"},
    };
    for (const Case& c : cases) EXPECT_EQ(WaitingOutside(c.count, c.where), c.says);
}

}  // namespace
