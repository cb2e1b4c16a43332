/*
 * Shows a scrolling column of strings with at most one selected, and turns keys, typed letters,
 * presses and wheel notches into changes of itemIndex_ and top_. User choices go through
 * SelectByUser, which clamps the index and fires OnClick, and then share SetItemIndex with calls
 * from code. Scrolling ends in SetTopIndex, which keeps top_ in range. ItemAtPos, ThumbRect and
 * Paint work out positions from top_ and the row height or count, so they must change together.
 */
#include "toolkit/ListBox.h"

#include <algorithm>

#include "toolkit/ControlsPaint.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Exception.h"
#include "toolkit/SysUtils.h"

namespace {
constexpr int kEdge = 2;  // the sunken edge around the items
}

TListBox::TListBox(TComponent* owner) : TWinControl(owner) {
    SetColorDefault(clWindow);
    SetTabStop(true);
    SetBounds(0, 0, 121, 97);
    items_.OnChange = [this] { ItemsChanged(); };
}

TListBox::~TListBox() {
    // The callback holds this, so it is cut off before the list's members are destroyed.
    items_.OnChange = nullptr;
}

int TListBox::ItemHeight() const {
    return LineHeight(*Font()) + 2;
}

int TListBox::VisibleRows() const {
    // At least 1, even in a list too low for one item, so ThumbRect and paging never get zero
    // rows. A height of 97 and items of 17 give 93 / 17 = 5.
    return std::max(1, (Height() - 2 * kEdge) / ItemHeight());
}

void TListBox::SetItemIndex(int i) {
    if (i < -1 || i >= items_.Count()) throw Exception("List box item index out of range (" + IntToStr(i) + ")");
    itemIndex_ = i;
    KeepInView();
    Invalidate();
}

void TListBox::SetTopIndex(int i) {
    const int most = std::max(0, items_.Count() - VisibleRows());
    i = std::clamp(i, 0, most);
    if (i == top_) return;
    top_ = i;
    Invalidate();
}

void TListBox::KeepInView() {
    if (itemIndex_ < 0) {
        SetTopIndex(top_);
        return;
    }
    const int rows = VisibleRows();
    if (itemIndex_ < top_) SetTopIndex(itemIndex_);
    // Item 12 with 5 rows and top 3 gives top 8, which puts it in the last whole row.
    if (itemIndex_ >= top_ + rows) SetTopIndex(itemIndex_ - rows + 1);
}

void TListBox::ItemsChanged() {
    // The selection is an index, not a text: it is dropped only when it lies past the new end, and
    // OnClick does not fire.
    if (itemIndex_ >= items_.Count()) itemIndex_ = -1;
    SetTopIndex(top_);
    Invalidate();
}

void TListBox::SelectByUser(int i) {
    const int count = items_.Count();
    if (count == 0) return;
    i = std::clamp(i, 0, count - 1);
    // Compared before SetItemIndex overwrites the old index; OnClick comes last, so its handler
    // finds the new one.
    const bool changed = i != itemIndex_;
    SetItemIndex(i);
    if (changed && OnClick) OnClick(this);
}

int TListBox::ItemAtPos(int x, int y) const {
    if (x < kEdge || y < kEdge || x >= Width() - kEdge - (BarShown() ? kBarWidth : 0) || y >= Height() - kEdge)
        return -1;
    const int i = top_ + (y - kEdge) / ItemHeight();
    return i < items_.Count() ? i : -1;
}

bool TListBox::BarShown() const {
    return items_.Count() > VisibleRows();
}

TRect TListBox::ThumbRect() const {
    const int trackTop = kEdge, trackHeight = Height() - 2 * kEdge;
    const int count = std::max(1, items_.Count());
    const int rows = VisibleRows();
    const int thumb = std::max(8, trackHeight * rows / count);
    const int most = std::max(1, count - rows);
    // With 20 items, 5 rows and a track of 93 the thumb is 23 high; at top_ 15 it starts at 2 + 70
    // = 72 and ends at 95, the end of the track.
    const int top = trackTop + (trackHeight - thumb) * top_ / most;
    const int left = Width() - kEdge - kBarWidth;
    return {left, top, left + kBarWidth, top + thumb};
}

void TListBox::KeyDown(uint16_t& key, TShiftState shift) {
    TWinControl::KeyDown(key, shift);
    const int rows = VisibleRows();
    switch (key) {
        case vkUp:
            SelectByUser(itemIndex_ < 0 ? 0 : itemIndex_ - 1);
            break;
        case vkDown:
            SelectByUser(itemIndex_ + 1);
            break;
        case vkHome:
            SelectByUser(0);
            break;
        case vkEnd:
            SelectByUser(items_.Count() - 1);
            break;
        case vkPrior:
            // A page moves by one row less than fits: with 5 rows item 10 goes to 6, and vkNext
            // takes it to 14.
            SelectByUser(itemIndex_ < 0 ? 0 : itemIndex_ - rows + 1);
            break;
        case vkNext:
            SelectByUser(itemIndex_ + rows - 1);
            break;
        default:
            return;
    }
    // Reached for the keys handled above, even when the selection could not move; other keys
    // return earlier and stay as they are.
    key = 0;
}

void TListBox::KeyPress(char& key) {
    TWinControl::KeyPress(key);
    const auto u = static_cast<unsigned char>(key);
    if (u <= 0x20 || u == 0x7F) return;
    const int count = items_.Count();
    for (int step = 1; step <= count; ++step) {
        // Starts after the selection and wraps round, so the selected item is tried last: with 4
        // items and index 2 the order is 3, 0, 1, 2.
        const int i = ((itemIndex_ < 0 ? -1 : itemIndex_) + step) % count;
        const std::string& s = items_[i];
        if (!s.empty() && Cp1250Lower(s[0]) == Cp1250Lower(key)) {
            SelectByUser(i);
            return;
        }
    }
}

void TListBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TWinControl::MouseDown(button, shift, x, y);
    if (button != TMouseButton::mbLeft) return;
    if (BarShown() && x >= Width() - kEdge - kBarWidth) {
        const TRect thumb = ThumbRect();
        if (y < thumb.Top) SetTopIndex(top_ - VisibleRows());
        if (y >= thumb.Bottom) SetTopIndex(top_ + VisibleRows());
        return;
    }
    const int i = ItemAtPos(x, y);
    if (i < 0) return;
    SelectByUser(i);
    if ((shift & ssDouble) && OnDblClick) OnDblClick(this);
}

bool TListBox::MouseWheel(TShiftState, int notches, int, int) {
    SetTopIndex(top_ - 3 * notches);
    return true;
}

void TListBox::Paint(TCanvas& canvas) {
    TRect r = ClientRect();
    DrawSunkenEdge(canvas, r);
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Brush.Color = Color();
    canvas.FillRect(r);
    TRect items = r;
    if (BarShown()) {
        items.Right -= kBarWidth;
        TRect track{items.Right, r.Top, r.Right, r.Bottom};
        canvas.Brush.Color = clBtnFace;
        canvas.FillRect(track);
        TRect thumb = ThumbRect();
        DrawRaisedEdge(canvas, thumb);
        canvas.Brush.Color = clBtnFace;
        canvas.FillRect(thumb);
    }
    canvas.Font = *Font();
    const int ih = ItemHeight();
    const int lh = canvas.TextHeight(std::string());
    for (int i = top_; i < items_.Count(); ++i) {
        const int y = items.Top + (i - top_) * ih;
        if (y >= items.Bottom) break;
        // The last row may be cut: 93 pixels hold five rows of 17 and 8 pixels of a sixth.
        const TRect row{items.Left, y, items.Right, std::min(y + ih, items.Bottom)};
        const bool lit = i == itemIndex_;
        if (lit) {
            canvas.Brush.Style = TBrushStyle::bsSolid;
            canvas.Brush.Color = Focused() ? clHighlight : clBtnFace;
            canvas.FillRect(row);
        }
        // Keeps the text from covering the row's fill; the lit branch sets bsSolid again because
        // an earlier row may have left this style.
        canvas.Brush.Style = TBrushStyle::bsClear;
        canvas.Font.SetColor(lit && Focused() ? clHighlightText : Font()->Color());
        canvas.TextRect(row, row.Left + 2, row.Top + (ih - lh) / 2, items_[i]);
        if (lit && Focused()) DrawFocusRect(canvas, row);
    }
}
