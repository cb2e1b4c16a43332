#include "toolkit/Strings.h"

#include "toolkit/Exception.h"
#include "toolkit/SysUtils.h"

// ---------------------------------------------------------------------------------------------
// TStrings

void TStrings::Check(int i, int limit) const {
    if (i < 0 || i >= limit) throw Exception("List index out of bounds (" + IntToStr(i) + ")");
}

int TStrings::Add(const std::string& s) {
    items_.push_back(s);
    Changed();
    return Count() - 1;
}

void TStrings::Insert(int index, const std::string& s) {
    Check(index, Count() + 1);
    items_.insert(items_.begin() + index, s);
    Changed();
}

void TStrings::Delete(int index) {
    Check(index, Count());
    items_.erase(items_.begin() + index);
    Changed();
}

void TStrings::Clear() {
    if (items_.empty()) return;
    items_.clear();
    Changed();
}

const std::string& TStrings::Strings(int i) const {
    Check(i, Count());
    return items_[static_cast<size_t>(i)];
}

void TStrings::SetStrings(int i, const std::string& s) {
    Check(i, Count());
    if (items_[static_cast<size_t>(i)] == s) return;
    items_[static_cast<size_t>(i)] = s;
    Changed();
}

int TStrings::IndexOf(const std::string& s) const {
    auto it = std::find(items_.begin(), items_.end(), s);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TStrings::Assign(const TStrings& other) {
    if (&other != this) items_ = other.items_;
    Changed();
}
