/*
 * Turns the controls of a container into one sorted line of settings text. CollectPanelSettings
 * walks the children and calls itself for nested panels and group boxes, folding each inner list
 * into the outer one with Merge. Child order is not name order, so the merged list may be unsorted
 * until ToText sorts it.
 */
#include "settings/Parlist.h"

#include <algorithm>
#include <typeinfo>

#include "toolkit/ComCtrls.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/SysUtils.h"

// Only the two front pairs are compared, so unsorted input stays unsorted: c, a merged with b
// gives b, c, a. The pairs are moved out, not copied, and `other` is cleared at the end, so it
// must be a different list.
void ParList::Merge(ParList& other) {
    std::vector<Pair> merged;
    merged.reserve(pairs_.size() + other.pairs_.size());
    size_t i = 0, j = 0;
    while (i < pairs_.size() && j < other.pairs_.size()) {
        if (other.pairs_[j] < pairs_[i])
            merged.push_back(std::move(other.pairs_[j++]));
        else
            merged.push_back(std::move(pairs_[i++]));
    }
    for (; i < pairs_.size(); ++i) merged.push_back(std::move(pairs_[i]));
    for (; j < other.pairs_.size(); ++j) merged.push_back(std::move(other.pairs_[j]));
    pairs_ = std::move(merged);
    other.pairs_.clear();
}

void ParList::SortByName() {
    // std::string compares through char_traits<char>, which orders bytes as unsigned values.
    std::stable_sort(pairs_.begin(), pairs_.end(), [](const Pair& a, const Pair& b) { return a.first < b.first; });
}

namespace {
const char* Flag(bool on) {
    return on ? "1" : "0";
}
}  // namespace

void CollectPanelSettings(const TWinControl* container, ParList& list) {
    // Clearing comes before the null check, so a null container also leaves an empty list.
    list.Clear();
    if (!container) return;
    for (const TControl* child : container->ControlList()) {
        // The exact kind decides: a class derived from one of these is a different control.
        const std::type_info& kind = typeid(*child);
        if (kind == typeid(TEdit)) {
            list.Add(child->Name(), child->Text());
        } else if (kind == typeid(TUpDown)) {
            list.Add(child->Name(), IntToStr(static_cast<const TUpDown*>(child)->Position()));
        } else if (kind == typeid(TComboBox)) {
            list.Add(child->Name(), child->Text());
        } else if (kind == typeid(TCheckBox)) {
            list.Add(child->Name(), Flag(static_cast<const TCheckBox*>(child)->Checked()));
        } else if (kind == typeid(TRadioButton)) {
            list.Add(child->Name(), Flag(static_cast<const TRadioButton*>(child)->Checked()));
        } else if (kind == typeid(TRadioGroup)) {
            list.Add(child->Name(), IntToStr(static_cast<const TRadioGroup*>(child)->ItemIndex()));
        } else if (kind == typeid(TGroupBox) || kind == typeid(TPanel)) {
            // The container adds no pair for itself. A class derived from TPanel fails this exact
            // match, so its children are left out too.
            ParList inner;
            CollectPanelSettings(static_cast<const TWinControl*>(child), inner);
            list.Merge(inner);
        }
    }
}

// Replaces whatever `text` held. The pairs EPoziom, 3 and CkMysz, 1 become "CkMysz=1; EPoziom=3;
// ", with the trailing space kept.
void ToText(ParList& list, std::string& text) {
    list.SortByName();
    text.clear();
    for (const ParList::Pair& p : list.Pairs()) {
        text += p.first;
        text += '=';
        text += p.second;
        text += "; ";
    }
}
