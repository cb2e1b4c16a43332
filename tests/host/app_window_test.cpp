// The host window on the headless backend with the real module: the settings panel is kept per
// patient when the therapist switches patients, and a training started from the window is stored
// for the chosen patient with the host values patient id / training number.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "HostWindowFixture.h"
#include "app/HostWindow.h"
#include "app/Views.h"
#include "session/ModuleBinding.h"
#include "session/PanelSettings.h"
#include "session/Recorder.h"
#include "store/Fallback.h"
#include "store/OpenStore.h"
#include "tests/common/TempDir.h"
#include "tests/host/RefusingStore.h"
#include "toolkit/ComCtrls.h"
#include "toolkit/Cp1250.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/ListBox.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/Testing.h"
#include "toolkit/Timer.h"

namespace {

using tvxtest::FindChild;

class HostWindowTest : public tvxtest::HostWindowFixture {
protected:
    TUpDown* TrainingMinutes() { return static_cast<TUpDown*>(FindNamed(*m->getPanel(), "TolvamirUDCzasTreningu")); }
    // The window's loop runs (virtual time) until its timer for the store's answers has stopped;
    // the worker's thread settles meanwhile. False when it never stops.
    bool AnswersTimerStops(TTimer& answers) {
        for (int i = 0; i < 200 && answers.Enabled(); ++i) {
            client->Worker().WaitIdle(50);
            app.AdvanceMs(100);
            if (answers.Enabled()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return !answers.Enabled();
    }
};

}  // namespace

TEST_F(HostWindowTest, EachPatientKeepsTheSettingsTheTherapistLeftThem) {
    Open(ala);
    const int defaultMinutes = TrainingMinutes()->Position();
    TrainingMinutes()->SetPosition(defaultMinutes + 10);

    Choose("Ola Lis");
    Settle();
    // Ala's panel was stored on the switch; Ola, who has none, gets the module's defaults.
    const std::optional<StoredSettings> alas = store->LoadSettings(ala.id);
    ASSERT_TRUE(alas);
    EXPECT_NE(alas->text.find("TolvamirUDCzasTreningu=" + std::to_string(defaultMinutes + 10) + "; "),
              std::string::npos);
    EXPECT_EQ(TrainingMinutes()->Position(), defaultMinutes);

    Choose("Ala Kot");
    Settle();
    EXPECT_EQ(TrainingMinutes()->Position(), defaultMinutes + 10);
}

TEST_F(HostWindowTest, TheStoresAnswersWakeTheWindowOnlyWhileOneIsOnItsWay) {
    Open(ala);
    TTimer& answers = Find<TTimer>(*window->Form(), "StoreAnswers");
    // Nothing asked: the waiting loop is not woken for the store.
    ASSERT_TRUE(AnswersTimerStops(answers));

    // Ola's settings were never read on this computer: the panel waits for the store's answer,
    // which arrives through the window's own loop, without anyone taking it by hand.
    TRowList* list = FindChild<TRowList>(window->Form(), [](TRowList*) { return true; });
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(Cp1250ToUtf8(list->Rows().at(1)), "Ola Lis");
    list->MouseDown(TMouseButton::mbLeft, 0, 5, 1 + TRowList::kRowHeight + 5);
    EXPECT_TRUE(answers.Enabled());
    EXPECT_FALSE(m->getPanel()->Enabled());
    ASSERT_TRUE(AnswersTimerStops(answers));
    EXPECT_TRUE(m->getPanel()->Enabled());
    EXPECT_EQ(window->DeliverStoreAnswers(), 0);
}

TEST_F(HostWindowTest, ATrainingFromTheWindowIsStoredForTheChosenPatient) {
    Open(ola);
    TButton* start =
        FindChild<TButton>(window->Form(), [](TButton* b) { return b->Caption() == Pl("&Rozpocznij trening"); });
    ASSERT_NE(start, nullptr);
    start->Click();
    start->Click();
    Settle();
    const std::vector<TrainingRecord> history = store->History(ola.id);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].hostValue1, ola.id);
    EXPECT_EQ(history[0].hostValue2, 1);
    EXPECT_EQ(history[1].hostValue2, 2);
    EXPECT_EQ(history[1].patientName, "Ola Lis");
    EXPECT_TRUE(store->History(ala.id).empty());
    // The line below the pages tells it in plain words.
    TLabel* status = FindChild<TLabel>(window->Form(), [](TLabel* l) {
        return Cp1250ToUtf8(l->Caption()).find("brak odpowiedzi") != std::string::npos;
    });
    EXPECT_NE(status, nullptr);
}

TEST_F(HostWindowTest, ATrainingTheStoreRefusesWaitsInTheJournalAndTheWindowSaysSoUntilSeen) {
    Open(ala, "refusing:" + dbPath);
    TButton* start =
        FindChild<TButton>(window->Form(), [](TButton* b) { return b->Caption() == Pl("&Rozpocznij trening"); });
    ASSERT_NE(start, nullptr);
    start->Click();
    Settle();
    EXPECT_TRUE(store->History(ala.id).empty());
    const std::vector<TrainingRecord> waiting = journal.Waiting();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].patientName, "Ala Kot");
    // The band keeps it, with where it waits, until the therapist has seen it; the status line
    // below goes on to other things.
    const std::string notice = window->Notices().Text();
    EXPECT_NE(notice.find("Baza wyników nie przyjęła treningu pacjenta Ala Kot"), std::string::npos) << notice;
    EXPECT_NE(notice.find(journalFile), std::string::npos) << notice;
    // Why, in the window's language: the store's English words stay on the command line.
    EXPECT_NE(notice.find("(dysk jest pełny; trzeba zwolnić na nim miejsce)"), std::string::npos) << notice;
    EXPECT_EQ(notice.find("disk is full"), std::string::npos) << notice;
    Choose("Ola Lis");
    Settle();
    EXPECT_EQ(window->Notices().Text(), notice);
    EXPECT_TRUE(window->Notices().Press("Rozumiem"));
    EXPECT_EQ(window->Notices().Text(), "");
}

// More trainings than the history table holds: it shows the newest, the mouse wheel over it turns
// back to older ones and forward again, never beyond the first or the last, and the title says
// which trainings the table shows.
TEST_F(HostWindowTest, TheWheelTurnsTheHistoryTableBackToOlderTrainings) {
    Open(ola);
    TButton* start =
        FindChild<TButton>(window->Form(), [](TButton* b) { return b->Caption() == Pl("&Rozpocznij trening"); });
    ASSERT_NE(start, nullptr);
    for (int i = 0; i < 14; ++i) start->Click();
    Settle();
    ASSERT_EQ(store->History(ola.id).size(), 14u);
    TButton* historyPage =
        FindChild<TButton>(window->Form(), [](TButton* b) { return b->Caption() == Pl("Historia"); });
    ASSERT_NE(historyPage, nullptr);
    historyPage->Click();
    Settle();
    TTable* table = FindChild<TTable>(window->Form(), [](TTable*) { return true; });
    TLabel* title = FindChild<TLabel>(window->Form(),
                                      [](TLabel* l) { return Cp1250ToUtf8(l->Caption()).rfind("Historia: ", 0) == 0; });
    ASSERT_NE(table, nullptr);
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(table->Visible());
    ASSERT_EQ(table->RowsShown(), 10);
    const std::string head = "Historia: Ola Lis, 14 treningów (w tabeli treningi ";
    EXPECT_EQ(Cp1250ToUtf8(title->Caption()), head + "5–14 z 14; kółko myszy przewija)");
    struct Turn {
        int notches;
        int first;  // 0-based index of the first row shown
        const char* shown;
    };
    for (const Turn& t : {Turn{1, 1, "2–11"}, Turn{5, 0, "1–10"}, Turn{-1, 3, "4–13"}, Turn{-9, 4, "5–14"}}) {
        SCOPED_TRACE(t.notches);
        Wheel(*table, t.notches);
        EXPECT_EQ(table->FirstShown(), t.first);
        EXPECT_EQ(Cp1250ToUtf8(title->Caption()), head + t.shown + " z 14; kółko myszy przewija)");
    }
    // A new training shows the newest again.
    Wheel(*table, 2);
    start->Click();
    Settle();
    EXPECT_EQ(table->FirstShown(), 5);
    EXPECT_EQ(Cp1250ToUtf8(title->Caption()),
              "Historia: Ola Lis, 15 treningów (w tabeli treningi 6–15 z 15; kółko myszy przewija)");
}

// A name stored before names were checked (by an older host, on the server by another room) never
// stops the window: it shows with '?' for what cannot be shown, and the patient can be chosen.
TEST_F(HostWindowTest, AStoredNameTheWindowCannotShowIsShownWithReplacementCharacters) {
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir.Path() + "/results.db").c_str(), &db), SQLITE_OK);
        const std::string sql =
            "UPDATE patients SET name = 'Olga Коваль' WHERE id = " + std::to_string(ola.id) +
            "; UPDATE patients SET name = CAST(X'416C6120B37563' AS TEXT) WHERE id = " + std::to_string(ala.id);
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    ola = *store->PatientById(ola.id);
    Open(ola);
    TRowList* list = FindChild<TRowList>(window->Form(), [](TRowList*) { return true; });
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Rows(), (std::vector<std::string>{"Ala ?uc", "Olga ??????"}));
    TLabel* title = FindChild<TLabel>(
        window->Form(), [&](TLabel* l) { return l->Caption() == "Pacjent: Olga ?????? (" + ola.code + ")"; });
    EXPECT_NE(title, nullptr);
    // Every page that names the patient shows it so.
    for (const char* page : {"Historia", "Cele", "Słowa"}) {
        TButton* button = FindChild<TButton>(window->Form(), [&](TButton* b) { return b->Caption() == Pl(page); });
        ASSERT_NE(button, nullptr) << page;
        button->Click();
        Settle();
        const std::string heading = Pl(page) + ": Olga ??????";
        EXPECT_NE(FindChild<TLabel>(window->Form(), [&](TLabel* l) { return l->Caption().rfind(heading, 0) == 0; }),
                  nullptr)
            << page;
    }
    Choose("Ala ?uc");
    store->RenamePatient(ala.id, "Ala Łuc");
    EXPECT_EQ(store->PatientById(ala.id)->name, "Ala Łuc");
}

// "Wybierz archiwum..." on the Materiał page: the chooser lists archives and folders, and the
// chosen archive goes into the field that "Ćwicz na tym materiale" takes.
TEST_F(HostWindowTest, TheMaterialPagesChooserPutsTheChosenArchiveIntoItsField) {
    std::filesystem::create_directories(dir.Path() + "/materiały");
    const std::string archive = dir.Write("materiały/moje słowa.dat", "x");
    dir.Write("materiały/notatki.txt", "x");
    Open(ala);
    Click(*FindChild<TButton>(window->Form(), [](TButton* b) { return b->Caption() == Pl("Materiał"); }));
    std::vector<std::string> listed;
    app.After(10, [&] {
        TForm* chooser = Application->ModalForm();
        ASSERT_NE(chooser, nullptr);
        TEdit& field = Find<TEdit>(*chooser, "ChooserPath");
        ClearText(field);
        Type(field, dir.Path() + "/materiały");
        PressKey(*chooser, vkReturn);
        const TStrings& items = *Find<TListBox>(*chooser, "ChooserList").Items();
        for (int i = 0; i < items.Count(); ++i) listed.push_back(Cp1250ToUtf8(items.Strings(i)));
        ASSERT_EQ(items.Count(), 2);
        Find<TListBox>(*chooser, "ChooserList").SetItemIndex(1);
        chooser->SetActiveControl(&Find<TListBox>(*chooser, "ChooserList"));
        PressKey(*chooser, vkReturn);
    });
    Click(Find<TButton>(*window->Form(), "ChooseArchive"));
    EXPECT_EQ(listed, (std::vector<std::string>{"..", "moje słowa.dat"}));
    EXPECT_EQ(Cp1250ToUtf8(Find<TEdit>(*window->Form(), "MaterialPath").Text()), archive);
}

// The "Słowa" page over a patient's stored answers: each word's figures in its row, the hardest
// first; a click on a heading sorts by that column; the period chooses the trainings.
TEST_F(HostWindowTest, TheWordsPageTellsEachWordOverThePeriodChosenAndSortsByAHeading) {
    // Three trainings of Ola: "kos" heard twice and taken for "kot" once, "kot" right twice
    // (800 and 1200 ms), in the last one "dom" right (500 ms).
    struct Given {
        int training;
        const char* heard;
        const char* chosen;
        int ms;
    };
    const Given given[] = {{1, "kot", "kot", 800},
                           {1, "kos", "kot", 900},
                           {2, "kos", "kos", 700},
                           {2, "kot", "kot", 1200},
                           {3, "dom", "dom", 500}};
    std::vector<TrainingRecord> trainings;
    for (int t = 1; t <= 3; ++t) {
        TrainingRecord r;
        r.patientId = ola.id;
        r.workstation = "gabinet";
        r.startedUnixMs = 1798200000000 + t * 86400000LL;
        r.hostValue1 = static_cast<int32_t>(ola.id);
        r.hostValue2 = t;
        r.idempotencyKey = MakeIdempotencyKey(r);
        store->AddTraining(r);
        trainings.push_back(r);
    }
    int number = 0;
    for (const Given& g : given) {
        AnswerRecord a;
        a.trainingKey = trainings[static_cast<size_t>(g.training - 1)].idempotencyKey;
        a.answerNumber = ++number;
        a.tileCount = 2;
        a.tileWords = {g.heard, std::string(g.chosen) == g.heard ? "las" : g.chosen, "", "", "", ""};
        a.targetTile = 0;
        a.chosenTile = std::string(g.chosen) == g.heard ? 0 : 1;
        a.correct = a.chosenTile == 0;
        a.reactionMs = g.ms;
        a.levelPosition = 1;
        store->AddAnswer(a);
    }
    Open(ola);
    TButton* wordsButton = FindChild<TButton>(window->Form(), [](TButton* b) { return b->Caption() == Pl("Słowa"); });
    ASSERT_NE(wordsButton, nullptr);
    wordsButton->Click();
    Settle();
    auto* table = dynamic_cast<TTable*>(FindNamed(*window->Form(), "WordsTable"));
    auto* confusions = dynamic_cast<TTable*>(FindNamed(*window->Form(), "ConfusionsTable"));
    auto* title = dynamic_cast<TLabel*>(FindNamed(*window->Form(), "WordsTitle"));
    ASSERT_TRUE(table && confusions && title);
    ASSERT_TRUE(table->Visible());
    auto rows = [&] {
        std::vector<std::string> out;
        for (const auto& row : table->Rows()) {
            std::string line;
            for (const std::string& cell : row) line += (line.empty() ? "" : "|") + Cp1250ToUtf8(cell);
            out.push_back(line);
        }
        return out;
    };
    EXPECT_EQ(Cp1250ToUtf8(title->Caption()),
              "Słowa: Ola Lis, 5 odpowiedzi w 3 treningach (czas reakcji: dobre odpowiedzi, od końca słowa)");
    EXPECT_EQ(rows(), (std::vector<std::string>{"kos|2|1 (50 %)|700 ms|kot (1×)",
                                                "kot|2|2 (100 %)|1 000 ms (900–1 100)|-", "dom|1|1 (100 %)|500 ms|-"}));
    ASSERT_EQ(confusions->Rows().size(), 1u);
    EXPECT_EQ(Cp1250ToUtf8(confusions->Rows()[0][0]) + ">" + Cp1250ToUtf8(confusions->Rows()[0][1]), "kos>kot");

    table->MouseDown(TMouseButton::mbLeft, 0, 10, 5);  // the heading "Słowo"
    EXPECT_EQ(rows()[0].substr(0, 4), "dom|");
    table->MouseDown(TMouseButton::mbLeft, 0, 104 + 60 + 74 + 20, 5);  // "Czas reakcji": the slowest first
    EXPECT_EQ(rows()[0].substr(0, 4), "kot|");

    auto* period = dynamic_cast<TComboBox*>(FindNamed(*window->Form(), "WordsPeriod"));
    ASSERT_NE(period, nullptr);
    period->SelectByUser(0);  // the last training
    Settle();
    EXPECT_EQ(rows(), (std::vector<std::string>{"dom|1|1 (100 %)|500 ms|-"}));
    EXPECT_TRUE(confusions->Rows().empty());
}
