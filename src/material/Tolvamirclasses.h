#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The exercise material: elements (words) grouped into task sets, sets grouped into difficulty
// levels, the levels of both material kinds in one container. All types are plain values: copying
// copies everything, and every query that hands out a set or a level hands out a copy.

// Material kinds.
constexpr int32_t kKindPairs = 0;        // "Pary": two words per set
constexpr int32_t kKindCollections = 1;  // "Kolekcje": up to six words per set

// One word: its caption, its picture ("pic\" + picture + ".jpg") and its recording
// ("wav\" + sound + ".wav"). All texts are CP1250.
class CElement {
public:
    int32_t id = -1;  // running number over the whole material in load order; -1 empty
    std::string word;
    std::string picture;
    std::string sound;

    // id -1 and the three texts empty, as a newly constructed element.
    void ClearElement();
};

// The words shown together in one task.
class CZestaw {
public:
    static constexpr int32_t kMaxElements = 6;

    int32_t id = -1;  // running number of the stored sets over the whole material
    std::array<CElement, kMaxElements> elements;
    int32_t count = 0;  // elements[0 .. count-1] belong to the set; the rest is never read

    // Clears all six elements and sets count to 0; id is kept.
    void ClearSet();
};

// One difficulty level: its sets in file order and the record of the sets drawn so far.
class CPoziom {
public:
    std::vector<CZestaw> sets;
    std::vector<int32_t> usedSets;  // set indices drawn since the record was last cleared

    // Empties usedSets; sets are kept.
    void ClearLevel();
};

// One step of the global level scale: which level follows at this position, and its kind.
class CMapowania {
public:
    int32_t level = 0;  // index into CVektorPoziomow::levels
    int32_t kind = kKindPairs;

    CMapowania() = default;
    CMapowania(int32_t level_, int32_t kind_) : level(level_), kind(kind_) {}
};

// The whole material. After loading, levels holds the pairs levels first, then the collections
// levels; mapping has one entry per level (scale position p is global level number p + 1);
// kindOrder lists the kinds in the order the mapping is grouped by.
//
// "Level" below is an index into levels, "position" an index into mapping, "set index" a position
// in a level's sets. Queries given a level or position outside the container answer as for an
// empty level (0 sets, nothing used) and change nothing.
class CVektorPoziomow {
public:
    std::vector<CPoziom> levels;
    std::vector<CMapowania> mapping;
    std::vector<int32_t> kindOrder;

    // Number of sets of the level; 0 for a level outside the container.
    int32_t SetCount(int32_t level) const;
    // A copy of set setIndex of the level. A set index outside the level's sets reads as set 0;
    // a level outside the container or without sets gives a cleared set (count 0).
    CZestaw GetSet(int32_t setIndex, int32_t level) const;
    // A copy of the level, its drawn-set record included. A level outside the container reads as
    // level 0; an empty container gives an empty level.
    CPoziom GetLevel(int32_t level) const;

    // The drawn-set record of a level.
    // Sets of the level minus the entries of its record (duplicates count twice).
    int32_t RemainingSets(int32_t level) const;
    void ClearUsedSets(int32_t level);
    // Appends setIndex to the level's record; neither the index nor duplicates are checked.
    void MarkSetUsed(int32_t level, int32_t setIndex);
    bool IsSetUsed(int32_t setIndex, int32_t level) const;

    // The level at a scale position; 0 for a position outside the mapping.
    int32_t LevelAtPosition(int32_t position) const;
    // The first scale position naming the level; 0 when none does.
    int32_t PositionOfLevel(int32_t level) const;

    // Building, used by the material loader.
    // Appends a copy; always true.
    bool AddLevel(const CPoziom& level);
    // Appends a copy of the set to the level's sets; false and nothing stored when the level is
    // outside the container.
    bool AddSet(int32_t level, const CZestaw& set);
    // The same, taking the set over instead of copying it (left as a moved-from set when stored).
    bool AddSet(int32_t level, CZestaw&& set);
    void AddMapping(int32_t level, int32_t kind);
    // Replaces kindOrder by the integers of a ";"-separated list such as "0; 1;". Throws
    // EConvertError for an item that is not an integer (an empty item included); kindOrder then
    // holds the items read before it.
    void SetKindOrder(const std::string& text);
    // Regroups mapping by kindOrder, keeping the order within each kind; entries of a kind not in
    // kindOrder are dropped.
    void ApplyKindOrder();
};

// The material kind of a level from the two level counts alone: 0 pairs below pairLevelCount
// (negative levels included), 1 collections below pairLevelCount + collectionLevelCount, else -1.
int32_t KindOfLevel(int32_t level, int32_t pairLevelCount, int32_t collectionLevelCount);
