#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Code page 1250 (Central European), the 8-bit text of the module: conversions to and from UTF-8
// and the code page's letter-case mapping.

// Every byte maps to a character; the five undefined bytes become U+FFFD.
std::string Cp1250ToUtf8(std::string_view text);

// Characters the code page cannot hold make the result false and are written as '?'.
// Malformed UTF-8 counts as such a character.
bool Utf8ToCp1250(std::string_view utf8, std::string& out);
// Whether the bytes are well-formed UTF-8: no overlong form, no UTF-16 surrogate, nothing past
// U+10FFFF (what a database server that keeps UTF-8 takes).
bool IsUtf8(std::string_view text);
// Throws EConvertError naming the text when a character cannot be held.
std::string Utf8ToCp1250(std::string_view utf8);

// Literals in source files are UTF-8; this turns one into the module's text. Text that CP1250
// cannot hold is a programming error and throws.
inline std::string Pl(std::string_view utf8) {
    return Utf8ToCp1250(utf8);
}

char Cp1250Lower(char c);
char Cp1250Upper(char c);
std::string Cp1250LowerCase(std::string_view text);
std::string Cp1250UpperCase(std::string_view text);
// Compares ignoring letter case under the code page's mapping.
bool Cp1250SameText(std::string_view a, std::string_view b);

// How much of a text from outside a message shows, by what the text is. A name or a word longer
// than a line is no real one; no path the system opens is longer than PATH_MAX, so a path is shown
// whole; a message that quotes such texts (a store's error, say) is cut after a few lines.
constexpr size_t kShownNameChars = 80;
constexpr size_t kShownPathChars = 4096;
constexpr size_t kShownMessageChars = 600;

// A text from outside (a file name, a cell of a table, an entry's name) as a message shows it on
// a terminal: control characters, the characters that turn the direction of the text or break
// its line, and bytes that are not UTF-8 are written as "\xHH" or "\uHHHH"; a text of more than
// `maxChars` characters is cut there and ends "... (N characters)".
std::string ShownText(std::string_view utf8, size_t maxChars = kShownNameChars);
// A path of the file system or of the command line, escaped as ShownText does and whole.
inline std::string ShownPath(std::string_view utf8) {
    return ShownText(utf8, kShownPathChars);
}
