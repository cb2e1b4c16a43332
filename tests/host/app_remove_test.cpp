// Removing a patient from the window, as a therapist does it: "Usuń pacjenta...", the reason, the
// confirmation. The patient leaves the list and the store marks them removed with the reason; a
// cancelled step or a missing reason removes nothing. The window's report goes to the trail.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "HostWindowFixture.h"
#include "store/Trail.h"
#include "toolkit/Button.h"
#include "toolkit/Edit.h"
#include "toolkit/Forms.h"
#include "toolkit/Label.h"

namespace {

using tvxtest::FindChild;

class RemoveFromWindow : public tvxtest::HostWindowFixture {
protected:
    TButton* Button(const std::string& caption) {
        return FindChild<TButton>(window->Form(), [&](TButton* b) { return Cp1250ToUtf8(b->Caption()) == caption; });
    }
    // What the list shows, one row a line.
    std::string Listed() {
        TRowList* list = FindChild<TRowList>(window->Form(), [](TRowList*) { return true; });
        std::string rows;
        for (const std::string& r : list->Rows()) rows += Cp1250ToUtf8(r) + "\n";
        return rows;
    }
    // The next modal form that asks for a text gets `typed`, then OK (or is cancelled).
    void AnswerTextBox(const std::string& typed, bool ok = true) {
        app.backend.OnFormShown = [this, typed, ok](TForm& form) {
            TEdit* edit = FindChild<TEdit>(&form, [](TEdit*) { return true; });
            if (!edit || &form == window->Form()) return;
            ClearText(*edit);
            Type(*edit, typed);
            TButton* button = FindChild<TButton>(
                &form, [ok](TButton* b) { return Cp1250ToUtf8(b->Caption()) == (ok ? "OK" : "Anuluj"); });
            ASSERT_NE(button, nullptr);
            Click(*button);
            app.backend.OnFormShown = nullptr;
        };
    }
};

TEST_F(RemoveFromWindow, ThePatientLeavesTheListOnlyWithAReasonAndAConfirmation) {
    struct Case {
        const char* reason;
        bool reasonOk;  // OK in the reason's box (else Anuluj)
        int confirmed;  // the answer to "Usunąć pacjenta ...?"; 0: not asked
        bool removed;
    };
    const Case cases[] = {
        {"wniosek pacjentki", false, 0, false},
        {"   ", true, 0, false},
        {"wniosek pacjentki", true, mrNo, false},
        {"wniosek pacjentki z 2.01.2027", true, mrYes, true},
    };
    Open(ala);
    TLabel* title = FindChild<TLabel>(window->Form(),
                                      [](TLabel* l) { return Cp1250ToUtf8(l->Caption()).rfind("Pacjent: ", 0) == 0; });
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(Cp1250ToUtf8(title->Caption()), "Pacjent: Ala Kot (" + ala.code + ")");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const int before = app.MessageCount();
        AnswerTextBox(c.reason, c.reasonOk);
        if (c.confirmed) app.AnswerNextMessage(c.confirmed);
        TButton* remove = Button("&Usuń pacjenta...");
        ASSERT_NE(remove, nullptr);
        remove->Click();
        Settle();
        EXPECT_EQ(store->RemovedPatients().size(), c.removed ? 1u : 0u);
        EXPECT_EQ(Listed(), c.removed ? "Ola Lis\n" : "Ala Kot\nOla Lis\n");
        if (!c.reasonOk) {
            EXPECT_EQ(app.MessageCount(), before) << "a cancelled box asks nothing more";
        }
        if (c.reasonOk && !c.confirmed) {
            EXPECT_NE(app.LastMessage().find(Pl("trzeba podać powód")), std::string::npos) << app.LastMessage();
        }
    }
    const std::vector<Patient> removed = store->RemovedPatients();
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].id, ala.id);
    EXPECT_EQ(removed[0].removal->reason, "wniosek pacjentki z 2.01.2027");
    // The window goes on with the next patient; the removed one is no more to be found.
    EXPECT_EQ(Cp1250ToUtf8(title->Caption()), "Pacjent: Ola Lis (" + ola.code + ")");
    EXPECT_FALSE(store->FindPatient("Ala Kot"));
    EXPECT_FALSE(client->Copy().PatientById(ala.id)) << "this computer's copy keeps nothing of her";
}

TEST_F(RemoveFromWindow, AReportFromTheWindowIsInTheTrailByThePatientsCode) {
    Open(ola);
    Button("Historia")->Click();
    const std::string file = dir.Path() + "/raport.pdf";
    AnswerTextBox(file);
    TButton* report = Button("Raport &PDF...");
    ASSERT_NE(report, nullptr);
    report->Click();
    Settle();
    ASSERT_TRUE(std::filesystem::exists(file));
    const std::vector<TrailEntry> trail = store->Trail();
    ASSERT_EQ(trail.size(), 1u);
    EXPECT_EQ(trail[0].action, kTrailReport);
    EXPECT_EQ(trail[0].patientCode, ola.code);
    EXPECT_EQ(trail[0].detail, "pdf, 0 trainings, from the window");
}

}  // namespace
