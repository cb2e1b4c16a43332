#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "toolkit/Cp1250.h"  // ShownText, for the messages that quote names

// How tvxpack turns archive entry names (CP1250 bytes) into file names (UTF-8) and back.
//
// Every byte that is a control character (1-31, 127) or that code page 1250 leaves undefined
// (0x81, 0x83, 0x88, 0x90, 0x98) is written as the four characters "\xHH" (two upper-case hex
// digits); every other byte becomes its UTF-8 character. No entry name component holds a
// backslash (it separates folders inside the archive), so the escape cannot be confused with a
// character of the name, and every component has a distinct, reversible file name. `list` shows
// names the same way, so what it prints is what `extract` writes. The NUL byte cannot occur in an
// entry name and has no escape.

// The file name (UTF-8) of a CP1250 text; backslashes and slashes are kept as they are.
std::string EntryNameToUtf8(std::string_view cp1250);

// The CP1250 component of a file name component: the inverse of EntryNameToUtf8. False with a
// reason when the name holds a character code page 1250 cannot hold, a NUL byte, a backslash that
// does not start one of the escapes above, or malformed UTF-8; `cp1250` is then unspecified.
bool Utf8ToEntryName(std::string_view utf8, std::string& cp1250, std::string& why);

// The CP1250 name of an entry path as `list` shows it: a backslash that does not start an escape
// separates folders, and each component is read as by Utf8ToEntryName.
bool Utf8ToEntryPath(std::string_view utf8, std::string& cp1250, std::string& why);

// Whether the byte is written as an escape.
bool IsEscapedEntryByte(unsigned char b);

// The characters of a UTF-8 text that code page 1250 cannot hold, separated by spaces (for an
// error message).
std::string UnholdableCharacters(const std::string& utf8);
