#pragma once
// Helpers of the settings panel tests: readable rectangles and points in failure messages, the
// spin buttons pressed as the user presses them, and text typed into an edit and left.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "toolkit/ComCtrls.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/Testing.h"
#include "toolkit/Types.h"

inline void PrintTo(const TRect& r, std::ostream* os) {
    *os << "{" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << "}";
}
inline void PrintTo(const TPoint& p, std::ostream* os) {
    *os << "(" << p.X << ", " << p.Y << ")";
}

namespace settingstest {

// A click on the upper or the lower arrow of an up-down.
inline void StepUp(TUpDown& spin) {
    ClickAt(spin, spin.Width() / 2, 2);
}
inline void StepDown(TUpDown& spin) {
    ClickAt(spin, spin.Width() / 2, spin.Height() - 3);
}

// A headless application for a panel to live in.
class PanelTest : public ::testing::Test {
protected:
    // Types into an edit as the user and leaves it (an empty text clears it); answers the number
    // of message boxes that caused.
    int TypeAndLeave(TEdit& edit, const std::string& utf8) {
        const int before = world.MessageCount();
        Enter(edit);
        if (utf8.empty())
            ClearText(edit);
        else
            Type(edit, utf8);
        Leave(edit);
        return world.MessageCount() - before;
    }

    HeadlessApp world;
};

}  // namespace settingstest
