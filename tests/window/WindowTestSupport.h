#pragma once
// Whole trainings in the headless backend: the module's two forms on a virtual clock, an archive
// beside the test program (a small fixture or the sample archive), and a patient who acts when
// the window reaches a given point. ShowModal blocks, so everything the patient does is queued
// before the training runs; a poller checks the queue every 50 ms of virtual time and records the
// states the window passes through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controlbar/Untcontrolpanel.h"
#include "settings/Panelcont.h"
#include "tests/common/TestJpeg.h"
#include "tests/common/TestWave.h"
#include "tests/engine/TestSupport.h"
#include "tests/window/WindowProbe.h"
#include "toolkit/ComCtrls.h"
#include "toolkit/Cp1250.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/Testing.h"
#include "window/Tolvamirform.h"

namespace windowtest {

// A w x h picture of one colour, compressed in memory.
inline std::string Jpeg(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
    const std::vector<uint8_t> bytes = tvxtest::SolidJpeg(w, h, r, g, b);
    return std::string(bytes.begin(), bytes.end());
}

// A mono 8-bit PCM wave at 8000 Hz lasting ms milliseconds; value tells waves apart.
inline std::string Wave(int ms, unsigned char value) {
    const std::vector<uint8_t> bytes =
        tvxtest::PcmWave(1, 1, 8000, 8, std::vector<uint8_t>(static_cast<size_t>(8 * ms), value));
    return std::string(bytes.begin(), bytes.end());
}

// Material of made-up words: every word gets a picture and a 100 ms recording of its own. The
// feedback sounds, the time-out sound, the start-up instruction and the substitutes are there too.
struct Material {
    std::string pairs;        // tolvamir1.txt (UTF-8 here, CP1250 in the archive)
    std::string collections;  // tolvamir2.txt
    std::vector<std::string> words;
};

inline std::vector<ArchiveEntryIn> MaterialEntries(const Material& m) {
    std::vector<ArchiveEntryIn> out = {
        {"tolvamir1.txt", Utf8ToCp1250(m.pairs), 255},
        {"tolvamir2.txt", Utf8ToCp1250(m.collections), 255},
        {"wav\\_ping_dobrze.wav", Wave(100, 10), 255},
        {"wav\\_ping_zle.wav", Wave(100, 11), 255},
        {"std\\wav\\_saytimeexp.wav", Wave(100, 12), 255},
        {Utf8ToCp1250("std\\wav\\proszę wskazać właściwy obrazek.wav"), Wave(2000, 13), 255},
        {"not_found.wav", Wave(100, 14), 255},
        {"not_found (default).jpg", Jpeg(8, 8, 255, 0, 255), 255},
    };
    unsigned char v = 40;
    for (const std::string& w : m.words) {
        out.push_back({Utf8ToCp1250("pic\\" + w + ".jpg"), Jpeg(16, 16, v, 100, 200), 255});
        out.push_back({Utf8ToCp1250("wav\\" + w + ".wav"), Wave(100, v), 255});
        ++v;
    }
    return out;
}

// Two pairs levels of two sets each, one collections level of two sets of four and one of one
// set of six.
inline Material SmallMaterial() {
    Material m;
    m.pairs = "1   kot kos\n1   dom tom\n2   pies bies\n2   lis las\n";
    m.collections = "1   rak mak hak bak\n1   nos los kos pies\n2   a1 a2 a3 a4 a5 a6\n";
    m.words = {"kot", "kos", "dom", "tom", "pies", "bies", "lis", "las", "rak", "mak",
               "hak", "bak", "nos", "los", "a1",   "a2",   "a3",  "a4",  "a5",  "a6"};
    return m;
}

// The training's world. One at a time per process (the host callback is a plain function).
class Training {
public:
    explicit Training(int screenWidth = 1024, int screenHeight = 768) : app(screenWidth, screenHeight) {
        current_ = this;
    }
    ~Training() { current_ = nullptr; }

    // The archive beside the program, then the two forms as the module creates them.
    void Create(const Material& m) { Create(MaterialEntries(m)); }
    void Create(const std::vector<ArchiveEntryIn>& entries) {
        entries_ = entries;
        archive.Write(entries_);
        CreateForms();
    }
    void CreateWithSample() {
        std::filesystem::copy_file(std::string(TVX_BINARY_DIR) + "/tvx_Tolvamir.dat",
                                   ProgramDirectory() + "/tvx_Tolvamir.dat",
                                   std::filesystem::copy_options::overwrite_existing);
        CreateForms();
    }

    TTolvamirPanelForm& Panel() { return *panel_; }
    TTolvamirMainForm& Window() { return *window_; }
    // The window's private parts, read and set in place.
    TolvamirWindowProbe Inside() { return TolvamirWindowProbe(*window_); }
    CCwiczenie& Task() { return Inside().engine.exercise; }
    // The state's number, as the window's description numbers its states.
    int State() { return static_cast<int>(Inside().engine.exercise.state); }

    // ---- Settings, through the panel's own controls ----
    void ReactionTime(int seconds) {
        panel_->CkCzasReakcji->SetChecked(true);
        panel_->UDCzasReakcji->SetPosition(seconds);
        panel_->ECzasReakcji->SetText(std::to_string(seconds));
    }
    void TrainingMinutes(int minutes) {
        panel_->CkCzasTreningu->SetChecked(true);
        panel_->UDCzasTreningu->SetPosition(minutes);
        panel_->ECzasTreningu->SetText(std::to_string(minutes));
    }
    void Replays(int n) {
        panel_->CkLiczbaPowtPrez->SetChecked(n > 0);
        panel_->UDLiczbaPowtPrez->SetPosition(n);
        panel_->ELiczbaPowtPrez->SetText(std::to_string(n));
    }
    // Sets mode on the given kind (0 pairs, 1 collections) from a 1-based level of that kind.
    void SetsMode(int kind, int level) {
        panel_->CkZestawy->SetChecked(true);
        (kind == 0 ? panel_->RBPary : panel_->RBKolekcje)->SetChecked(true);
        panel_->UDPoziomMaterial->SetPosition(level);
        panel_->EPoziomMaterial->SetText(std::to_string(level));
    }
    void StartLevel(int level) {
        panel_->UDPoziom->SetPosition(level);
        panel_->EPoziom->SetText(std::to_string(level));
    }

    // ---- The patient ----
    // Queued steps run in order: each waits until its condition holds, then acts.
    void When(std::function<bool()> condition, std::function<void()> action) {
        steps_.push_back({std::move(condition), std::move(action)});
    }
    // The next time the window waits for an answer.
    void WhenWaiting(std::function<void()> action) {
        When([this] { return State() == 0 && window_->Visible(); }, std::move(action));
    }
    void WhenState(int state, std::function<void()> action) {
        When([this, state] { return State() == state; }, std::move(action));
    }
    bool StepsLeft() const { return !steps_.empty(); }
    // A standing habit: whenever the condition holds (checked every 50 ms), the action runs.
    void Whenever(std::function<bool()> condition, std::function<void()> action) {
        habits_.push_back({std::move(condition), std::move(action)});
    }
    // Answers right whenever the window waits for an answer.
    void AlwaysRight() {
        Whenever([this] { return State() == 0 && window_->Visible(); }, [this] { ClickTarget(); });
    }

    void ClickTile(int tile) { Click(*Inside().Image[static_cast<size_t>(tile)]); }
    void ClickTarget() { ClickTile(Task().target); }
    // A tile that is not the target (the next one round).
    int WrongTile() { return (Task().target + 1) % Task().count; }
    void Key(uint16_t key, TShiftState shift = 0) { PressKey(*window_, key, shift); }
    // Esc, then Esc again: the training stops and the window closes at once.
    void PressEscTwice() {
        Key(vkEscape);
        Key(vkEscape);
    }

    // Shows the window modally with the host's two values; answers what ShowExerForm would. A
    // training still running after two hours of virtual time (a patient who never gets anywhere)
    // ends with the clock's exception, which fails the test.
    int Run(int32_t hostValue1 = 1, int32_t hostValue2 = 2) {
        const int generation = ++generation_;
        app.backend.SetTimeLimit(app.backend.TickMs() + 2 * 3600 * 1000);
        app.After(0, [this, generation] { Poll(generation); });
        const int result = RunTraining(window_, hostValue1, hostValue2);
        ++generation_;
        EXPECT_EQ(result, 0) << app.LastMessage();
        return result;
    }

    // The states seen, each run of equal states once.
    std::vector<int> states;
    std::string Path() const {
        std::string out;
        for (int s : states) out += (out.empty() ? "" : " ") + std::to_string(s);
        return out;
    }
    // What the host received, one record per callback, and when (date and time).
    std::vector<TRN_RESULTS> delivered;
    std::vector<double> deliveredAt;

    // The archive names of the sounds played synchronously / asynchronously, in order.
    std::vector<std::string> SoundsPlayed() {
        std::vector<std::string> out;
        for (const auto& e : app.Sound().Events()) {
            if (e.kind != HeadlessSoundDevice::Event::Played) continue;
            out.push_back(NameOfImage(e.size, e.digest));
        }
        return out;
    }
    // How often the word of `tile`'s sound (or any archive name) was played.
    int TimesPlayed(const std::string& name) {
        int n = 0;
        for (const std::string& s : SoundsPlayed()) n += s == name;
        return n;
    }
    std::string WordOf(int tile) {
        return "wav\\" + Inside().engine.exercise.sounds[static_cast<size_t>(tile)] + ".wav";
    }

    HeadlessApp app;
    TempLogFolder log;
    ArchiveBesideProgram archive;

private:
    // Every state lasts a tick (1000 ms) or more, so none is missed.
    static constexpr int kPollMs = 50;

    struct Step {
        std::function<bool()> condition;
        std::function<void()> action;
    };

    void CreateForms() {
        app.app->CreateForm(panel_);
        app.app->CreateForm(window_);
        window_->SetHostCallback(&Training::Receive);
    }

    void Poll(int generation) {
        if (generation != generation_) return;
        const int s = State();
        if (window_->Visible() && (states.empty() || states.back() != s)) states.push_back(s);
        if (!steps_.empty() && steps_.front().condition()) {
            Step step = std::move(steps_.front());
            steps_.pop_front();
            step.action();
        }
        for (Step& habit : habits_)
            if (habit.condition()) habit.action();
        app.After(kPollMs, [this, generation] { Poll(generation); });
    }

    // The archive name of a played image, told by its size and digest (the device keeps only the
    // last few images themselves).
    std::string NameOfImage(size_t size, uint64_t digest) const {
        for (const ArchiveEntryIn& e : entries_)
            if (e.data.size() == size && WaveDigest(e.data.data(), e.data.size()) == digest)
                return Cp1250ToUtf8(e.name);
        return "?";
    }

    static void Receive(TRN_RESULTS& r) {
        if (!current_) return;
        current_->delivered.push_back(r);
        current_->deliveredAt.push_back(Now());
    }

    TTolvamirPanelForm* panel_ = nullptr;
    TTolvamirMainForm* window_ = nullptr;
    std::vector<ArchiveEntryIn> entries_;
    std::deque<Step> steps_;
    std::vector<Step> habits_;
    int generation_ = 0;
    static inline Training* current_ = nullptr;
};

// Whether the states of `run` follow one another somewhere in `path`.
inline bool Contains(const std::vector<int>& path, const std::vector<int>& run) {
    return std::search(path.begin(), path.end(), run.begin(), run.end()) != path.end();
}

// The control bar's large message while it shows (UTF-8), else empty.
inline std::string BarMessage(Training& t) {
    const TLabel* l = t.Inside().controlPanel->messageLabel;
    return l && l->Visible() ? Cp1250ToUtf8(l->Caption()) : "";
}

}  // namespace windowtest
