/*
 * Drives the material page through its controls and methods on a headless application, then checks
 * the files it leaves, its status text and what it hands on. The fixture gives each page test a
 * fresh folder of words, pictures and recordings, and a form with the page on it. The microphone
 * is scripted: a take is started, given time with AdvanceMs and stopped, in that order, and the
 * wave on disk is then decoded and measured. Windows and choosers are modal, so their steps are
 * queued with After before the call that opens them. The SDL test stands apart, with a real
 * capture device and real waiting.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "Capture.h"
#include "MaterialPage.h"
#include "MaterialWindow.h"
#include "tests/common/Languages.h"
#include "tests/tools/BuildTestSupport.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Forms.h"
#include "toolkit/InstalledFiles.h"
#include "toolkit/ListBox.h"
#include "toolkit/Testing.h"
#include "toolkit/Wave.h"
#include "tools/tvxpack/authoring/Recording.h"

namespace fs = std::filesystem;
using namespace buildtest;

namespace {

// Pictures lie under pic and recordings under wav here. The tests only read from this folder; the
// copies they change are in the fixture's temporary one.
const std::string kSample = std::string(TVX_SOURCE_DIR) + "/data/archive";

// 0.4 s of silence, 0.8 s of a 440 Hz tone, 0.4 s of silence, at the recording rate.
std::vector<float> SpokenWord(double amplitude = 0.2) {
    // The length and pitch of the tone stay at ToneShape's defaults. The whole lasts 1.6 s, so a
    // take has to run longer than that to hear all of it.
    ToneShape t;
    t.rate = kRecordingRate;
    t.leadSeconds = 0.4;
    t.tailSeconds = 0.4;
    t.amplitude = amplitude;
    return ToneSamples(t);
}

// Takes the bytes of the wave, not its path, and fits only a take of SpokenWord, because the
// length bounds are those of its tone. A failed ASSERT leaves this helper alone; the calling test
// goes on.
void ExpectTrimmedAndNormalised(const std::string& wav) {
    WaveInfo info;
    ASSERT_TRUE(ParseWave(wav.data(), wav.size(), info));
    // Tag 1 is plain PCM: the float samples of the microphone must have become 16-bit integers on
    // the way to the file.
    EXPECT_EQ(info.formatTag, 1);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.bitsPerSample, 16);
    EXPECT_EQ(info.sampleRate, kRecordingRate);
    const Decoded d = DecodeWave(wav);
    EXPECT_NEAR(MeasuredLoudness(d), kTargetLoudness, 1.0);
    // The 0.8 s tone with at most 50 ms kept on either side, out of 1.6 s.
    EXPECT_GT(d.Seconds(), 0.78);
    // The tone and two margins make 0.8 + 0.05 + 0.05 = 0.90 s, which leaves 20 ms to spare. An
    // untrimmed take would be 1.6 s and fail here.
    EXPECT_LT(d.Seconds(), 0.92);
}

// The word lis is the odd one: it stands in two of the three lists and has a picture but no
// recording. The tests record it, see it reported as unrecorded or let the build speak it.
class MaterialPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The page builds with the standard resources that come with the programs of the build
        // folder, as tevuno-host and tevuno-material there find them.
        setenv(kInstalledProgramDirVariable, TVX_BINARY_DIR, 1);
        // Tab-separated: the group, the level, then the words of one set. The three lines become
        // the entries of the level list in this order, so ShowLevel(1) is the pair lis and las and
        // ShowLevel(2) the collection of four.
        WriteFile(dir / "material.tsv",
                  "pary\t1\tkot\tkos\n"
                  "pary\t2\tlis\tlas\n"
                  "kolekcje\t1\tlas\tlis\tlód\tkot\n");
        for (const char* w : {"kot", "kos", "lis", "las", "lód"})
            WriteFile(dir / (std::string("pictures/") + w + ".jpg"), ReadFile(kSample + "/pic/" + w + ".jpg"));
        // No lis here. Its tile's state, the recording tests and the refused build all depend on
        // that gap.
        for (const char* w : {"kot", "kos", "las", "lód"})
            WriteFile(dir / (std::string("recordings/") + w + ".wav"), ReadFile(kSample + "/wav/" + w + ".wav"));
        // The fixture keeps plain pointers to the form and the page and deletes neither itself.
        form = new TForm(world.app);
        form->SetBounds(0, 0, TMaterialPage::kWidth, TMaterialPage::kHeight);
        MaterialPageHooks hooks;
        // Takes the place of the training: it only notes the path, so a test can count the calls
        // and compare what was handed over.
        hooks.train = [this](const std::string& a) { trained.push_back(a); };
        // The lambda looks at script when it is called, not when the hook is set, so a test can
        // change what the next take hears by replacing script before StartRecording.
        // kRecordingRate / 20 is the number of samples in 50 ms.
        hooks.capture = [this] {
            auto c = std::make_unique<ScriptedCapture>(script, static_cast<size_t>(kRecordingRate / 20));
            return std::unique_ptr<CaptureSource>(std::move(c));
        };
        page = CreateMaterialPage(form, form, hooks);
        form->Show();
    }

    // The last number in a tile's name counts the words of the set from 1: TileCaption1_3 is the
    // caption of the third word.
    template <class T>
    T& Control(const std::string& name) {
        return Find<T>(*form, name);
    }

    HeadlessApp world;
    TempDir temp{"tvx_material_page"};
    // Built from temp, so it must stay declared below it. It lies one level down, which leaves
    // room beside it for files that do not belong to the material, such as a picture to be chosen.
    fs::path dir = temp / "folder";
    TForm* form = nullptr;
    TMaterialPage* page = nullptr;
    // What the microphone hears in the next take.
    std::vector<float> script = SpokenWord();
    std::vector<std::string> trained;
};

TEST_F(MaterialPageTest, ShowsTheLevelsAndSetsAsTilesWithPicturesAndCaptions) {
    Type(Control<TEdit>("FolderEdit"), dir.string());
    Click(Control<TButton>("OpenButton"));
    const TComboBox& levels = Control<TComboBox>("LevelList");
    ASSERT_EQ(levels.Items()->Count(), 3);
    // Control texts are in Cp1250, as the chooser test shows when it converts them back, so an
    // expected text with Polish letters or a dash goes through Pl. Plain ASCII such as kot
    // compares as it is.
    EXPECT_EQ(levels.Items()->Strings(0), Pl("Pary – poziom 1 (1 zestaw)"));
    EXPECT_EQ(levels.Items()->Strings(2), Pl("Kolekcje – poziom 1 (1 zestaw)"));
    EXPECT_EQ(Control<TLabel>("TileCaption1_1").Caption(), "kot");
    EXPECT_EQ(Control<TImage>("TileImage1_1").Picture()->Width(), 90);
    EXPECT_FALSE(Control<TPanel>("Tile1_3").Visible());  // a pair has two tiles

    // The collection of las, lis, lód and kot, which needs the tiles a pair leaves hidden.
    page->ShowLevel(2);
    EXPECT_EQ(Control<TLabel>("TileCaption1_3").Caption(), Pl("lód"));
    EXPECT_TRUE(Control<TPanel>("Tile1_4").Visible());
    // lis has no recording yet: its tile says so.
    EXPECT_EQ(Control<TLabel>("TileState1_2").Caption(), "brak nagrania");
    // An empty state means the word has its recording, as las does.
    EXPECT_EQ(Control<TLabel>("TileState1_1").Caption(), "");
}

// No button is clicked: Enter sent to the form must do what OpenButton does.
TEST_F(MaterialPageTest, EnterInTheFolderFieldOpensTheTypedFolder) {
    Type(Control<TEdit>("FolderEdit"), dir.string());
    PressKey(*form, vkReturn);
    EXPECT_EQ(Control<TComboBox>("LevelList").Items()->Count(), 3);
    EXPECT_EQ(Control<TLabel>("TileCaption1_1").Caption(), "kot");
}

// Measures the bytes that reached the sound device, not the file in the folder, so it is the rate
// and loudness heard that have to be the archive's.
TEST_F(MaterialPageTest, PlaysAWordAsTheArchiveWillHoldIt) {
    page->OpenFolder(dir.string());
    Click(Control<TLabel>("TileCaption1_1"));  // kot
    Click(Control<TButton>("PlayButton"));
    ASSERT_FALSE(world.Sound().Events().empty());
    // back() needs the check above, as it is undefined on an empty list.
    const auto& played = world.Sound().Events().back();
    EXPECT_EQ(played.kind, HeadlessSoundDevice::Event::Played);
    const Decoded d = DecodeWave(std::string(played.bytes.begin(), played.bytes.end()));
    EXPECT_EQ(d.rate, kRecordingRate);
    EXPECT_NEAR(MeasuredLoudness(d), kTargetLoudness, 1.0);
}

// Four takes of one word in a row, each starting from the files the one before has left, so the
// steps cannot change places. The first goes through the button, the others through the page's
// methods with the word still selected.
TEST_F(MaterialPageTest, RecordingAWordWithTheMicrophoneKeepsATrimmedNormalisedWave) {
    // Plain text will do for the earlier take, because the test only compares its bytes after the
    // move to replaced.
    WriteFile(dir / "recordings/lis.flac", "an earlier take");
    page->OpenFolder(dir.string());
    page->ShowLevel(1);
    Click(Control<TLabel>("TileCaption1_1"));  // lis
    EXPECT_EQ(Control<TLabel>("WordLabel").Caption(), Pl("Słowo: lis"));
    Click(Control<TButton>("RecordButton"));
    ASSERT_TRUE(page->Recording());
    // One button starts and stops; its caption tells what the next press does.
    EXPECT_EQ(Control<TButton>("RecordButton").Caption(), "Zatrzymaj");
    // The tone runs from 400 to 1200 ms, so 600 ms lies inside it.
    world.AdvanceMs(600);  // into the tone: the meter shows it
    EXPECT_GT(page->MeterLevel(), 0.5);
    EXPECT_GT(Control<TShape>("MeterBar").Width(), 0);
    // 600 + 1200 = 1800 ms, past the 1600 ms of the script, so the whole word has been heard
    // before the stop.
    world.AdvanceMs(1200);
    Click(Control<TButton>("RecordButton"));
    EXPECT_FALSE(page->Recording());
    ASSERT_TRUE(fs::exists(dir / "recordings/lis.wav")) << page->Status();
    ExpectTrimmedAndNormalised(ReadFile(dir / "recordings/lis.wav"));
    // The earlier take is kept aside, so the word has one recording again.
    EXPECT_EQ(ReadFile(dir / "replaced/recordings/lis.flac"), "an earlier take");
    EXPECT_FALSE(fs::exists(dir / "recordings/lis.flac"));
    // The tile follows the new take without the folder being opened again.
    EXPECT_EQ(Control<TLabel>("TileState1_1").Caption(), "");

    // A second take replaces the first, which is kept too.
    const std::string first = ReadFile(dir / "recordings/lis.wav");
    ToneShape other;
    other.rate = kRecordingRate;
    // SpokenWord has 440 Hz, so the pitch alone tells which take a file holds.
    other.frequency = 330;
    script = ToneSamples(other);
    ASSERT_TRUE(page->StartRecording());
    world.AdvanceMs(1800);
    ASSERT_TRUE(page->StopRecording()) << page->Status();
    // Compared inside EXPECT_TRUE, so a mismatch does not print two whole waves.
    EXPECT_TRUE(ReadFile(dir / "replaced/recordings/lis.wav") == first);
    EXPECT_NEAR(DominantFrequency(DecodeWave(ReadFile(dir / "recordings/lis.wav"))), 330, 3);

    // The earlier take removed behind the page's back: the next one is kept all the same.
    fs::remove(dir / "recordings/lis.wav");
    // The page has written lis.wav itself and may still count on it. A file to keep aside that is
    // no longer there must not make the take fail.
    ASSERT_TRUE(page->StartRecording());
    world.AdvanceMs(1800);
    ASSERT_TRUE(page->StopRecording()) << page->Status();
    EXPECT_NEAR(DominantFrequency(DecodeWave(ReadFile(dir / "recordings/lis.wav"))), 330, 3);

    // A take whose predecessor cannot be kept aside is not written over it.
    const std::string second = ReadFile(dir / "recordings/lis.wav");
    // The real folder moves out of the way and a plain file takes its name, so replaced/recordings
    // can neither be found nor made.
    fs::rename(dir / "replaced", temp / "kept");
    WriteFile(dir / "replaced", "a file where the folder belongs");
    ASSERT_TRUE(page->StartRecording());
    world.AdvanceMs(1800);
    // Three things must hold together: the stop reports failure, the wave on disk keeps its bytes,
    // and the status names the folder that stood in the way.
    EXPECT_FALSE(page->StopRecording());
    EXPECT_TRUE(ReadFile(dir / "recordings/lis.wav") == second);
    EXPECT_NE(page->Status().find("replaced/recordings"), std::string::npos) << page->Status();
}

TEST_F(MaterialPageTest, ASilentRecordingIsNotKept) {
    // kRecordingRate samples are one second of zeros, matching the 1000 ms of the take.
    script.assign(kRecordingRate, 0.0f);
    page->OpenFolder(dir.string());
    ASSERT_TRUE(page->SelectWord("lis"));
    ASSERT_TRUE(page->StartRecording());
    world.AdvanceMs(1000);
    EXPECT_FALSE(page->StopRecording());
    EXPECT_NE(page->Status().find("silent"), std::string::npos) << page->Status();
    // The fixture has no recording of lis, so a file here could only come from the refused take.
    EXPECT_FALSE(fs::exists(dir / "recordings/lis.wav"));
}

// Takes of every length end cleanly, stopped by the therapist or by the page at the limit, and the
// page goes on working after each.
TEST_F(MaterialPageTest, ATakeOfAnyLengthEndsCleanlyAndTheLimitStopsItself) {
    // One take: the shape of the sound, who ends it, and what must be left. When kept is false the
    // two length bounds are not looked at.
    struct TakeCase {
        const char* what;
        double leadSeconds, toneSeconds, tailSeconds;
        int stopAfterMs;  // -1: nobody presses Zatrzymaj
        int waitMs;       // how long the test waits when nobody does
        bool kept;
        double keptAtLeast, keptAtMost;  // seconds of the wave kept
    };
    constexpr double kLimit = TMaterialPage::kMaxRecordingMs / 1000.0;
    // Silence is trimmed whatever its length, so the single words all end between 0.78 and 0.92 s.
    // Speech past the limit loses its 0.4 s lead but for at most 50 ms, which gives about kLimit -
    // 0.35 and fits between kLimit - 0.5 and kLimit. The 9950 ms must stay below kMaxRecordingMs,
    // since the page has to be still recording then.
    const TakeCase cases[] = {
        {"stopped at once", 0.4, 0.8, 0.4, 0, 0, false, 0, 0},
        {"a word", 0.4, 0.8, 0.4, 1800, 0, true, 0.78, 0.92},
        {"stopped just before the limit", 0.4, 0.8, 11.0, 9950, 0, true, 0.78, 0.92},
        {"a word, then silence up to the limit", 0.4, 0.8, 11.0, -1, 11000, true, 0.78, 0.92},
        {"speaking past the limit", 0.4, 11.6, 0.0, -1, 11000, true, kLimit - 0.5, kLimit},
        {"a microphone that keeps going long after", 0.4, 0.8, 60.0, -1, 30000, true, 0.78, 0.92},
    };
    page->OpenFolder(dir.string());
    for (const TakeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path take = dir / "recordings/lis.wav";
        // All cases write to the same file. One that does not exist counts as empty, so the first
        // case, which keeps nothing, compares empty with empty.
        const std::string before = fs::exists(take) ? ReadFile(take) : std::string();
        ToneShape t;
        t.rate = kRecordingRate;
        t.leadSeconds = c.leadSeconds;
        t.toneSeconds = c.toneSeconds;
        t.tailSeconds = c.tailSeconds;
        // The row's index times 20 Hz is added, so the last of the six rows is 100 Hz above the
        // first. Two equal takes could give equal bytes, and a kept take would then look like an
        // unchanged file.
        t.frequency += 20.0 * static_cast<double>(&c - cases);  // each take differs from the one before
        script = ToneSamples(t);
        ASSERT_TRUE(page->SelectWord("lis"));
        ASSERT_TRUE(page->StartRecording());
        if (c.stopAfterMs >= 0) {
            world.AdvanceMs(c.stopAfterMs);
            ASSERT_TRUE(page->Recording());
            EXPECT_EQ(page->StopRecording(), c.kept) << page->Status();
        } else {
            // Stops 100 ms short of the limit to see that the take still runs. The second step
            // then brings the total to waitMs: for 11000 ms, (limit - 100) + (11000 - limit + 100)
            // = 11000.
            world.AdvanceMs(kLimit * 1000 - 100);
            EXPECT_TRUE(page->Recording());
            world.AdvanceMs(c.waitMs - kLimit * 1000 + 100);
        }
        EXPECT_FALSE(page->Recording());
        EXPECT_EQ(Control<TButton>("RecordButton").Caption(), "Nagraj");
        const std::string after = fs::exists(take) ? ReadFile(take) : std::string();
        // Works both ways: a kept take must change the file and a refused one must leave it as it
        // was.
        EXPECT_EQ(after != before, c.kept) << page->Status();
        if (c.kept) {
            const Decoded d = DecodeWave(after);
            EXPECT_GE(d.Seconds(), c.keptAtLeast);
            EXPECT_LE(d.Seconds(), c.keptAtMost);
        }
    }
}

// The page is the window's: in Polish, what it says is Polish through and through, the reasons it
// gives from the conversion and the system included.
TEST_F(MaterialPageTest, WhatThePageSaysIsPolishThroughAndThrough) {
    // The language holds as long as this object lives, here to the end of the test.
    tvxtest::InLanguage polish(MessageLanguage::Polish);
    script.assign(kRecordingRate, 0.0f);
    page->OpenFolder(dir.string());
    ASSERT_TRUE(page->SelectWord("lis"));
    ASSERT_TRUE(page->StartRecording());
    world.AdvanceMs(1000);
    EXPECT_FALSE(page->StopRecording());
    EXPECT_EQ(page->Status(), "Nagranie nie zostało zachowane: nagranie jest ciche (nic głośniejszego niż -60 dBFS)");
    // Compared with an empty list instead of asking for empty(), so a failure prints the English
    // words found.
    EXPECT_EQ(tvxtest::EnglishWordsIn(page->Status()), std::vector<std::string>{}) << page->Status();

    // A folder that cannot be made: the system's reason in Polish too.
    fs::remove_all(dir / "recordings");
    WriteFile(dir / "recordings", "a file where the folder belongs");
    // Sound again: with silence the take would be refused for that, and the system's error would
    // never be reached.
    script = SpokenWord();
    ASSERT_TRUE(page->StartRecording());
    world.AdvanceMs(1800);
    EXPECT_FALSE(page->StopRecording());
    EXPECT_NE(page->Status().find("Nagranie nie zostało zachowane"), std::string::npos) << page->Status();
    EXPECT_EQ(tvxtest::EnglishWordsIn(page->Status()), std::vector<std::string>{}) << page->Status();
}

TEST_F(MaterialPageTest, ReplacesAPictureFromAFile) {
    page->OpenFolder(dir.string());
    Click(Control<TLabel>("TileCaption1_1"));  // kot
    const std::string png = (temp / "mój kot.png").string();
    // Both halves have the same red, so the colour expected in the middle is known.
    WriteFile(png, TwoHalvesPng(300, 300, 0xFF0000, 0xFF0000));
    Type(Control<TEdit>("PictureEdit"), png);
    Click(Control<TButton>("PictureButton"));
    // The file is copied byte for byte and takes the word's name but keeps its own extension: mój
    // kot.png becomes pictures/kot.png. The old kot.jpg would therefore not be overwritten and has
    // to be moved aside.
    EXPECT_EQ(ReadFile(dir / "pictures/kot.png"), ReadFile(png)) << page->Status();
    EXPECT_EQ(ReadFile(dir / "replaced/pictures/kot.jpg"), ReadFile(kSample + "/pic/kot.jpg"));
    EXPECT_FALSE(fs::exists(dir / "pictures/kot.jpg"));
    TImage& image = Control<TImage>("TileImage1_1");
    // The picture in a tile is 90 pixels wide, so 45 is its middle. Red is in bits 16 to 23 and
    // blue in the lowest eight; the bounds leave some room for changes in scaling.
    const uint32_t middle = image.Picture()->Graphic()->Image().Pixel(45, 45);
    EXPECT_GT((middle >> 16) & 0xFF, 200u) << std::hex << middle;
    EXPECT_LT(middle & 0xFF, 60u) << std::hex << middle;

    // A file that cannot be decoded is refused before the word's present picture is touched.
    WriteFile(temp / "broken.png", "not a picture");
    EXPECT_FALSE(page->ReplacePicture((temp / "broken.png").string()));
    EXPECT_EQ(ReadFile(dir / "pictures/kot.png"), ReadFile(png));
}

TEST_F(MaterialPageTest, BuildsTheArchiveAndTrainsOnItAtOnce) {
    page->OpenFolder(dir.string());
    EXPECT_FALSE(Control<TButton>("TrainButton").Enabled());
    // The place named in the message below is where lis first stands in material.tsv: second line,
    // after the group and the level.
    Click(Control<TButton>("BuildButton"));
    // lis has no recording: the page says where, and nothing is written.
    EXPECT_NE(page->Status().find("line 2, column 3 (C): the word \"lis\" has no recording"), std::string::npos)
        << page->Status();
    EXPECT_FALSE(fs::exists(dir / "tvx_Tolvamir.dat"));
    EXPECT_FALSE(Control<TButton>("TrainButton").Enabled());

    // With this checked the build speaks the words that have no recording, and the status lists
    // them so that they can be recorded later.
    Click(Control<TCheckBox>("SpeakCheck"));
    Click(Control<TButton>("BuildButton"));
    ASSERT_TRUE(fs::exists(dir / "tvx_Tolvamir.dat")) << page->Status();
    EXPECT_NE(page->Status().find("synthesised recording (record it and build again): lis"), std::string::npos)
        << page->Status();
    ASSERT_TRUE(Control<TButton>("TrainButton").Enabled());
    Click(Control<TButton>("TrainButton"));
    ASSERT_EQ(trained.size(), 1u);
    EXPECT_EQ(trained[0], (dir / "tvx_Tolvamir.dat").string());
}

// SDL's disk audio driver reads its "microphone" from a file of raw samples in the device's format.
TEST(SdlCapture, RecordingFromTheDiskDriverGivesATrimmedNormalisedWave) {
    TempDir temp("tvx_sdl_capture");
    // A quarter of the usual amplitude, so normalising starts from another level than in the page
    // tests.
    const std::vector<float> word = SpokenWord(0.05);
    // The floats as they lie in memory. The device must be opened with the same sample format, or
    // the comparison with word below would fail.
    const std::string raw =
        temp.Write("in.raw", std::string(reinterpret_cast<const char*>(word.data()), word.size() * sizeof(float)));
    // SDL chooses its audio driver from the environment when its audio starts, so the variables
    // are set before the capture is made.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", raw.c_str(), 1);
    setenv("SDL_DISKAUDIOFILE", (temp / "out.raw").c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
    std::unique_ptr<CaptureSource> mic = MakeSdlCapture();
    std::string why;
    if (!mic->Start(kRecordingRate, why)) GTEST_SKIP() << "SDL's disk audio driver cannot capture here: " << why;
    std::vector<float> captured;
    // The driver pads with silence once the file is read; wait until all of it has come.
    for (int i = 0; i < 500 && captured.size() < word.size() + kRecordingRate / 10; ++i) {
        // At most 500 rounds of 10 ms, about five seconds. Read has to append to captured, since
        // the word is looked for at its beginning.
        mic->Read(captured);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    mic->Stop();
    ASSERT_GE(captured.size(), word.size());
    // Equal float for float: nothing on the way from the driver may convert, resample or drop a
    // sample.
    EXPECT_EQ(std::vector<float>(captured.begin(), captured.begin() + static_cast<ptrdiff_t>(word.size())), word);
    std::vector<std::string> notes;
    ExpectTrimmedAndNormalised(FinishRecording(Audio{kRecordingRate, captured}, 1.0, notes));
}

}  // namespace

namespace {

// The host window's "Materiał własny...": the page over it, modal; "Trenuj" closes it, then the
// host trains on the archive just built.
TEST_F(MaterialPageTest, TheMaterialWindowClosesOnTrenujAndHandsOverTheArchive) {
    std::vector<std::string> chosen;
    // Stays -1 if the training callback is not called, which no count of windows can be.
    int windowsAtTraining = -1;
    // Counts the forms among the components of the host form. The fixture's own page is a
    // component too but not a TForm, so with no window open the count is 0.
    auto windows = [&] {
        int n = 0;
        for (int i = 0; i < form->ComponentCount(); ++i) n += dynamic_cast<TForm*>(form->Components(i)) != nullptr;
        return n;
    };
    // Queued first, because ShowMaterialWindow returns only when its window has closed. After 50
    // ms the window is up and these steps run while it is shown.
    world.After(50, [&] {
        TForm* window = nullptr;
        for (int i = 0; !window && i < form->ComponentCount(); ++i) window = dynamic_cast<TForm*>(form->Components(i));
        ASSERT_NE(window, nullptr);
        Find<TMaterialPage>(*window, "MaterialPage").OpenFolder(dir.string());
        // Without it the build would stop at lis and "Trenuj" would stay disabled.
        Click(Find<TCheckBox>(*window, "SpeakCheck"));
        Click(Find<TButton>(*window, "BuildButton"));
        Click(Find<TButton>(*window, "TrainButton"));
    });
    ShowMaterialWindow(form, [&](const std::string& archive) {
        chosen.push_back(archive);
        // Counted inside the callback, the one moment that shows whether the window went before
        // the training began.
        windowsAtTraining = windows();
    });
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], (dir / "tvx_Tolvamir.dat").string());
    EXPECT_TRUE(fs::exists(chosen[0]));
    EXPECT_EQ(windowsAtTraining, 0);  // the page's window is gone before the training starts
}

}  // namespace

namespace {

// Closing the host's material window (its close box, or a signal closing every window) during a
// take keeps the take, as "Zatrzymaj" would.
TEST_F(MaterialPageTest, ClosingTheMaterialWindowDuringATakeKeepsIt) {
    // Declared outside the lambdas because the first finds the window and the second closes it.
    TForm* window = nullptr;
    world.After(50, [&] {
        for (int i = 0; !window && i < form->ComponentCount(); ++i) window = dynamic_cast<TForm*>(form->Components(i));
        ASSERT_NE(window, nullptr);
        TMaterialPage& shown = Find<TMaterialPage>(*window, "MaterialPage");
        shown.OpenFolder(dir.string());
        ASSERT_TRUE(shown.SelectWord("lis"));
        ASSERT_TRUE(shown.StartRecording());
    });
    // The take starts at 50 ms and the window closes at 1900, so it has run 1850 ms, longer than
    // the 1600 ms of the script.
    world.After(1900, [&] { window->Close(); });
    bool trained = false;
    // The third argument is this window's microphone. The hooks set in SetUp belong to the
    // fixture's own page.
    ShowMaterialWindow(
        form, [&](const std::string&) { trained = true; },
        [this] { return std::make_unique<ScriptedCapture>(script, static_cast<size_t>(kRecordingRate / 20)); });
    EXPECT_FALSE(trained);
    ASSERT_TRUE(fs::exists(dir / "recordings/lis.wav"));
    ExpectTrimmedAndNormalised(ReadFile(dir / "recordings/lis.wav"));
}

}  // namespace

namespace {

// The folder and a word's new picture come from the toolkit's chooser as well as from a typed path.
TEST_F(MaterialPageTest, TheFolderAndAPictureAreChosenInTheChooser) {
    // The chooser starts in the home folder, so this makes its first listing predictable.
    setenv("HOME", temp.Path().c_str(), 1);
    // Has a space and Polish letters, so the path must come through the change between UTF-8 and
    // the Cp1250 of the controls.
    const std::string png = (temp / "zdjęcia/mój kot.png").string();
    WriteFile(png, TwoHalvesPng(300, 300, 0xFF0000, 0xFF0000));
    std::vector<std::string> listed;
    // Asked anew each time, as every click on a choosing button opens another chooser.
    auto chooser = [] { return Application->ModalForm(); };
    auto items = [&] {
        std::vector<std::string> out;
        const TListBox& list = Find<TListBox>(*chooser(), "ChooserList");
        for (int i = 0; i < list.Items()->Count(); ++i) out.push_back(Cp1250ToUtf8(list.Items()->Strings(i)));
        return out;
    };
    auto typeAndTake = [&](const std::string& path) {
        TEdit& field = Find<TEdit>(*chooser(), "ChooserPath");
        ClearText(field);
        Type(field, path);
        PressKey(*chooser(), vkReturn);
    };
    world.After(10, [&] {
        ASSERT_NE(chooser(), nullptr);
        // Copied out while the chooser is open; it is gone once the Click below returns.
        listed = items();  // the home folder
        typeAndTake(dir.string());
    });
    Click(Control<TButton>("ChooseFolderButton"));
    // The parent comes first, and folders carry a slash at the end.
    EXPECT_EQ(listed, (std::vector<std::string>{"..", "folder/", "zdjęcia/"}));
    EXPECT_EQ(page->Folder().root, dir);
    EXPECT_EQ(Cp1250ToUtf8(Control<TEdit>("FolderEdit").Text()), dir.string());
    ASSERT_EQ(Control<TComboBox>("LevelList").Items()->Count(), 3);

    EXPECT_FALSE(Control<TButton>("ChoosePictureButton").Enabled());  // no word chosen yet
    Click(Control<TLabel>("TileCaption1_1"));                         // kot
    world.After(10, [&] {
        // The chooser stays open after this Enter and moves to the folder, so the listing is the
        // new one and the bare file name that follows is found there.
        typeAndTake((temp / "zdjęcia").string());  // a folder typed is opened
        listed = items();
        typeAndTake("mój kot.png");
    });
    Click(Control<TButton>("ChoosePictureButton"));
    EXPECT_EQ(listed, (std::vector<std::string>{"..", "mój kot.png"}));
    EXPECT_EQ(ReadFile(dir / "pictures/kot.png"), ReadFile(png)) << page->Status();
    EXPECT_EQ(Cp1250ToUtf8(Control<TEdit>("PictureEdit").Text()), png);

    // Cancelled, nothing changes.
    world.After(10, [&] { PressKey(*chooser(), vkEscape); });
    Click(Control<TButton>("ChooseFolderButton"));
    EXPECT_EQ(page->Folder().root, dir);
}

}  // namespace
