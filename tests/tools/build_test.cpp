/*
 * Tests the making of an exercise archive from a folder of a word table, pictures and recordings.
 * The fixture generates such a folder, the tests spoil or change one part of it and run the
 * tvxpack command on it, and then look at the status, the messages and the entries read back from
 * the archive. The table reader and the picture conversion are also called directly, with text and
 * pictures made in memory. Many expected messages name a line and column of the fixture's table,
 * so changing that table means changing them too.
 */
#include "tools/tvxpack/authoring/Build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "archive/RESDATFILE.h"
#include "engine/Inventory.h"
#include "material/Loader.h"
#include "tests/common/TvxpackRun.h"
#include "tests/tools/BuildTestSupport.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Pictures.h"
#include "toolkit/Streams.h"
#include "toolkit/Wave.h"
#include "tools/archive_writer/ArchiveReader.h"
#include "tools/tvxpack/authoring/MaterialTable.h"
#include "tools/tvxpack/authoring/Picture.h"
#include "tools/tvxpack/authoring/Recording.h"

namespace fs = std::filesystem;
using namespace buildtest;
using tvxtest::RunCommand;

namespace {

// Gives the standard resources for the builds and also the pictures of two words, so the tests
// need the source tree at the path compiled in.
const std::string kSample = std::string(TVX_SOURCE_DIR) + "/data/archive";
// Colours are 0xRRGGBB, the layout the pixel checks below take apart.
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;

// A material folder with every kind of input: a PNG, a JPEG to be turned upright, a WebP and plain
// JPEGs; recordings as WAV (44.1 kHz stereo, 24-bit), FLAC (48 kHz), Ogg Vorbis (16 kHz) and MP3.
class MaterialFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(dir / "material.tsv",
                  "# pary: two words; kolekcje: two to six\n"
                  "pary\t1\tkot\tkos\n"
                  "kolekcje\t1\tlas\tlis\tlód\n");
        WriteFile(dir / "pictures/kot.png", TwoHalvesPng(640, 480, kRed, kBlue));
        // Stored 900 x 500 with its left half red; upright it is 500 x 900 with the red half on top.
        WriteFile(dir / "pictures/kos.jpg", TwoHalvesJpegWithOrientation(900, 500, kRed, kBlue, 6));
        WriteFile(dir / "pictures/lis.webp", TwoHalvesWebp(500, 500, kBlue, kRed));
        // These two come from the sample material as they are; the other three pictures are
        // generated.
        for (const char* w : {"las", "lód"})
            WriteFile(dir / (std::string("pictures/") + w + ".jpg"), ReadFile(kSample + "/pic/" + w + ".jpg"));
        ToneShape stereo;
        stereo.channels = 2;
        WriteTone(dir / "recordings/kot.wav", stereo, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        ToneShape flac;
        flac.rate = 48000;
        flac.amplitude = 0.05;  // quiet: normalising must lift it
        WriteTone(dir / "recordings/kos.flac", flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
        ToneShape ogg;
        ogg.rate = 16000;
        // Differs from the 440 Hz of the other tones, so the test of slowing down has two pitches
        // to compare.
        ogg.frequency = 300;
        WriteTone(dir / "recordings/las.ogg", ogg, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
        WriteTone(dir / "recordings/lis.mp3", ToneShape{}, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
        // The capital letter is on purpose unlike the table's "lód": a file is matched to its word
        // without regard to case.
        WriteTone(dir / "recordings/Lód.wav", ToneShape{}, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    }

    // Runs the build command on the folder, passed with a slash at its end, and returns status,
    // output and errors without judging them. A second call in the same test writes to the same
    // archive path, so whatever is needed from the first archive must be read before.
    tvxtest::TvxpackResult Build(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"build", (dir / "").string(), "-o", archive, "--standard", kSample};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunCommand(args);
    }

    // Names are stored in code page 1250, so the UTF-8 name is converted before the search. The
    // archive is opened anew at each call and therefore shows the latest build. A missing entry
    // throws, which fails the test with the entry's name.
    std::string Entry(const std::string& utf8Name) {
        ArchiveFile a = ArchiveFile::Open(archive);
        const int i = a.Directory().Find(Pl(utf8Name));
        if (i < 0) throw std::runtime_error(utf8Name + " is not in the archive");
        return a.ReadData(static_cast<size_t>(i));
    }

    // Must stay the first member: the two paths below are initialised from it. The archive lies
    // beside the material folder, not in it, so it is never taken for an input of the next build.
    TempDir temp{"tvx_build"};
    fs::path dir = temp / "folder";
    std::string archive = (temp / "out.dat").string();
};

TEST_F(MaterialFolderTest, BuildsAnArchiveTheModuleLoadsWithNothingMissing) {
    tvxtest::TvxpackResult r = Build();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("nothing missing"), std::string::npos) << r.out;

    // Read with the exercise module's own archive class and loader, not with the tool's reader, so
    // the test shows that the module itself accepts the archive.
    RESDATFILE module(archive);
    ASSERT_EQ(module.status, 0);
    CVektorPoziomow material;
    int32_t pairs = 0, collections = 0;
    std::vector<int32_t> used;
    ASSERT_TRUE(LoadMaterial(module, material, pairs, collections, used, nullptr));
    EXPECT_EQ(pairs, 1);
    EXPECT_EQ(collections, 1);
    // Two words of the pair and three of the collection.
    EXPECT_EQ(used.size(), 5u);
    EXPECT_EQ(MissingResources(module, material), "");
    // The material files are in the module's exact line format, in code page 1250.
    EXPECT_EQ(Entry("tolvamir1.txt"), "1   kot kos\n");
    EXPECT_EQ(Entry("tolvamir2.txt"), Pl("1   las lis lód\n"));
    // And `check` agrees.
    tvxtest::TvxpackResult check = RunCommand({"check", archive});
    EXPECT_EQ(check.status, 0) << check.out;
}

TEST_F(MaterialFolderTest, PicturesBecomeSquareBaselineJpegsUprightAsTheCameraMeant) {
    ASSERT_EQ(Build().status, 0);
    for (const char* w : {"kot", "kos", "las", "lis", "lód"}) {
        const std::string jpeg = Entry(std::string("pic\\") + w + ".jpg");
        TMemoryStream s;
        s.Write(jpeg.data(), static_cast<int64_t>(jpeg.size()));
        // Writing leaves the position at the end of the stream; without going back the decoder
        // would find nothing to read.
        s.Seek(0, TSeekOrigin::soBeginning);
        TJPEGImage image;
        image.LoadFromStream(s);  // the module's own decoder
        EXPECT_EQ(image.Width(), kPictureSide) << w;
        EXPECT_EQ(image.Height(), kPictureSide) << w;
        // Baseline: the start-of-frame marker is SOF0, not the progressive SOF2.
        EXPECT_NE(jpeg.find("\xFF\xC0"), std::string::npos) << w;
        // Searching the raw bytes works because JPEG puts a zero after each FF in the compressed
        // data, so FF C2 cannot appear there by chance.
        EXPECT_EQ(jpeg.find("\xFF\xC2"), std::string::npos) << w;
    }
    // The limits leave room for what JPEG compression does to a pure colour. Points near the
    // border of the two halves would still be mixed, so the checks stay away from it.
    auto red = [](uint32_t p) { return ((p >> 16) & 0xFF) > 200 && (p & 0xFF) < 60; };
    auto blue = [](uint32_t p) { return ((p >> 16) & 0xFF) < 60 && (p & 0xFF) > 200; };
    TJPEGImage kos;
    {
        const std::string jpeg = Entry("pic\\kos.jpg");
        TMemoryStream s;
        s.Write(jpeg.data(), static_cast<int64_t>(jpeg.size()));
        s.Seek(0, TSeekOrigin::soBeginning);
        kos.LoadFromStream(s);
    }
    // Turned upright: red above, blue below (unturned it would be red left, blue right).
    EXPECT_TRUE(red(kos.Image().Pixel(200, 60))) << std::hex << kos.Image().Pixel(200, 60);
    EXPECT_TRUE(blue(kos.Image().Pixel(200, 340))) << std::hex << kos.Image().Pixel(200, 340);
    // Both ends of the upper part are red. In a picture that was not turned, the right one would
    // be blue.
    EXPECT_TRUE(red(kos.Image().Pixel(20, 60)));
    EXPECT_TRUE(red(kos.Image().Pixel(380, 60)));
}

TEST_F(MaterialFolderTest, RecordingsHaveTheTargetRateFormatAndLoudnessWithoutTheSilence) {
    ASSERT_EQ(Build().status, 0);
    for (const char* w : {"kot", "kos", "las", "lis", "lód"}) {
        const std::string wav = Entry(std::string("wav\\") + w + ".wav");
        WaveInfo info;
        ASSERT_TRUE(ParseWave(wav.data(), wav.size(), info)) << w;
        // Tag 1 is plain PCM.
        EXPECT_EQ(info.formatTag, 1) << w;
        EXPECT_EQ(info.channels, 1) << w;
        EXPECT_EQ(info.bitsPerSample, 16) << w;
        EXPECT_EQ(info.sampleRate, kRecordingRate) << w;
        const Decoded d = DecodeWave(wav);
        EXPECT_NEAR(MeasuredLoudness(d), kTargetLoudness, 1.0) << w;
        // 0.8 s of tone and at most 50 ms kept on either side, out of 1.4 s.
        EXPECT_GT(d.Seconds(), 0.78) << w;
        // 0.8 s and twice 0.05 s make 0.90 s at most; both limits leave 0.02 s for the detection
        // of the silence. An untrimmed recording of 1.4 s is far outside.
        EXPECT_LT(d.Seconds(), 0.92) << w;
    }
}

TEST_F(MaterialFolderTest, SlowStretchesEveryWordByTheFactorAtTheSamePitch) {
    ASSERT_EQ(Build().status, 0);
    // Decoded before the slowed build, which overwrites the archive.
    const Decoded plain = DecodeWave(Entry("wav\\kot.wav"));
    const Decoded plainLas = DecodeWave(Entry("wav\\las.wav"));
    tvxtest::TvxpackResult r = Build({"--slow", "1.25"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("slowed variant"), std::string::npos) << r.out;
    // The pitch is what tells stretching from mere slower playback: at 1.25 times the length, that
    // would bring 440 Hz down to 352 Hz and 300 Hz down to 240 Hz, far outside the 3 Hz allowed.
    for (const auto& [name, before, hz] :
         {std::tuple{"wav\\kot.wav", plain, 440.0}, {"wav\\las.wav", plainLas, 300.0}}) {
        const Decoded slow = DecodeWave(Entry(name));
        EXPECT_NEAR(slow.Seconds() / before.Seconds(), 1.25, 0.03) << name;
        EXPECT_NEAR(DominantFrequency(before), hz, 3) << name;
        EXPECT_NEAR(DominantFrequency(slow), hz, 3) << name;
        EXPECT_NEAR(MeasuredLoudness(slow), kTargetLoudness, 1.0) << name;
    }
    // The command is given the archive alone, so the factor has to be found out from the archive
    // itself.
    EXPECT_NE(RunCommand({"check", archive}).out.find("slowed variant: every word recording is stretched 1.25 times"),
              std::string::npos);
}

TEST_F(MaterialFolderTest, SpeakMissingSynthesisesAndCheckListsTheWord) {
    // Leaves one word without a recording. Without the option this is an error and no archive
    // appears; with it the same folder builds.
    fs::remove(dir / "recordings/lis.mp3");
    tvxtest::TvxpackResult without = Build();
    EXPECT_EQ(without.status, 1);
    EXPECT_NE(without.err.find("line 3, column 4 (D): the word \"lis\" has no recording"), std::string::npos)
        << without.err;
    EXPECT_FALSE(fs::exists(archive));

    tvxtest::TvxpackResult r = Build({"--speak-missing"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Decoded lis = DecodeWave(Entry("wav\\lis.wav"));
    // The synthesised word has to meet the same rate and loudness as the recorded ones.
    EXPECT_EQ(lis.rate, kRecordingRate);
    EXPECT_GE(lis.Seconds(), 0.5);
    EXPECT_NEAR(MeasuredLoudness(lis), kTargetLoudness, 1.0);
    tvxtest::TvxpackResult check = RunCommand({"check", archive});
    EXPECT_EQ(check.status, 0) << check.out;
    // The build succeeds, but the word stays listed in the archive's check so that it can still be
    // recorded.
    EXPECT_NE(check.out.find("synthesised recording (record it and build again): lis"), std::string::npos) << check.out;
    EXPECT_EQ(check.out.find("synthesised recording (record it and build again): kot"), std::string::npos);
}

TEST_F(MaterialFolderTest, TheFolderMayBringItsOwnStandardResources) {
    // A tone without silence around it, at a pitch no other sound of the folder has, so the entry
    // can be recognised by its frequency.
    ToneShape ping;
    ping.leadSeconds = 0;
    ping.tailSeconds = 0;
    ping.toneSeconds = 0.3;
    ping.frequency = 880;
    WriteTone(dir / "standard/wav/_ping_dobrze.wav", ping, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    ASSERT_EQ(Build().status, 0);
    EXPECT_NEAR(DominantFrequency(DecodeWave(Entry("wav\\_ping_dobrze.wav"))), 880, 3);
    // Resources are replaced one by one: what the folder does not bring comes from the sample,
    // byte for byte.
    EXPECT_EQ(Entry("wav\\_ping_zle.wav"), ReadFile(kSample + "/wav/_ping_zle.wav"));

    // A name in standard/ that is no standard resource stops the build, whereas an unused file in
    // pictures/ is only reported as ignored.
    WriteFile(dir / "standard/wav/ping.wav", "whatever");
    tvxtest::TvxpackResult r = Build();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("standard/wav/ping.wav is not one of the standard resources"), std::string::npos) << r.err;
}

// Each problem of the table gets its own message with its line, and nothing is written: an archive
// that was there stays as it was.
struct TableCase {
    const char* name;
    const char* line2;     // the second line of the table; the first is a good pairs line
    const char* expected;  // part of the message
};

// Columns are given by number and by spreadsheet letter, so 4 is D. Levels are counted for each
// kind separately: "kolekcje" level 2 follows level 0 even though the pair before it has level 1.
// A set is the same whatever the order and case of its words, so "kos KOT" repeats "kot kos".
// Several expected texts are only the start of the message.
const TableCase kTableCases[] = {
    {"bad level", "kolekcje\tdwa\tlas\tlis",
     "line 2, column 2 (B): the level \"dwa\" is not a whole number from 1 to 999"},
    {"level zero", "kolekcje\t0\tlas\tlis", "line 2, column 2 (B): the level \"0\" is not a whole number"},
    {"level gap", "kolekcje\t2\tlas\tlis", "line 2: \"kolekcje\" level 2 follows level 0"},
    {"missing picture", "kolekcje\t1\tlas\tmysz",
     "line 2, column 4 (D): the word \"mysz\" has no picture: put pictures/mysz.jpg"},
    {"not in code page 1250", "kolekcje\t1\tlas\tĉapo",
     "line 2, column 4 (D): the word \"ĉapo\" holds ĉ, which the exercise's code page 1250 cannot hold"},
    {"duplicate set", "pary\t1\tkos\tKOT", "line 2: the set repeats the set of line 1 (kos, KOT)"},
    {"unknown kind", "kolekcja\t1\tlas\tlis", "line 2, column 1 (A): the kind \"kolekcja\" is neither"},
    {"too many words", "pary\t1\tlas\tlis\tlód", "line 2: a \"pary\" line needs two words after the level; it has 3"},
    {"word twice", "kolekcje\t1\tlas\tLas", "line 2, column 4 (D): the word \"Las\" is twice in the set"},
    {"space in a collection word", "kolekcje\t1\tlas\tlis polny",
     "line 2, column 4 (D): the word \"lis polny\" holds a space"},
    {"slash in a word", "kolekcje\t1\tlas\tl/s",
     "line 2, column 4 (D): the word \"l/s\" holds a character a file name cannot hold"},
};

// Takes over the complete folder of the fixture, so the table line of the case is the only thing
// wrong with it.
class TableProblems : public MaterialFolderTest, public ::testing::WithParamInterface<TableCase> {};

TEST_P(TableProblems, GetTheirOwnMessageWithTheLineAndNothingIsWritten) {
    const TableCase& c = GetParam();
    WriteFile(dir / "material.tsv", std::string("pary\t1\tkot\tkos\n") + c.line2 + "\n");
    // Any bytes will do: the test only asks whether the file is left alone.
    WriteFile(archive, "the archive from before");
    tvxtest::TvxpackResult r = Build();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(archive), "the archive from before");
    // The test's folder may hold just the material and the old archive; a temporary file left by
    // the build would be found here.
    for (const fs::directory_entry& e : fs::directory_iterator(temp.Path()))
        EXPECT_TRUE(e.path() == dir || e.path() == archive) << "left behind: " << e.path();
}

INSTANTIATE_TEST_SUITE_P(Build, TableProblems, ::testing::ValuesIn(kTableCases), [](const auto& info) {
    // GoogleTest allows only letters, digits and underscores in the name of a parameterised test,
    // so the spaces of the case names are replaced.
    std::string n = info.param.name;
    std::replace(n.begin(), n.end(), ' ', '_');
    return n;
});

TEST_F(MaterialFolderTest, EveryProblemIsReportedInOneRun) {
    WriteFile(dir / "material.tsv",
              "pary\t1\tkot\tkos\n"
              "kolekcje\tx\tlas\tlis\n"
              "kolekcje\t1\tlas\tmysz\n"
              "kolekcje\t1\tlas\tĉapo\n"
              "pary\t1\tkot\tkos\n");
    // A file's problem, found in the same run as the table's.
    WriteFile(dir / "recordings/kot.wav", "not a sound");
    tvxtest::TvxpackResult r = Build();
    EXPECT_EQ(r.status, 1);
    for (const char* part :
         {"line 2, column 2 (B): the level \"x\"", "line 3, column 4 (D): the word \"mysz\" has no picture",
          "line 4, column 4 (D): the word \"ĉapo\" holds ĉ", "line 5: the set repeats the set of line 1",
          "recordings/kot.wav (material.tsv, line 1, column 3 (C): the word \"kot\"): the sound cannot be read"})
        EXPECT_NE(r.err.find(part), std::string::npos) << part << "\n" << r.err;
    EXPECT_FALSE(fs::exists(archive));
}

TEST_F(MaterialFolderTest, AnUnreadablePictureOrRecordingIsNamedWithItsWord) {
    // Both files have the right names and extensions, so the words do have their files and the
    // problem shows only when the contents are read. The message must lead from the file to the
    // cell of the table that asks for it.
    WriteFile(dir / "pictures/lis.webp", "not a picture");
    WriteFile(dir / "recordings/kot.wav", "not a sound");
    tvxtest::TvxpackResult r = Build();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("pictures/lis.webp (material.tsv, line 3, column 4 (D): the word \"lis\"): the file is not a "
                         "JPEG, PNG, WebP or HEIF/HEIC picture"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("recordings/kot.wav (material.tsv, line 2, column 3 (C): the word \"kot\"): the sound cannot "
                         "be read"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(archive));
}

TEST(MaterialTable, ReadsASpreadsheetsCsvExport) {
    // Semicolons, quoted cells, padding cells, a byte order mark, a comment and Windows line ends.
    const MaterialTable t = ReadMaterialTable(
        "material.csv",
        "\xEF\xBB\xBF# kind;level;words;;;\r\npary;1;kot;\"kot w butach\";;\r\nkolekcje;\"1\";las;lis;;\r\n");
    // The text after << is evaluated only when the assertion fails, that is when there is a first
    // problem to show.
    ASSERT_TRUE(t.problems.empty()) << t.problems.front().text;
    ASSERT_EQ(t.sets.size(), 2u);
    EXPECT_EQ(t.sets[0].words[1].text, "kot w butach");
    // Columns count from 1 over all cells, with the kind and the level as 1 and 2, so the second
    // word is in column 4. The empty padding cells at the end count as no words.
    EXPECT_EQ(t.sets[1].words[1].column, 4);
    EXPECT_EQ(MaterialFiles(t.sets)[0], "1   kot kot w butach\n");
    // Spaces of a word become underscores in the name of its picture and recording, while the text
    // of the exercise keeps them.
    EXPECT_EQ(EntryStem(t.sets[0].cp1250[1]), "kot_w_butach");

    // Commas, a row of column headings, and a file in code page 1250 as a spreadsheet on a Polish
    // system writes it.
    const MaterialTable c =
        ReadMaterialTable("material.csv", Pl("Rodzaj,Poziom,Słowa\npary,1,kot,kos\nkolekcje,1,łoś,lis\n"));
    ASSERT_TRUE(c.problems.empty()) << c.problems.front().text;
    ASSERT_EQ(c.sets.size(), 2u);
    EXPECT_EQ(c.sets[1].words[0].text, "łoś");
    ASSERT_EQ(c.notes.size(), 2u);
    EXPECT_EQ(c.notes[1], "material.csv, line 1: taken as the column headings");
    // Headings only count on the first line: later, an unknown kind is a problem.
    const MaterialTable late = ReadMaterialTable("material.tsv", "pary\t1\tkot\tkos\nRodzaj\tPoziom\n");
    ASSERT_EQ(late.problems.size(), 2u);
    EXPECT_EQ(late.problems[0].line, 2);

    const MaterialTable open = ReadMaterialTable("material.csv", "pary;1;\"kot;kos\nkolekcje;1;las;lis\n");
    ASSERT_FALSE(open.problems.empty());
    EXPECT_EQ(open.problems[0].line, 1);
    EXPECT_EQ(open.problems[0].column, 3);
}

TEST(MaterialTable, OrdersTheLinesByLevelAndPadsTheLevelField) {
    // All levels from 1 to 10 are there because a gap would be a problem. Level 10 comes early in
    // the table to show that the levels are ordered as numbers: as text, "10" would come before
    // "2".
    const MaterialTable t = ReadMaterialTable("material.tsv",
                                              "pary\t2\tlis\tlas\n"
                                              "pary\t1\tkot\tkos\n"
                                              "kolekcje\t10\ta\tb\n"
                                              "pary\t1\tdom\ttom\n"
                                              "kolekcje\t1\tc\td\te\tf\tg\th\n"
                                              "kolekcje\t2\ti\tj\n"
                                              "kolekcje\t3\tk\tl\n"
                                              "kolekcje\t4\tm\tn\n"
                                              "kolekcje\t5\to\tp\n"
                                              "kolekcje\t6\tq\tr\n"
                                              "kolekcje\t7\ts\tt\n"
                                              "kolekcje\t8\tu\tv\n"
                                              "kolekcje\t9\tw\tx\n");
    ASSERT_TRUE(t.problems.empty()) << t.problems.front().text;
    const std::vector<std::string> files = MaterialFiles(t.sets);
    // Within one level the order of the table is kept: "kot kos" stays before "dom tom".
    EXPECT_EQ(files[0], "1   kot kos\n1   dom tom\n2   lis las\n");
    // The level is padded with spaces to four characters: "1   " and the eleven characters of the
    // words and a line feed make 16. For level 10 only two spaces are left, and "10  a b" with its
    // line feed has 8.
    EXPECT_EQ(files[1].substr(0, 16), "1   c d e f g h\n");
    EXPECT_EQ(files[1].substr(files[1].size() - 8), "10  a b\n");
}

struct OrientationCase {
    int orientation;
    int x, y;  // where the stored top-left pixel ends up in the 2 x 3 stored picture turned upright
    // True when width and height change places.
    bool turned;
};

TEST(Picture, EveryExifOrientationTurnsThePictureUpright) {
    constexpr OrientationCase kCases[] = {{1, 0, 0, false}, {2, 1, 0, false}, {3, 1, 2, false}, {4, 0, 2, false},
                                          {5, 0, 0, true},  {6, 2, 0, true},  {7, 2, 1, true},  {8, 0, 1, true}};
    // One white corner on black in a picture that is not square. The corner's place alone is not
    // enough: orientations 1 and 5 both leave it at (0, 0), and only the width, 2 or 3, tells them
    // apart. For 6, a quarter turn clockwise, the top left corner goes to the top right, (2, 0).
    Raster stored(2, 3, 0xFF000000);
    stored.SetPixel(0, 0, 0xFFFFFFFF);
    for (const OrientationCase& c : kCases) {
        const Raster up = Oriented(stored, c.orientation);
        EXPECT_EQ(up.Width(), c.turned ? 3 : 2) << c.orientation;
        EXPECT_EQ(up.Pixel(c.x, c.y), 0xFFFFFFFFu) << c.orientation;
    }
    // The orientation is read from the JPEG's bytes; a file that names none counts as 1, already
    // upright.
    EXPECT_EQ(JpegOrientation(TwoHalvesJpegWithOrientation(16, 8, kRed, kBlue, 6)), 6);
    const std::vector<uint8_t> plain = tvxtest::SolidJpeg(8, 8, 1, 2, 3);
    EXPECT_EQ(JpegOrientation(std::string(plain.begin(), plain.end())), 1);
}

TEST(Picture, ReadsWhatAPhoneGivesInHeic) {
    const std::string heic = TwoHalvesHeic(640, 480, kRed, kBlue);
    // The helper returns an empty string where the encoder is not available, so the test is
    // skipped there and does not fail.
    if (heic.empty()) GTEST_SKIP() << "libheif has no HEVC encoder here to make the picture";
    const Raster r = DecodePicture(heic);
    EXPECT_EQ(r.Width(), 640);
    EXPECT_EQ(r.Height(), 480);
    // The halves meet at x = 320; both points are 220 pixels away from it, out of reach of blurred
    // edges.
    const uint32_t left = r.Pixel(100, 240), right = r.Pixel(540, 240);
    EXPECT_GT((left >> 16) & 0xFF, 200u) << std::hex << left;
    EXPECT_GT(right & 0xFF, 200u) << std::hex << right;
    std::vector<std::string> notes;
    const Raster square = DecodePicture(ConvertPicture(heic, notes));
    EXPECT_EQ(square.Width(), kPictureSide);
    EXPECT_EQ(square.Height(), kPictureSide);
}

TEST(Picture, SmallPicturesKeepTheirSideAndAreNoted) {
    std::vector<std::string> notes;
    const std::string jpeg = ConvertPicture(TwoHalvesPng(150, 120, kRed, kBlue), notes);
    const Raster r = DecodePicture(jpeg);
    // The side is the shorter one of 150 x 120. A small picture is not enlarged to the usual side,
    // but the note tells its original size.
    EXPECT_EQ(r.Width(), 120);
    EXPECT_EQ(r.Height(), 120);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("small (150 x 120 pixels)"), std::string::npos);
}

// Symbolic links inside the folder are skipped and named, as create skips them, unless -L is given.
struct LinkCase {
    const char* name;
    const char* link;    // below the folder
    const char* target;  // below the test's folder
    const char* note;    // part of what is said about the link
    int status;          // without -L: 1 when the build needs what the link leads to
};

// The name becomes part of the test's name. In all cases but the standard resource the link hides
// something the build cannot do without.
const LinkCase kLinkCases[] = {
    {"a picture", "pictures/kot.png", "outside/kot.png", "pictures/kot.png is skipped: it is a symbolic link", 1},
    {"a recording", "recordings/kot.wav", "outside/kot.wav", "recordings/kot.wav is skipped: it is a symbolic link", 1},
    {"the pictures folder", "pictures", "outside/pictures", "pictures/ is skipped: it is a symbolic link", 1},
    // The sample material's own resource is taken instead.
    {"a standard resource", "standard/wav/_ping_dobrze.wav", "outside/ping.wav",
     "standard/wav/_ping_dobrze.wav is skipped: it is a symbolic link", 0},
    {"the table", "material.tsv", "outside/material.tsv", "material.tsv cannot be read: it is a symbolic link", 1},
};

class LinksInTheFolder : public MaterialFolderTest, public ::testing::WithParamInterface<LinkCase> {};

// Moves the real file or folder out of the material folder and puts a link to it in its place, so
// the contents are the same as before. Any difference in the result therefore comes from the link
// alone, and with -L each case has to build.
TEST_P(LinksInTheFolder, AreSkippedAndNamedUnlessFollowed) {
    const LinkCase& c = GetParam();
    const fs::path link = dir / c.link, target = temp / c.target;
    fs::create_directories(target.parent_path());
    if (fs::exists(link)) {
        fs::rename(link, target);
    } else {
        // The fixture has no standard resources of its own, so for that case there is nothing to
        // move and a sound is made as the target.
        ToneShape ping;
        WriteTone(target, ping, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    }
    // Needed for the standard resource, whose folders do not exist yet; for the other cases the
    // parent is already there.
    fs::create_directories(link.parent_path());
    fs::create_symlink(target, link);
    tvxtest::TvxpackResult r = Build();
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.note), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("build with -L to follow links"), std::string::npos) << r.err;
    // An archive appears exactly when the build succeeds.
    EXPECT_EQ(fs::exists(archive), c.status == 0);
    tvxtest::TvxpackResult followed = Build({"-L"});
    EXPECT_EQ(followed.status, 0) << followed.err;
}

INSTANTIATE_TEST_SUITE_P(Build, LinksInTheFolder, ::testing::ValuesIn(kLinkCases), [](const auto& info) {
    std::string n = info.param.name;
    std::replace(n.begin(), n.end(), ' ', '_');
    return n;
});

TEST_F(MaterialFolderTest, APicturesFolderThatLeadsToEtcIsNotRead) {
    fs::remove_all(dir / "pictures");
    // Files in pictures/ that belong to no word are reported by name, so a build that followed
    // this link would list the names in /etc among its messages.
    fs::create_symlink("/etc", dir / "pictures");
    WriteFile(dir / "recordings/shadow.wav", "");  // a word's file name that /etc holds as a file
    tvxtest::TvxpackResult r = Build();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("pictures/ is skipped: it is a symbolic link"), std::string::npos) << r.err;
    // Nothing of /etc is listed, not even as a file no word uses.
    EXPECT_EQ(r.err.find("pictures/passwd"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("pictures/hostname"), std::string::npos) << r.err;
}

// A file is measured before it is read: one that is too large is refused unread (the files here
// are sparse, so they take no disk).
TEST_F(MaterialFolderTest, FilesTooLargeAreRefusedBeforeTheyAreRead) {
    // Writes the first bytes and then extends the file to the size wanted; the part added reads as
    // zeros.
    auto sparse = [](const fs::path& p, uintmax_t size, const std::string& head = "") {
        WriteFile(p, head);
        fs::resize_file(p, size);
    };
    // A wave whose header says two hours of 48 kHz stereo (its data chunk is there, all silence).
    const uint32_t frames = 2u * 3600 * 48000, data = frames * 4;
    // The header is put together by hand: 2 * 3600 * 48000 frames of 4 bytes are 1382400000 bytes
    // of sound, which still fits the 32-bit sizes of a WAV file.
    std::string wav = "RIFF";
    auto le32 = [&](uint32_t v) {
        // WAV numbers are stored with the lowest byte first.
        for (int i = 0; i < 4; ++i) wav += static_cast<char>(v >> (8 * i));
    };
    // The RIFF size leaves out the first 8 bytes of the file: of the 44 header bytes 36 are
    // counted, plus the data.
    le32(36 + data);
    wav += "WAVEfmt ";
    le32(16);
    // PCM and two channels, 16 bits each. The length is given because the zero bytes would
    // otherwise end the string.
    wav += std::string("\x01\x00\x02\x00", 4);
    le32(48000);
    le32(48000 * 4);
    // 4 bytes for a frame of both channels and 16 bits for a sample.
    wav += std::string("\x04\x00\x10\x00", 4);
    wav += "data";
    le32(data);
    sparse(dir / "recordings/kot.wav", wav.size() + data, wav);
    // The first three bytes are those of a JPEG, so the file is refused for its size and not for
    // its type. 300 << 20 bytes are shown as 300.0 MB, so a megabyte here is 2^20 bytes.
    sparse(dir / "pictures/kos.jpg", 300u << 20, "\xFF\xD8\xFF");
    tvxtest::TvxpackResult r = Build();
    EXPECT_EQ(r.status, 1);
    for (const char* part : {"recordings/kot.wav (material.tsv, line 2, column 3 (C): the word \"kot\"): the sound "
                             "lasts 120 minutes, longer than 10 minutes",
                             "pictures/kos.jpg (material.tsv, line 2, column 4 (D): the word \"kos\"): the file has "
                             "300.0 MB, more than a picture read here may have (256.0 MB)"})
        EXPECT_NE(r.err.find(part), std::string::npos) << part << "\n" << r.err;

    // Comes last, because the messages above need a table that can be read.
    sparse(dir / "material.tsv", 5u << 20, "pary\t1\tkot\tkos\n");
    r = Build();
    EXPECT_NE(r.err.find("material.tsv cannot be read: it has 5.0 MB, more than the 4.0 MB it may have"),
              std::string::npos)
        << r.err;
}

// Outside text reaches the terminal with its control characters escaped and cut when long, and a
// table of many problems prints the first of them and says how many more there are.
TEST_F(MaterialFolderTest, MessagesNeitherEchoRawTextNorRunOn) {
    std::string table = "pary\t1\tkot\tkos\nkolekcje\t1\tlas\tlis\n";
    table += "kolekcje\t1\tl\x1b[2Jas\tlis\n";                          // an escape sequence
    table += std::string(4000, 'w') + "\t1\tlas\tlis\n";                // a kind of 4000 letters
    table += "pary\t1\t" + std::string(200000, 'x') + "\tkos\n";        // a 200 kB line
    for (int i = 0; i < 5000; ++i) table += "kolekcje\t1\tlis\tlas\n";  // one set again and again
    WriteFile(dir / "material.tsv", table);
    WriteFile(dir / "pictures/ko\x07t\xE2\x80\xAE.txt", "");  // BEL and a right-to-left mark
    tvxtest::TvxpackResult r = Build();
    EXPECT_EQ(r.status, 1);
    size_t lines = 0, longest = 0, start = 0;
    // Counts the lines of the error output and finds the longest; the line feeds themselves are
    // not included in the lengths.
    for (size_t end; (end = r.err.find('\n', start)) != std::string::npos; start = end + 1) {
        ++lines;
        longest = std::max(longest, end - start);
    }
    EXPECT_LT(lines, 110u);
    EXPECT_LT(longest, 400u);
    // Without the cast, the bytes of Polish letters would be negative where char is signed and
    // would count as control characters.
    for (char c : r.err) EXPECT_TRUE(static_cast<unsigned char>(c) >= 32 || c == '\n') << int(c);
    EXPECT_EQ(r.err.find("\xE2\x80\xAE"), std::string::npos);
    // The line of 200011 characters is 7 for "pary", the level and their tabs, 200000 letters, and
    // 4 for the tab and "kos". It is refused for its length, so its word is never quoted.
    for (const char* part : {"the word \"l\\x1B[2Jas\"", "w... (4000 characters)",
                             "line 5: the line has 200011 characters; a line of sets holds at most 4096",
                             "pictures/ko\\x07t\\u202E.txt is ignored", "... and 4903 more problems",
                             "5003 problems; nothing was written"})
        EXPECT_NE(r.err.find(part), std::string::npos) << part << "\n" << r.err;
}

// A path in a message is named whole however deep it lies; only names and words are cut.
TEST_F(MaterialFolderTest, PathsInMessagesAreNamedWhole) {
    const std::string ignored = "pictures/" + std::string(150, 'z') + ".txt";
    WriteFile(dir / ignored, "");
    tvxtest::TvxpackResult r = Build();
    EXPECT_NE(r.err.find(ignored + " is ignored"), std::string::npos) << r.err;

    // The folder does not exist for the first command. WriteFile then makes it with a table
    // inside, so the same path is a material folder for the second command and gets the advice to
    // build it first.
    const std::string deep = (temp / std::string(150, 'd') / "kopia").string();
    r = RunCommand({"build", deep, "-o", archive});
    EXPECT_NE(r.err.find("\"" + deep + "\" is not a folder"), std::string::npos) << r.err;
    WriteFile(fs::path(deep) / "material.tsv", "pary\t1\tkot\tkos\n");
    r = RunCommand({"check", deep});
    EXPECT_NE(
        r.err.find("\"" + deep + "\" is a material folder, not an archive: build it into one first (tvxpack build " +
                   deep + " -o ARCHIVE"),
        std::string::npos)
        << r.err;
}

// A Mac or a phone saves "ó" as "o" and a combining accent; such names match their word.
TEST_F(MaterialFolderTest, DecomposedNamesMatchTheirWord) {
    // The literals are split before "d" because a hexadecimal escape takes all the hex digits that
    // follow: "\xB3d" would be read as one escape. The first form is the single letter U+00F3, the
    // second "o" followed by the accent U+0301.
    const std::string composed =
                          "l\xC3\xB3"
                          "d",
                      decomposed =
                          "lo\xCC\x81"
                          "d";
    fs::rename(dir / ("pictures/" + composed + ".jpg"), dir / ("pictures/" + decomposed + ".jpg"));
    fs::rename(dir /
                   "recordings/L\xC3\xB3"
                   "d.wav",
               dir /
                   "recordings/Lo\xCC\x81"
                   "d.wav");
    // The table has the decomposed form too. The accent on its own has no place in code page 1250,
    // so the word must be composed before it is converted; the text and entry names checked below
    // are in the composed form.
    WriteFile(dir / "material.tsv", "pary\t1\tkot\tkos\nkolekcje\t1\tlas\tlis\t" + decomposed + "\n");
    tvxtest::TvxpackResult r = Build();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("cannot show"), std::string::npos) << r.err;
    EXPECT_EQ(Entry("tolvamir2.txt"), Pl("1   las lis lód\n"));
    EXPECT_FALSE(Entry("pic\\lód.jpg").empty());
    EXPECT_FALSE(Entry("wav\\lód.wav").empty());
}

// The conversions run on all workers; the archive is the one a single worker makes, byte for
// byte, and progress is counted on the calling thread up to the whole.
TEST_F(MaterialFolderTest, ManyWorkersBuildTheArchiveOneWorkerBuilds) {
    std::vector<std::string> archives;
    // Both runs use the same folder and differ only in the number of workers and the name of the
    // archive.
    for (unsigned workers : {1u, 4u}) {
        BuildOptions options;
        options.folder = dir.string();
        options.archive = (temp / ("w" + std::to_string(workers) + ".dat")).string();
        options.standard = kSample;
        options.workers = workers;
        std::vector<size_t> seen;
        const std::thread::id caller = std::this_thread::get_id();
        bool onCaller = true;
        options.progress = [&](size_t done, size_t total) {
            seen.push_back(done);
            onCaller = onCaller && std::this_thread::get_id() == caller;
            // Five words, each with a picture and a recording to convert.
            EXPECT_EQ(total, 10u);
        };
        const BuildResult r = BuildMaterialArchive(options);
        ASSERT_TRUE(r.written) << Joined(r.problems);
        EXPECT_TRUE(onCaller);
        std::vector<size_t> expected(10);
        // Progress has to arrive as 1, 2, ... 10: no step left out, repeated or out of order, even
        // when four workers finish in an order of their own.
        for (size_t i = 0; i < expected.size(); ++i) expected[i] = i + 1;
        EXPECT_EQ(seen, expected);
        archives.push_back(ReadFile(options.archive));
    }
    // Compared inside EXPECT_TRUE, so a difference does not print two whole archives.
    EXPECT_TRUE(archives[0] == archives[1]);
}

TEST(MaterialTable, ReadsUtf16AndEveryKindOfLineEnd) {
    auto utf16 = [&](bool bigEndian, bool mark) {
        // Without the mark the text starts directly with its first letter, and the encoding has to
        // be recognised from the pattern of the bytes.
        std::string out = mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
        std::u16string units;
        // All characters used here lie below U+10000, so one 16-bit unit holds each of them and no
        // surrogate pairs are needed.
        for (char32_t c : std::u32string{U"pary\t1\tkot\tkos\r\nkolekcje\t1\tłoś\tlis\r\n"}) units += char16_t(c);
        for (char16_t u : units) {
            const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
            out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
        }
        return out;
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* note;  // "" for none
    };
    const Case cases[] = {
        {"UTF-16 little-endian with a byte order mark", utf16(false, true), "is UTF-16 text"},
        {"UTF-16 big-endian without one", utf16(true, false), "is UTF-16 text"},
        {"lines ended by CR alone", "pary\t1\tkot\tkos\rkolekcje\t1\tłoś\tlis\r", ""},
        {"lines ended by LF, CR LF and CR", "pary\t1\tkot\tkos\n\r\nkolekcje\t1\tłoś\tlis", ""},
    };
    for (const Case& c : cases) {
        const MaterialTable t = ReadMaterialTable("material.tsv", c.bytes);
        EXPECT_TRUE(t.problems.empty()) << c.name << ": " << (t.problems.empty() ? "" : t.problems[0].text);
        ASSERT_EQ(t.sets.size(), 2u) << c.name;
        EXPECT_EQ(t.sets[1].words[0].text, "łoś") << c.name;
        EXPECT_EQ(t.sets[0].line, 1) << c.name;
        // A note is expected for UTF-16 text only; the different line ends are accepted without a
        // word.
        EXPECT_EQ(t.notes.empty(), c.note[0] == '\0') << c.name;
        if (c.note[0]) {
            EXPECT_NE(t.notes[0].find(c.note), std::string::npos) << c.name;
        }
    }
    // Empty lines are skipped but counted, so the line numbers agree with what an editor shows.
    EXPECT_EQ(ReadMaterialTable("material.tsv", "pary\t1\tkot\tkos\n\r\nkolekcje\t1\tlas\tlis").sets[1].line, 3);
    // The extra byte makes the length odd, so the text cannot be whole 16-bit units. One problem
    // for the whole file is expected, not one for each line.
    const MaterialTable broken = ReadMaterialTable("material.tsv", utf16(false, true) + "x");
    ASSERT_EQ(broken.problems.size(), 1u);
    EXPECT_NE(broken.problems[0].text.find("looks like UTF-16 text but is damaged"), std::string::npos);
}

}  // namespace
