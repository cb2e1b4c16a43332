#pragma once
#include <cstdint>
#include <string>

#include "toolkit/Controls.h"
#include "toolkit/Strings.h"

// A list of one-line items (CP1250) in a sunken field; one item at most is selected. ItemIndex is
// -1 or an index into Items; setting it from code keeps the item in view and fires nothing.
// Choosing as the user (a click on an item, Up, Down, Home, End, Page Up, Page Down, a typed
// letter jumping to the next item starting with it) fires OnClick when the index changed; a
// double click on an item fires OnDblClick after it is selected. The mouse wheel scrolls three
// items a notch; when not every item fits, a bar at the right shows which part is in view, and a
// click above or below its thumb turns a page. 121 x 97.
class TListBox : public TWinControl {
public:
    explicit TListBox(TComponent* owner);
    ~TListBox() override;
    bool AcceptsFocus() const override { return true; }

    TStrings* Items() { return &items_; }
    const TStrings* Items() const { return &items_; }
    int ItemIndex() const { return itemIndex_; }
    // -1 or a valid index; anything else throws Exception.
    void SetItemIndex(int i);
    // The first item in view.
    int TopIndex() const { return top_; }
    void SetTopIndex(int i);
    // The height of an item: the font's line and two pixels.
    int ItemHeight() const;
    // How many whole items fit in the field.
    int VisibleRows() const;
    // The item under a point of the list, or -1.
    int ItemAtPos(int x, int y) const;

    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyPress(char& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    bool MouseWheel(TShiftState shift, int notches, int x, int y) override;
    // A completed click fires nothing more: the press already chose the item.
    void Click() override {}
    void Paint(TCanvas& canvas) override;

    static constexpr int kBarWidth = 12;

private:
    void ItemsChanged();
    void SelectByUser(int i);
    void KeepInView();
    bool BarShown() const;
    TRect ThumbRect() const;

    TStrings items_;
    int itemIndex_ = -1;
    int top_ = 0;
};
