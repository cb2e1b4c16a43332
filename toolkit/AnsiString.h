#pragma once
#include <string>

// A text of the results record handed across a module boundary. It is exactly one pointer: null
// when the text is empty, otherwise pointing at the zero-terminated characters, which are preceded
// by a 32-bit reference count (at pointer - 8) and a 32-bit length in bytes (at pointer - 4). The
// block comes from malloc, so either side of the boundary can release it. Copies share the block
// and count it; the last owner frees it.
class AnsiString {
public:
    AnsiString() = default;
    AnsiString(const std::string& text);  // throws std::length_error beyond 2^31 - 1 bytes
    AnsiString(const char* text);         // null counts as empty
    AnsiString(const AnsiString& other);
    AnsiString(AnsiString&& other) noexcept;
    AnsiString& operator=(const AnsiString& other);
    AnsiString& operator=(AnsiString&& other) noexcept;
    ~AnsiString();

    int Length() const;
    bool IsEmpty() const { return data_ == nullptr; }
    const char* c_str() const { return data_ ? data_ : ""; }  // never null
    const char* Data() const { return data_; }                // null when empty
    std::string str() const;
    bool operator==(const AnsiString& other) const;

private:
    void Release() noexcept;

    char* data_ = nullptr;
};
