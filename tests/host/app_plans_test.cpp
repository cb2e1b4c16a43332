// The host window's goals, notes and period on the headless backend with the real module: a goal
// set and removed on the "Cele" page, the note offered after a training and written for a row of
// the history, and the period typed on the history page choosing the same trainings as
// `report --from --to`.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "ClinicHistory.h"
#include "HostWindowFixture.h"
#include "RefusingStore.h"
#include "app/AttendanceStrip.h"
#include "app/HostWindow.h"
#include "app/Views.h"
#include "cli/HistoryCommand.h"
#include "report/HistoryColumns.h"
#include "report/Wording.h"
#include "session/ModuleBinding.h"
#include "session/Recorder.h"
#include "store/Fallback.h"
#include "store/OpenStore.h"
#include "tests/common/CommandOutput.h"
#include "tests/common/TempDir.h"
#include "toolkit/Cp1250.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/Testing.h"

namespace {

using tvxtest::FindChild;

// A click on row `index` of what a table shows (0: the first row shown).
void ClickRow(TTable& table, int index) {
    table.MouseDown(TMouseButton::mbLeft, 0, 10, 1 + (index + 1) * TTable::kRowHeight + 5);
}

class HostWindowPlans : public tvxtest::HostWindowFixture {
protected:
    TButton& ButtonCaptioned(const std::string& utf8) {
        TButton* b = FindChild<TButton>(window->Form(), [&](TButton* c) { return c->Caption() == Pl(utf8); });
        if (!b) throw std::runtime_error("no button " + utf8);
        return *b;
    }
    template <class T>
    T& Named(const std::string& name) {
        return Find<T>(*window->Form(), name);
    }
    void TypeInto(const std::string& name, const std::string& utf8) {
        TEdit& e = Named<TEdit>(name);
        ClearText(e);
        Type(e, utf8);
    }
    // The note that stands for a training, "" for none.
    std::string NoteOf(const Patient& p, const TrainingRecord& r) {
        for (const TrainingNote& n : store->Notes(p.id))
            if (n.trainingKey == r.idempotencyKey) return n.text;
        return "";
    }
    std::string StatusLine() {
        TLabel* l = FindChild<TLabel>(
            window->Form(), [](TLabel* c) { return c->Top() > 560 && c->Width() > 600 && !c->Caption().empty(); });
        return l ? Cp1250ToUtf8(l->Caption()) : "";
    }
};

TEST_F(HostWindowPlans, AGoalSetOnTheGoalsPageIsListedAsMetAndCanBeRemoved) {
    tvxtest::StoreClinicHistory(*store, ala, 40);
    Open(ala);
    ButtonCaptioned("Cele").Click();
    Settle();
    TTable& goals = Named<TTable>("GoalsTable");
    EXPECT_EQ(goals.RowCount(), 0);
    // The clinic's history meets "80 % right at level 3 or higher, two in a row" on 19 December
    // (tests/host/plan_command_test.cpp works it out).
    TypeInto("GoalPercent", "80");
    TypeInto("GoalLevel", "3");
    TypeInto("GoalInARow", "2");
    TypeInto("GoalFrom", "01.12.2026");
    ButtonCaptioned("&Dodaj cel").Click();
    Settle();
    ASSERT_EQ(goals.RowCount(), 1);
    ASSERT_EQ(store->Goals(ala.id).size(), 1u);
    const Goal stored = store->Goals(ala.id)[0];
    EXPECT_EQ(stored.measure, GoalMeasure::Share);
    EXPECT_EQ(stored.threshold, 80);
    EXPECT_EQ(stored.level, 3);
    EXPECT_EQ(stored.inARow, 2);
    EXPECT_EQ(stored.fromDay, "2026-12-01");
    EXPECT_EQ(stored.workstation, WorkstationName());
    // The history marks the training: the "Cel" column of 19 December reads 1.
    ButtonCaptioned("Historia").Click();
    Settle();
    TTable& history = Named<TTable>("HistoryTable");
    ASSERT_EQ(history.RowCount(), 40);
    TPlotView* plot = FindChild<TPlotView>(window->Form(), [](TPlotView*) { return true; });
    ASSERT_NE(plot, nullptr);
    ASSERT_EQ(plot->Model().goals.size(), 1u);
    EXPECT_TRUE(plot->Model().goals[0].met);

    // A reaction goal in the collections' own level numbers, with a target day before its first day.
    ButtonCaptioned("Cele").Click();
    Settle();
    Named<TRadioButton>("GoalReaction").Click();
    Settle();
    TypeInto("GoalSeconds", "2,5");
    Named<TComboBox>("GoalKind").SelectByUser(2);
    TypeInto("GoalFrom", "2027-01-10");
    TypeInto("GoalTarget", "01.01.2027");
    app.AnswerNextMessage(mrOk);
    ButtonCaptioned("&Dodaj cel").Click();
    Settle();
    EXPECT_EQ(Cp1250ToUtf8(app.LastMessage()),
              "Nie dodano celu: termin jest wcześniejszy niż dzień, od którego liczy się cel.");
    EXPECT_EQ(store->Goals(ala.id).size(), 1u);
    TypeInto("GoalTarget", "31.01.2027");
    ButtonCaptioned("&Dodaj cel").Click();
    Settle();
    ASSERT_EQ(store->Goals(ala.id).size(), 2u);
    EXPECT_EQ(store->Goals(ala.id)[1].kind, LevelKind::Collections);
    EXPECT_EQ(store->Goals(ala.id)[1].threshold, 2.5);
    EXPECT_EQ(store->Goals(ala.id)[1].targetDay, "2027-01-31");

    // Removing asks first; "no" keeps it.
    ClickRow(goals, 0);
    Settle();
    app.AnswerNextMessage(mrNo);
    Named<TButton>("RemoveGoal").Click();
    Settle();
    EXPECT_EQ(store->Goals(ala.id).size(), 2u);
    app.AnswerNextMessage(mrYes);
    Named<TButton>("RemoveGoal").Click();
    Settle();
    ASSERT_EQ(store->Goals(ala.id).size(), 1u);
    EXPECT_EQ(store->Goals(ala.id, true).size(), 2u);
    EXPECT_EQ(goals.RowCount(), 1);
    EXPECT_TRUE(journal.Pending().empty());
}

TEST_F(HostWindowPlans, TheNoteOfATrainingIsOfferedWhenItEndsAndWrittenForAnyRow) {
    Open(ola);
    TEdit& note = Named<TEdit>("TrainingNote");
    EXPECT_FALSE(note.Visible());  // no training yet
    ButtonCaptioned("&Rozpocznij trening").Click();
    Settle();
    ASSERT_EQ(store->History(ola.id).size(), 1u);
    const std::string first = store->History(ola.id)[0].idempotencyKey;
    ASSERT_TRUE(note.Visible());
    EXPECT_EQ(note.Text(), "");
    // The field does not take the keyboard: Enter in the window starts the next training.
    EXPECT_FALSE(note.Focused());
    Type(note, "Skupiona, pary bez pomyłek.");
    Settle();
    Named<TButton>("SaveTrainingNote").Click();
    Settle();
    ASSERT_EQ(store->Notes(ola.id).size(), 1u);
    EXPECT_EQ(store->Notes(ola.id)[0].trainingKey, first);
    EXPECT_EQ(store->Notes(ola.id)[0].text, "Skupiona, pary bez pomyłek.");

    // What is typed and not saved is kept when the next training begins, for the training it was typed for.
    ButtonCaptioned("&Rozpocznij trening").Click();
    Settle();
    Type(note, "Druga: zmęczona.");
    Settle();
    ButtonCaptioned("&Rozpocznij trening").Click();
    Settle();
    ASSERT_EQ(store->History(ola.id).size(), 3u);
    const std::vector<TrainingRecord> history = store->History(ola.id);
    EXPECT_EQ(store->Notes(ola.id).size(), 2u);
    EXPECT_EQ(NoteOf(ola, history[1]), "Druga: zmęczona.");
    EXPECT_EQ(note.Text(), "");  // the third training's note

    // A row of the history: its note comes up, an edit replaces it, Enter in the field keeps it.
    ButtonCaptioned("Historia").Click();
    Settle();
    TTable& table = Named<TTable>("HistoryTable");
    ClickRow(table, 0);
    Settle();
    EXPECT_EQ(Cp1250ToUtf8(note.Text()), "Skupiona, pary bez pomyłek.");
    ClearText(note);
    Type(note, "Skupiona; pary bez pomyłek.");
    Settle();
    Enter(note);
    Settle();
    PressKey(*window->Form(), vkReturn);
    Settle();
    EXPECT_EQ(store->History(ola.id).size(), 3u) << "Enter in the note field started a training";
    EXPECT_EQ(NoteOf(ola, history[0]), "Skupiona; pary bez pomyłek.");
    EXPECT_EQ(store->Notes(ola.id).size(), 2u);
    // The history's "Notatka" column shows it.
    const std::vector<const HistoryColumn*> columns = HistoryColumnsFor(kHistoryWindow);
    EXPECT_EQ(columns.back()->heading, std::string("Notatka"));

    // Typed, not saved, another patient chosen: kept too.
    ClickRow(table, 2);
    Settle();
    Type(note, "Trzecia.");
    Settle();
    Choose("Ala Kot");
    EXPECT_EQ(NoteOf(ola, history[2]), "Trzecia.");
    EXPECT_FALSE(note.Visible());  // Ala has no trainings
    EXPECT_TRUE(journal.Pending().empty());
}

TEST_F(HostWindowPlans, TheNotesLabelShowsItsWholeTextBesideTheField) {
    Open(ola);
    ButtonCaptioned("&Rozpocznij trening").Click();
    Settle();
    ASSERT_EQ(store->History(ola.id).size(), 1u);
    TLabel& label = Named<TLabel>("TrainingNoteLabel");
    TEdit& note = Named<TEdit>("TrainingNote");
    ASSERT_TRUE(label.Visible());
    // The label's text measured on its own, in the label's (bold) font.
    auto* probe = CreateChild<TLabel>(window->Form(), window->Form(), 0, 0, 10, 10);
    probe->SetVisible(false);
    probe->Font()->Assign(*label.Font());
    probe->SetCaption(label.Caption());
    EXPECT_LE(probe->Width(), label.Width()) << Cp1250ToUtf8(label.Caption());
    EXPECT_LE(label.Left() + label.Width(), note.Left());
    EXPECT_GE(note.Width(), 150);
    EXPECT_LE(note.Left() + note.Width(), Named<TButton>("SaveTrainingNote").Left());
}

TEST_F(HostWindowPlans, ANoteTheStoreRefusesWaitsInTheJournal) {
    // Trainings are stored; the note finds the server gone.
    Open(ola, "notes-unreachable:" + dbPath);
    ButtonCaptioned("&Rozpocznij trening").Click();
    Settle();
    TEdit& note = Named<TEdit>("TrainingNote");
    Type(note, "Notatka bez serwera.");
    Settle();
    Named<TButton>("SaveTrainingNote").Click();
    Settle();
    EXPECT_TRUE(store->Notes(ola.id).empty());
    const std::vector<JournalEntry> waiting = journal.Pending();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(std::get<TrainingNote>(waiting[0].record).text, "Notatka bez serwera.");
    EXPECT_NE(StatusLine().find("czeka w pliku zapasowym"), std::string::npos) << StatusLine();
    journal.ImportInto(*store);
    ASSERT_EQ(store->Notes(ola.id).size(), 1u);
}

TEST_F(HostWindowPlans, ThePeriodOfTheHistoryPageChoosesTheTrainingsTheReportCommandChooses) {
    tvxtest::StoreClinicHistory(*store, ala, 40);
    Open(ala);
    ButtonCaptioned("Historia").Click();
    Settle();
    TTable& table = Named<TTable>("HistoryTable");
    TAttendanceStrip* strip = FindChild<TAttendanceStrip>(window->Form(), [](TAttendanceStrip*) { return true; });
    ASSERT_NE(strip, nullptr);
    struct Case {
        const char *from, *to;  // as typed in the window and given to the command
        int trainings;
    };
    const Case cases[] = {
        {"10.12.2026", "", 31}, {"", "2026-12-10", 10}, {"24.12.2026", "03.01.2027", 11}, {"", "", 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " - " + c.to);
        TypeInto("HistoryFrom", c.from);
        TypeInto("HistoryTo", c.to);
        ButtonCaptioned("&Pokaż").Click();
        Settle();
        EXPECT_EQ(table.RowCount(), c.trainings);
        EXPECT_EQ(strip->Shown().trainings, c.trainings);

        std::vector<std::string> args = {"--store", address, "--patient", "Ala Kot", "--format", "json"};
        if (*c.from) args.insert(args.end(), {"--from", c.from});
        if (*c.to) args.insert(args.end(), {"--to", c.to});
        const tvxtest::CommandRun run = tvxtest::RunSubcommand(RunExportCommand, args);
        ASSERT_EQ(run.code, 0) << run.err;
        const nlohmann::json doc = nlohmann::json::parse(run.out);
        ASSERT_EQ(doc["trainings"].size(), static_cast<size_t>(c.trainings));
        // The same trainings, row by row: each row's start is the exported training's.
        for (int i = 0; i < c.trainings; ++i) {
            const std::optional<TrainingRecord> r = FromJsonLine(doc["trainings"][i].dump());
            ASSERT_TRUE(r);
            EXPECT_EQ(Cp1250ToUtf8(table.Rows()[static_cast<size_t>(i)][0]), StartWords(*r)) << i;
        }
    }
    // A day that is none is said, and the table stays as it was.
    TypeInto("HistoryFrom", "31.02.2027");
    ButtonCaptioned("&Pokaż").Click();
    Settle();
    EXPECT_EQ(table.RowCount(), 40);
    EXPECT_NE(StatusLine().find("„31.02.2027” nie jest datą"), std::string::npos) << StatusLine();
}

// A table without rows says so in its first row; the column rules stop at the headings then and
// do not cross that text out.
TEST(HistoryTable, TheTextOfAnEmptyTableIsNotCrossedByTheColumnRules) {
    HeadlessApp world;
    auto* form = new TForm(world.app);
    form->SetBounds(0, 0, 400, 200);
    auto* table = CreateChild<TTable>(form, form, 10, 10, 300, 120);
    table->SetColumns({{"Data", 60}, {"Czas", 60}, {Pl("Materiał"), 180}});
    table->SetEmptyText(Pl("Ten pacjent nie ma jeszcze treningów."));
    form->Show();
    // The first rule, at the right edge of the first column, from below the headings down.
    auto ruledRows = [&] {
        const Raster& frame = world.backend.Frame(*form);
        int ruled = 0;
        for (int y = 10 + 2 + TTable::kRowHeight; y < 10 + 120 - 2; ++y)
            if ((frame.Pixel(10 + 60, y) & 0xFFFFFF) == clSilver) ++ruled;
        return ruled;
    };
    EXPECT_EQ(ruledRows(), 0);
    // With rows the rules separate the columns all the way down.
    table->SetRows({{"03.01.2027", "1 min", "tvx_Tolvamir.dat"}});
    EXPECT_GT(ruledRows(), 80);
}

}  // namespace
