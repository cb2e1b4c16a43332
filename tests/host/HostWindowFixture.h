#pragma once
// What the host window's tests share: the window on the headless backend with the real module
// (its target defines TVX_MODULE_PATH), a store file with two patients, the window's store client
// (its journal is `journal`'s file) and recorder, waiting for the store's answers, and finding a
// control of the window. "refusing:FILE" and "notes-unreachable:FILE" are the store file behind
// a store that refuses every training, or whose server seems gone for notes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/HostWindow.h"
#include "app/Views.h"
#include "session/ModuleBinding.h"
#include "session/Recorder.h"
#include "store/Fallback.h"
#include "store/OpenStore.h"
#include "store/StoreClient.h"
#include "tests/common/TempDir.h"
#include "tests/host/RefusingStore.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Testing.h"

namespace tvxtest {

// The first control of class T below `parent` (children's children too) that `wanted` accepts.
template <class T>
T* FindChild(TWinControl* parent, const std::function<bool(T*)>& wanted) {
    for (TControl* c : parent->ControlList()) {
        if (auto* t = dynamic_cast<T*>(c); t && wanted(t)) return t;
        if (auto* w = dynamic_cast<TWinControl*>(c))
            if (T* found = FindChild<T>(w, wanted)) return found;
    }
    return nullptr;
}

// The embedded engine refusing every training, as a full disk would.
class OwnedRefusingStore : public RefusingStore {
public:
    explicit OwnedRefusingStore(std::unique_ptr<ResultsStore> real) : RefusingStore(*real), real_(std::move(real)) {}

private:
    std::unique_ptr<ResultsStore> real_;
};

// The embedded engine storing trainings while a note finds the server gone.
class NotesUnreachable : public RefusingStore {
public:
    explicit NotesUnreachable(std::unique_ptr<ResultsStore> real) : RefusingStore(*real), real_(std::move(real)) {}
    AddOutcome AddTraining(TrainingRecord& r) override { return real_->AddTraining(r); }
    AddOutcome AddNote(TrainingNote&) override { throw StoreError("the server is out of reach", true); }

private:
    std::unique_ptr<ResultsStore> real_;
};

inline const bool kWindowTestEngines =
    RegisterStoreEngine("refusing:",
                        [](const std::string& address, const StoreOptions& o) {
                            return std::unique_ptr<ResultsStore>(
                                std::make_unique<OwnedRefusingStore>(OpenStore("sqlite:" + address.substr(9), o)));
                        }) &&
    RegisterStoreEngine("notes-unreachable:", [](const std::string& address, const StoreOptions& o) {
        return std::unique_ptr<ResultsStore>(
            std::make_unique<NotesUnreachable>(OpenStore("sqlite:" + address.substr(18), o)));
    });

class HostWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        static ModuleBinding module;
        static std::string error;
        static const bool loaded = LoadModule(TVX_MODULE_PATH, module, error);
        ASSERT_TRUE(loaded) << error;
        ASSERT_TRUE(kWindowTestEngines);
        m = &module;
        setenv("APPDATA", dir.Path().c_str(), 1);
        std::filesystem::create_directories(dir.Path() + "/Quendel/Tevuno");
        // No archive beside the test program: the panel exists and a training closes at once.
        m->initialize(app.app, app.screen);
        address = "sqlite:" + dbPath;
        store = OpenStore(address);
        ala = store->AddPatient("Ala Kot");
        ola = store->AddPatient("Ola Lis");
    }
    void TearDown() override {
        window.reset();
        client.reset();
        if (m) m->finalize();
    }
    // The window over the store at `windowAddress` (the test's file unless told), as the host
    // opens it: its store client and the recorder, which keeps each training in the client's
    // journal and hands what it keeps to the client.
    void Open(const Patient& first, const std::string& windowAddress = "") {
        StoreClient::Setup cs;
        cs.address = windowAddress.empty() ? address : windowAddress;
        cs.workstation = WorkstationName();
        cs.journalFile = journalFile;
        cs.copyFile = dbPath + ".copy.json";
        cs.firstRetryMs = 200;
        client = std::make_unique<StoreClient>(cs);
        client->Worker().WaitIdle(5000);
        RecorderContext context;
        context.journal = &client->Journal();
        context.workstation = "gabinet";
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
    // Until the store worker has nothing left to do and the window has taken every answer.
    void Settle() {
        for (int i = 0; i < 400; ++i) {
            const bool idle = client->Worker().WaitIdle(50);
            if (window->DeliverStoreAnswers() == 0 && idle) return;
        }
        ADD_FAILURE() << "the store worker did not settle";
    }
    // A click on a patient's row of the list, and the store's answers taken.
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

    TempDir dir;
    const std::string dbPath = dir.Path() + "/results.db";
    const std::string journalFile = dbPath + ".fallback.jsonl";
    ModuleBinding* m = nullptr;
    HeadlessApp app;
    std::string address;
    std::unique_ptr<ResultsStore> store;
    FallbackJournal journal{journalFile, {}};
    std::unique_ptr<StoreClient> client;
    std::unique_ptr<Recorder> recorder;
    std::unique_ptr<HostWindow> window;
    Patient ala, ola;
};

}  // namespace tvxtest
