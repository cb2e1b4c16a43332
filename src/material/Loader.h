#pragma once
#include <cstdint>
#include <vector>

#include "archive/RESDATFILE.h"
#include "material/Tolvamirclasses.h"

// What the material loader tells the settings form: how many levels each material kind has. The
// form keeps both counts, and the start-level spin UDPoziom offers their sum as its maximum (a
// 16-bit value on the form's side).
class LevelCountSink {
public:
    virtual ~LevelCountSink() = default;
    virtual void SetLevelCounts(int32_t pairLevelCount, int32_t collectionLevelCount) = 0;
};

// The two material files inside the archive.
inline constexpr const char* kPairsMaterialFile = "tolvamir1.txt";
inline constexpr const char* kCollectionsMaterialFile = "tolvamir2.txt";
// Characters a material line may hold, its line feed not counted.
inline constexpr size_t kMaxMaterialLine = 998;

// Reads the "Pary" levels from "tolvamir1.txt" and then the "Kolekcje" levels from
// "tolvamir2.txt" into `material` (pairs levels first, one mapping entry per level, kind order
// [0, 1]), sets the two level counts, and appends one 0 to `elementUsed` per element built. Meant
// for an empty material, once. Every new level is reported to `counts` (may be null): while the
// pairs file is read as (pairs so far, 0), while the collections file is read as (pairs, collections
// so far). Progress and failures go to the module log.
//
// Line format: the level number left-aligned in a four-character field, then the words from the
// fifth character on: a pairs line holds the first word and, after its first space, the second one
// (which may contain spaces); a collections line holds one to six words separated by spaces. A
// higher level number than the file has opened so far opens exactly the next level; every other
// line goes into the level opened last. Positions of a set beyond its count are left empty.
//
// True when both files were read to their end and hold at least one level between them. False
// when neither holds a level (logged with both file names), when either file is missing (nothing
// is changed), or when a file cannot be read: a level number that is not an integer, a line longer
// than kMaxMaterialLine characters, or a file reaching past the end of the archive. What was built
// before the error stays. A collections line with more than six words keeps its first six; a line
// before the first level of its file (a level number below 1) is not stored, though its elements
// use up their ids.
bool LoadMaterial(const RESDATFILE& archive, CVektorPoziomow& material, int32_t& pairLevelCount,
                  int32_t& collectionLevelCount, std::vector<int32_t>& elementUsed, LevelCountSink* counts);
