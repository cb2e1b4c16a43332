#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "toolkit/Controls.h"
#include "toolkit/Strings.h"

enum class TComboBoxStyle { csDropDown, csDropDownList };

class TComboListBox;

// A combo box: a field showing the selected item and a list that drops down below it. ItemIndex
// is -1 or an index into Items; setting it from code sets the text and fires nothing. Choosing an
// item as the user (a click in the list, Return on the highlighted item, Up/Down on the closed
// box, SelectByUser) fires OnChange when the index changed and OnSelect always. With
// csDropDownList the text is always the selected item; with csDropDown it may also be typed.
// 145 x 21.
class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* owner);
    ~TComboBox() override;
    bool AcceptsFocus() const override { return true; }

    TComboBoxStyle Style() const { return style_; }
    void SetStyle(TComboBoxStyle s);
    TStrings* Items() { return &items_; }
    const TStrings* Items() const { return &items_; }
    int ItemIndex() const { return itemIndex_; }
    // -1 or a valid index; anything else throws Exception.
    void SetItemIndex(int i);
    // A drop-down list selects the item with that text (or none); a drop-down box keeps the text
    // and selects the item with exactly that text, if any.
    void SetText(const std::string& text);
    int DropDownCount() const { return dropDownCount_; }
    void SetDropDownCount(int n) { dropDownCount_ = n < 1 ? 1 : n; }
    // A sunken 3-D field (the default) or a flat one with a one-pixel black frame.
    bool Ctl3D() const { return ctl3D_; }
    void SetCtl3D(bool c);

    // The same effects as the user choosing that item (-1 .. Count() - 1, else Exception).
    void SelectByUser(int index);
    bool DroppedDown() const;
    // Opens the list under the box (the box must be on a form) or closes it.
    void SetDroppedDown(bool open);

    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;

    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyPress(char& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void DoExit() override;
    void Paint(TCanvas& canvas) override;

private:
    friend class TComboListBox;
    void ItemsChanged();
    // Turns a point in this box's coordinates into one in the open list's, if it lies on it.
    bool ToList(int x, int y, int& lx, int& ly) const;

    TComboBoxStyle style_ = TComboBoxStyle::csDropDown;
    TStrings items_;
    int itemIndex_ = -1;
    int dropDownCount_ = 8;
    bool ctl3D_ = true;
    std::unique_ptr<TComboListBox> list_;
};
