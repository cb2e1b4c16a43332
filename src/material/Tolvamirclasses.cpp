/*
 * Holds the exercise material and answers queries on it by index. A level must be added before its
 * sets, because AddSet refuses an index that does not exist yet. ApplyKindOrder comes after
 * AddMapping and SetKindOrder, as it rebuilds the mapping from what both stored. The record of
 * drawn sets is shared state within each level: MarkSetUsed extends it, RemainingSets and
 * IsSetUsed read it, and ClearUsedSets empties it so that the sets count as undrawn again.
 */
#include "material/Tolvamirclasses.h"

#include <algorithm>

#include "toolkit/SysUtils.h"

namespace {

// Whitespace is every character from 0 to 32.
std::string Trimmed(const std::string& s) {
    // The cast matters for CP1250 letters above 127: as a signed char they would be negative and
    // pass for whitespace.
    auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b])) ++b;
    while (e > b && isSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

}  // namespace

void CElement::ClearElement() {
    id = -1;
    word.clear();
    picture.clear();
    sound.clear();
}

void CZestaw::ClearSet() {
    for (CElement& e : elements) e.ClearElement();
    count = 0;
}

void CPoziom::ClearLevel() {
    usedSets.clear();
}

int32_t CVektorPoziomow::SetCount(int32_t level) const {
    if (level < 0 || static_cast<size_t>(level) >= levels.size()) return 0;
    return static_cast<int32_t>(levels[level].sets.size());
}

CZestaw CVektorPoziomow::GetSet(int32_t setIndex, int32_t level) const {
    const int32_t n = SetCount(level);
    if (n == 0) return CZestaw{};
    if (setIndex < 0 || setIndex >= n) setIndex = 0;
    return levels[level].sets[setIndex];
}

CPoziom CVektorPoziomow::GetLevel(int32_t level) const {
    if (levels.empty()) return CPoziom{};
    if (level < 0 || static_cast<size_t>(level) >= levels.size()) level = 0;
    return levels[level];
}

int32_t CVektorPoziomow::RemainingSets(int32_t level) const {
    if (level < 0 || static_cast<size_t>(level) >= levels.size()) return 0;
    const CPoziom& l = levels[level];
    // Both sizes become signed before the subtraction, so a record longer than the set list gives
    // a negative number instead of wrapping: 2 sets with 3 entries give -1.
    return static_cast<int32_t>(l.sets.size()) - static_cast<int32_t>(l.usedSets.size());
}

void CVektorPoziomow::ClearUsedSets(int32_t level) {
    if (level < 0 || static_cast<size_t>(level) >= levels.size()) return;
    levels[level].ClearLevel();
}

void CVektorPoziomow::MarkSetUsed(int32_t level, int32_t setIndex) {
    if (level < 0 || static_cast<size_t>(level) >= levels.size()) return;
    levels[level].usedSets.push_back(setIndex);
}

bool CVektorPoziomow::IsSetUsed(int32_t setIndex, int32_t level) const {
    if (level < 0 || static_cast<size_t>(level) >= levels.size()) return false;
    const std::vector<int32_t>& used = levels[level].usedSets;
    return std::find(used.begin(), used.end(), setIndex) != used.end();
}

int32_t CVektorPoziomow::LevelAtPosition(int32_t position) const {
    // The result 0 is also a real level, so a caller that must tell the two apart has to check the
    // position itself.
    if (position < 0 || static_cast<size_t>(position) >= mapping.size()) return 0;
    return mapping[position].level;
}

int32_t CVektorPoziomow::PositionOfLevel(int32_t level) const {
    for (size_t p = 0; p < mapping.size(); ++p)
        if (mapping[p].level == level) return static_cast<int32_t>(p);
    return 0;
}

bool CVektorPoziomow::AddLevel(const CPoziom& level) {
    levels.push_back(level);
    return true;
}

bool CVektorPoziomow::AddSet(int32_t level, const CZestaw& set) {
    if (level < 0 || static_cast<size_t>(level) >= levels.size()) return false;
    levels[level].sets.push_back(set);
    return true;
}

bool CVektorPoziomow::AddSet(int32_t level, CZestaw&& set) {
    // The check precedes the move, so a refused set keeps its contents.
    if (level < 0 || static_cast<size_t>(level) >= levels.size()) return false;
    levels[level].sets.push_back(std::move(set));
    return true;
}

void CVektorPoziomow::AddMapping(int32_t level, int32_t kind) {
    mapping.emplace_back(level, kind);
}

void CVektorPoziomow::SetKindOrder(const std::string& text) {
    std::string rest = Trimmed(text);
    // Closes the last item, so "0; 1" reads like "0; 1;". An empty text becomes ";", whose empty
    // item makes StrToInt throw.
    if (rest.empty() || rest.back() != ';') rest += ';';
    kindOrder.clear();
    // Every item ends at a ";" and the text ends with one, so each round consumes an item.
    while (true) {
        const size_t semicolon = rest.find(';');
        const std::string item = Trimmed(rest.substr(0, semicolon));
        kindOrder.push_back(StrToInt(item));
        if (semicolon == std::string::npos) break;
        rest = rest.substr(semicolon + 1);
        // Ends the loop after the last separator: "0; 1;" yields 0, then 1, and the empty
        // remainder never reaches StrToInt.
        if (Trimmed(rest).empty()) break;
    }
}

void CVektorPoziomow::ApplyKindOrder() {
    std::vector<CMapowania> regrouped;
    regrouped.reserve(mapping.size());
    // The outer loop sets the group order and the inner one keeps mapping order within a group.
    // With order 1, 0, kinds 0, 0, 1 become 1, 0, 0. A kind listed twice would have its entries
    // copied twice.
    for (int32_t kind : kindOrder)
        for (const CMapowania& m : mapping)
            if (m.kind == kind) regrouped.push_back(m);
    mapping = std::move(regrouped);
}

int32_t KindOfLevel(int32_t level, int32_t pairLevelCount, int32_t collectionLevelCount) {
    if (level < pairLevelCount) return kKindPairs;
    // The sum is formed in 64 bits so that two large counts cannot overflow. With counts 3 and 2,
    // level 2 is pairs, 4 is collections and 5 gives -1.
    if (static_cast<int64_t>(level) < static_cast<int64_t>(pairLevelCount) + collectionLevelCount)
        return kKindCollections;
    return -1;
}
