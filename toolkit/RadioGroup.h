#pragma once
#include <vector>

#include "toolkit/GroupBox.h"
#include "toolkit/RadioButton.h"
#include "toolkit/Strings.h"

// A group box holding one radio button per item of Items, laid out top to bottom in Columns
// columns. ItemIndex is the checked button (-1: none); OnClick fires whenever it changes, by a
// click or from code. Changing Items rebuilds the buttons and keeps ItemIndex when it is still a
// valid index.
class TRadioGroup : public TGroupBox {
public:
    explicit TRadioGroup(TComponent* owner);
    ~TRadioGroup() override;

    TStrings* Items() { return &items_; }
    int ItemIndex() const { return itemIndex_; }
    // -1 or a valid index; anything else throws Exception.
    void SetItemIndex(int i);
    int Columns() const { return columns_; }
    void SetColumns(int c);
    // The radio button of item i.
    TRadioButton* Buttons(int i) const { return buttons_.at(static_cast<size_t>(i)); }

protected:
    void BoundsChanged() override;
    void FontChanged() override;

private:
    void Rebuild();
    void Arrange();
    void ButtonClicked(TRadioButton* b);

    TStrings items_;
    std::vector<TRadioButton*> buttons_;
    int itemIndex_ = -1;
    int columns_ = 1;
    bool updating_ = false;
};
