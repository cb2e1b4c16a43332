#pragma once
// Colours and fixed texts shared by the exercise window's units.
#include <cstddef>
#include <string>

#include "toolkit/Types.h"

namespace tolvamir_window {

constexpr TColor kBackground = 10801789;  // (125, 210, 164), a light green
constexpr TColor kTileBrush = 15859198;   // (254, 253, 241)
constexpr TColor kRingPen = 256508;       // (252, 233, 3), a yellow
constexpr TColor kDarkGreen = 32768;      // (0, 128, 0): picture frames, a hidden cursor's fill
constexpr TColor kRightGreen = 3126105;   // (89, 179, 47): a right answer, the correct picture
constexpr TColor kWrongRed = 255;
constexpr TColor kCursorFill = 65535;  // yellow
constexpr TColor kWhite = 16777215;

// One second as a time value (days).
constexpr double kOneSecond = 1.0 / 86400.0;

// The training time as a time value: the minutes of the setting, one hour from 60 minutes on.
inline double TrainingLimit(int minutes) {
    return minutes >= 60 ? 1.0 / 24.0 : minutes / 1440.0;
}

// "Moduł: <directory of the program>/tvx_Tolvamir.so\n" + what failed.
std::string ModuleErrorText(const std::string& what);

// `text` into a record's text field of `size` bytes, cut to fit and zero-terminated; true when it
// had to be cut.
bool CopyText(char* field, size_t size, const std::string& text);

}  // namespace tolvamir_window
