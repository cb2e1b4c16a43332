/*
 * Runs the windows of the toolkit: forms turn raw mouse, wheel, key and text input into calls on
 * their controls, and the application pumps messages, timers and modal loops. Input enters through
 * the Dispatch methods, which turn it away while another form is modal and then choose between
 * popup, captured, focused or pointed-at control. Repainting goes the other way: visibility
 * changes are noted on the form, FormFrame gathers them with other dirty rectangles, paints them
 * and reports what has to be sent. The two halves meet in the application's lists of forms,
 * released forms, modal forms and timers. Form destructors and ControlGone keep those lists and
 * the form's control pointers from outliving their objects.
 */
#include "toolkit/Forms.h"

#include <algorithm>

#include "toolkit/Cp1250.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Exception.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/StdCtrls.h"

// Either global may be null, before construction or after AdoptApplication, so code here tests
// them before use.
TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {
// Walks up the parent links, so it gives the right answer only while those links are intact; a
// null c yields false.
bool IsAncestorOrSelf(const TControl* ancestor, const TControl* c) {
    for (; c; c = c->Parent())
        if (c == ancestor) return true;
    return false;
}

// Depth first, a parent ahead of its children. A hidden or disabled container leaves out
// everything inside it, while one that merely takes no focus is still searched.
void CollectTabOrder(TWinControl* w, std::vector<TWinControl*>& out) {
    for (TControl* c : w->ControlList()) {
        auto* wc = dynamic_cast<TWinControl*>(c);
        if (!wc || !wc->Visible() || !wc->Enabled()) continue;
        if (wc->AcceptsFocus() && wc->TabStop()) out.push_back(wc);
        CollectTabOrder(wc, out);
    }
}

// Returns the first match in depth-first order, so of two default buttons the earlier one wins;
// buttons inside hidden or disabled containers are passed over.
TButton* FindButton(TWinControl* w, bool cancel) {
    for (TControl* c : w->ControlList()) {
        if (!c->Visible() || !c->Enabled()) continue;
        if (auto* b = dynamic_cast<TButton*>(c); b && (cancel ? b->Cancel() : b->Default())) return b;
        if (auto* wc = dynamic_cast<TWinControl*>(c))
            if (TButton* b = FindButton(wc, cancel)) return b;
    }
    return nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// TForm

TForm::TForm(TComponent* owner) : TWinControl(owner) {
    // The base setter is called directly because the form's own SetVisible goes through Show and
    // Hide with their events and backend calls.
    TControl::SetVisible(false);
    SetParentFontDefault(false);
    SetBounds(0, 0, 320, 240);
    if (Application) Application->forms_.push_back(this);
}

// The form leaves the application's lists before its children are deleted, so from then on
// TApplication::ControlGone no longer reaches it; that is why pointers to children are also
// cleared by hand at the end.
TForm::~TForm() {
    // The controls go with the form; nothing of them is painted any more.
    for (TControl* c : visibilityChanged_) c->visibilityNoted_ = false;
    visibilityChanged_.clear();
    *visibilityPending_ = false;
    if (Application) {
        auto& f = Application->forms_;
        f.erase(std::remove(f.begin(), f.end(), this), f.end());
        // A released form may be deleted directly before its turn comes; left in this list it
        // would be deleted a second time by DestroyReleased.
        auto& r = Application->released_;
        r.erase(std::remove(r.begin(), r.end(), this), r.end());
        Application->PopModal(this);
        if (Application->mainForm_ == this) Application->mainForm_ = nullptr;
    }
    if (Visible())
        if (Backend* b = CurrentBackendOrNull()) b->FormHidden(*this);
    if (Backend* b = CurrentBackendOrNull()) b->FormDestroyed(*this);
    // Children are destroyed by TWinControl while the form is still a form.
    while (ControlCount() > 0) delete Controls(ControlCount() - 1);
    activeControl_ = nullptr;
    capture_ = nullptr;
    popup_ = nullptr;
}

// Only the change to maximized moves the form. Any other state is just stored and the bounds stay
// as they are.
void TForm::SetWindowState(TWindowState s) {
    windowState_ = s;
    if (s == TWindowState::wsMaximized && Screen) SetBounds(0, 0, Screen->Width(), Screen->Height());
}

void TForm::SetAutoSize(bool a) {
    autoSize_ = a;
    DoAutoSize();
}

// Fits the form to the far edges of its visible children: a child at Left 10 with Width 100 and a
// BorderWidth of 5 gives a width of 115. Without visible children the form shrinks to the border
// alone.
void TForm::DoAutoSize() {
    if (!autoSize_) return;
    int right = 0, bottom = 0;
    for (TControl* c : ControlList()) {
        if (!c->Visible()) continue;
        right = std::max(right, c->Left() + c->Width());
        bottom = std::max(bottom, c->Top() + c->Height());
    }
    SetBounds(Left(), Top(), right + BorderWidth(), bottom + BorderWidth());
}

void TForm::BoundsChanged() {
    TWinControl::BoundsChanged();
}

// Maximized takes precedence over centring, and the three centred positions all use the screen. On
// a 1024 by 768 screen a 320 by 240 form lands at 352, 264; a form larger than the screen gets a
// negative origin. Other positions leave the bounds untouched.
void TForm::ApplyPlacement() {
    if (!Screen) return;
    if (windowState_ == TWindowState::wsMaximized) {
        SetBounds(0, 0, Screen->Width(), Screen->Height());
    } else if (position_ == TPosition::poScreenCenter || position_ == TPosition::poDesktopCenter ||
               position_ == TPosition::poMainFormCenter) {
        SetBounds((Screen->Width() - Width()) / 2, (Screen->Height() - Height()) / 2, Width(), Height());
    }
}

// Showing a visible form only repaints it and runs no events. Otherwise the visible flag is set
// first, so that an OnShow handler which calls Hide really hides the form and the rest is skipped.
void TForm::Show() {
    if (Visible()) {
        Invalidate();
        return;
    }
    TControl::SetVisible(true);
    // The application's list runs in the order the forms were shown, the last shown on top: what
    // closing every form, or every form above one, goes by.
    if (Application) {
        auto& f = Application->forms_;
        // Moves this form to the end and keeps the order of the others: with A, B, C in the list,
        // showing A gives B, C, A.
        if (auto it = std::find(f.begin(), f.end(), this); it != f.end()) std::rotate(it, it + 1, f.end());
    }
    HandleNeeded();
    // The size must be final before placement, since centring is computed from it.
    DoAutoSize();
    // Later shows leave the form where it is, except that a maximized form is fitted to the screen
    // again each time.
    if (!shownOnce_ || windowState_ == TWindowState::wsMaximized) ApplyPlacement();
    shownOnce_ = true;
    if (Backend* b = CurrentBackendOrNull()) b->FormShown(*this);
    if (OnShow) OnShow(this);
    if (!Visible()) return;  // OnShow may close the form again
    // Focus chosen earlier or by OnShow is kept; only a form without any gets the first control in
    // tab order.
    if (!activeControl_) {
        std::vector<TWinControl*> order;
        CollectTabOrder(this, order);
        if (!order.empty()) SetActiveControl(order.front());
    }
    if (OnActivate) OnActivate(this);
    Invalidate();
}

// Drops popup, capture and hover so the next Show does not start with a stale target, but keeps
// the active control, so focus returns to it. OnHide runs last and only if the form was visible.
void TForm::Hide() {
    if (!Visible()) return;
    SetPopup(nullptr);
    TControl::SetVisible(false);
    capture_ = nullptr;
    hover_ = nullptr;
    if (Backend* b = CurrentBackendOrNull()) b->FormHidden(*this);
    if (OnHide) OnHide(this);
}

void TForm::SetVisible(bool v) {
    if (v)
        Show();
    else
        Hide();
}

// Runs a nested message loop until a result is set and accepted. A result such as mrOk is put to
// CloseQuery and OnClose; if either refuses, it is reset to mrNone and the loop goes on. The form
// is hidden on return, not deleted, so it can be shown again.
int TForm::ShowModal() {
    if (Visible()) throw Exception("Cannot make a visible window modal");
    if (!Application) throw Exception("No application");
    // Cleared before Show, so a result set in OnShow counts and ends the loop before any message
    // is handled.
    modalResult_ = mrNone;
    modal_ = true;
    // Pushed before Show, so other forms are already blocked if OnShow handles messages itself.
    Application->PushModal(this);
    // Runs on the normal and the exception path alike. The modal state is lifted before Hide, so
    // an OnHide handler finds this form no longer blocking the others.
    auto finish = [this] {
        modal_ = false;
        if (Application) Application->PopModal(this);
        Hide();
    };
    try {
        Show();
        for (;;) {
            // Termination counts as a cancel, and the test below then lets the loop end even if
            // CloseQuery or OnClose refuses.
            if (Application->Terminated() && modalResult_ == mrNone) modalResult_ = mrCancel;
            if (modalResult_ != mrNone) {
                TCloseAction action = CloseQuery() ? TCloseAction::caHide : TCloseAction::caNone;
                // Only caNone matters here: caFree ends the loop just as caHide does, and the form
                // is not released.
                if (action != TCloseAction::caNone && OnClose) OnClose(this, action);
                if (action == TCloseAction::caNone && !Application->Terminated())
                    modalResult_ = mrNone;
                else
                    break;
            }
            if (!Visible()) {
                // Hidden from code while modal: the loop ends as if cancelled.
                if (modalResult_ == mrNone) modalResult_ = mrCancel;
                break;
            }
            Application->HandleMessage();
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return modalResult_;
}

bool TForm::DoClose(TCloseAction& action) {
    if (OnClose) OnClose(this, action);
    return action != TCloseAction::caNone;
}

// For a modal form this only sets the result; the loop in ShowModal then asks CloseQuery and
// OnClose, so they are not asked twice. Otherwise OnClose may change the default caHide, to caFree
// for release or to caNone to stay open.
void TForm::Close() {
    if (modal_) {
        modalResult_ = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = TCloseAction::caHide;
    if (!DoClose(action)) return;
    if (action == TCloseAction::caFree)
        Release();
    else
        Hide();
}

// Hides at once but leaves deletion to DestroyReleased, so a handler of this form can finish on a
// live object. Handling messages after this call may delete the form.
void TForm::Release() {
    Hide();
    if (Application) Application->AddReleased(this);
}

void TForm::SetActiveControl(TWinControl* c) {
    if (c == activeControl_) return;
    TWinControl* old = activeControl_;
    // Stored before DoExit, so the exit handler already sees the new focus and may override it. A
    // null c just takes the focus away.
    activeControl_ = c;
    if (old) old->DoExit();
    // The exit handler may have moved the focus elsewhere already.
    if (c && activeControl_ == c) c->DoEnter();
    Invalidate();
}

void TForm::SelectNext(bool forward) {
    std::vector<TWinControl*> order;
    CollectTabOrder(this, order);
    if (order.empty()) return;
    // An active control that is missing, hidden or disabled is not in the list; the search then
    // starts from the first control, or from the last when going backwards.
    auto it = std::find(order.begin(), order.end(), activeControl_);
    size_t i;
    if (it == order.end())
        i = forward ? 0 : order.size() - 1;
    else {
        size_t cur = static_cast<size_t>(it - order.begin());
        // Adding the size before subtracting keeps the unsigned value from wrapping below zero:
        // with three controls, going back from index 0 gives (0 + 3 - 1) % 3 = 2.
        i = forward ? (cur + 1) % order.size() : (cur + order.size() - 1) % order.size();
    }
    SetActiveControl(order[i]);
}

// The cast only fits FindButton's signature; the search changes nothing.
TButton* TForm::FindDefaultButton(bool cancel) const {
    return FindButton(const_cast<TForm*>(this), cancel);
}

void TForm::SetPopup(TControl* popup) {
    if (popup == popup_) return;
    popup_ = popup;
    Invalidate();
}

// Forgets c and whatever lies inside it, so it has to be called while the parent links below c
// still stand. DispatchMouseDown relies on the capture being cleared here to learn that its target
// is gone.
void TForm::ControlGone(TControl* c) {
    if (c == this) {
        capture_ = nullptr;
        hover_ = nullptr;
        return;
    }
    if (activeControl_ && IsAncestorOrSelf(c, activeControl_)) activeControl_ = nullptr;
    if (capture_ && IsAncestorOrSelf(c, capture_)) capture_ = nullptr;
    if (hover_ && IsAncestorOrSelf(c, hover_)) hover_ = nullptr;
    if (popup_ && IsAncestorOrSelf(c, popup_)) popup_ = nullptr;
}

// True means the form has taken over the repaint; false leaves it to the caller, as with a hidden
// form, an open popup or no backend. It must be called before visible_ changes, because it records
// the current state as the painted one.
bool TForm::NoteVisibilityChange(TControl& c) {
    if (!Visible() || popup_ || !CurrentBackendOrNull()) return false;
    // Only the first change is recorded, so after hiding, showing and hiding again the control is
    // still compared with what is on the screen.
    if (!c.visibilityNoted_) {
        c.visibilityNoted_ = true;
        c.paintedVisible_ = c.visible_;
        c.paintedArea_ = c.FormArea();
        visibilityChanged_.push_back(&c);
        *visibilityPending_ = true;
    }
    return true;
}

// What a control whose visibility changed needs painted: where it was painted, if it was, and
// where it is, if it is shown.
void TForm::AddVisibilityAreas(const TControl& c, std::vector<TRect>& areas, bool uncoveredOnly) {
    auto add = [&](const TRect& r) {
        if (uncoveredOnly)
            c.AddUncoveredAreas(r, areas);
        else
            areas.push_back(r);
    };
    // A control that is visible but has moved adds both its old and its new area.
    if (c.paintedVisible_) add(c.paintedArea_);
    if (c.visible_) add(c.FormArea());
}

// Hands the noted changes to FormFrame::Update and empties the list.
void TForm::TakeVisibilityChanges(std::vector<TRect>& areas) {
    for (TControl* c : visibilityChanged_) {
        c->visibilityNoted_ = false;
        // A control hidden and shown again in the same place looks as it was painted, so it costs
        // no repaint.
        if (c->visible_ == c->paintedVisible_ && c->FormArea() == c->paintedArea_) continue;
        AddVisibilityAreas(*c, areas, true);
    }
    visibilityChanged_.clear();
    *visibilityPending_ = false;
}

// Settles only the changes at or below root and sends their full areas straight to the backend;
// the rest stay noted. On a hidden form the notes are dropped and nothing is sent.
void TForm::FlushVisibilityChanges(const TControl& root) {
    std::vector<TRect> areas;
    // The index advances only past entries that stay, since erasing moves the next one into place.
    for (size_t i = 0; i < visibilityChanged_.size();) {
        TControl* c = visibilityChanged_[i];
        if (!IsAncestorOrSelf(&root, c)) {
            ++i;
            continue;
        }
        c->visibilityNoted_ = false;
        AddVisibilityAreas(*c, areas, false);
        visibilityChanged_.erase(visibilityChanged_.begin() + static_cast<ptrdiff_t>(i));
    }
    *visibilityPending_ = !visibilityChanged_.empty();
    if (!Visible()) return;
    if (Backend* b = CurrentBackendOrNull())
        for (const TRect& r : areas) b->Invalidate(*this, r);
}

namespace {
// With a modal form open only that form takes input; with none, nobody is blocked.
bool InputBlocked(TForm* form) {
    if (!Application) return false;
    TForm* modal = Application->ModalForm();
    return modal && modal != form;
}

unsigned ButtonFlag(TMouseButton b) {
    return b == TMouseButton::mbLeft ? ssLeft : b == TMouseButton::mbRight ? ssRight : ssMiddle;
}
}  // namespace

// An open popup comes first: a press outside it closes it and goes no further, so it does not also
// act on the control below.
void TForm::DispatchMouseDown(int x, int y, TMouseButton button, TShiftState shift) {
    if (InputBlocked(this) || !Visible()) return;
    if (popup_) {
        if (popup_->BoundsRect().Contains(x, y)) {
            TControl* p = popup_;
            capture_ = p;
            // A popup's Left and Top are used as form coordinates here: with the popup at 50, 80,
            // a press at 60, 90 arrives as 10, 10.
            p->MouseDown(button, shift | ButtonFlag(button), x - p->Left(), y - p->Top());
            return;
        }
        SetPopup(nullptr);
        return;
    }
    TControl* target = ControlAtPos(x, y);
    if (!target) target = this;
    // Set before the focus moves, because ControlGone and Hide clear it; a changed capture
    // afterwards tells that target must not be touched.
    capture_ = target;
    if (auto* w = dynamic_cast<TWinControl*>(target); w && w != this && w->CanFocus()) SetActiveControl(w);
    if (capture_ != target) return;  // destroyed or hidden by a focus handler
    TPoint o = target->ClientOrigin();
    target->MouseDown(button, shift | ButtonFlag(button), x - o.X, y - o.Y);
}

void TForm::DispatchMouseUp(int x, int y, TMouseButton button, TShiftState shift) {
    if (InputBlocked(this) || !Visible()) return;
    // The release goes to the control that took the press, wherever the pointer is now.
    TControl* target = capture_ ? capture_ : ControlAtPos(x, y);
    capture_ = nullptr;
    if (!target) return;
    int lx, ly;
    if (target == popup_) {
        lx = x - target->Left();
        ly = y - target->Top();
    } else {
        TPoint o = target->ClientOrigin();
        lx = x - o.X;
        ly = y - o.Y;
    }
    target->MouseUp(button, shift, lx, ly);
    // A click needs the left button let go inside the control: on one 80 wide, x = 79 still clicks
    // and x = 80 does not.
    if (button == TMouseButton::mbLeft && lx >= 0 && ly >= 0 && lx < target->Width() && ly < target->Height() &&
        target->EffectivelyEnabled())
        target->Click();
}

// While a button is held the captured control keeps getting the moves, with negative or too large
// coordinates once the pointer has left it.
void TForm::DispatchMouseMove(int x, int y, TShiftState shift) {
    if (InputBlocked(this) || !Visible()) return;
    TControl* target =
        capture_ ? capture_ : (popup_ && popup_->BoundsRect().Contains(x, y) ? popup_ : ControlAtPos(x, y));
    if (!target) return;
    hover_ = target;
    int lx = x, ly = y;
    if (target == popup_) {
        lx -= target->Left();
        ly -= target->Top();
    } else {
        TPoint o = target->ClientOrigin();
        lx -= o.X;
        ly -= o.Y;
    }
    target->MouseMove(shift, lx, ly);
}

void TForm::DispatchMouseWheel(int x, int y, int notches, TShiftState shift) {
    // An open popup keeps the wheel from what lies under it.
    if (InputBlocked(this) || !Visible() || popup_ || notches == 0) return;
    // Offers the wheel to the innermost control and then to each parent until one returns true; a
    // disabled control is skipped, but its parents are still asked.
    for (TControl* c = ControlAtPos(x, y); c; c = c->Parent()) {
        const TPoint o = c->ClientOrigin();
        if (c->Enabled() && c->MouseWheel(shift, notches, x - o.X, y - o.Y)) return;
    }
}

// The key passes from popup to form preview to focused control, and a handler that sets it to 0
// consumes it. Only what remains serves for Tab, Enter and Escape.
void TForm::DispatchKeyDown(uint16_t key, TShiftState shift) {
    if (InputBlocked(this) || !Visible()) return;
    if (popup_) {
        if (auto* w = dynamic_cast<TWinControl*>(popup_)) w->KeyDown(key, shift);
        return;
    }
    if (keyPreview_) {
        TWinControl::KeyDown(key, shift);
        if (key == 0) return;
    }
    TWinControl* focused = activeControl_;
    if (focused) {
        focused->KeyDown(key, shift);
        if (key == 0) return;
    } else if (!keyPreview_) {
        TWinControl::KeyDown(key, shift);
        if (key == 0) return;
    }
    // Shift reverses the direction; with Ctrl or Alt held, Tab does not move the focus.
    if (key == vkTab && !(shift & (ssCtrl | ssAlt))) {
        SelectNext(!(shift & ssShift));
    } else if (key == vkReturn || key == vkEscape) {
        // Enter on a focused button must not press the default button as well; Escape looks for
        // the cancel button wherever the focus is.
        bool onButton = dynamic_cast<TButton*>(focused) != nullptr;
        if (key == vkReturn && onButton) return;
        if (TButton* b = FindDefaultButton(key == vkEscape)) b->Click();
    }
}

void TForm::DispatchKeyUp(uint16_t key, TShiftState shift) {
    if (InputBlocked(this) || !Visible()) return;
    if (popup_) return;
    if (keyPreview_) {
        TWinControl::KeyUp(key, shift);
        if (key == 0) return;
    }
    if (activeControl_)
        activeControl_->KeyUp(key, shift);
    else if (!keyPreview_)
        TWinControl::KeyUp(key, shift);
}

void TForm::DispatchText(const std::string& cp1250) {
    if (InputBlocked(this) || !Visible()) return;
    // Each byte is one CP1250 character. The active control is read anew for each, so if a handler
    // moves the focus, the rest of the text goes to the new control.
    for (char ch : cp1250) {
        if (keyPreview_) {
            TWinControl::KeyPress(ch);
            if (ch == 0) continue;
        }
        if (activeControl_)
            activeControl_->KeyPress(ch);
        else if (!keyPreview_)
            TWinControl::KeyPress(ch);
    }
}

void TForm::Paint(TCanvas& canvas) {
    canvas.Brush.Color = Color();
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.FillRect(ClientRect());
}

// A form of zero size still gives a picture of one pixel, and popups are painted in as well.
Raster TForm::Render() {
    Raster r(std::max(Width(), 1), std::max(Height(), 1), ColorToArgb(Color()));
    PaintArea(r, {0, 0, r.Width(), r.Height()});
    return r;
}

void TForm::PaintArea(Raster& target, const TRect& area) {
    const TRect clip = area.Intersect({0, 0, target.Width(), target.Height()});
    if (clip.IsEmpty()) return;
    // The form paints its whole client area in its colour (Paint is final); only what lies beyond
    // the form's own size (a raster of a larger size) is filled here.
    const uint32_t back = ColorToArgb(Color());
    // Filling is needed where clip reaches beyond the client area, or where the colour is not
    // opaque and would otherwise blend with old pixels.
    if (clip.Intersect(ClientRect()) != clip || (back >> 24) != 0xFF) {
        for (int y = clip.Top; y < clip.Bottom; ++y)
            std::fill(target.Row(y) + clip.Left, target.Row(y) + clip.Right, back);
    }
    bool wasVisible = Visible();
    // The base setter avoids Show and Hide, so no OnShow or OnHide runs; the flag is put back on
    // the exception path too.
    if (!wasVisible) TControl::SetVisible(true);  // a hidden form can still be painted for a picture
    try {
        // The popup is painted after the tree so that it lies on top.
        PaintControlTree(*this, target, {0, 0}, clip);
        if (popup_) PaintControlTree(*popup_, target, {popup_->Left(), popup_->Top()}, clip);
    } catch (...) {
        if (!wasVisible) TControl::SetVisible(false);
        throw;
    }
    if (!wasVisible) TControl::SetVisible(false);
}

// ---------------------------------------------------------------------------------------------
// FormFrame

namespace {
// Right and bottom edges are exclusive: 0 to 10 and 10 to 20 touch but do not overlap.
bool Overlap(const TRect& a, const TRect& b) {
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

TRect Union(const TRect& a, const TRect& b) {
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

// Widened before multiplying, so large sizes do not overflow int.
int64_t Area(const TRect& r) {
    return static_cast<int64_t>(r.Width()) * r.Height();
}

// The saved pixels are packed row after row at the width of r, not of the frame; saved may be
// longer than r needs.
bool SameArea(const Raster& a, const std::vector<uint32_t>& saved, const TRect& r) {
    const size_t w = static_cast<size_t>(r.Width());
    for (int y = r.Top; y < r.Bottom; ++y)
        if (!std::equal(a.Row(y) + r.Left, a.Row(y) + r.Right, saved.begin() + static_cast<ptrdiff_t>(w * (y - r.Top))))
            return false;
    return true;
}
}  // namespace

void FormFrame::Invalidate(const TRect& area) {
    // Nothing to add when the whole frame is due anyway. Requests made during painting are
    // dropped, so a control that invalidates itself while painting does not keep the form dirty.
    if (all_ || painting_ || area.IsEmpty()) return;
    Absorb(area);
    // Beyond kMaxRects, the pair whose bounding box paints the fewest pixels beyond their own.
    while (dirty_.size() > kMaxRects) {
        size_t bi = 0, bj = 1;
        int64_t best = -1;
        for (size_t i = 0; i < dirty_.size(); ++i)
            for (size_t j = i + 1; j < dirty_.size(); ++j) {
                // Two 10 by 10 squares with a gap of 10 between them have a box of 300 pixels, so
                // 100 extra. Entries never overlap, so extra is not negative and -1 can stand for
                // no pair yet.
                const int64_t extra = Area(Union(dirty_[i], dirty_[j])) - Area(dirty_[i]) - Area(dirty_[j]);
                if (best < 0 || extra < best) {
                    best = extra;
                    bi = i;
                    bj = j;
                }
            }
        const TRect box = Union(dirty_[bi], dirty_[bj]);
        // The higher index goes first, so the lower one still points at its entry.
        dirty_.erase(dirty_.begin() + static_cast<ptrdiff_t>(bj));
        dirty_.erase(dirty_.begin() + static_cast<ptrdiff_t>(bi));
        // The box may now overlap other entries, so it is absorbed rather than appended. Each
        // round removes two and adds one, so the loop ends.
        Absorb(box);
    }
}

void FormFrame::Absorb(const TRect& area) {
    TRect r = area;
    // Overlapping rectangles become one, so no pixel is painted twice.
    for (size_t i = 0; i < dirty_.size();) {
        if (Overlap(dirty_[i], r)) {
            r = Union(dirty_[i], r);
            dirty_.erase(dirty_.begin() + static_cast<ptrdiff_t>(i));
            // The grown rectangle may reach entries already passed. With A at x 0-10, y 0-10 and B
            // at x 5-30, y 20-30, a new x 20-25, y 5-25 misses A, but joined with B it covers x
            // 5-30, y 5-30 and meets A.
            i = 0;
        } else {
            ++i;
        }
    }
    dirty_.push_back(r);
}

// Makes the next Update paint and report the whole form.
void FormFrame::Reset() {
    frame_ = Raster();
    dirty_.clear();
    painted_.clear();
    all_ = true;
}

// Paints what is due into the kept frame and returns the rectangles to send. Visibility changes
// are taken first, since Invalidate ignores requests once painting has begun.
std::vector<TRect> FormFrame::Update(TForm& form) {
    formPending_ = form.VisibilityPending();
    std::vector<TRect> visibility;
    form.TakeVisibilityChanges(visibility);
    for (const TRect& r : visibility) Invalidate(r);
    const int w = std::max(form.Width(), 1), h = std::max(form.Height(), 1);
    if (frame_.Width() != w || frame_.Height() != h) {
        // A new size discards the old pixels, so everything has to be painted again.
        frame_ = Raster(w, h, ColorToArgb(form.Color()));
        all_ = true;
    }
    const TRect whole{0, 0, w, h};
    std::vector<TRect> areas;
    if (all_)
        areas.push_back(whole);
    else
        for (const TRect& d : dirty_)
            if (TRect r = d.Intersect(whole); !r.IsEmpty()) areas.push_back(r);
    const bool first = all_;
    all_ = false;
    dirty_.clear();
    painted_ = areas;
    std::vector<TRect> changed;
    // The destructor lowers the flag even if painting throws; left up, it would make Invalidate
    // ignore all later requests.
    struct Painting {
        bool& flag;
        explicit Painting(bool& f) : flag(f) { flag = true; }
        ~Painting() { flag = false; }
    } painting(painting_);
    for (const TRect& r : areas) {
        // The old pixels are kept to tell whether anything changed: a control that asked for a
        // repaint may look just as before. A large part (a new task, a panel shown) is sent as it
        // is: telling would cost more than sending.
        const int64_t pixels = static_cast<int64_t>(r.Width()) * r.Height();
        // A full first paint has no old pixels to compare with. Both limits must hold, and
        // multiplying instead of dividing avoids rounding.
        const bool compare = !first && pixels <= kComparePixels && pixels * kCompareUpTo <= static_cast<int64_t>(w) * h;
        if (compare) {
            // The memory is kept from update to update and only ever grows.
            const size_t n = static_cast<size_t>(r.Width()) * static_cast<size_t>(r.Height());
            if (saved_.size() < n) saved_.resize(n);
            for (int y = r.Top; y < r.Bottom; ++y)
                std::copy(frame_.Row(y) + r.Left, frame_.Row(y) + r.Right,
                          saved_.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(r.Width()) * (y - r.Top)));
        }
        form.PaintArea(frame_, r);
        // An area that was not compared is reported without a test.
        if (!compare || !SameArea(frame_, saved_, r)) changed.push_back(r);
    }
    return changed;
}

// ---------------------------------------------------------------------------------------------
// TApplication

TApplication::TApplication(Backend* backend) : TComponent(nullptr), backend_(backend) {
    // Only the first application becomes the global one; a later one leaves it alone.
    if (!Application) Application = this;
    if (!CurrentBackendOrNull()) SetCurrentBackend(backend);
}

TApplication::~TApplication() {
    DestroyReleased();
    // Forms first, while the application is still the current one.
    TApplication* saved = Application;
    // Form destructors use the global to leave the lists, so it must point to this application
    // while its forms go; afterwards the previous one is restored, or null if it was this one.
    Application = this;
    DestroyComponents();
    for (TTimer* t : timers_) t->ApplicationGone();
    timers_.clear();
    Application = saved == this ? nullptr : saved;
    if (CurrentBackendOrNull() == backend_ && !Application) SetCurrentBackend(nullptr);
}

// One pass over what is pending, without waiting for input.
void TApplication::ProcessMessages() {
    backend_->DispatchPending();
    FireDueTimers();
    DestroyReleased();
}

void TApplication::HandleMessage() {
    backend_->DispatchPending();
    DestroyReleased();
    // Returns after timers have fired, so that ShowModal or Run can check its end condition before
    // waiting. Forms released by those handlers are deleted on a later pass.
    if (FireDueTimers()) return;
    if (!backend_->WaitAndDispatch(NextTimerDue()))
        throw Exception("The message loop waits for input that can never arrive");
    FireDueTimers();
    DestroyReleased();
}

// Ends on termination or once the main form is hidden; without a main form only termination ends
// it.
void TApplication::Run() {
    while (!terminated_) {
        if (mainForm_ && !mainForm_->Visible()) break;
        HandleMessage();
    }
}

void TApplication::ShowException(const std::exception& e) {
    std::string text = e.what();
    if (!text.empty() && text.back() != '.') text += '.';
    MessageBox(text, title_, mbxOk | mbxIconError);
}

namespace {
// The low four bits choose the buttons and the next four the icon: mbxYesNo with mbxIconQuestion
// gives mbYes | mbNo and the Confirmation kind. Unknown values fall back to OK and Plain.
TMsgDlgButtons ButtonsOfFlags(unsigned flags) {
    switch (flags & 0x0F) {
        case mbxOkCancel:
            return mbOK | mbCancel;
        case 2:
            return mbAbort | mbRetry | mbIgnore;
        case mbxYesNoCancel:
            return mbYes | mbNo | mbCancel;
        case mbxYesNo:
            return mbYes | mbNo;
        case 5:
            return mbRetry | mbCancel;
        default:
            return mbOK;
    }
}

Backend::BoxKind KindOfFlags(unsigned flags) {
    switch (flags & 0xF0) {
        case mbxIconError:
            return Backend::BoxKind::Error;
        case mbxIconQuestion:
            return Backend::BoxKind::Confirmation;
        case mbxIconWarning:
            return Backend::BoxKind::Error;
        case mbxIconInformation:
            return Backend::BoxKind::Information;
        default:
            return Backend::BoxKind::Plain;
    }
}

// Warnings share the Error kind, as in KindOfFlags; they differ from errors only by the title that
// TitleOfType gives.
Backend::BoxKind KindOfType(TMsgDlgType t) {
    switch (t) {
        case mtError:
            return Backend::BoxKind::Error;
        case mtWarning:
            return Backend::BoxKind::Error;
        case mtInformation:
            return Backend::BoxKind::Information;
        case mtConfirmation:
            return Backend::BoxKind::Confirmation;
        default:
            return Backend::BoxKind::Plain;
    }
}

std::string TitleOfType(TMsgDlgType t) {
    switch (t) {
        case mtError:
            return Pl("Błąd");
        case mtWarning:
            return Pl("Ostrzeżenie");
        case mtInformation:
            return Pl("Informacja");
        case mtConfirmation:
            return Pl("Potwierdzenie");
        default:
            return Application ? Application->Title() : std::string();
    }
}
}  // namespace

// The backend may answer by itself, and then no form is shown; otherwise the message form runs and
// gives the result.
int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    TMsgDlgButtons buttons = ButtonsOfFlags(flags);
    Backend::BoxKind kind = KindOfFlags(flags);
    int result = mrNone;
    if (backend_->AnswerMessageBox(kind, caption, text, static_cast<int>(buttons), result)) return result;
    return RunMessageForm(kind, caption, text, buttons);
}

int TApplication::MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
    Backend::BoxKind kind = KindOfType(type);
    std::string caption = TitleOfType(type);
    int result = mrNone;
    if (backend_->AnswerMessageBox(kind, caption, text, static_cast<int>(buttons), result)) return result;
    return RunMessageForm(kind, caption, text, buttons);
}

void TApplication::RegisterTimer(TTimer* t) {
    if (std::find(timers_.begin(), timers_.end(), t) == timers_.end()) timers_.push_back(t);
}

void TApplication::UnregisterTimer(TTimer* t) {
    timers_.erase(std::remove(timers_.begin(), timers_.end(), t), timers_.end());
}

// Fires in order of due time, equal times in order of registration: at 100, timers due at 95, 80
// and 120 give 80, then 95. The due timers are copied first because handlers may change the list.
bool TApplication::FireDueTimers() {
    int64_t now = backend_->TickMs();
    std::vector<TTimer*> due;
    for (TTimer* t : timers_)
        if (t->IsArmed() && t->NextDue() <= now) due.push_back(t);
    if (due.empty()) return false;
    std::stable_sort(due.begin(), due.end(), [](TTimer* a, TTimer* b) { return a->NextDue() < b->NextDue(); });
    for (TTimer* t : due) {
        // A handler may have destroyed or stopped a timer of this round.
        if (std::find(timers_.begin(), timers_.end(), t) == timers_.end()) continue;
        // An earlier handler may have stopped this timer or put it off past now.
        if (!t->IsArmed() || t->NextDue() > now) continue;
        t->Fire(now);
    }
    return true;
}

// Gives -1 when no timer is armed, which HandleMessage passes on to the wait.
int64_t TApplication::NextTimerDue() const {
    int64_t best = -1;
    for (TTimer* t : timers_)
        if (t->IsArmed() && (best < 0 || t->NextDue() < best)) best = t->NextDue();
    return best;
}

void TApplication::ControlGone(TControl* c) {
    for (TForm* f : forms_) f->ControlGone(c);
}

// Listed once however often it is released, so it is deleted once.
void TApplication::AddReleased(TForm* f) {
    if (std::find(released_.begin(), released_.end(), f) == released_.end()) released_.push_back(f);
}

void TApplication::DestroyReleased() {
    // Taken off the list before deletion, and the list is looked at anew each time, so forms
    // released by a destructor are deleted too.
    while (!released_.empty()) {
        TForm* f = released_.back();
        released_.pop_back();
        delete f;
    }
}

std::vector<TForm*> TApplication::VisibleForms() const {
    std::vector<TForm*> out;
    for (TForm* f : forms_)
        if (f->Visible()) out.push_back(f);
    return out;
}

// Removes the form wherever it stands in the stack, not only at the top, and does nothing if it is
// absent; both ShowModal and the destructor call it.
void TApplication::PopModal(TForm* f) {
    modalStack_.erase(std::remove(modalStack_.begin(), modalStack_.end(), f), modalStack_.end());
}

// ---------------------------------------------------------------------------------------------
// TScreen

TScreen::TScreen(TComponent* owner) : TComponent(owner) {
    if (!Screen) Screen = this;
    if (Backend* b = CurrentBackendOrNull()) ppi_ = b->PixelsPerInch();
    SetGraphicsPixelsPerInch(ppi_);
}

// Prefers the current application's backend; with no backend at all the screen counts as 1024 by
// 768.
int TScreen::Width() const {
    Backend* b = Application ? &Application->GetBackend() : CurrentBackendOrNull();
    return b ? b->ScreenWidth() : 1024;
}

int TScreen::Height() const {
    Backend* b = Application ? &Application->GetBackend() : CurrentBackendOrNull();
    return b ? b->ScreenHeight() : 768;
}

// The graphics setting must follow, or text would be measured at a different resolution from the
// one the screen reports.
void TScreen::SetPixelsPerInch(int ppi) {
    ppi_ = ppi;
    SetGraphicsPixelsPerInch(ppi);
}

// The backend is told only whether the cursor is hidden; other shapes are just stored.
void TScreen::SetCursor(TCursor c) {
    cursor_ = c;
    if (Backend* b = CurrentBackendOrNull()) b->SetCursorHidden(c == crNone);
}

// Switches application, screen and backend together so they match. A null app also clears the
// backend, while a null screen leaves the graphics resolution as it was.
void AdoptApplication(TApplication* app, TScreen* screen) {
    Application = app;
    Screen = screen;
    SetCurrentBackend(app ? &app->GetBackend() : nullptr);
    if (screen) SetGraphicsPixelsPerInch(screen->PixelsPerInch());
}

void ShowMessage(const std::string& text) {
    if (Application) Application->MessageBox(text, Application->Title(), mbxOk);
}

// Without an application nothing is shown and the answer is mrCancel; the last argument has no
// effect.
int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int) {
    return Application ? Application->MessageDlg(text, type, buttons) : mrCancel;
}
