#pragma once
#include <string>
#include <utility>
#include <vector>

class TWinControl;

// An ordered list of (name, value) pairs, both CP1250 byte strings: the settings of a panel as the
// results record carries them. Equal names are allowed; the panel never produces them because the
// names of controls under one owner are unique.
class ParList {
public:
    using Pair = std::pair<std::string, std::string>;

    void Clear() { pairs_.clear(); }
    void Add(const std::string& name, const std::string& value) { pairs_.emplace_back(name, value); }
    int Count() const { return static_cast<int>(pairs_.size()); }
    const Pair& operator[](int i) const { return pairs_.at(static_cast<size_t>(i)); }
    const std::vector<Pair>& Pairs() const { return pairs_; }

    // The ordered merge of two lists: repeatedly takes the smaller front pair (by name, then by
    // value, byte-wise), this list's pair on a tie. `other` is left empty. Lists that are not
    // sorted merge just as deterministically, only their result is not sorted either.
    void Merge(ParList& other);
    // Sorts by name alone, byte-wise unsigned; pairs with equal names keep their order.
    void SortByName();

private:
    std::vector<Pair> pairs_;
};

// Empties the list and collects one pair per setting control among the container's children, in
// the toolkit's child order, walking plain panels and group boxes (each walked into a list of its
// own that is then merged in). Only the exact control kinds count: edit (its text), up-down (its
// position), combo box (its text), check box and radio button ("1" or "0"), radio group (the
// selected index, -1 when none). Hidden and disabled controls count like visible ones.
void CollectPanelSettings(const TWinControl* container, ParList& list);

// Sorts the list by name (the list keeps that order) and writes it as name=value; for every pair,
// the last one included, with nothing escaped. An empty list gives the empty text.
void ToText(ParList& list, std::string& text);
