/*
 * Checks LoadMaterial, which turns the two text files of a material archive into levels of word
 * sets, the pairs first and the collections after them. Load() and LoadEntries() pack texts into
 * an archive in a temporary folder and pass it to LoadFrom(), which runs one load and gathers what
 * it leaves behind in a Loaded: result, material, counters, reports to the form and log records.
 * The tests compare these with nested lists of words, where Pl() turns UTF-8 literals into the
 * CP1250 of the files. Two tables hold the cases for the line format and for files that cannot be
 * read.
 */
#include "material/Loader.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/archive/ArchiveTestSupport.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Testing.h"

namespace {

using tvxtest::TempDir;
using Words = std::vector<std::string>;  // one set: the words of elements[0 .. count-1]
using Level = std::vector<Words>;
using Levels = std::vector<Level>;
using Counts = std::pair<int32_t, int32_t>;

// The settings form's side: every report the loader sends.
class RecordingSink : public LevelCountSink {
public:
    // Keeps the reports in the order they came, so a test can check the steps on the way and not
    // just the final counts.
    void SetLevelCounts(int32_t pairs, int32_t collections) override { calls.emplace_back(pairs, collections); }
    std::vector<Counts> calls;
};

// What one LoadMaterial call left behind.
struct Loaded {
    bool ok = false;
    CVektorPoziomow material;
    int32_t pairLevelCount = 0;
    int32_t collectionLevelCount = 0;
    // One entry per element id handed out, zero after a load.
    std::vector<int32_t> elementUsed;
    std::vector<Counts> counts;
    std::vector<std::string> log;

    // Reduces the material to its words so that it can be compared with a literal in one step.
    // Inside this struct the method hides the alias of the same name, which is why the alias is
    // written ::Words below.
    Levels Words() const {
        Levels levels;
        for (const CPoziom& l : material.levels) {
            Level sets;
            for (const CZestaw& s : l.sets) {
                ::Words words;
                // Goes by count, not by the size of the array: a set has room for kMaxElements,
                // and the positions past count hold no word.
                for (int32_t i = 0; i < s.count; ++i) words.push_back(s.elements[i].word);
                sets.push_back(words);
            }
            levels.push_back(sets);
        }
        return levels;
    }
};

const std::string kStartPairs = Pl("Rozpoczęcie ładowania zasobów (Pary).");
const std::string kDonePairs = Pl("Ładowanie zasobów zakończone pomyślnie (Pary).");
const std::string kFailedPairs = Pl("Wystąpił błąd przy ładowaniu zasobów (Pary).");
const std::string kStartCollections = Pl("Rozpoczęcie ładowania zasobów (Kolekcje).");
const std::string kDoneCollections = Pl("Ładowanie zasobów zakończone pomyślnie (Kolekcje).");
const std::string kFailedCollections = Pl("Wystąpił błąd przy ładowaniu zasobów (Kolekcje).");
const std::string kMissing = Pl("Wystąpił błąd przy ładowaniu zasobów.");
// Must stay below the texts it is built from: objects in one source file are initialised in the
// order of their definition, and earlier it would copy empty strings.
const std::vector<std::string> kSuccessLog = {kStartPairs, kDonePairs, kStartCollections, kDoneCollections};

class LoaderTest : public ::testing::Test {
protected:
    // Texts in UTF-8, stored in CP1250 as the material files are.
    Loaded Load(const std::string& pairs, const std::string& collections) {
        return LoadEntries({{"tolvamir1.txt", Pl(pairs)}, {"tolvamir2.txt", Pl(collections)}});
    }
    Loaded LoadEntries(const std::vector<ArchiveEntryIn>& entries) {
        // The opened archive lasts until the end of this statement, so it outlives the load.
        return LoadFrom(*tvxtest::OpenArchive(dir_, entries));
    }
    Loaded LoadFrom(const RESDATFILE& archive) {
        Loaded r;
        RecordingSink sink;
        // The log belongs to the fixture and grows over the loads of a test. Remembering its
        // length lets the erase below drop the earlier records: after one successful load of four
        // records, the next load's begin at index 4.
        const size_t before = log_.Records().size();
        r.ok = LoadMaterial(archive, r.material, r.pairLevelCount, r.collectionLevelCount, r.elementUsed, &sink);
        r.counts = sink.calls;
        // The records this load wrote.
        r.log = log_.Records();
        r.log.erase(r.log.begin(), r.log.begin() + static_cast<std::ptrdiff_t>(before));
        return r;
    }

    HeadlessApp app_;
    TempDir dir_{"tvx_loader"};
    // Built from dir_, so it has to be declared after it; it is then also destroyed before the
    // folder.
    tvxtest::CapturedLog log_{dir_};
};

TEST_F(LoaderTest, LoadsTheWorkedExample) {
    const Loaded r = Load("1   kot kos\n1   dom tom\n\n2   góra kura\n", "1   las lis lód\n1   rak mak hak bak\n");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.log, kSuccessLog);
    EXPECT_EQ(r.Words(), (Levels{{{"kot", "kos"}, {"dom", "tom"}},
                                 {{Pl("góra"), "kura"}},
                                 {{"las", "lis", Pl("lód")}, {"rak", "mak", "hak", "bak"}}}));
    EXPECT_EQ(r.pairLevelCount, 2);
    EXPECT_EQ(r.collectionLevelCount, 1);
    // The form hears of every level as it is opened; the last report makes UDPoziom's maximum 3.
    EXPECT_EQ(r.counts, (std::vector<Counts>{{1, 0}, {2, 0}, {2, 1}}));
    // Three pairs and collections of 3 and 4 words make 3 * 2 + 3 + 4 = 13 elements.
    EXPECT_EQ(r.elementUsed, std::vector<int32_t>(13, 0));

    // Set ids and element ids run on over both files; the three texts of an element are its word.
    std::vector<int32_t> setIds, elementIds;
    for (const CPoziom& l : r.material.levels)
        for (const CZestaw& s : l.sets) {
            setIds.push_back(s.id);
            for (int32_t i = 0; i < s.count; ++i) {
                elementIds.push_back(s.elements[i].id);
                EXPECT_EQ(s.elements[i].picture, s.elements[i].word);
                EXPECT_EQ(s.elements[i].sound, s.elements[i].word);
            }
        }
    EXPECT_EQ(setIds, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(elementIds, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

    ASSERT_EQ(r.material.mapping.size(), 3u);
    for (int32_t p = 0; p < 3; ++p) {
        EXPECT_EQ(r.material.mapping[p].level, p);
        EXPECT_EQ(r.material.mapping[p].kind, p < 2 ? kKindPairs : kKindCollections);
    }
    // Filled by a load that succeeds; after a file that cannot be read the list is expected to be
    // empty.
    EXPECT_EQ(r.material.kindOrder, (std::vector<int32_t>{0, 1}));
    for (const CPoziom& l : r.material.levels) EXPECT_TRUE(l.usedSets.empty());
}

struct LineCase {
    const char* what;
    std::string pairs, collections;
    // The pairs levels followed by the collections levels, in UTF-8; the test converts the words
    // before comparing.
    Levels levels;
    Counts counts;  // pairLevelCount, collectionLevelCount
};

// The level number ends at the first space, but the words start at the fifth character, so "1 kot
// kos" loses "ko" and yields "t" and "kos". A line opens one new level when its number exceeds the
// levels its file has opened so far: for 1, 3, 3 that is 1 > 0, 3 > 1 and 3 > 2, three levels.
// Otherwise it joins the level opened last, or is dropped if there is none yet. A pair is split at
// its first space, and a single word becomes the second one.
const LineCase kLineCases[] = {
    {"levels 1, 1, 2, 2, 3",
     "1   a b\n1   c d\n2   e f\n2   g h\n3   i j\n",
     "",
     {{{"a", "b"}, {"c", "d"}}, {{"e", "f"}, {"g", "h"}}, {{"i", "j"}}},
     {3, 0}},
    {"a jump in the numbering opens one level per line",
     "1   a b\n3   c d\n3   e f\n",
     "",
     {{{"a", "b"}}, {{"c", "d"}}, {{"e", "f"}}},
     {3, 0}},
    {"a lower number goes into the level opened last",
     "1   a b\n2   c d\n1   e f\n",
     "",
     {{{"a", "b"}}, {{"c", "d"}, {"e", "f"}}},
     {2, 0}},
    {"the second word of a pair may hold spaces", "1   kot w butach\n", "", {{{"kot", "w butach"}}}, {1, 0}},
    {"a pair of one word starts with an empty word", "1   kot\n", "", {{{"", "kot"}}}, {1, 0}},
    {"a line with only its level number", "1   \n", "1    \n", {{{"", ""}}, {{""}}}, {1, 1}},
    {"collection words separated by several spaces", "", "1   las   lis  lód\n", {{{"las", "lis", "lód"}}}, {0, 1}},
    {"a level field narrower than four characters",
     "1 kot kos\n",
     "1 las lis\n",
     {{{"t", "kos"}}, {{"s", "lis"}}},
     {1, 1}},
    {"a line of one character", "1\n", "1\n", {{{"", ""}}, {{""}}}, {1, 1}},
    {"a last line without a line feed",
     "1   a b\n1   c d",
     "1   e f g",
     {{{"a", "b"}, {"c", "d"}}, {{"e", "f", "g"}}},
     {1, 1}},
    {"carriage returns and blanks around a line",
     "1   a b\r\n  \r\n\t\r\n1   c  d  \r\n",
     "",
     {{{"a", "b"}, {"c", "d"}}},
     {1, 0}},
    {"a collection keeps its first six words", "", "1   a b c d e f g h\n", {{{"a", "b", "c", "d", "e", "f"}}}, {0, 1}},
    {"collections levels follow three pairs levels",
     "1   a b\n2   c d\n3   e f\n",
     "1   g h\n",
     {{{"a", "b"}}, {{"c", "d"}}, {{"e", "f"}}, {{"g", "h"}}},
     {3, 1}},
    {"a line below level 1 before the first level is not stored",
     "0   a b\n1   c d\n",
     "-2147483648 x\n1   e f\n",
     {{{"c", "d"}}, {{"e", "f"}}},
     {1, 1}},
};

TEST_F(LoaderTest, BuildsLevelsFromTheLines) {
    for (const LineCase& c : kLineCases) {
        SCOPED_TRACE(c.what);
        const Loaded r = Load(c.pairs, c.collections);
        ASSERT_TRUE(r.ok);
        // The table is constant, so the conversion to CP1250 works on a copy.
        Levels expected = c.levels;
        for (Level& l : expected)
            for (Words& s : l)
                for (std::string& w : s) w = Pl(w);
        EXPECT_EQ(r.Words(), expected);
        EXPECT_EQ(Counts(r.pairLevelCount, r.collectionLevelCount), c.counts);
        EXPECT_EQ(r.material.mapping.size(), c.levels.size());
        // Without a level there is no report, and back() must not be called on an empty list.
        if (!c.levels.empty()) {
            EXPECT_EQ(r.counts.back(), c.counts);
        }
    }
}

TEST_F(LoaderTest, TheFirstCollectionsLevelComesAfterThePairsLevels) {
    // The collections file numbers its own levels from 1 again; its first one lands at position 3,
    // right after the three pairs levels at 0 to 2.
    const Loaded r = Load("1   a b\n2   c d\n3   e f\n", "1   g h\n");
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.material.levels.size(), 4u);
    ASSERT_EQ(r.material.levels[3].sets.size(), 1u);
    EXPECT_EQ(r.material.levels[3].sets[0].elements[0].word, "g");
    EXPECT_EQ(r.material.mapping[3].level, 3);
    EXPECT_EQ(r.material.mapping[3].kind, kKindCollections);
    EXPECT_EQ(KindOfLevel(3, r.pairLevelCount, r.collectionLevelCount), kKindCollections);
    // UDPoziom's maximum becomes 3 + 1.
    EXPECT_EQ(r.counts.back(), Counts(3, 1));
}

TEST_F(LoaderTest, PositionsBeyondASetsCountHoldNoEarlierWords) {
    const Loaded r = Load("1   a b\n", "1   c d e f\n1   g h\n");
    ASSERT_TRUE(r.ok);
    // The pairs take level 0, so level 1 is the collections level and its set 1 is the line "g h".
    const CZestaw& second = r.material.levels[1].sets[1];
    EXPECT_EQ(second.count, 2);
    // The set before it had four words. If its "e" and "f" were carried over, they would show up
    // at positions 2 and 3 here.
    for (int32_t i = 2; i < CZestaw::kMaxElements; ++i) {
        EXPECT_EQ(second.elements[i].id, -1);
        EXPECT_TRUE(second.elements[i].word.empty());
        EXPECT_TRUE(second.elements[i].picture.empty());
    }
}

TEST_F(LoaderTest, AnUnstoredLineUsesUpElementIdsButNoSetId) {
    // "a" and "b" take the ids 0 and 1 although their line is dropped, so "c" and "d" get 2 and 3,
    // and elementUsed needs 4 entries for 2 stored words. The set id does not advance, so the
    // first stored set is still 0.
    const Loaded r = Load("0   a b\n1   c d\n", "");
    ASSERT_TRUE(r.ok);
    const CZestaw& set = r.material.levels[0].sets[0];
    EXPECT_EQ(set.id, 0);
    EXPECT_EQ(set.elements[0].id, 2);
    EXPECT_EQ(set.elements[1].id, 3);
    EXPECT_EQ(r.elementUsed.size(), 4u);
}

struct FailureCase {
    const char* what;
    std::string pairs, collections;
    std::vector<std::string> log;
    // Levels opened before the bad line, counted over both files.
    size_t levelsKept;
};

// 4 + 995 = 999 characters before the line feed, one more than a line may have.
const std::string kLongLine = "1   " + std::string(995, 'x') + "\n";

// A failure in the pairs file ends the load at once: the log has no record of the collections
// being started. A failure in the collections file leaves the pairs in place, so "2a" after one
// good line in each file keeps 1 + 1 = 2 levels. Nothing after the bad line is read either: the "2
// c d" behind the long line adds no level.
const FailureCase kFailures[] = {
    {"a pairs level number that is not a number", "1   a b\nx   c d\n", "1   e f\n", {kStartPairs, kFailedPairs}, 1},
    {"a collections level number that is not a number",
     "1   a b\n",
     "1   e f\n2a  g h\n",
     {kStartPairs, kDonePairs, kStartCollections, kFailedCollections},
     2},
    {"a level number beyond 32 bits", "99999999999 a b\n", "", {kStartPairs, kFailedPairs}, 0},
    {"a line longer than 998 characters", "1   a b\n" + kLongLine + "2   c d\n", "", {kStartPairs, kFailedPairs}, 1},
    {"a collections line longer than 998 characters",
     "1   a b\n",
     kLongLine,
     {kStartPairs, kDonePairs, kStartCollections, kFailedCollections},
     1},
};

TEST_F(LoaderTest, AFileThatCannotBeReadFailsTheLoadAndKeepsWhatWasBuilt) {
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(c.what);
        const Loaded r = Load(c.pairs, c.collections);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.log, c.log);
        EXPECT_EQ(r.material.levels.size(), c.levelsKept);
        EXPECT_TRUE(r.material.kindOrder.empty());
    }
}

TEST_F(LoaderTest, ALineOfExactly998CharactersIsRead) {
    const std::string word(992, 'x');  // 4 + 2 + 992 characters
    // The line feed does not count towards the limit: with it the line takes 999 bytes and is
    // still read.
    const Loaded r = Load("1   a " + word + "\n", "");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.Words(), (Levels{{{"a", word}}}));
}

TEST_F(LoaderTest, AMissingMaterialFileChangesNothing) {
    // Either file missing, then both. Both are looked for before any reading starts, so even with
    // tolvamir1.txt present the log holds the one error, without a start record, and no level is
    // built.
    const std::vector<std::vector<ArchiveEntryIn>> archives = {
        {{"tolvamir2.txt", "1   a b\n"}},
        {{"tolvamir1.txt", "1   a b\n"}},
        {{"pic\\kot.jpg", "..."}},
    };
    for (const auto& entries : archives) {
        const Loaded r = LoadEntries(entries);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.log, std::vector<std::string>{kMissing});
        EXPECT_TRUE(r.material.levels.empty());
        EXPECT_TRUE(r.material.mapping.empty());
        EXPECT_TRUE(r.elementUsed.empty());
        EXPECT_TRUE(r.counts.empty());
    }

    // An archive that does not exist can still be constructed; the load then fails with the same
    // record as for a missing entry.
    RESDATFILE absent(dir_.Path() + "/absent.dat");
    const Loaded r = LoadFrom(absent);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.log, std::vector<std::string>{kMissing});
}

TEST_F(LoaderTest, AMaterialFileReachingPastTheEndOfTheArchiveFailsThatFile) {
    const std::string pairs = "1   a b\n", collections = "1   c d\n2   e f\n";
    // The offsets start as 0 because they depend on the size of the directory, which is worked out
    // from these records. They are filled in next, the pairs text right behind the directory and
    // the collections text behind the pairs.
    std::vector<RawRecord> records = {{"tolvamir1.txt", 0, static_cast<int32_t>(pairs.size()), 1},
                                      {"tolvamir2.txt", 0, static_cast<int32_t>(collections.size()), 1}};
    records[0].offset = static_cast<int32_t>(RawDirectorySize(records));
    records[1].offset = records[0].offset + records[0].size;
    // The file ends inside the second line of the collections file.
    const std::string tail = pairs + collections.substr(0, 10);
    // The directory still gives the collections text its full 16 bytes, but 10 are written: the
    // first line of 8 and "2 " of the second. The pairs text is complete, so its part of the load
    // ends well.
    RESDATFILE archive(dir_.Write("cut.dat", RawArchiveBytes(2, records, tail)));
    const Loaded r = LoadFrom(archive);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.log, (std::vector<std::string>{kStartPairs, kDonePairs, kStartCollections, kFailedCollections}));
}

TEST_F(LoaderTest, MaterialWithoutASingleLevelFailsAndTheLogNamesTheFiles) {
    // The log drops the module's name from every text, so "tolvamir1.txt" appears as "1.txt".
    const std::string noLevel =
        Pl("Wystąpił błąd przy ładowaniu zasobów: pliki 1.txt i 2.txt "
           "nie zawierają żadnego poziomu.");
    struct Case {
        const char* what;
        std::string pairs, collections;
    };
    // Both files are read without an error in these cases, so the log shows two normal endings,
    // and the failure comes as a fifth record after them.
    const Case cases[] = {
        {"empty files", "", ""},
        {"blank lines", "\n   \n\r\n", "\n"},
        {"only level-0 lines", "0   a b\n0   c d\n", "0   e f g\n"},
        {"negative levels", "-1  a b\n", "-3  c d\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded r = Load(c.pairs, c.collections);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.log,
                  (std::vector<std::string>{kStartPairs, kDonePairs, kStartCollections, kDoneCollections, noLevel}));
    }
    // Zero-size entries.
    const Loaded r = LoadEntries({{"tolvamir1.txt", ""}, {"tolvamir2.txt", ""}});
    // An entry of size zero counts as present: the last record is the one about missing levels,
    // not the one for a missing file.
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.log.back(), noLevel);
    // One level in either file is enough.
    EXPECT_TRUE(Load("", "1   a b c\n").ok);
    EXPECT_TRUE(Load("1   a b\n", "").ok);
}

TEST_F(LoaderTest, WorksWithoutASettingsForm) {
    const auto archive = tvxtest::OpenArchive(dir_, {{"tolvamir1.txt", "1   a b\n"}, {"tolvamir2.txt", "1   c d\n"}});
    CVektorPoziomow material;
    int32_t pairs = 0, collections = 0;
    std::vector<int32_t> used;
    // The sink is optional: with a null pointer the load builds the same levels and just reports
    // to no one.
    EXPECT_TRUE(LoadMaterial(*archive, material, pairs, collections, used, nullptr));
    EXPECT_EQ(material.levels.size(), 2u);
}

}  // namespace
