#pragma once
// What a patient's name may hold. A name is shown by every part of the system: the module's and
// the window's texts are code page 1250, the clinic's server keeps UTF-8 only, the report draws
// it, a terminal prints it. So a name is checked where it enters (the window's "Dodaj..." and
// "Zmień nazwę...", --patient, store copy, and the store itself): well-formed UTF-8, brought to
// its composed form (a letter and its mark typed apart become the one letter), every character a
// letter, digit, mark or sign that code page 1250 holds, and nothing a reader cannot see (control
// characters, the characters that turn the direction of the text, zero-width and other format
// characters, the soft hyphen).
//
// A name stored before these rules may still break them; PatientNameShown shows such a name with
// '?' in place of what cannot be shown, so that no host stops on it and it can be renamed.
#include <cstdint>
#include <string>

constexpr size_t kMostPatientNameChars = 200;

enum class NameFault {
    None,
    Empty,
    TooLong,        // more than kMostPatientNameChars characters
    NotUtf8,        // bytes that are no UTF-8 (typed in a terminal of another encoding)
    Control,        // a control character
    Invisible,      // a format character: direction marks, zero-width ones, the soft hyphen, ...
    NotInCodePage,  // a character code page 1250 does not hold (Cyrillic, Greek, CJK, emoji, ...)
};

struct NameCheck {
    std::string name;  // as it is stored (TidyPatientName); valid when fault is None
    NameFault fault = NameFault::None;
    uint32_t character = 0;  // the character at fault (Control, Invisible, NotInCodePage)
};

// Checks a name as typed, before it is stored.
NameCheck CheckPatientName(const std::string& typed);

// Why the name is refused, in the window's words (Polish, UTF-8): "imię i nazwisko pacjenta
// zawiera znak „К” (U+041A), którego okno ćwiczenia nie pokaże; ...". Empty when there is no fault.
std::string NameFaultWords(const NameCheck& check);
// The same on the command line (English): "the patient's name holds "К" (U+041A), which the
// exercise window cannot show; ...".
std::string NameFaultText(const NameCheck& check);

// A stored name as the window shows it, in code page 1250: what the code page cannot hold, what
// is no UTF-8, control and format characters each become '?'.
std::string PatientNameShown(const std::string& utf8);
// Stored bytes as well-formed UTF-8: each byte that is no UTF-8 becomes U+FFFD.
std::string RepairedUtf8(const std::string& bytes);
