/*
 * Exercises the material checker twice over: by calling its functions on archives built in memory,
 * and by running the "check" command on archive files in a temporary folder. Most tests start from
 * one complete archive, break it in a known way and look for the finding that the break must
 * produce. Text is written here as UTF-8 and converted to the archive's code page when entries are
 * built or looked up, while findings are compared as UTF-8. The later tests add what the command
 * alone shows: exit status, the split between its two output streams, and its effect on the log
 * folder and the environment.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "support/Log.h"
#include "tests/common/TestJpeg.h"
#include "tests/common/TestWave.h"
#include "tests/common/TvxpackRun.h"
#include "tests/tools/ToolsTestSupport.h"
#include "toolkit/Backend.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Headless.h"
#include "tools/archive_writer/ArchiveReader.h"
#include "tools/archive_writer/ArchiveWriter.h"
#include "tools/tvxpack/MaterialCheck.h"

namespace {

// Union of the words in kPairs and kCollections. A test that uses another word must add its media
// itself or expect them to be reported missing. The last word has letters outside ASCII, so the
// code page conversion is exercised as well.
const std::vector<std::string> kWords = {"kot", "kos", "lis", "las", "żółw"};

std::string Bytes(const std::vector<uint8_t>& b) {
    return std::string(b.begin(), b.end());
}

// Media the module's decoders accept: a 4 x 4 JPEG, a short wave, a 1 x 1 24-bit bitmap.
std::string GoodJpeg() {
    return Bytes(tvxtest::SolidJpeg(4, 4, 200, 30, 30));
}
// The 80 data bytes are all 128, the midpoint of unsigned 8-bit samples, so the sound is silence.
std::string GoodWave() {
    return Bytes(tvxtest::PcmWave(1, 1, 8000, 8, std::vector<uint8_t>(80, 128)));
}
// The result is 58 bytes: a 14-byte file header, a 40-byte info header and one 4-byte pixel row.
// Both the size and the offset field are computed from these parts, so a change of picture size
// must change them too.
std::string GoodBitmap() {
    std::string b = "BM";
    AppendInt32(b, 14 + 40 + 4);  // file size
    AppendInt32(b, 0);
    AppendInt32(b, 14 + 40);                        // pixel data offset
    AppendInt32(b, 40);                             // info header size
    AppendInt32(b, 1);                              // width
    AppendInt32(b, 1);                              // height
    // Two adjacent 16-bit fields written as one 32-bit value: the plane count in the low half, the
    // bit depth in the high half.
    AppendInt32(b, 1 | (24u << 16));                // one plane, 24 bits per pixel
    for (int i = 0; i < 6; ++i) AppendInt32(b, 0);  // no compression, sizes, resolution, palette
    // Three colour bytes and one padding byte, because bitmap rows are padded to a multiple of
    // four. The explicit length keeps the final zero, at which a plain literal would end.
    b += std::string("\x10\x20\x30\x00", 4);
    return b;
}

// Bytes of the right kind for an entry of that type.
std::string GoodMedium(uint8_t type) {
    return type == 2 ? GoodJpeg() : type == 3 ? GoodWave() : type == 4 ? GoodBitmap() : "fixed";
}

// The material (UTF-8) with a picture and a sound for every word of kWords and every fixed entry.
std::vector<ArchiveEntryIn> CompleteArchive(const std::string& pairs, const std::string& collections) {
    // The entry names here are plain ASCII and need no conversion, but the contents hold Polish
    // words and go through Pl.
    std::vector<ArchiveEntryIn> e = {{"tolvamir1.txt", Pl(pairs), 1}, {"tolvamir2.txt", Pl(collections), 1}};
    for (const std::string& w : kWords) {
        e.push_back({Pl("pic\\" + w + ".jpg"), GoodJpeg(), 2});
        e.push_back({Pl("wav\\" + w + ".wav"), GoodWave(), 3});
    }
    // The fixed names already come in the archive's code page, so they are not passed through Pl
    // again. One type value picks both the bytes and the entry's type, which keeps the two
    // consistent.
    for (const std::string& n : FixedEntryNames()) e.push_back({n, GoodMedium(TypeFromName(n)), TypeFromName(n)});
    return e;
}

// Returns void because a fatal gtest assertion can only be used in such a function. A name that is
// not found fails the test, but control returns to the caller, which carries on with the entries
// unchanged.
void Remove(std::vector<ArchiveEntryIn>& entries, const std::string& utf8) {
    auto it = std::find_if(entries.begin(), entries.end(), [&](const ArchiveEntryIn& e) { return e.name == Pl(utf8); });
    ASSERT_NE(it, entries.end()) << utf8;
    entries.erase(it);
}

// The line findings, then the missing resources.
std::vector<std::string> MaterialFindings(const std::vector<ArchiveEntryIn>& entries) {
    // The entries are serialised and parsed again, so the checker sees what a reader would see and
    // not the vector itself.
    MaterialReport r = CheckMaterial(ArchiveFile::FromBytes(BuildArchive(entries)));
    r.findings.insert(r.findings.end(), r.missing.begin(), r.missing.end());
    return r.findings;
}

// Matches by substring, so an expected text may be just the start of a finding and other findings
// may stand beside it. An empty list gives false.
bool AnyContains(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// A line is a level number in a field four characters wide, followed by the words. "1   kot kos"
// therefore has its first word at the fifth character.
const char* const kPairs = "1   kot kos\n2   lis las\n";
// Two sets in the same level. The second holds the word that kPairs lacks, so removing its sound
// affects one collections set and no pair.
const char* const kCollections = "1   kot kos lis las\n1   żółw kot\n";

TEST(CheckMaterial, WellFormedMaterialWithAllMediaHasNoFindings) {
    MaterialReport r = CheckMaterial(ArchiveFile::FromBytes(BuildArchive(CompleteArchive(kPairs, kCollections))));
    EXPECT_TRUE(r.findings.empty()) << Joined(r.findings);
    EXPECT_TRUE(r.missing.empty()) << Joined(r.missing);
    // Elements are counted with repeats: four words in the pairs and 4 + 2 in the collections make
    // 10, although there are just five different words.
    EXPECT_EQ(r.summary, "material: 2 pairs levels (2 sets), 1 collections level (2 sets), 10 elements");
    // Blank lines, a carriage return before the line feed and a last line without one are fine.
    auto e = CompleteArchive("1   kot kos\r\n\n   \n1   lis las", kCollections);
    EXPECT_TRUE(MaterialFindings(e).empty()) << Joined(MaterialFindings(e));
}

TEST(CheckMaterial, FindsEveryKindOfBrokenLineAndMissingMedium) {
    struct Case {
        std::string pairs;
        std::string collections;
        const char* removed;  // entry taken out of the archive, or null
        const char* finding;
    };
    // The prefix "1   kot " is 8 characters, so the line has 8 + 995 = 1003 without its line feed,
    // which is the count the finding must quote.
    const std::string longLine = "1   kot " + std::string(995, 'a') + "\n";
    // In the first row the four-character field takes "1 ko", which leaves "t kos" as the words.
    // In the second it takes "   1" and cuts the number 12 in two. The row with a NUL gives the
    // length 12 explicitly, since the string would otherwise end at the NUL.
    const Case cases[] = {
        {"1 kot kos\n", kCollections, nullptr,
         "tolvamir1.txt:1: the level field is narrower than four characters: the words would be read as \"t kos\""},
        {"   12 kot kos\n", kCollections, nullptr,
         "tolvamir1.txt:1: the level number reaches past the four-character level field"},
        {"x   kot kos\n", kCollections, nullptr, "tolvamir1.txt:1: the level number \"x\" is not an integer"},
        {"1   kot kos\n", "1   lis\n1x  kot\n", nullptr, "the module's loader fails on the material"},
        {"$1  kot kos\n", kCollections, nullptr, "tolvamir1.txt:1: the level number \"$1\" is hexadecimal"},
        {"1   kot kos\n", std::string("1   lis\0las\n", 12), nullptr, "tolvamir2.txt:1: the line holds a NUL byte"},
        {"1   kot kos\n1   kot\n", kCollections, nullptr,
         "tolvamir1.txt:2: the pairs line has one word (\"kot\"); a pair needs two"},
        {"1   \n", kCollections, nullptr, "tolvamir1.txt:1: the pairs line has no word"},
        {kPairs, "1   kot kos lis las kot kos lis\n", nullptr,
         "tolvamir2.txt:1: the collections line has 7 words; a set holds at most 6"},
        {kPairs, "1   kot\n1\n", nullptr, "tolvamir2.txt:2: the collections line has no word"},
        {"1   kot kos\n3   lis las\n", kCollections, nullptr,
         "tolvamir1.txt:2: level 3 follows level 1: the loader opens level 2 for it"},
        {"1   kot kos\n2   lis las\n1   kot las\n", kCollections, nullptr,
         "tolvamir1.txt:3: level 1 comes after level 2: the loader puts the set into level 2"},
        {"0   kot kos\n", kCollections, nullptr, "tolvamir1.txt:1: level 0 is below 1"},
        {"1   kot kos\n", longLine, nullptr, "tolvamir2.txt:1: the line has 1003 characters, more than the 998"},
        {kPairs, "\n", nullptr, "tolvamir2.txt: holds no task set"},
        // Missing media are listed as the module's log lists them.
        {kPairs, kCollections, "pic\\kos.jpg", "Poziom: 1\t1:\tpic\\kos.jpg"},
        // Collections levels follow the pairs levels: the first one here is level 3.
        {kPairs, kCollections, "wav\\żółw.wav", "Poziom: 3\t2:\twav\\żółw.wav"},
        {kPairs, kCollections, "tolvamir2.txt", "tolvamir2.txt is missing"},
    };
    for (const Case& c : cases) {
        auto entries = CompleteArchive(c.pairs, c.collections);
        if (c.removed) Remove(entries, c.removed);
        std::vector<std::string> findings = MaterialFindings(entries);
        // Containment and not equality, because one broken line can have further effects: a word
        // cut to "t", for example, also has no picture or sound.
        EXPECT_TRUE(AnyContains(findings, c.finding)) << "expected: " << c.finding << "\nfound:\n" << Joined(findings);
    }
}

TEST(CheckMaterial, NamesWithSpacesAreLookedUpAsTheModuleDoes) {
    // Pictures: first as written, then with "_" for spaces. Sounds: only with "_".
    struct Case {
        const char* picture;
        const char* sound;
        // The complete list expected for the row; empty when both media are found.
        std::vector<std::string> findings;
    };
    const std::string at = "Poziom: 1\t1:\t";
    // The third row finds its picture despite the capitals, so lookup ignores letter case, but its
    // sound is stored with a space and is missed. In the fourth the picture fits neither spelling
    // and is reported under the one with "_".
    const Case cases[] = {
        {"pic\\w butach.jpg", "wav\\w_butach.wav", {}},
        {"pic\\w_butach.jpg", "wav\\w_butach.wav", {}},
        {"pic\\W_BUTACH.JPG", "wav\\w butach.wav", {at + "wav\\w_butach.wav"}},
        {"pic\\wbutach.jpg", "wav\\w_butach.wav", {at + "pic\\w_butach.jpg"}},
    };
    for (const Case& c : cases) {
        // The pair is "kot" and "w butach": everything after the first word belongs to the second,
        // which is how a name with a space gets into the material.
        auto entries = CompleteArchive("1   kot w butach\n", kCollections);
        // These bytes are not real media. The rows that expect no finding show that this check
        // goes by entry names and leaves decoding aside.
        entries.push_back({Pl(c.picture), "jpeg", 2});
        entries.push_back({Pl(c.sound), "wave", 3});
        EXPECT_EQ(MaterialFindings(entries), c.findings) << c.picture << " " << c.sound;
    }
}

TEST(CheckFixedEntries, TheModuleNeedsTheseWhateverTheMaterial) {
    std::vector<std::string> names = FixedEntryNames();
    for (const char* utf8 :
         {"pic\\not_found (default).jpg", "not_found.wav", "wav\\_ping_dobrze.wav", "wav\\_ping_zle.wav",
          "std\\wav\\_saytimeexp.wav", "std\\wav\\proszę wskazać właściwy obrazek.wav", "std\\_głośnik.bmp",
          "std\\clock_0_3C.bmp", "std\\clock_3_00.bmp", "std\\clock_7_38.bmp"})
        EXPECT_NE(std::find(names.begin(), names.end(), Pl(utf8)), names.end()) << utf8;

    auto entries = CompleteArchive(kPairs, kCollections);
    Remove(entries, "std\\_głośnik.bmp");
    Remove(entries, "std\\clock_5_2E.bmp");
    // Compares the whole vector, so the order of the findings counts and any further missing entry
    // would fail the test.
    EXPECT_EQ(CheckFixedEntries(ArchiveFile::FromBytes(BuildArchive(entries))),
              (std::vector<std::string>{"missing std\\_głośnik.bmp", "missing std\\clock_5_2E.bmp"}));
}

TEST(ClockPieces, EachPictureNamesThePiecesOfThePictureWhoseLookTheyShow) {
    struct Case {
        int frame;
        // One value for each of the eight clock positions: the number of the frame whose piece is
        // shown there.
        int digits[8];
    };
    // Values are written in hex because the piece names use hex. At frame 20, position 6 shows its
    // own piece, 0x14, while position 4 still shows the one from frame 16, 0x10. At frame 50,
    // position 7 shows 0x31, the piece of frame 49. A piece is thus reused for as long as its look
    // does not change.
    const Case cases[] = {
        {0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {15, {0, 0, 0, 0, 0x0F, 0, 0, 0}},
        {16, {0, 0, 0, 0, 0x10, 0, 0x10, 0}},
        {20, {0, 0, 0, 0, 0x10, 0, 0x14, 0}},
        {31, {0, 0, 0, 0, 0x10, 0, 0x1F, 0x1F}},
        {46, {0, 0, 0, 0, 0x10, 0x2E, 0x1F, 0x2E}},
        {50, {0, 0, 0, 0, 0x10, 0x32, 0x1F, 0x31}},
        {55, {0, 0, 0, 0, 0x10, 0x37, 0x1F, 0x33}},
        {59, {0, 0, 0, 0, 0x10, 0x3B, 0x1F, 0x38}},
        {60, {0x3C, 0, 0, 0, 0x3C, 0x3C, 0x3C, 0x3C}},
    };
    for (const Case& c : cases)
        for (int s = 0; s < 8; ++s) EXPECT_EQ(ClockPieceDigits(c.frame, s), c.digits[s]) << c.frame << " " << s;
    // Position 6 with 0x1F is what the row for frame 31 gives; the hex digits in the name are
    // upper case.
    EXPECT_EQ(ClockPieceName(6, 0x1F), "std\\clock_6_1F.bmp");

    std::vector<std::string> names = ClockPieceNames();
    // A repeated name would make the set smaller than the list, which the plain count below could
    // not reveal.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    EXPECT_EQ(names.size(), 80u);
}

using Result = tvxtest::TvxpackResult;
using tvxtest::RunCommand;

TEST(CheckCommand, ExitsZeroOnlyWhenNothingIsWrong) {
    TempDir tmp;
    const std::string good = (tmp / "good.dat").string();
    WriteArchiveFile(good, CompleteArchive(kPairs, kCollections));
    Result r = RunCommand({"check", good});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("nothing missing"), std::string::npos) << r.out;
    // The module's reader takes CP1250 paths; a folder name that code page cannot hold still works.
    const std::string cyrillic = (tmp / "архив.dat").string();
    WriteArchiveFile(cyrillic, CompleteArchive(kPairs, kCollections));
    r = RunCommand({"check", cyrillic});
    EXPECT_EQ(r.status, 0) << r.out;

    // Two independent faults in one archive, a narrow level field and a missing fixed entry, to
    // show that the first does not stop the search for the second.
    auto entries = CompleteArchive("1 kot kos\n", kCollections);
    Remove(entries, "not_found.wav");
    const std::string bad = (tmp / "bad.dat").string();
    WriteArchiveFile(bad, entries);
    r = RunCommand({"check", bad});
    // Status 1 means the archive was read and has findings; a file that cannot be read as an
    // archive gives 4 further down.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("missing not_found.wav\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("level field is narrower"), std::string::npos) << r.out;
    // The narrow level field makes the module look for the word "t".
    EXPECT_NE(r.out.find("Lista brakujących zasobów:\nPoziom: 1\t1:\tpic\\t.jpg\nPoziom: 1\t1:\twav\\t.wav\n"),
              std::string::npos)
        << r.out;

    // Not an archive at all: said to be none, not read as one.
    WriteFile(tmp / "junk.dat", "\xFF\xFF\xFF\x7F garbage");
    // Read as a little-endian integer, the bytes FF FF FF 7F are 0x7FFFFFFF, the 2147483647 quoted
    // in the message.
    r = RunCommand({"check", (tmp / "junk.dat").string()});
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.err.find("is not an archive: its first four bytes give 2147483647 entries"), std::string::npos)
        << r.err;
}

// Installs a clock and points APPDATA at a folder for one test; restores both at the end.
class LogSetUp {
public:
    // The previous backend is fetched in the initialiser list, before the body installs the new
    // one; the other way round, the destructor would put back a pointer to its own member.
    explicit LogSetUp(const std::string& appData) : previous_(CurrentBackendOrNull()), appData_(appData) {
        SetCurrentBackend(&backend_);
    }
    // The destructor body runs before the members are destroyed, so backend_ is no longer the
    // current backend by the time it goes away.
    ~LogSetUp() { SetCurrentBackend(previous_); }

private:
    HeadlessBackend backend_;
    Backend* previous_;
    tvxtest::AppDataAt appData_;
};

TEST(CheckCommand, WritesNothingIntoTheModuleLog) {
    TempDir tmp;
    const std::filesystem::path folder = tmp / "Quendel/Tevuno/Log/tvx_Tolvamir";
    std::filesystem::create_directories(folder);
    LogSetUp log(tmp.Path());
    // With a clock and the module folder in place the log does write.
    LogWrite("tvx_Tolvamir", "probe");
    // Proves that logging works in this set-up. Without it, the empty folder checked below could
    // simply mean that the log had nowhere to write.
    ASSERT_FALSE(std::filesystem::is_empty(folder));
    // The probe is cleared away, but the folder must exist again, since a missing one could itself
    // keep the log from writing.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);

    // A good material and one the loader fails on: both would be logged by the module.
    for (const char* pairs : {kPairs, "x   kot kos\n"}) {
        const std::string archive = (tmp / "a.dat").string();
        WriteArchiveFile(archive, CompleteArchive(pairs, kCollections));
        Result r = RunCommand({"check", archive});
        // Compares pointers, not text. This works because the loop's list holds the very pointer
        // kPairs.
        EXPECT_EQ(r.status, pairs == kPairs ? 0 : 1) << r.out;
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << pairs;
        // The command must leave APPDATA as it found it, including after a run with findings. If
        // the variable were unset, the comparison would fail without reading through null.
        EXPECT_STREQ(std::getenv("APPDATA"), tmp.Path().c_str());
    }
}

TEST(CheckCommand, TheSampleMaterialPassesAndHasTheLevelsItPromises) {
    TempDir tmp;
    const std::string archive = (tmp / "tvx_Tolvamir.dat").string();
    Result created = RunCommand({"create", archive, std::string(TVX_SOURCE_DIR) + "/data/archive"});
    ASSERT_EQ(created.status, 0) << created.err;
    Result r = RunCommand({"check", archive});
    EXPECT_EQ(r.status, 0) << r.out;

    MaterialReport m = CheckMaterial(ArchiveFile::Open(archive));
    int pairLevels = 0, pairSets = 0, collectionLevels = 0, collectionSets = 0;
    // The numbers are taken from the summary text, so its wording matters: with a single
    // collections level it says "level", the literal "levels" no longer matches and fewer than
    // four values are read.
    ASSERT_EQ(std::sscanf(m.summary.c_str(), "material: %d pairs levels (%d sets), %d collections levels (%d sets)",
                          &pairLevels, &pairSets, &collectionLevels, &collectionSets),
              4)
        << m.summary;
    EXPECT_GE(pairLevels, 4);
    // Asks for two sets per level on average; it does not look at each level separately.
    EXPECT_GE(pairSets, 2 * pairLevels);
    EXPECT_GE(collectionLevels, 3);
    EXPECT_GE(collectionSets, 2 * collectionLevels);
}

TEST(CheckCommand, NamesEveryPictureAndSoundTheModuleCannotDecode) {
    TempDir tmp;
    auto entries = CompleteArchive(kPairs, kCollections);
    std::string truncated = GoodJpeg();
    truncated.resize(truncated.size() / 2);
    std::string noData = GoodWave();
    // A plain PCM wave has 44 bytes before its samples, the last 8 being the header of the data
    // chunk. Cutting to 36 keeps the format chunk and drops the data chunk whole.
    noData.resize(44 - 8);  // the format chunk only
    const std::map<std::string, std::string> broken = {
        {"pic\\kot.jpg", truncated},
        {"pic\\lis.jpg", "not a picture"},
        {"wav\\kos.wav", noData},
        {"std\\_głośnik.bmp", "BM but nothing more"},
    };
    // Only the bytes are swapped. Name and type stay, so nothing is missing and each entry is
    // still decoded as its own kind.
    for (ArchiveEntryIn& e : entries)
        if (auto b = broken.find(Cp1250ToUtf8(e.name)); b != broken.end()) e.data = b->second;
    const std::string archive = (tmp / "a.dat").string();
    WriteArchiveFile(archive, entries);

    Result r = RunCommand({"check", archive});
    EXPECT_EQ(r.status, 1);
    for (const auto& [name, bytes] : broken)
        EXPECT_NE(r.out.find("cannot decode " + name + ": "), std::string::npos) << name << "\n" << r.out;
    // Exactly those: every good picture, sound and bitmap decodes.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n') - 1, std::ptrdiff_t(broken.size())) << r.out;
    EXPECT_NE(r.out.find("pic\\kot.jpg: JPEG"), std::string::npos) << r.out;  // the decoder's own reason
}

TEST(CheckCommand, ReportsTheEntriesExtractWouldRefuse) {
    TempDir tmp;
    auto entries = CompleteArchive(kPairs, kCollections);
    // The first name climbs out of the target folder. The other two differ as names, but lead to
    // the same file once the "." component is dropped.
    entries.push_back({"..\\evil.txt", "x", 1});
    entries.push_back({"a\\.\\b.txt", "x", 1});
    entries.push_back({"a\\b.txt", "y", 1});
    const std::string archive = (tmp / "a.dat").string();
    WriteArchiveFile(archive, entries);
    Result r = RunCommand({"check", archive});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("extract would refuse \"..\\evil.txt\": it holds a \"..\" component"), std::string::npos)
        << r.out;
    // a\.\b.txt sorts first, so a\b.txt is the one refused.
    EXPECT_NE(r.out.find("extract would refuse \"a\\b.txt\": the entry \"a\\.\\b.txt\" is extracted to the same file"),
              std::string::npos)
        << r.out;
    // Two and not three: of the names that collide, only the later one counts as a problem.
    EXPECT_NE(r.out.find(": 2 problems\n"), std::string::npos) << r.out;
}

// Names from an archive reach the terminal with their control bytes escaped and cut when long.
TEST(CheckCommand, NamesInFindingsAreEscapedAndCutWhenLong) {
    TempDir tmp;
    const std::string longName = std::string(10000, 'n') + ".txt";
    std::string upper = longName;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return static_cast<char>(std::toupper(c)); });
    // Two pairs of names that differ only in letter case, which the writer would refuse.
    std::vector<RawRecord> records = {
        {longName, 0, 1, 1}, {upper, 0, 1, 1}, {"x\x1b]0;title\x07.txt", 0, 1, 1}, {"X\x1b]0;title\x07.txt", 0, 1, 1}};
    // The offsets can be filled in only when all records exist, because the directory's size
    // depends on them. All four point at the same place, the single data byte right after the
    // directory.
    for (RawRecord& r : records) r.offset = static_cast<int32_t>(RawDirectorySize(records));
    const std::string archive = (tmp / "a.dat").string();
    WriteFile(archive, RawArchiveBytes(4, records, "x"));
    // The two commands report on different streams: "check" puts its findings on standard output,
    // while "list" keeps that for the listing and uses standard error.
    for (const std::vector<std::string>& command : {std::vector<std::string>{"check", archive}, {"list", archive}}) {
        Result r = RunCommand(command);
        const std::string findings = command[0] == "check" ? r.out : r.err;
        EXPECT_EQ(findings.find('\x1b'), std::string::npos) << command[0];
        // The doubled backslashes stand for single ones in the output: the escape byte must appear
        // as the four visible characters \x1B.
        EXPECT_NE(findings.find("x\\x1B]0;title\\x07.txt"), std::string::npos) << command[0] << "\n" << findings;
        EXPECT_NE(findings.find("n... (10004 characters)"), std::string::npos) << command[0] << "\n" << findings;
        // Measures each line that ends in a line feed. The limit of 600 is far below the 10004
        // characters of one name, so a single uncut name would break it.
        size_t longest = 0, start = 0;
        for (size_t end; (end = findings.find('\n', start)) != std::string::npos; start = end + 1)
            longest = std::max(longest, end - start);
        EXPECT_LT(longest, 600u) << command[0];
        if (command[0] == "list") {
            EXPECT_NE(r.out.find(longName + "\t"), std::string::npos);  // in full, for scripts
        }
    }
}

}  // namespace
