/*
 * Steps a bounded number from mouse presses or from the arrow keys of a coupled edit. Both routes
 * meet in Step, which takes its start from the edit's text and ends in SetPosition, where the
 * number is stored and written back to the edit. The up-down holds a plain pointer to the edit,
 * and a TEdit holds callbacks that capture the up-down, so whichever is destroyed first has to cut
 * the link.
 */
#include "toolkit/UpDown.h"

#include <algorithm>
#include <cstdint>

#include "toolkit/ControlsPaint.h"
#include "toolkit/Edit.h"
#include "toolkit/SysUtils.h"

TUpDown::TUpDown(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 17, 24);
}

TUpDown::~TUpDown() {
    // The edit may outlive this object, and its handlers would then call into a destroyed up-down.
    UnhookAssociate();
}

int TUpDown::Clamp(int v) const {
    // With Min above Max (a range not set up yet) Min wins.
    if (v > max_) v = max_;
    if (v < min_) v = min_;
    return v;
}

void TUpDown::SetMin(int v) {
    min_ = v;
    Invalidate();
}

void TUpDown::SetMax(int v) {
    max_ = v;
    Invalidate();
}

void TUpDown::SetPosition(int v) {
    position_ = Clamp(v);
    WriteAssociate();
    Invalidate();
}

void TUpDown::WriteAssociate() {
    if (associate_) associate_->SetText(IntToStr(position_));
}

void TUpDown::SetAssociate(TWinControl* edit) {
    if (edit == this) edit = nullptr;
    if (edit != associate_) {
        // Must run before associate_ changes, because it clears the handlers of the edit
        // associate_ still points to.
        UnhookAssociate();
        associate_ = edit;
        HookAssociate();
    }
    WriteAssociate();
}

void TUpDown::HookAssociate() {
    // Another kind of control still gets the position as text, but has no arrow keys to hook.
    auto* e = dynamic_cast<TEdit*>(associate_);
    if (!e) return;
    e->ArrowKeyHandler = [this](uint16_t& key) {
        // Returning here leaves the key as it came; a step sets it to 0.
        if (!arrowKeys_ || !EffectivelyEnabled()) return;
        Step(key == vkUp ? btNext : btPrev);
        key = 0;
    };
    // Without this, a later WriteAssociate, Step or the destructor would use the dead edit.
    e->BuddyDestroyed = [this] { associate_ = nullptr; };
}

void TUpDown::UnhookAssociate() {
    if (auto* e = dynamic_cast<TEdit*>(associate_)) {
        e->ArrowKeyHandler = nullptr;
        e->BuddyDestroyed = nullptr;
    }
}

void TUpDown::SetOrientation(TUDOrientation o) {
    orientation_ = o;
    Invalidate();
}

void TUpDown::SetArrowKeys(bool a) {
    arrowKeys_ = a;
}

void TUpDown::CreateWnd() {
    WriteAssociate();
}

void TUpDown::Step(TUDBtnType button) {
    // 64 bits keep the sum below from overflowing when position and increment are near the limits
    // of int.
    int64_t from = position_;
    if (associate_) from = StrToIntDef(Trim(associate_->Text()), position_);
    from = Clamp(static_cast<int>(from));
    int64_t v = button == btNext ? from + increment_ : from - increment_;
    // Wrapping lands on the opposite limit and drops the excess: with 0 .. 100, 98 plus 5 gives 0,
    // and 100 without Wrap.
    if (v > max_) v = wrap_ ? min_ : max_;
    if (v < min_) v = wrap_ ? max_ : min_;
    bool allow = true;
    // The handler still sees the old Position, and a refusal leaves the edit's text as typed.
    if (OnChanging) OnChanging(this, allow);
    if (!allow) return;
    SetPosition(static_cast<int>(v));
    if (OnClick) OnClick(this, button);
}

void TUpDown::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TWinControl::MouseDown(button, shift, x, y);
    if (button != TMouseButton::mbLeft) return;
    // The halves must match those in Paint: at 17 x 24, y 0 to 11 is the upper button.
    TUDBtnType which = orientation_ == TUDOrientation::udVertical ? (y < Height() / 2 ? btNext : btPrev)
                                                                  : (x >= Width() / 2 ? btNext : btPrev);
    pressed_ = which;
    Invalidate();
    Step(which);
}

void TUpDown::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TWinControl::MouseUp(button, shift, x, y);
    if (button != TMouseButton::mbLeft) return;
    pressed_ = -1;
    Invalidate();
}

// The press already stepped and fired OnClick.
void TUpDown::Click() {}

void TUpDown::Paint(TCanvas& canvas) {
    bool vertical = orientation_ == TUDOrientation::udVertical;
    int w = Width(), h = Height();
    TRect halves[2];
    if (vertical) {
        halves[btNext] = {0, 0, w, h / 2};
        halves[btPrev] = {0, h / 2, w, h};
    } else {
        halves[btPrev] = {0, 0, w / 2, h};
        halves[btNext] = {w / 2, 0, w, h};
    }
    bool enabled = EffectivelyEnabled();
    for (int b : {btNext, btPrev}) {
        TRect r = halves[b];
        canvas.Brush.Style = TBrushStyle::bsSolid;
        canvas.Brush.Color = clBtnFace;
        canvas.FillRect(r);
        bool down = pressed_ == b;
        if (down)
            DrawPressedEdge(canvas, r);
        else
            DrawRaisedEdge(canvas, r);
        if (down) r = r.Offset(1, 1);
        // An upright 17 x 24 control has halves of 17 x 12, so the size is min(7, 5) = 5; tiny
        // controls still get 1.
        int size = std::max(1, std::min((r.Width() - 3) / 2, (r.Height() - 1) / 2));
        TArrowDirection dir = vertical ? (b == btNext ? TArrowDirection::Up : TArrowDirection::Down)
                                       : (b == btNext ? TArrowDirection::Right : TArrowDirection::Left);
        DrawArrow(canvas, r, dir, size, enabled ? clBtnText : clGrayText);
    }
}
