#pragma once
// What the host window's tests share: the window on the headless backend with the real module
// (its target defines TVX_MODULE_PATH), a store file with two patients, the journal and the
// recorder, and finding a control of the window.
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
#include "tests/common/TempDir.h"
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

class HostWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        static ModuleBinding module;
        static std::string error;
        static const bool loaded = LoadModule(TVX_MODULE_PATH, module, error);
        ASSERT_TRUE(loaded) << error;
        m = &module;
        setenv("APPDATA", dir.Path().c_str(), 1);
        std::filesystem::create_directories(dir.Path() + "/Quendel/Tevuno");
        // No archive beside the test program: the panel exists and a training closes at once.
        m->initialize(app.app, app.screen);
        address = "sqlite:" + dir.Path() + "/results.db";
        store = OpenStore(address);
        ala = store->AddPatient("Ala Kot");
        ola = store->AddPatient("Ola Lis");
        RecorderContext context;
        context.store = store.get();
        context.journal = &journal;
        context.workstation = "gabinet";
        recorder = std::make_unique<Recorder>(context);
    }
    void TearDown() override {
        window.reset();
        if (m) m->finalize();
    }
    void Open(const Patient& first, ResultsStore* windowStore = nullptr) {
        HostWindowSetup setup;
        setup.app = app.app;
        setup.module = m;
        setup.store = windowStore ? windowStore : store.get();
        setup.recorder = recorder.get();
        setup.patient = first;
        window = std::make_unique<HostWindow>(setup);
        window->Form()->Show();
    }
    // A click on a patient's row of the list.
    void Choose(const std::string& name) {
        TRowList* list = FindChild<TRowList>(window->Form(), [](TRowList*) { return true; });
        ASSERT_NE(list, nullptr);
        for (size_t i = 0; i < list->Rows().size(); ++i)
            if (Cp1250ToUtf8(list->Rows()[i]) == name) {
                list->MouseDown(TMouseButton::mbLeft, 0, 5, 1 + static_cast<int>(i) * TRowList::kRowHeight + 5);
                return;
            }
        FAIL() << "no row " << name;
    }

    TempDir dir;
    ModuleBinding* m = nullptr;
    HeadlessApp app;
    std::string address;
    std::unique_ptr<ResultsStore> store;
    FallbackJournal journal{dir.Path() + "/results.db.fallback.jsonl", {}};
    std::unique_ptr<Recorder> recorder;
    std::unique_ptr<HostWindow> window;
    Patient ala, ola;
};

}  // namespace tvxtest
