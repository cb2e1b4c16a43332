/*
 * Checks the in-memory store of training material: levels holding sets of word elements, a record
 * per level of sets already drawn, and a mapping from scale positions to levels. The fixture fills
 * one container level by level and then orders its mapping by kind, so the queries run on known
 * ids and counts. Tests outside the fixture cover the value types, the parsing of the kind order
 * and the regrouping of a hand-made mapping. Much of the checking concerns indexes outside the
 * container, where the answer differs per method: level zero, a cleared set, zero or false.
 */
#include "material/Tolvamirclasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/Exception.h"

namespace {

// Builds a set whose elements carry the same text as word, picture and sound. The counter is
// passed by reference, so element ids run on from one set to the next. The number of words is not
// checked against the room in the element array.
CZestaw MakeSet(int32_t id, const std::vector<std::string>& words, int32_t& nextElement) {
    CZestaw set;
    set.id = id;
    for (const std::string& w : words) {
        CElement& e = set.elements[set.count++];
        e.id = nextElement++;
        e.word = e.picture = e.sound = w;
    }
    return set;
}

// Two pairs levels (3 sets and 1 set) and one collections level (2 sets), mapped in load order,
// as the loader leaves them.
class MaterialTest : public ::testing::Test {
protected:
    void SetUp() override {
        int32_t element = 0, set = 0;
        // Set ids run across levels: 0 to 2 in the first, 3 in the second, 4 and 5 in the third.
        // Element ids do the same, ending at 14.
        const std::vector<std::vector<std::vector<std::string>>> levels = {
            {{"kot", "kos"}, {"dom", "tom"}, {"pies", "bies"}},
            {{"góra", "kura"}},
            {{"las", "lis", "lód"}, {"rak", "mak", "hak", "bak"}},
        };
        for (size_t l = 0; l < levels.size(); ++l) {
            // The level has to exist before its sets are added, since AddSet refuses an index
            // outside the container.
            ASSERT_TRUE(material.AddLevel(CPoziom{}));
            for (const auto& words : levels[l])
                ASSERT_TRUE(material.AddSet(static_cast<int32_t>(l), MakeSet(set++, words, element)));
            material.AddMapping(static_cast<int32_t>(l), l < 2 ? kKindPairs : kKindCollections);
        }
        // Pairs before collections matches the load order, so each position starts out equal to
        // its level index.
        material.SetKindOrder("0; 1;");
        material.ApplyKindOrder();
    }

    CVektorPoziomow material;
    // Number of levels in the fixture, and so the first index past the end.
    const int32_t n = 3;
};

TEST(MaterialTypes, NewAndClearedValuesAreEmpty) {
    CElement e;
    EXPECT_EQ(e.id, -1);
    e = {7, "kot", "kot", "kot"};
    e.ClearElement();
    EXPECT_EQ(e.id, -1);
    EXPECT_TRUE(e.word.empty() && e.picture.empty() && e.sound.empty());

    int32_t next = 0;
    CZestaw set = MakeSet(12, {"a", "b", "c"}, next);
    set.ClearSet();
    EXPECT_EQ(set.id, 12);  // kept
    EXPECT_EQ(set.count, 0);
    for (const CElement& x : set.elements) EXPECT_TRUE(x.id == -1 && x.word.empty());

    CPoziom level;
    level.sets.push_back(set);
    // The record holds set indexes and may repeat one. Clearing the level empties this record but
    // leaves its sets in place.
    level.usedSets = {0, 0};
    level.ClearLevel();
    EXPECT_TRUE(level.usedSets.empty());
    EXPECT_EQ(level.sets.size(), 1u);

    const CVektorPoziomow empty;
    EXPECT_TRUE(empty.levels.empty() && empty.mapping.empty() && empty.kindOrder.empty());
}

TEST_F(MaterialTest, SetCountIsZeroOutsideTheContainer) {
    const std::pair<int32_t, int32_t> cases[] = {{-1, 0}, {0, 3},         {1, 1},        {2, 2},
                                                 {n, 0},  {INT32_MIN, 0}, {INT32_MAX, 0}};
    for (auto [level, count] : cases) EXPECT_EQ(material.SetCount(level), count) << level;
}

TEST_F(MaterialTest, GetSetFallsBackToSetZeroOrAClearedSet) {
    struct Case {
        int32_t setIndex, level, id, count;
    };
    const Case cases[] = {
        {2, 0, 2, 2},  {0, 1, 3, 2},   {1, 2, 5, 4},
        {7, 0, 0, 2},  {-1, 0, 0, 2},  {3, 0, 0, 2},  // set index outside the level: set 0
        {0, n, -1, 0}, {0, -1, -1, 0},                // level outside the container: cleared set
    };
    for (const Case& c : cases) {
        const CZestaw set = material.GetSet(c.setIndex, c.level);
        EXPECT_EQ(set.id, c.id) << c.setIndex << "," << c.level;
        EXPECT_EQ(set.count, c.count) << c.setIndex << "," << c.level;
    }
    const CZestaw set = material.GetSet(1, 2);
    EXPECT_EQ(set.elements[3].word, "bak");
    EXPECT_EQ(set.elements[3].id, 14);

    // The new level has index 3 and no sets, so even the fallback to set zero finds nothing to
    // copy.
    material.AddLevel(CPoziom{});
    const CZestaw none = material.GetSet(0, 3);  // a level without sets
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.elements[0].id, -1);
}

TEST_F(MaterialTest, CopiesHandedOutAreIndependent) {
    CZestaw set = material.GetSet(0, 0);
    set.elements[0].word = "zmiana";
    set.count = 1;
    EXPECT_EQ(material.GetSet(0, 0).elements[0].word, "kot");
    EXPECT_EQ(material.GetSet(0, 0).count, 2);

    CPoziom level = material.GetLevel(0);
    level.usedSets.push_back(1);
    level.sets.clear();
    // Still 3 - 0: neither the extra mark nor the removal of the sets in the copy reached the
    // container.
    EXPECT_EQ(material.RemainingSets(0), 3);
    EXPECT_FALSE(material.IsSetUsed(1, 0));
}

TEST_F(MaterialTest, GetLevelReadsLevelZeroOutsideTheContainer) {
    // MarkSetUsed takes the level first and the set second, while IsSetUsed and GetSet take the
    // set first. This marks set 1 of level 0, which makes level zero recognisable in the copies
    // below.
    material.MarkSetUsed(0, 1);
    for (int32_t level : {n, -1, 0}) {
        const CPoziom copy = material.GetLevel(level);
        EXPECT_EQ(copy.sets.size(), 3u) << level;
        EXPECT_EQ(copy.usedSets, std::vector<int32_t>{1}) << level;
    }
    EXPECT_EQ(material.GetLevel(2).sets.size(), 2u);

    // Without a single level there is no level zero to fall back on, so the result is an empty
    // level.
    const CPoziom empty = CVektorPoziomow{}.GetLevel(0);
    EXPECT_TRUE(empty.sets.empty() && empty.usedSets.empty());
}

TEST_F(MaterialTest, DrawnSetRecordCountsEveryMark) {
    material.MarkSetUsed(0, 2);
    EXPECT_TRUE(material.IsSetUsed(2, 0));
    EXPECT_FALSE(material.IsSetUsed(0, 0));
    EXPECT_FALSE(material.IsSetUsed(2, 1));  // the record belongs to one level
    EXPECT_EQ(material.RemainingSets(0), 2);
    EXPECT_EQ(material.RemainingSets(2), 2);

    material.ClearUsedSets(0);
    EXPECT_EQ(material.RemainingSets(0), 3);
    EXPECT_FALSE(material.IsSetUsed(2, 0));

    // Neither duplicates nor the set index are checked.
    material.MarkSetUsed(0, 2);
    material.MarkSetUsed(0, 2);
    // Three sets less two marks gives 1, although just one distinct set was drawn.
    EXPECT_EQ(material.RemainingSets(0), 1);
    material.MarkSetUsed(1, 99);
    EXPECT_TRUE(material.IsSetUsed(99, 1));
    // The level has one set, so the mark for the nonexistent set 99 uses up its whole remainder: 1
    // - 1 = 0.
    EXPECT_EQ(material.RemainingSets(1), 0);
}

TEST_F(MaterialTest, RecordOperationsOutsideTheContainerActAsOnAnEmptyLevel) {
    material.MarkSetUsed(1, 0);
    for (int32_t level : {-1, n, INT32_MAX}) {
        material.MarkSetUsed(level, 0);
        material.ClearUsedSets(level);
        EXPECT_EQ(material.RemainingSets(level), 0) << level;
        EXPECT_FALSE(material.IsSetUsed(0, level)) << level;
    }
    // Nothing inside the container changed.
    EXPECT_TRUE(material.IsSetUsed(0, 1));
    // Unlike GetLevel, these operations must not fall back to level zero; a mark redirected there
    // would show up here.
    for (int32_t level : {0, 2}) EXPECT_TRUE(material.GetLevel(level).usedSets.empty()) << level;
}

TEST_F(MaterialTest, KindOfLevelFollowsTheLevelCounts) {
    // With two pairs levels and one collections level, indexes below 2 give kind 0, index 2 gives
    // kind 1 and anything from 3 up gives -1. Negative indexes count as kind 0 too.
    const std::pair<int32_t, int32_t> cases[] = {{0, 0},  {1, 0},         {2, 1},         {3, -1},
                                                 {-1, 0}, {INT32_MIN, 0}, {INT32_MAX, -1}};
    for (auto [level, kind] : cases) EXPECT_EQ(KindOfLevel(level, 2, 1), kind) << level;
    EXPECT_EQ(KindOfLevel(0, 0, 2), 1);
    EXPECT_EQ(KindOfLevel(0, 0, 0), -1);
}

TEST_F(MaterialTest, LevelsAndPositionsTranslateThroughTheMapping) {
    ASSERT_EQ(material.mapping.size(), 3u);
    for (int32_t p = 0; p < n; ++p) {
        EXPECT_EQ(material.LevelAtPosition(p), p);
        EXPECT_EQ(material.PositionOfLevel(p), p);
    }
    // Zero is also the position of a real level, so the caller cannot tell a missing level from
    // the first one.
    EXPECT_EQ(material.PositionOfLevel(n), 0);  // not in the mapping
    EXPECT_EQ(material.PositionOfLevel(-1), 0);
    EXPECT_EQ(material.LevelAtPosition(n), 0);
    EXPECT_EQ(material.LevelAtPosition(-1), 0);

    // Collections first: the scale becomes 2, 0, 1.
    material.SetKindOrder("1;0");
    material.ApplyKindOrder();
    const int32_t levels[] = {2, 0, 1};
    for (int32_t p = 0; p < n; ++p) {
        EXPECT_EQ(material.LevelAtPosition(p), levels[p]);
        EXPECT_EQ(material.PositionOfLevel(levels[p]), p);
    }
}

TEST_F(MaterialTest, PositionOfLevelAnswersTheFirstMatch) {
    // Level 1 now stands at positions 1 and 3; the search answers the lower.
    material.AddMapping(1, kKindPairs);
    EXPECT_EQ(material.PositionOfLevel(1), 1);
}

TEST_F(MaterialTest, AddSetRejectsALevelOutsideTheContainer) {
    int32_t next = 100;
    const CZestaw set = MakeSet(9, {"x", "y"}, next);
    EXPECT_FALSE(material.AddSet(n, set));
    EXPECT_FALSE(material.AddSet(-1, set));
    // 3 + 1 + 2 as before: the refused set was not put into another level.
    EXPECT_EQ(material.SetCount(0) + material.SetCount(1) + material.SetCount(2), 6);
    EXPECT_TRUE(material.AddSet(1, set));
    EXPECT_EQ(material.GetSet(1, 1).id, 9);
}

TEST(KindOrder, ParsesSemicolonSeparatedIntegers) {
    struct Case {
        const char* text;
        std::vector<int32_t> order;
    };
    // A closing semicolon is optional, blanks around numbers are ignored and repeated kinds are
    // kept.
    const Case cases[] = {
        {"0; 1;", {0, 1}}, {"1;0", {1, 0}}, {" 1 ; 0 ; ", {1, 0}}, {"0", {0}}, {"0;1;1", {0, 1, 1}},
    };
    for (const Case& c : cases) {
        CVektorPoziomow m;
        // The old entry must vanish, which shows that parsing replaces the order instead of
        // appending to it.
        m.kindOrder = {7};
        m.SetKindOrder(c.text);
        EXPECT_EQ(m.kindOrder, c.order) << c.text;
    }
    // An empty piece is tolerated just after the last number; between numbers, or with no number
    // at all, it fails like text does.
    for (const char* bad : {"0;;1", "", ";", "a;", "0; x;"}) {
        CVektorPoziomow m;
        EXPECT_THROW(m.SetKindOrder(bad), EConvertError) << bad;
    }
}

TEST(KindOrder, RegroupsTheMappingAndDropsUnlistedKinds) {
    CVektorPoziomow m;
    m.AddMapping(0, 1);
    m.AddMapping(1, 0);
    m.AddMapping(2, 1);
    m.AddMapping(3, 2);
    m.SetKindOrder("0;1;");
    m.ApplyKindOrder();
    ASSERT_EQ(m.mapping.size(), 3u);
    // Kind 0 comes first with level 1, then kind 1 with levels 0 and 2 in their earlier relative
    // order. Level 3 has the unlisted kind 2 and drops out, leaving three entries.
    const int32_t levels[] = {1, 0, 2};
    for (size_t p = 0; p < 3; ++p) EXPECT_EQ(m.mapping[p].level, levels[p]);
    EXPECT_EQ(m.mapping[0].kind, 0);
    EXPECT_EQ(m.mapping[2].kind, 1);
}

}  // namespace
