#pragma once
// The host window's pages: a row of buttons over one content area, one page shown at a time.
// A page is a plain panel; whoever adds one fills it and may react when it is shown.
#include <functional>
#include <string>
#include <vector>

#include "toolkit/Types.h"

class TButton;
class TPanel;
class TWinControl;

class PageSwitcher {
public:
    // Buttons go from the left of `buttonRow`, pages fill `area` (both in `parent`'s coordinates).
    PageSwitcher(TWinControl* parent, TRect buttonRow, TRect area);

    // A new page with its button caption (UTF-8); `shown` runs each time the page comes up.
    TPanel* AddPage(const std::string& caption, std::function<void()> shown = {});
    void Show(int index);
    int Count() const { return static_cast<int>(pages_.size()); }

private:
    struct Entry {
        TButton* button;
        TPanel* panel;
        std::function<void()> shown;
    };
    TWinControl* parent_;
    TRect buttonRow_;
    TRect area_;
    int nextButtonLeft_;
    int current_ = -1;
    std::vector<Entry> pages_;
};
