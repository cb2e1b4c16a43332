// The window over a clinic server that goes away and comes back (a server of the test's own,
// stopped as a crash would stop it): the window works from what it saw last, stores nothing over a
// patient's settings that it could not read, keeps what it cannot send, and once the server is
// back every training arrives once and every settings change with its version check: a change made
// offline that meets another room's newer settings is shown with a choice, and a room whose
// settings another replaced is told the next time it shows the patient.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "PgTestServer.h"
#include "app/HostWindow.h"
#include "app/Views.h"
#include "session/ModuleBinding.h"
#include "session/PanelSettings.h"
#include "session/Recorder.h"
#include "store/OpenStore.h"
#include "store/StoreClient.h"
#include "tests/common/TempDir.h"
#include "toolkit/ComCtrls.h"
#include "toolkit/Cp1250.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/Testing.h"

namespace {

template <class T>
T* FindChild(TWinControl* parent, const std::function<bool(T*)>& wanted) {
    for (TControl* c : parent->ControlList()) {
        if (auto* t = dynamic_cast<T*>(c); t && wanted(t)) return t;
        if (auto* w = dynamic_cast<TWinControl*>(c))
            if (T* found = FindChild<T>(w, wanted)) return found;
    }
    return nullptr;
}

class OfflineWindow : public ::testing::Test {
protected:
    void SetUp() override {
        static ModuleBinding module;
        static std::string error;
        static const bool loaded = LoadModule(TVX_MODULE_PATH, module, error);
        ASSERT_TRUE(loaded) << error;
        if (!server.SocketDir()) GTEST_SKIP() << server.Why();
        m = &module;
        setenv("APPDATA", dir.Path().c_str(), 1);
        std::filesystem::create_directories(dir.Path() + "/Quendel/Tevuno");
        // No archive beside the test program: the panel exists and a training closes at once.
        StartModule();
        address = pgtest::FreshDatabase(*server.SocketDir()) + "&connect_timeout=2";
        auto store = OpenStore(address);
        anna = store->AddPatient("Anna Nowak");
        jan = store->AddPatient("Jan Kos");
        // Room 2 has saved Anna's settings four times: version 4, 25 minutes.
        for (int i = 0; i < 4; ++i) store->SaveSettings(anna.id, Minutes(25 + (i < 3 ? i + 1 : 0)), i, "gabinet-2");
    }
    void TearDown() override {
        Close();
        if (moduleUp) m->finalize();
    }
    // Every window runs in a program of its own: a module just started, its panel at its defaults.
    void StartModule() {
        if (!moduleUp) m->initialize(app.app, app.screen);
        moduleUp = true;
    }
    // The panel's settings text with the training time set to `minutes`, everything else default
    // (made while the module first runs, for the times the tests use).
    std::string Minutes(int minutes) {
        if (texts.empty()) {
            TPanel* panel = m->getPanel();
            const std::string before = PanelSettingsText(panel);
            for (int n : {25, 26, 27, 28, 35, 40}) {
                TrainingMinutes()->SetPosition(n);
                texts[n] = PanelSettingsText(panel);
            }
            RestorePanelSettings(panel, before);
        }
        return texts.at(minutes);
    }
    TUpDown* TrainingMinutes() { return static_cast<TUpDown*>(FindNamed(*m->getPanel(), "TolvamirUDCzasTreningu")); }

    // The window of workstation `room` (its journal and local copy in a folder of its own).
    void Open(const std::string& room, std::optional<Patient> first) {
        StartModule();
        StoreClient::Setup cs;
        cs.address = address;
        cs.workstation = room;
        cs.journalFile = dir.Path() + "/" + room + ".fallback.jsonl";
        cs.copyFile = dir.Path() + "/" + room + ".copy.json";
        cs.options.statementTimeoutMs = 1000;
        cs.firstRetryMs = 100;
        cs.lastRetryMs = 300;
        client = std::make_unique<StoreClient>(cs);
        client->Worker().WaitIdle(5000);
        RecorderContext context;
        context.journal = &client->Journal();
        context.workstation = room;
        context.send = [this](const JournalEntry& e) { client->Send(e, nullptr); };
        recorder = std::make_unique<Recorder>(context);
        HostWindowSetup setup;
        setup.app = app.app;
        setup.module = m;
        setup.store = client.get();
        setup.recorder = recorder.get();
        setup.patient = first;
        window = std::make_unique<HostWindow>(setup);
        window->Form()->Show();
        Settle();
    }
    // Closes the window as the therapist does: the panel is stored, what can be sent is sent.
    void Close() {
        if (window) window->Finish();
        window.reset();
        client.reset();
        if (moduleUp) m->finalize();
        moduleUp = false;
    }
    void Settle() {
        for (int i = 0; i < 200; ++i) {
            const bool idle = client->Worker().WaitIdle(50);
            if (window->DeliverStoreAnswers() == 0 && idle) return;
        }
    }
    // Until the journal is empty, the worker's timer sending it.
    bool SentAll() {
        for (int i = 0; i < 200 && !client->Journal().Pending().empty(); ++i) Settle();
        Settle();
        return client->Journal().Pending().empty();
    }
    void Choose(const std::string& name) {
        TRowList* list = FindChild<TRowList>(window->Form(), [](TRowList*) { return true; });
        ASSERT_NE(list, nullptr);
        for (size_t i = 0; i < list->Rows().size(); ++i)
            if (Cp1250ToUtf8(list->Rows()[i]) == name) {
                list->MouseDown(TMouseButton::mbLeft, 0, 5, 1 + static_cast<int>(i) * TRowList::kRowHeight + 5);
                Settle();
                return;
            }
        FAIL() << "no row " << name;
    }
    void StartTraining() {
        TButton* start =
            FindChild<TButton>(window->Form(), [](TButton* b) { return b->Caption() == Pl("&Rozpocznij trening"); });
        ASSERT_NE(start, nullptr);
        start->Click();
        Settle();
    }
    std::optional<StoredSettings> OnServer(const Patient& p) { return OpenStore(address)->LoadSettings(p.id); }
    // The training time a settings text holds.
    static int MinutesIn(const std::string& text) {
        for (const auto& [name, value] : ParseSettingsText(text))
            if (name == "TolvamirUDCzasTreningu") return std::stoi(value);
        return -1;
    }

    pgtest::PrivateServer server;
    tvxtest::TempDir dir{"tvx_offline"};
    std::string address;
    ModuleBinding* m = nullptr;
    bool moduleUp = false;
    std::map<int, std::string> texts;
    HeadlessApp app;
    std::unique_ptr<StoreClient> client;
    std::unique_ptr<Recorder> recorder;
    std::unique_ptr<HostWindow> window;
    Patient anna, jan;
};

}  // namespace

// The report's outage: a room that had never seen Anna shows defaults under her name, and a room
// that had works from what it saw; neither ever stores defaults over her settings.
TEST_F(OfflineWindow, TheServersSettingsOfAPatientAreNeverReplacedByDefaults) {
    Open("gabinet-1", anna);
    EXPECT_EQ(TrainingMinutes()->Position(), 25);
    Close();
    ASSERT_TRUE(server.Pause());

    // A room that never saw Anna: defaults, said so, and the therapist's change is not stored.
    Open("gabinet-3", anna);
    EXPECT_NE(window->Notices().Text().find("Brak połączenia z bazą wyników"), std::string::npos)
        << window->Notices().Text();
    EXPECT_EQ(TrainingMinutes()->Position(), 30);
    TRowList* list = FindChild<TRowList>(window->Form(), [](TRowList*) { return true; });
    EXPECT_TRUE(list->Rows().empty()) << "the room has never seen the list";
    TrainingMinutes()->SetPosition(20);
    StartTraining();
    Close();
    for (const JournalEntry& e : FallbackJournal(dir.Path() + "/gabinet-3.fallback.jsonl", {}).Pending())
        EXPECT_FALSE(std::holds_alternative<SettingsChange>(e.record)) << "a settings change from defaults waits";

    // The room that saw her: her 25 minutes, a training kept here, a change of the therapist's.
    Open("gabinet-1", anna);
    EXPECT_EQ(TrainingMinutes()->Position(), 25);
    StartTraining();
    TrainingMinutes()->SetPosition(35);
    Choose("Jan Kos");
    EXPECT_EQ(client->Journal().Waiting().size(), 1u);
    int changes = 0;
    for (const JournalEntry& e : client->Journal().Pending())
        changes += std::holds_alternative<SettingsChange>(e.record);
    EXPECT_EQ(changes, 1);
    Close();

    ASSERT_TRUE(server.Resume());
    EXPECT_EQ(MinutesIn(OnServer(anna)->text), 25);
    Open("gabinet-1", jan);
    ASSERT_TRUE(SentAll());
    EXPECT_EQ(MinutesIn(OnServer(anna)->text), 35);
    EXPECT_EQ(OpenStore(address)->History(anna.id).size(), 1u);
    // No version of Anna's settings ever held the defaults (30 minutes) or the 20 minutes typed
    // over them where they were unknown.
    PgConnection db(address);
    for (const char* minutes : {"30", "20"}) {
        PgResult r = db.Exec("SELECT count(*) FROM settings_writes WHERE patient_id = $1 AND strpos(text, $2) > 0",
                             {anna.id, std::string("TolvamirUDCzasTreningu=") + minutes + ";"});
        EXPECT_EQ(r.Int(0, 0), 0) << minutes;
    }
}

TEST_F(OfflineWindow, AnOfflineChangeThatMeetsAnotherRoomsIsShownAndTheTherapistChooses) {
    Open("gabinet-1", anna);
    Close();
    ASSERT_TRUE(server.Pause());
    Open("gabinet-1", anna);
    TrainingMinutes()->SetPosition(35);
    Close();
    ASSERT_TRUE(server.Resume());
    // Meanwhile room 2 stored newer settings.
    {
        auto room2 = OpenStore(address);
        room2->SaveSettings(anna.id, Minutes(40), room2->LoadSettings(anna.id)->version, "gabinet-2");
    }
    const int64_t theirs = OnServer(anna)->version;

    Open("gabinet-1", anna);
    ASSERT_TRUE(SentAll());
    EXPECT_EQ(MinutesIn(OnServer(anna)->text), 40);
    EXPECT_EQ(TrainingMinutes()->Position(), 40);
    const std::string shown = window->Notices().Text();
    EXPECT_NE(shown.find("Zmiany ustawień pacjenta Anna Nowak wprowadzone na tym stanowisku bez połączenia"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("[Zmiany z tego stanowiska]\n[Zapisane na gabinet-2]"), std::string::npos) << shown;

    ASSERT_TRUE(window->Notices().Press("Zmiany z tego stanowiska"));
    ASSERT_TRUE(SentAll());
    EXPECT_EQ(TrainingMinutes()->Position(), 35);
    EXPECT_EQ(MinutesIn(OnServer(anna)->text), 35);
    EXPECT_EQ(OnServer(anna)->version, theirs + 1);
    EXPECT_TRUE(OpenStore(address)->SettingsNotices(anna.id, "gabinet-1").empty());
}

TEST_F(OfflineWindow, ARoomWhoseSettingsAnotherReplacedIsToldWhenItShowsThePatientAgain) {
    Open("gabinet-1", anna);
    TrainingMinutes()->SetPosition(35);
    Choose("Jan Kos");
    ASSERT_EQ(OnServer(anna)->workstation, "gabinet-1");
    // Room 2 saves over it from the version it had read before.
    SettingsWrite theirs = OpenStore(address)->SaveSettings(anna.id, Minutes(40), 4, "gabinet-2");
    ASSERT_TRUE(theirs.overwritten);
    EXPECT_EQ(window->Notices().Text(), "");

    Choose("Anna Nowak");
    const std::string shown = window->Notices().Text();
    EXPECT_NE(shown.find("Ustawienia pacjenta Anna Nowak zapisane na tym stanowisku zastąpiono"), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("ze stanowiska gabinet-2"), std::string::npos) << shown;
    EXPECT_EQ(TrainingMinutes()->Position(), 40);
    ASSERT_TRUE(window->Notices().Press("Rozumiem"));
    Settle();
    EXPECT_TRUE(OpenStore(address)->SettingsNotices(anna.id, "gabinet-1").empty());
}
