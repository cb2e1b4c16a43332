#pragma once
#include <functional>
#include <string>
#include <vector>

// A list of texts. OnChange fires after every change (not for a Clear of an empty list).
// Indices outside 0 .. Count() - 1 throw Exception ("List index out of bounds (5)").
class TStrings {
public:
    TStrings() = default;
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;

    int Add(const std::string& s);                 // answers the new index
    void Insert(int index, const std::string& s);  // 0 .. Count()
    void Delete(int index);
    void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    const std::string& Strings(int i) const;
    void SetStrings(int i, const std::string& s);
    const std::string& operator[](int i) const { return Strings(i); }
    // Exact comparison; -1 when absent.
    int IndexOf(const std::string& s) const;
    // Copies the texts (not OnChange); fires OnChange once.
    void Assign(const TStrings& other);

    std::function<void()> OnChange;

private:
    void Check(int i, int limit) const;
    void Changed() {
        if (OnChange) OnChange();
    }
    std::vector<std::string> items_;
};
