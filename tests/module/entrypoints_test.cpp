// The built module loaded the way a host loads it: dlopen, the exported names, the host's own
// application and screen handed over, results through the callback.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "records/ScriptTypes.h"
#include "records/Trnanswer.h"
#include "tests/engine/TestSupport.h"
#include "toolkit/ComCtrls.h"
#include "toolkit/Exception.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/SysUtils.h"
#include "toolkit/Testing.h"
#include "tools/archive_writer/ArchiveWriter.h"

namespace {

const char* const kExports[] = {
    "InitializeScriptForms", "ShowExerForm",  "GetExerFormAddress",  "GetPropFormAddress", "GetPanelAddress",
    "FinalizeScriptForms",   "GetScriptInfo", "SetCallbackFunction", "TolvamirMainForm",   "TolvamirPanelForm",
};
// What a host may look up beside them; one that does not sees the module as before.
const char* const kOptionalExports[] = {"SetAnswerCallbackFunction", "GetTrainingState"};

// The module, loaded once per process and never unloaded: the host's application may still own
// the module's forms when a test ends.
struct Module {
    void* handle = nullptr;
    InitializeScriptFormsFn InitializeScriptForms = nullptr;
    ShowExerFormFn ShowExerForm = nullptr;
    GetExerFormAddressFn GetExerFormAddress = nullptr;
    GetPropFormAddressFn GetPropFormAddress = nullptr;
    GetPanelAddressFn GetPanelAddress = nullptr;
    FinalizeScriptFormsFn FinalizeScriptForms = nullptr;
    GetScriptInfoFn GetScriptInfo = nullptr;
    SetCallbackFunctionFn SetCallbackFunction = nullptr;
    TForm** TolvamirMainForm = nullptr;
    TForm** TolvamirPanelForm = nullptr;

    // The target's own type selects the cast. For the functions dlsym gives the code address, for
    // the two form names the address of the module's variable, hence the double pointers. An
    // unknown name leaves null; SetUp catches that before a test body runs.
    template <class T>
    void Bind(T& f, const char* name) {
        f = reinterpret_cast<T>(dlsym(handle, name));
    }
    static Module& Get() {
        static Module m = [] {
            Module m;
            // RTLD_NOW resolves the module's undefined functions at once, so a missing one fails
            // the load and not a later call. RTLD_LOCAL keeps its symbols out of the lookup for
            // libraries loaded afterwards.
            m.handle = dlopen(TVX_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
            if (!m.handle) return m;
            m.Bind(m.InitializeScriptForms, "InitializeScriptForms");
            m.Bind(m.ShowExerForm, "ShowExerForm");
            m.Bind(m.GetExerFormAddress, "GetExerFormAddress");
            m.Bind(m.GetPropFormAddress, "GetPropFormAddress");
            m.Bind(m.GetPanelAddress, "GetPanelAddress");
            m.Bind(m.FinalizeScriptForms, "FinalizeScriptForms");
            m.Bind(m.GetScriptInfo, "GetScriptInfo");
            m.Bind(m.SetCallbackFunction, "SetCallbackFunction");
            m.Bind(m.TolvamirMainForm, "TolvamirMainForm");
            m.Bind(m.TolvamirPanelForm, "TolvamirPanelForm");
            return m;
        }();
        return m;
    }
};

std::vector<ArchiveEntryIn> SmallMaterial() {
    return {
        {"tolvamir1.txt", "1   kot kos\n1   dom tom\n2   pies bies\n", 255},
        {"tolvamir2.txt", "1   las lis lod\n", 255},
    };
}

class EntryPointsTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, but TearDown still runs, which is why it tests the
    // handle again.
    void SetUp() override {
        ASSERT_NE(m.handle, nullptr) << dlerror();
        for (const char* name : kExports) ASSERT_NE(dlsym(m.handle, name), nullptr) << name;
    }
    void TearDown() override {
        // Runs before the fixture's members are destroyed, so the module gives up its forms while
        // the application that owns them still exists.
        if (m.handle) m.FinalizeScriptForms();
    }

    Module& m = Module::Get();
    HeadlessApp app;
    TempLogFolder log;
};

TEST_F(EntryPointsTest, TheLibraryExportsExactlyTheEntryPointsTheTwoFormPointersAndTheExtensions) {
    const std::string command = std::string("nm -D --defined-only ") + TVX_MODULE_PATH;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> defined;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        char address[64], kind[8], name[400];
        if (std::sscanf(line, "%63s %7s %399s", address, kind, name) == 3) defined.insert(name);
    }
    ASSERT_EQ(pclose(pipe), 0);
    // The linker's own section markers, and the address sanitizer's indicators beside exported
    // data in a sanitizer build, are not the module's symbols.
    for (const char* marker : {"__bss_start", "_edata", "_end"}) defined.erase(marker);
    std::erase_if(defined, [](const std::string& name) { return name.rfind("__odr_asan", 0) == 0; });
    std::set<std::string> expected(std::begin(kExports), std::end(kExports));
    expected.insert(std::begin(kOptionalExports), std::end(kOptionalExports));
    EXPECT_EQ(defined, expected);
}

TEST_F(EntryPointsTest, GetScriptInfoFillsThe160BytesExactly) {
    // Eight guard bytes follow the record. The 0xAA filling reveals both a write past the end and
    // a byte inside the record that was left untouched.
    unsigned char record[sizeof(SCRIPT_INIT) + 8];
    std::memset(record, 0xAA, sizeof record);
    SCRIPT_INIT* info = reinterpret_cast<SCRIPT_INIT*>(record);
    EXPECT_EQ(m.GetScriptInfo(info), info);

    // Everything beside the three texts must be zero, including the rest of each text field.
    unsigned char expected[160] = {};
    std::memcpy(expected + 0, "Kestrivana", 10);
    std::memcpy(expected + 50, "Sonvela", 7);
    std::memcpy(expected + 130, "Tolvamir", 8);
    EXPECT_EQ(std::memcmp(record, expected, 160), 0);
    for (size_t i = 160; i < sizeof record; ++i) EXPECT_EQ(record[i], 0xAA) << "byte " << i << " written";
    EXPECT_EQ(m.GetScriptInfo(nullptr), nullptr);
}

TEST_F(EntryPointsTest, WithoutTheArchiveBothFormsExistAndInitialisationFails) {
    ArchiveBesideProgram archive;
    EXPECT_EQ(m.GetPanelAddress(), nullptr);
    EXPECT_EQ(m.ShowExerForm(1, 2), -1);

    // Failure does not mean that nothing was created: both forms are there afterwards and still
    // have to be finalised.
    EXPECT_EQ(m.InitializeScriptForms(app.app, app.screen), -1);
    TForm* main = m.GetExerFormAddress();
    TForm* settings = m.GetPropFormAddress();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(*m.TolvamirMainForm, main);
    EXPECT_EQ(*m.TolvamirPanelForm, settings);
    // Both belong to the host's application, the settings form created first.
    ASSERT_EQ(app.app->ComponentCount(), 2);
    EXPECT_EQ(app.app->Components(0), settings);
    EXPECT_EQ(app.app->Components(1), main);
    EXPECT_FALSE(main->Visible());
    EXPECT_FALSE(settings->Visible());
    TPanel* panel = m.GetPanelAddress();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Name(), "Panel_Tolvamir");
    EXPECT_EQ(panel->Owner(), settings);

    m.FinalizeScriptForms();
    EXPECT_EQ(m.GetExerFormAddress(), nullptr);
    EXPECT_EQ(m.GetPropFormAddress(), nullptr);
    EXPECT_EQ(m.GetPanelAddress(), nullptr);
    // Finalising removes the forms from the host's application as well as clearing the module's
    // pointers.
    EXPECT_EQ(app.app->ComponentCount(), 0);
    m.FinalizeScriptForms();  // a second time does nothing
    EXPECT_EQ(m.ShowExerForm(1, 2), -1);
    EXPECT_EQ(m.SetCallbackFunction(nullptr), 0);
}

TEST_F(EntryPointsTest, WithoutAnApplicationNothingIsCreated) {
    EXPECT_EQ(m.InitializeScriptForms(nullptr, nullptr), -1);
    EXPECT_EQ(m.GetExerFormAddress(), nullptr);
    EXPECT_EQ(m.GetPropFormAddress(), nullptr);
}

// A copy of the results, taken during the callback so that the checks do not depend on the
// module's record or its text afterwards.
struct Delivered {
    int32_t hostValue1, hostValue2, total, levelStart;
    double percent;
    int userBreak;
    std::string props;
    bool propsLengthMatches;
};
// Global because the callback's signature has no argument through which a test could pass its own
// list.
std::vector<Delivered> delivered;

void HostCallback(TRN_RESULTS& r) {
    const char* props = r.props.Data();
    // The text carries its length as a 32-bit number in the four bytes before its first character.
    // It must equal the distance to the terminating zero; a null text counts as no match.
    const bool lengthMatches = props && *reinterpret_cast<const int32_t*>(props - 4) == int32_t(std::strlen(props));
    delivered.push_back(
        {r.hostValue1, r.hostValue2, r.total, r.levelStart, r.percent, r.userBreak, r.props.str(), lengthMatches});
}

TEST_F(EntryPointsTest, EachShowingReportsItsOwnHostValuesThroughTheCallback) {
    ArchiveBesideProgram archive;
    archive.Write(SmallMaterial());
    ASSERT_EQ(m.InitializeScriptForms(app.app, app.screen), 0);
    EXPECT_EQ(m.SetCallbackFunction(HostCallback), 0);
    TForm* window = m.GetExerFormAddress();
    ASSERT_NE(window, nullptr);
    delivered.clear();

    // The user closes the window shortly after it appeared, without answering anything.
    app.After(100, [window] { window->Close(); });
    EXPECT_EQ(m.ShowExerForm(11, 22), 0);
    app.After(100, [window] { window->Close(); });
    // The same window is shown again with other values, so anything kept from the first showing
    // would appear in the second result.
    EXPECT_EQ(m.ShowExerForm(-5, 7), 0);

    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[0].hostValue1, 11);
    EXPECT_EQ(delivered[0].hostValue2, 22);
    EXPECT_EQ(delivered[1].hostValue1, -5);
    EXPECT_EQ(delivered[1].hostValue2, 7);
    for (const Delivered& d : delivered) {
        EXPECT_EQ(d.total, 0);
        EXPECT_EQ(d.levelStart, 100);
        EXPECT_DOUBLE_EQ(d.percent, 0.0);  // fewer answers than the minimum of 3
        EXPECT_EQ(d.userBreak, 0);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(d.props.rfind("TolvamirCBInfoPanel=poziom; ", 0), 0u) << d.props;
        EXPECT_TRUE(d.propsLengthMatches);
    }

    // The callback switched off: the window still closes, nobody is called.
    m.SetCallbackFunction(nullptr);
    app.After(100, [window] { window->Close(); });
    EXPECT_EQ(m.ShowExerForm(1, 1), 0);
    EXPECT_EQ(delivered.size(), 2u);
}

TEST_F(EntryPointsTest, AnExceptionEscapingTheTrainingIsShownAndStillDeliversTheResults) {
    ArchiveBesideProgram archive;
    archive.Write(SmallMaterial());
    ASSERT_EQ(m.InitializeScriptForms(app.app, app.screen), 0);
    m.SetCallbackFunction(HostCallback);
    struct Case {
        std::function<void()> fault;
        std::string shown;  // a toolkit exception's own message, any other exception shows nothing
    };
    const Case cases[] = {
        {[] { throw Exception("Uszkodzony obrazek."); }, "Uszkodzony obrazek."},
        {[] { throw std::runtime_error("internal"); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        delivered.clear();
        // The counter runs on over both cases, so each is measured against its value before the
        // showing.
        const int boxes = app.MessageCount();
        // The fault is thrown from inside the loop that ShowExerForm runs. That call must catch
        // it, show one box, deliver one result and answer -1 instead of letting it reach the host.
        app.After(100, c.fault);
        EXPECT_EQ(m.ShowExerForm(3, 4), -1);
        ASSERT_EQ(app.MessageCount(), boxes + 1);
        EXPECT_EQ(app.LastMessage(), c.shown);
        ASSERT_EQ(delivered.size(), 1u);
        EXPECT_EQ(delivered[0].hostValue1, 3);
        EXPECT_FALSE(m.GetExerFormAddress()->Visible());
    }
}

void ThrowingCallback(TRN_RESULTS& r) {
    HostCallback(r);
    throw std::runtime_error("the host could not store the record");
}

TEST_F(EntryPointsTest, ACallbackThatThrowsIsCalledOncePerShowing) {
    ArchiveBesideProgram archive;
    archive.Write(SmallMaterial());
    ASSERT_EQ(m.InitializeScriptForms(app.app, app.screen), 0);
    m.SetCallbackFunction(ThrowingCallback);
    TForm* window = m.GetExerFormAddress();
    delivered.clear();
    for (int32_t showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(showing);
        const int boxes = app.MessageCount();
        app.After(100, [window] { window->Close(); });
        // The exception leaves the modal loop: the training counts as failed and says so.
        EXPECT_EQ(m.ShowExerForm(showing, 10 * showing), -1);
        EXPECT_EQ(app.MessageCount(), boxes + 1);
        EXPECT_FALSE(window->Visible());
        ASSERT_EQ(delivered.size(), size_t(showing));
        EXPECT_EQ(delivered.back().hostValue1, showing);
        EXPECT_EQ(delivered.back().hostValue2, 10 * showing);
        EXPECT_EQ(delivered.back().levelStart, 100);
    }
    // A well-behaved callback afterwards gets exactly its own showing's record.
    m.SetCallbackFunction(HostCallback);
    app.After(100, [window] { window->Close(); });
    EXPECT_EQ(m.ShowExerForm(7, 8), 0);
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(delivered.back().hostValue1, 7);
}

// The host's calls in order: "answer N" per answer, "results T" per record with its total.
std::vector<std::string> calls;
void RecordingHostCallback(TRN_RESULTS& r) {
    HostCallback(r);
    calls.push_back("results " + std::to_string(r.total));
}
void AnswerCallback(const TRN_ANSWER* a) {
    calls.push_back("answer " + std::to_string(a->answerNumber) + " host " + std::to_string(a->hostValue1) + "/" +
                    std::to_string(a->hostValue2));
}
void ThrowingAnswerCallback(const TRN_ANSWER* a) {
    AnswerCallback(a);
    throw std::runtime_error("the host could not keep the answer");
}

TEST_F(EntryPointsTest, TheOptionalAnswerEntryPointTellsEveryAnswerBeforeTheResults) {
    auto setAnswerCallback =
        reinterpret_cast<SetAnswerCallbackFunctionFn>(dlsym(m.handle, "SetAnswerCallbackFunction"));
    ASSERT_NE(setAnswerCallback, nullptr);
    EXPECT_EQ(setAnswerCallback(AnswerCallback), -1);  // no window yet: nothing stored

    ArchiveBesideProgram archive;
    archive.Write(SmallMaterial());
    ASSERT_EQ(m.InitializeScriptForms(app.app, app.screen), 0);
    m.SetCallbackFunction(RecordingHostCallback);
    TForm* window = m.GetExerFormAddress();
    // The callback that throws does not disturb the training: the host's trouble stays its own.
    for (TRN_ANSWER_CALLBACK callback : {&AnswerCallback, &ThrowingAnswerCallback}) {
        calls.clear();
        EXPECT_EQ(setAnswerCallback(callback), 0);
        // Two answers on the first picture, once the instruction has gone and after the
        // feedback of the first, then the window closes.
        auto clickFirst = [window] { Click(Find<TImage>(*window, "Image1")); };
        app.After(7500, clickFirst);
        app.After(16000, clickFirst);
        app.After(22000, [window] { window->Close(); });
        EXPECT_EQ(m.ShowExerForm(4, 5), 0);
        EXPECT_EQ(calls, (std::vector<std::string>{"answer 1 host 4/5", "answer 2 host 4/5", "results 2"}));
    }
    // Switched off again: the results come alone.
    EXPECT_EQ(setAnswerCallback(nullptr), 0);
    calls.clear();
    app.After(7500, [window] { Click(Find<TImage>(*window, "Image1")); });
    app.After(12000, [window] { window->Close(); });
    EXPECT_EQ(m.ShowExerForm(4, 6), 0);
    EXPECT_EQ(calls, std::vector<std::string>{"results 1"});
}

TEST_F(EntryPointsTest, MaterialWithoutALevelFailsTheInitialisationAndNoTrainingRuns) {
    ArchiveBesideProgram archive;
    archive.Write({{"tolvamir1.txt", "0   kot kos\n", 255}, {"tolvamir2.txt", "", 255}});
    EXPECT_EQ(m.InitializeScriptForms(app.app, app.screen), -1);
    m.SetCallbackFunction(HostCallback);
    delivered.clear();
    // The window closes as soon as it is shown; the host still receives one empty record.
    EXPECT_EQ(m.ShowExerForm(5, 6), 0);
    EXPECT_FALSE(m.GetExerFormAddress()->Visible());
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].total, 0);
}

// The archive is written before initialisation, because that is when the module loads it and sets
// the limits of the settings panel.
TEST_F(EntryPointsTest, TheLoadedMaterialReachesTheSettingsPanel) {
    ArchiveBesideProgram archive;
    archive.Write(SmallMaterial());
    ASSERT_EQ(m.InitializeScriptForms(app.app, app.screen), 0);
    // Two pairs levels and one collections level: the start level offers three.
    EXPECT_EQ(Find<TUpDown>(*m.GetPropFormAddress(), "TolvamirUDPoziom").Max(), 3);
}

}  // namespace
