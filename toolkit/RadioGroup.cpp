/*
 * Mirrors a string list as radio buttons and tracks the index of the checked one. A change in the
 * list runs Rebuild, which replaces the buttons, restores the index and positions them through
 * Arrange. A user's click comes back through ButtonClicked, while changes made by the group itself
 * raise updating_ so that this path ignores them.
 */
#include "toolkit/RadioGroup.h"

#include <algorithm>

#include "toolkit/Exception.h"
#include "toolkit/SysUtils.h"

// ---------------------------------------------------------------------------------------------
// TRadioGroup

TRadioGroup::TRadioGroup(TComponent* owner) : TGroupBox(owner) {
    items_.OnChange = [this] { Rebuild(); };
}

TRadioGroup::~TRadioGroup() {
    items_.OnChange = nullptr;
    // The buttons are children and go with the group; nothing may call back into it meanwhile.
    for (TRadioButton* b : buttons_) b->OnClick = nullptr;
}

void TRadioGroup::SetItemIndex(int i) {
    if (i < -1 || i >= items_.Count()) throw Exception("Radio group item index out of range (" + IntToStr(i) + ")");
    if (i == itemIndex_) return;
    // Checking a button fires its OnClick, which leads to ButtonClicked. The flag holds that off,
    // so the group's own click fires once, after itemIndex_ has its new value.
    updating_ = true;
    if (i >= 0)
        buttons_[static_cast<size_t>(i)]->SetChecked(true);
    else if (itemIndex_ >= 0)
        buttons_[static_cast<size_t>(itemIndex_)]->SetChecked(false);
    updating_ = false;
    itemIndex_ = i;
    TControl::Click();
}

void TRadioGroup::SetColumns(int c) {
    c = std::clamp(c, 1, 16);
    if (c == columns_) return;
    columns_ = c;
    Arrange();
}

void TRadioGroup::Rebuild() {
    updating_ = true;
    for (TRadioButton* b : buttons_) {
        b->OnClick = nullptr;
        delete b;
    }
    buttons_.clear();
    for (int i = 0; i < items_.Count(); ++i) {
        auto* b = new TRadioButton(this);
        b->SetCaption(items_[i]);
        b->SetParent(this);
        b->OnClick = [this, b](TObject*) { ButtonClicked(b); };
        buttons_.push_back(b);
    }
    // The position is kept, not the text: with index 2, a list cut to two items gives -1.
    if (itemIndex_ >= items_.Count()) itemIndex_ = -1;
    if (itemIndex_ >= 0) buttons_[static_cast<size_t>(itemIndex_)]->SetChecked(true);
    updating_ = false;
    Arrange();
}

void TRadioGroup::Arrange() {
    int count = static_cast<int>(buttons_.size());
    // With no buttons perColumn would be 0, and the divisions below would fail.
    if (count == 0) return;
    int th = CaptionHeight();
    // Rounded up: 5 buttons in 2 columns give (5 + 2 - 1) / 2 = 3 rows, so buttons 0 to 2 fill the
    // first column and 3 and 4 the second.
    int perColumn = (count + columns_ - 1) / columns_;
    int buttonWidth = (Width() - 10) / columns_;
    int space = Height() - th - 5;
    int buttonHeight = space / perColumn;
    int topMargin = th + 1 + (space % perColumn) / 2;
    for (int i = 0; i < count; ++i) {
        buttons_[static_cast<size_t>(i)]->SetBounds(
            (i / perColumn) * buttonWidth + 8, (i % perColumn) * buttonHeight + topMargin, buttonWidth, buttonHeight);
    }
}

void TRadioGroup::ButtonClicked(TRadioButton* b) {
    if (updating_) return;
    auto it = std::find(buttons_.begin(), buttons_.end(), b);
    if (it == buttons_.end()) return;
    int i = static_cast<int>(it - buttons_.begin());
    if (i == itemIndex_) return;
    itemIndex_ = i;
    TControl::Click();
}

void TRadioGroup::BoundsChanged() {
    TGroupBox::BoundsChanged();
    Arrange();
}

void TRadioGroup::FontChanged() {
    TGroupBox::FontChanged();
    Arrange();
}
