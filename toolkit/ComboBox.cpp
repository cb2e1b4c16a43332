/*
 * Implements the closed field of a combo box and the popup list it opens on its form. Both work on
 * the combo's items_ and itemIndex_; the list adds just a highlight and a scroll position of its
 * own, and a choice comes back through SelectByUser, which closes the list, stores the index and
 * then fires the events. Whether the list is open is not stored but read from the form's popup.
 * While the mouse button that opened the list is held, the combo passes moves and the release on
 * to it, converted by ToList.
 */
#include "toolkit/ComboBox.h"

#include <algorithm>

#include "toolkit/ControlsPaint.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Exception.h"
#include "toolkit/Fonts.h"
#include "toolkit/Forms.h"
#include "toolkit/SysUtils.h"

// ---------------------------------------------------------------------------------------------
// TComboBox and its drop-down list

// The list of an open combo box: a popup of the form (it has no parent), placed under the box in
// the form's coordinates. It shows at most DropDownCount items and scrolls to keep the highlighted
// one in view.
class TComboListBox : public TWinControl {
public:
    // No owner is given, because the combo's list_ pointer owns the list. combo_ is a plain
    // pointer back and stays valid, since the combo destroys its list first.
    explicit TComboListBox(TComboBox* combo) : TWinControl(nullptr), combo_(combo) {}

    // Sizes and places the list, then makes it the form's popup; it also runs again on an open
    // list when the items change. With 20 items, a DropDownCount of 8 and rows of 15 the height is
    // 8 * 15 + 2 = 122, the 2 being the border. An empty list still gets one row. Without a form
    // nothing happens and the answer is false.
    bool Open() {
        TForm* form = combo_->ParentForm();
        if (!form) return false;
        Font()->Assign(*combo_->Font());
        int ih = ItemHeight();
        int count = combo_->items_.Count();
        int rows = std::max(1, std::min(count, combo_->dropDownCount_));
        int h = rows * ih + 2;
        TPoint o = combo_->ClientOrigin();
        int top = o.Y + combo_->Height();
        // The list goes above the box only when it does not fit below and does fit above;
        // otherwise it stays below, even if it is cut off there.
        if (top + h > form->ClientHeight() && o.Y - h >= 0) top = o.Y - h;
        SetBounds(o.X, top, combo_->Width(), h);
        rows_ = rows;
        first_ = 0;
        highlight_ = combo_->itemIndex_;
        KeepInView();
        form->SetPopup(this);
        return true;
    }

    int ItemHeight() const { return LineHeight(*Font()) + 2; }

    // The item under a point of the list, or -1.
    int ItemAt(int x, int y) const {
        if (!InsideClient(*this, x, y)) return -1;
        // The 1 skips the top border: with rows of 15 and first_ 3, y 20 gives 3 + 19 / 15 = 4.
        // The test for y < 1 is needed because -1 / 15 rounds to 0 and would hit the first row.
        int i = first_ + (y - 1) / ItemHeight();
        if (y < 1 || i >= combo_->items_.Count()) return -1;
        return i;
    }

    void Highlight(int i) {
        int count = combo_->items_.Count();
        if (count == 0) return;
        // The keys may ask for any index and rely on this clamp: a page up from 3 with 8 rows asks
        // for -5 and gets 0.
        i = std::clamp(i, 0, count - 1);
        if (i == highlight_) return;
        highlight_ = i;
        KeepInView();
        // The list has no parent and so finds no form to invalidate. The combo does, and with a
        // popup open its Invalidate repaints the whole form, the list included.
        combo_->Invalidate();
    }

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override {
        TWinControl::MouseDown(button, shift, x, y);
        if (int i = ItemAt(x, y); i >= 0) Highlight(i);
    }

    void MouseMove(TShiftState shift, int x, int y) override {
        TWinControl::MouseMove(shift, x, y);
        if (int i = ItemAt(x, y); i >= 0) Highlight(i);
    }

    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override {
        TWinControl::MouseUp(button, shift, x, y);
        if (button != TMouseButton::mbLeft) return;
        if (int i = ItemAt(x, y); i >= 0) combo_->SelectByUser(i);
    }

    void KeyDown(uint16_t& key, TShiftState shift) override {
        int count = combo_->items_.Count();
        switch (key) {
            case vkUp:
                Highlight(highlight_ < 0 ? 0 : highlight_ - 1);
                break;
            case vkDown:
                Highlight(highlight_ + 1);
                break;
            case vkHome:
                Highlight(0);
                break;
            case vkEnd:
                Highlight(count - 1);
                break;
            case vkPrior:
                Highlight(highlight_ - rows_);
                break;
            case vkNext:
                Highlight(highlight_ + rows_);
                break;
            case vkReturn:
                // The test matters for -1, which SelectByUser would accept and take as clearing
                // the selection. With nothing highlighted, Return just closes the list.
                if (highlight_ >= 0 && highlight_ < count)
                    combo_->SelectByUser(highlight_);
                else
                    combo_->SetDroppedDown(false);
                break;
            case vkEscape:
            case vkTab:
                combo_->SetDroppedDown(false);
                break;
            default:
                return;
        }
        // Reached for the keys handled above, which are used up; others returned earlier and keep
        // their value.
        key = 0;
    }

    void Paint(TCanvas& canvas) override {
        TRect r = ClientRect();
        canvas.Brush.Style = TBrushStyle::bsSolid;
        canvas.Brush.Color = clWindowFrame;
        canvas.FrameRect(r);
        TRect inner{1, 1, Width() - 1, Height() - 1};
        canvas.Brush.Color = clWindow;
        canvas.FillRect(inner);
        canvas.Font = *Font();
        int ih = ItemHeight();
        int lh = canvas.TextHeight(std::string());
        int count = combo_->items_.Count();
        for (int i = first_; i < count && i < first_ + rows_; ++i) {
            TRect row{inner.Left, inner.Top + (i - first_) * ih, inner.Right, inner.Top + (i - first_ + 1) * ih};
            bool lit = i == highlight_;
            if (lit) {
                canvas.Brush.Style = TBrushStyle::bsSolid;
                canvas.Brush.Color = clHighlight;
                canvas.FillRect(row);
            }
            canvas.Brush.Style = TBrushStyle::bsClear;
            canvas.Font.SetColor(lit ? clHighlightText : Font()->Color());
            // The row is cut to the inner area so that long text stays off the border.
            canvas.TextRect(row.Intersect(inner), row.Left + 2, row.Top + (ih - lh) / 2, combo_->items_[i]);
        }
    }

private:
    // Scrolls by the least that shows the highlighted row. With 8 rows, first_ 0 and item 10
    // highlighted, first_ becomes 10 - 8 + 1 = 3 and items 3 to 10 are shown.
    void KeepInView() {
        if (highlight_ < 0) return;
        if (highlight_ < first_) first_ = highlight_;
        if (highlight_ >= first_ + rows_) first_ = highlight_ - rows_ + 1;
    }

    TComboBox* combo_;
    int highlight_ = -1;
    int first_ = 0;  // first item shown
    int rows_ = 1;
};

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner) {
    SetColorDefault(clWindow);
    SetTabStop(true);
    SetBounds(0, 0, 145, 21);
    items_.OnChange = [this] { ItemsChanged(); };
}

TComboBox::~TComboBox() {
    // The callback goes first, so that no change of the items can call into a combo being
    // destroyed. The form must let go of the popup before list_ is reset, or it would keep a
    // pointer to a deleted list. DroppedDown answers true only with a form, so ParentForm is not
    // null here.
    items_.OnChange = nullptr;
    if (DroppedDown()) ParentForm()->SetPopup(nullptr);
    list_.reset();
}

void TComboBox::SetStyle(TComboBoxStyle s) {
    if (s == style_) return;
    style_ = s;
    // Typed text that matches no item is lost here, because a drop-down list shows nothing but its
    // selected item.
    if (s == TComboBoxStyle::csDropDownList) TControl::SetText(itemIndex_ >= 0 ? items_[itemIndex_] : std::string());
    Invalidate();
}

void TComboBox::SetCtl3D(bool c) {
    if (c == ctl3D_) return;
    ctl3D_ = c;
    Invalidate();
}

void TComboBox::SetItemIndex(int i) {
    if (i < -1 || i >= items_.Count()) throw Exception("Combo box item index out of range (" + IntToStr(i) + ")");
    itemIndex_ = i;
    TControl::SetText(i >= 0 ? items_[i] : std::string());
    Invalidate();
}

void TComboBox::SetText(const std::string& text) {
    if (style_ == TComboBoxStyle::csDropDownList) {
        SetItemIndex(items_.IndexOf(text));
        return;
    }
    TControl::SetText(text);
    itemIndex_ = items_.IndexOf(text);
}

// The selection is kept by position, not by text: with index 2, an item inserted at the front
// leaves 2 selected, now the item that was at 1. An index past the end becomes -1. No event is
// fired.
void TComboBox::ItemsChanged() {
    if (itemIndex_ >= items_.Count()) itemIndex_ = -1;
    if (style_ == TComboBoxStyle::csDropDownList)
        TControl::SetText(itemIndex_ >= 0 ? items_[itemIndex_] : std::string());
    if (DroppedDown()) {
        // Reopening recomputes the list's height for the new items.
        list_->Open();
    }
    Invalidate();
}

void TComboBox::SelectByUser(int index) {
    // Checked before anything changes, so a bad index leaves the list open and the selection as it
    // was.
    if (index < -1 || index >= items_.Count())
        throw Exception("Combo box item index out of range (" + IntToStr(index) + ")");
    SetDroppedDown(false);
    // Compared before SetItemIndex overwrites the old index. Both events run after the new index
    // and text are in place.
    bool changed = index != itemIndex_;
    SetItemIndex(index);
    if (changed && OnChange) OnChange(this);
    if (OnSelect) OnSelect(this);
}

bool TComboBox::DroppedDown() const {
    TForm* form = ParentForm();
    // If the form's popup is cleared or replaced elsewhere, the list counts as closed at once,
    // without the combo being told.
    return list_ && form && form->Popup() == list_.get();
}

void TComboBox::SetDroppedDown(bool open) {
    if (open == DroppedDown()) return;
    if (open) {
        // Made at the first opening and kept for later ones; closing only takes it off the form.
        if (!list_) list_ = std::make_unique<TComboListBox>(this);
        list_->Open();
    } else if (TForm* form = ParentForm()) {
        form->SetPopup(nullptr);
    }
    Invalidate();
}

bool TComboBox::ToList(int x, int y, int& lx, int& ly) const {
    if (!DroppedDown()) return false;
    TPoint o = ClientOrigin();
    // The list has no parent, so its Left and Top are already in the form's coordinates. With the
    // box at (10, 20) and the list at (10, 41), the point (5, 30) of the box becomes (5, 9) of the
    // list.
    lx = x + o.X - list_->Left();
    ly = y + o.Y - list_->Top();
    return InsideClient(*list_, lx, ly);
}

void TComboBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TWinControl::MouseDown(button, shift, x, y);
    if (button == TMouseButton::mbLeft) SetDroppedDown(!DroppedDown());
}

// While the button that opened the list is held, the list follows the mouse and a release on an
// item chooses it.
void TComboBox::MouseMove(TShiftState shift, int x, int y) {
    TWinControl::MouseMove(shift, x, y);
    int lx, ly;
    if (ToList(x, y, lx, ly)) list_->MouseMove(shift, lx, ly);
}

void TComboBox::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TWinControl::MouseUp(button, shift, x, y);
    int lx, ly;
    if (button == TMouseButton::mbLeft && ToList(x, y, lx, ly)) {
        if (int i = list_->ItemAt(lx, ly); i >= 0) SelectByUser(i);
    }
}

void TComboBox::DoExit() {
    SetDroppedDown(false);
    TWinControl::DoExit();
}

void TComboBox::KeyDown(uint16_t& key, TShiftState shift) {
    TWinControl::KeyDown(key, shift);
    // An OnKeyDown handler has used the key up.
    if (key == 0) return;
    constexpr uint16_t vkF4 = 115;
    if ((key == vkDown && (shift & ssAlt)) || key == vkF4) {
        key = 0;
        SetDroppedDown(true);
        return;
    }
    int count = items_.Count();
    int next = itemIndex_;
    switch (key) {
        case vkUp:
            next = itemIndex_ < 0 ? 0 : itemIndex_ - 1;
            break;
        case vkDown:
            next = itemIndex_ + 1;
            break;
        case vkHome:
            next = 0;
            break;
        case vkEnd:
            next = count - 1;
            break;
        case vkBack:
            if (style_ == TComboBoxStyle::csDropDown && !Text().empty()) {
                // Takes off the last character of an editable box and selects the item that now
                // matches, if any. A drop-down list leaves the key untouched.
                key = 0;
                std::string t = Text();
                t.pop_back();
                SetText(t);
                if (OnChange) OnChange(this);
            }
            return;
        default:
            return;
    }
    key = 0;
    // std::clamp needs a low bound no greater than the high one, and an empty list would give it 0
    // and -1.
    if (count == 0) return;
    next = std::clamp(next, 0, count - 1);
    // At either end the clamp gives back the current index, so pressing Down on the last item
    // fires no events.
    if (next != itemIndex_) SelectByUser(next);
}

void TComboBox::KeyPress(char& key) {
    TWinControl::KeyPress(key);
    // Where char is signed, letters from 0x80 up are negative and would be refused as control
    // characters without the cast.
    auto u = static_cast<unsigned char>(key);
    if (u < 0x20 || u == 0x7F) return;
    if (style_ == TComboBoxStyle::csDropDown) {
        SetText(Text() + key);
        if (OnChange) OnChange(this);
        return;
    }
    // A drop-down list jumps to the next item starting with the typed letter.
    int count = items_.Count();
    for (int step = 1; step <= count; ++step) {
        // Starts after the selected item and wraps round: with 5 items and index 3 the order is 4,
        // 0, 1, 2, 3. The selected item comes last, so when it is the sole match nothing changes.
        // With no selection the search starts at 0.
        int i = ((itemIndex_ < 0 ? -1 : itemIndex_) + step) % count;
        const std::string& s = items_[i];
        if (!s.empty() && Cp1250Lower(s[0]) == Cp1250Lower(key)) {
            if (i != itemIndex_) SelectByUser(i);
            return;
        }
    }
}

void TComboBox::Paint(TCanvas& canvas) {
    TRect r = ClientRect();
    if (ctl3D_) {
        DrawSunkenEdge(canvas, r);
    } else {
        canvas.Brush.Style = TBrushStyle::bsSolid;
        canvas.Brush.Color = clWindowFrame;
        canvas.FrameRect(r);
        r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    }
    bool enabled = EffectivelyEnabled();
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Brush.Color = Color();
    canvas.FillRect(r);

    constexpr int kButtonWidth = 16;
    // In a box narrower than the button, the button shrinks instead of reaching past the left
    // edge.
    TRect button{std::max(r.Left, r.Right - kButtonWidth), r.Top, r.Right, r.Bottom};
    canvas.Brush.Color = clBtnFace;
    canvas.FillRect(button);
    TRect face = button;
    if (DroppedDown()) {
        canvas.Brush.Color = clBtnShadow;
        canvas.FrameRect(face);
        face = {face.Left + 1, face.Top + 1, face.Right, face.Bottom};
    } else {
        DrawRaisedEdge(canvas, face);
    }
    DrawArrow(canvas, face, TArrowDirection::Down, 4, enabled ? clBtnText : clGrayText);

    TRect field{r.Left, r.Top, button.Left, r.Bottom};
    canvas.Font = *Font();
    int lh = canvas.TextHeight(std::string());
    int ty = field.Top + (field.Height() - lh) / 2;
    // While the list is open the highlight is shown there, not in the field.
    bool lit = Focused() && enabled && !DroppedDown() && !Text().empty();
    TColor textColor = enabled ? Font()->Color() : clGrayText;
    if (lit) {
        TRect hr{field.Left + 1, field.Top + 1, field.Right - 1, field.Bottom - 1};
        canvas.Brush.Style = TBrushStyle::bsSolid;
        canvas.Brush.Color = clHighlight;
        canvas.FillRect(hr);
        textColor = clHighlightText;
    }
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.Font.SetColor(textColor);
    canvas.TextRect(field, field.Left + 2, ty, Text());
    if (Focused() && enabled && !DroppedDown())
        DrawFocusRect(canvas, {field.Left + 1, field.Top + 1, field.Right - 1, field.Bottom - 1});
}
