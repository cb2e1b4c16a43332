/*
 * Implements the base of the toolkit's controls: ownership of components, the tree of parents and
 * children, and the way a change reaches the screen. An owner deletes its components and a
 * TWinControl its children, so one object may be in two lists and its destructors take it out of
 * both. Changes call Invalidate, which passes the uncovered rectangles to the backend; PaintTree
 * later paints the tree from back to front. Colours and fonts run down from parent to child as
 * long as parentColor_ and parentFont_ hold, and Realign places aligned children whenever bounds,
 * visibility or alignment change.
 */
#include "toolkit/Controls.h"

#include <algorithm>

#include "toolkit/Backend.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Exception.h"
#include "toolkit/Forms.h"

// ---------------------------------------------------------------------------------------------
// TComponent

TComponent::TComponent(TComponent* owner) {
    if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Owned components go first, while this one is still registered with its own owner.
    DestroyComponents();
    if (owner_) owner_->RemoveComponent(this);
}

TComponent* TComponent::FindComponent(const std::string& name) const {
    // Components without a name must not be found by an empty one.
    if (name.empty()) return nullptr;
    for (TComponent* c : components_)
        if (Cp1250SameText(c->Name(), name)) return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* c) {
    if (!c || c->owner_ == this) return;
    // A component has one owner at most, so it leaves the old list before it joins the new one.
    if (c->owner_) c->owner_->RemoveComponent(c);
    components_.push_back(c);
    c->owner_ = this;
}

void TComponent::RemoveComponent(TComponent* c) {
    auto it = std::find(components_.begin(), components_.end(), c);
    if (it == components_.end()) return;
    components_.erase(it);
    c->owner_ = nullptr;
}

void TComponent::DestroyComponents() {
    // Each destructor removes its component from this list.
    while (!components_.empty()) {
        // The list is read afresh each time round, because deleting one component may delete
        // others in it, as a parent does with its children. The check after the delete keeps the
        // loop moving if the component is still listed.
        TComponent* c = components_.back();
        delete c;
        if (!components_.empty() && components_.back() == c) components_.pop_back();
    }
}

// ---------------------------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* owner) : TComponent(owner) {
    font_.OnChange = [this] { FontChangedByUser(); };
}

TControl::~TControl() {
    // Must come while parent_ is still set, as the form is found through it.
    if (visibilityNoted_)
        if (TForm* form = ParentForm()) form->FlushVisibilityChanges(*this);
    NotifyControlDestroyed(this);
    if (parent_) parent_->RemoveControl(this);
    parent_ = nullptr;
    font_.OnChange = nullptr;
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    if (parent == this) throw Exception("A control cannot be its own parent");
    auto* self = dynamic_cast<TWinControl*>(this);
    if (parent_) {
        // The changes of visibility noted in the old form are painted there.
        if (TForm* form = ParentForm()) form->FlushVisibilityChanges(*this);
        // Marks the old place while the control still belongs to the old form; after the removal
        // that form could no longer be reached from here.
        Invalidate();
        if (self && self->HandleAllocated()) self->DestroyHandleTree();
        TWinControl* old = parent_;
        old->RemoveControl(this);
        parent_ = nullptr;
        // The siblings left behind move up into the space this control took.
        if (align_ != TAlign::alNone) old->Realign();
    }
    if (!parent) return;
    parent_ = parent;
    parent->InsertControl(this);
    if (parentColor_) color_ = parent->Color();
    if (parentFont_) ParentFontChanged();
    // Handles are made at once only if the new parent has its own; otherwise they come with the
    // parent's CreateHandleTree.
    if (self && parent->HandleAllocated()) self->CreateHandleTree();
    if (align_ != TAlign::alNone) parent->Realign();
    Invalidate();
}

void TControl::SetBounds(int left, int top, int width, int height) {
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    // Marks the old place, and the call at the end marks the new one; with just one of them, a
    // moved control would leave its old picture behind or not appear at the new place.
    Invalidate();
    bool resized = width != width_ || height != height_;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    BoundsChanged();
    // Resizing an aligned control shifts its neighbours. When the parent itself is placing this
    // control, its realigning_ flag makes the call return at once.
    if (parent_ && align_ != TAlign::alNone) parent_->Realign();
    if (resized && OnResize) OnResize(this);
    Invalidate();
}

void TControl::SetClientWidth(int w) {
    // Keeps the space the borders take: a control 200 wide with a client width of 196, asked for
    // 100, becomes 104 wide.
    SetWidth(w + (Width() - ClientWidth()));
}
void TControl::SetClientHeight(int h) {
    SetHeight(h + (Height() - ClientHeight()));
}

TPoint TControl::ClientOrigin() const {
    TPoint p{0, 0};
    // Stops before the topmost control, whose own position is left out, so the result is in the
    // form's coordinates. A button at (10, 20) on a panel at (5, 30) of the form gives (15, 50).
    for (const TControl* c = this; c->parent_; c = c->parent_) {
        p.X += c->left_;
        p.Y += c->top_;
    }
    return p;
}

TRect TControl::FormArea() const {
    const TPoint o = ClientOrigin();
    return {o.X, o.Y, o.X + width_, o.Y + height_};
}

// Appends the parts of area that no opaque sibling in front of this control hides. Only direct
// siblings are looked at, so what a sibling of an ancestor covers still counts as uncovered.
void TControl::AddUncoveredAreas(const TRect& area, std::vector<TRect>& out) const {
    // More pieces than this are not worth telling apart: the area goes whole.
    constexpr size_t kMostPieces = 8;
    std::vector<TRect> pieces{area}, next;
    if (auto* w = dynamic_cast<TWinControl*>(parent_)) {
        const std::vector<TControl*>& siblings = w->controls_;
        auto self = std::find(siblings.begin(), siblings.end(), this);
        // Siblings later in the list are painted later and so lie in front. The loop ends early
        // once nothing of the area is left.
        for (auto it = self == siblings.end() ? self : self + 1; it != siblings.end() && !pieces.empty(); ++it) {
            const TControl* s = *it;
            if (!s->visible_ || !s->PaintsOpaque()) continue;
            const TRect hole = s->FormArea();
            next.clear();
            for (const TRect& p : pieces) {
                const TRect h = p.Intersect(hole);
                if (h.IsEmpty()) {
                    next.push_back(p);
                    continue;
                }
                // Cuts the hole out of the piece: full-width bands above and below it, then what
                // is left and right at the hole's height, so no two parts overlap. {0, 0, 100,
                // 100} with the hole {20, 30, 60, 70} gives {0, 0, 100, 30}, {0, 70, 100, 100},
                // {0, 30, 20, 70} and {60, 30, 100, 70}.
                if (h.Top > p.Top) next.push_back({p.Left, p.Top, p.Right, h.Top});
                if (h.Bottom < p.Bottom) next.push_back({p.Left, h.Bottom, p.Right, p.Bottom});
                if (h.Left > p.Left) next.push_back({p.Left, h.Top, h.Left, h.Bottom});
                if (h.Right < p.Right) next.push_back({h.Right, h.Top, p.Right, h.Bottom});
            }
            if (next.size() > kMostPieces) {
                out.push_back(area);
                return;
            }
            pieces.swap(next);
        }
    }
    out.insert(out.end(), pieces.begin(), pieces.end());
}

TPoint TControl::ClientToScreen(TPoint p) const {
    TPoint o = ClientOrigin();
    const TControl* top = this;
    while (top->parent_) top = top->parent_;
    // ClientOrigin leaves out the topmost control's own position, which is added here.
    return {p.X + o.X + top->left_, p.Y + o.Y + top->top_};
}

TPoint TControl::ScreenToClient(TPoint p) const {
    TPoint s = ClientToScreen({0, 0});
    return {p.X - s.X, p.Y - s.Y};
}

void TControl::SetVisible(bool v) {
    if (v == visible_) return;
    // The form notes the change and its frame paints, at its next update, what differs from what
    // it painted last: a control hidden and shown again in between at the same place costs
    // nothing by that alone (what changed on it meanwhile invalidated itself). When the form does
    // not note it (a form itself; a hidden form or one with a popup open), the bounds are
    // invalidated before and after.
    TForm* form = ParentForm();
    const bool noted = form && form != this && form->NoteVisibilityChange(*this);
    // When hiding, this has to come before visible_ changes, since Invalidate returns early for a
    // hidden control. When showing, the call at the end does the work for the same reason.
    if (!v && !noted) Invalidate();
    visible_ = v;
    if (!v) NotifyControlDestroyed(this);  // drops focus and mouse capture, keeps the control
    if (parent_ && align_ != TAlign::alNone) parent_->Realign();
    if (!noted) Invalidate();
}

bool TControl::Showing() const {
    if (!visible_) return false;
    if (parent_) return parent_->Showing();
    // A tree whose top is not a form is not showing, whatever its visible_ flags say.
    return dynamic_cast<const TForm*>(this) != nullptr;
}

void TControl::SetEnabled(bool e) {
    if (e == enabled_) return;
    enabled_ = e;
    if (!e) {
        // The form must not keep a disabled control active, since CanFocus would refuse it.
        if (auto* w = dynamic_cast<TWinControl*>(this); w && w->Focused())
            if (TForm* f = ParentForm()) f->SetActiveControl(nullptr);
    }
    Invalidate();
}

bool TControl::EffectivelyEnabled() const {
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->enabled_) return false;
    return true;
}

void TControl::SetColor(TColor c) {
    // Giving a colour, even the present one, ends following the parent's.
    parentColor_ = false;
    if (c == color_) return;
    color_ = c;
    if (auto* w = dynamic_cast<TWinControl*>(this)) w->NotifyChildrenColour();
    Invalidate();
}

void TControl::SetParentColor(bool p) {
    parentColor_ = p;
    // Without a parent only the flag is kept, and SetParent takes the colour over later.
    if (p && parent_) ParentColorChanged();
}

void TControl::ParentColorChanged() {
    if (!parentColor_ || !parent_) return;
    color_ = parent_->Color();
    Invalidate();
}

void TControl::SetParentFont(bool p) {
    parentFont_ = p;
    if (p && parent_) ParentFontChanged();
}

void TControl::ParentFontChanged() {
    if (!parentFont_ || !parent_) return;
    // Tells FontChangedByUser, which font_.OnChange calls, that this change comes from the parent.
    // Without it the handler would clear parentFont_, and the control would stop following its
    // parent after the first change.
    inheritingFont_ = true;
    font_.Assign(*parent_->Font());
    inheritingFont_ = false;
    parentFont_ = true;
}

void TControl::FontChangedByUser() {
    if (!inheritingFont_) parentFont_ = false;
    FontChanged();
    // Children that follow the font take it over in turn, so a change runs down the tree.
    if (auto* w = dynamic_cast<TWinControl*>(this)) w->NotifyChildrenFont();
}

void TControl::SetCaption(const std::string& text) {
    if (text == caption_) return;
    caption_ = text;
    CaptionChanged();
}

void TControl::SetAlign(TAlign a) {
    if (a == align_) return;
    align_ = a;
    if (parent_) parent_->Realign();
}

// Moves the control to the end of its own group, as controls_ keeps those that are not windowed
// before the windowed ones. From g1, g2, w1, w2, bringing g1 to the front gives g2, g1, w1, w2: it
// still lies behind w1.
void TControl::BringToFront() {
    if (!parent_) return;
    auto& list = parent_->controls_;
    list.erase(std::find(list.begin(), list.end(), this));
    if (IsWindowed()) {
        list.push_back(this);
    } else {
        auto firstWindowed = std::find_if(list.begin(), list.end(), [](TControl* c) { return c->IsWindowed(); });
        list.insert(firstWindowed, this);
    }
    Invalidate();
}

// The reverse of BringToFront within the same two groups: sending w2 to the back of g1, g2, w1, w2
// gives g1, g2, w2, w1.
void TControl::SendToBack() {
    if (!parent_) return;
    auto& list = parent_->controls_;
    list.erase(std::find(list.begin(), list.end(), this));
    if (IsWindowed()) {
        auto firstWindowed = std::find_if(list.begin(), list.end(), [](TControl* c) { return c->IsWindowed(); });
        list.insert(firstWindowed, this);
    } else {
        list.insert(list.begin(), this);
    }
    Invalidate();
}

void TControl::Invalidate() {
    TForm* form = ParentForm();
    // A form not shown has nothing on the screen to correct.
    if (!form || !form->Visible()) return;
    Backend* b = CurrentBackendOrNull();
    if (!b) return;
    // Under a control that is hidden and was hidden when its form was painted last (no change of
    // its visibility is noted since), nothing is on the screen that a change could alter; showing
    // it is a change of visibility, which paints it. One hidden since the last painting still
    // shows there until the next, and is invalidated as it always was.
    for (const TControl* c = this; c && c != form; c = c->parent_)
        if (!c->visible_) {
            if (c->visibilityNoted_ && c->paintedVisible_) break;
            return;
        }
    // A control paints nothing outside its bounds (its children included), so its bounds are what
    // must be painted again. While a popup is open the whole form is: the popup lies over other
    // controls and its own changes come through the control that opened it.
    if (form == this || form->Popup()) {
        b->Invalidate(*form, {0, 0, form->Width(), form->Height()});
        return;
    }
    std::vector<TRect> areas;
    AddUncoveredAreas(FormArea(), areas);
    for (const TRect& r : areas) b->Invalidate(*form, r);
}

void TControl::Update() {
    TForm* form = ParentForm();
    if (!form || !form->Visible()) return;
    if (Backend* b = CurrentBackendOrNull()) b->UpdateForm(*form);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

TForm* TControl::ParentForm() const {
    const TControl* c = this;
    while (c->parent_) c = c->parent_;
    // Null when the topmost control is not a form; called on a form without a parent, it answers
    // the form itself.
    return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

// ---------------------------------------------------------------------------------------------
// TGraphicControl

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {}

// Lends canvas_ to the Paint without parameters for the length of this call. The clip rectangle is
// moved by the origin, from the control's coordinates to the target's.
void TGraphicControl::Paint(TCanvas& canvas) {
    canvas_.Bind(&canvas.Target(), canvas.Origin(), canvas.ClipRect().Offset(canvas.Origin().X, canvas.Origin().Y));
    canvas_.SetCovered(canvas.Covered());
    try {
        Paint();
    } catch (...) {
        // Unbound on failure too, so that canvas_ does not go on pointing to a target that was
        // lent for one painting.
        canvas_.Unbind();
        throw;
    }
    canvas_.Unbind();
}

// ---------------------------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

// Each child's destructor takes it out of controls_, which is what ends the loop. Children have to
// go here, while that list still exists; the base destructors then handle the owned components
// that remain.
TWinControl::~TWinControl() {
    // Children go with their parent, whoever owns them.
    while (!controls_.empty()) delete controls_.back();
}

// Keeps the controls that are not windowed ahead of the windowed ones. The list is also the
// painting order, so a new control lies in front of its group but never in front of a windowed
// control if it is not one itself.
void TWinControl::InsertControl(TControl* c) {
    if (c->IsWindowed()) {
        controls_.push_back(c);
    } else {
        auto firstWindowed =
            std::find_if(controls_.begin(), controls_.end(), [](TControl* x) { return x->IsWindowed(); });
        controls_.insert(firstWindowed, c);
    }
}

void TWinControl::RemoveControl(TControl* c) {
    auto it = std::find(controls_.begin(), controls_.end(), c);
    if (it != controls_.end()) controls_.erase(it);
}

void TWinControl::HandleNeeded() {
    if (handle_) return;
    // The parent comes first, and its CreateHandleTree normally makes this control's handle as
    // well; the call below then finds handle_ set and does not run CreateWnd twice.
    if (Parent() && !Parent()->HandleAllocated()) Parent()->HandleNeeded();
    CreateHandleTree();
}

void TWinControl::CreateHandleTree() {
    if (!handle_) {
        // Set before CreateWnd, so that a HandleNeeded from inside it returns at once.
        handle_ = true;
        CreateWnd();
    }
    // A copy is walked, since a child's CreateWnd may add or remove controls and upset a loop over
    // the list itself.
    std::vector<TControl*> children = controls_;
    for (TControl* c : children)
        if (auto* w = dynamic_cast<TWinControl*>(c)) w->CreateHandleTree();
}

void TWinControl::DestroyHandleTree() {
    // Children lose their handles before their parent, the reverse of the creation.
    for (TControl* c : controls_)
        if (auto* w = dynamic_cast<TWinControl*>(c)) w->DestroyHandleTree();
    if (handle_) {
        handle_ = false;
        DestroyWnd();
    }
}

bool TWinControl::CanFocus() const {
    return AcceptsFocus() && Showing() && EffectivelyEnabled();
}

bool TWinControl::Focused() const {
    TForm* f = ParentForm();
    return f && f->ActiveControl() == this;
}

void TWinControl::SetFocus() {
    TForm* f = ParentForm();
    if (!f) return;
    if (!CanFocus()) throw Exception("Cannot focus a disabled or invisible window");
    f->SetActiveControl(this);
}

void TWinControl::KeyDown(uint16_t& key, TShiftState shift) {
    if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(uint16_t& key, TShiftState shift) {
    if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(char& key) {
    if (OnKeyPress) OnKeyPress(this, key);
}

void TWinControl::DoEnter() {
    if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}

void TWinControl::BoundsChanged() {
    Realign();
}

void TWinControl::SetBorderWidth(int w) {
    borderWidth_ = w;
    Realign();
    Invalidate();
}

void TWinControl::Realign() {
    // SetBounds on an aligned child calls back here. The flag cuts that off; otherwise placing one
    // child would start placing all of them again.
    if (realigning_) return;
    realigning_ = true;
    TRect area = AlignArea();
    auto place = [&](TAlign which) {
        for (TControl* c : controls_) {
            // Hidden children take up no room, which is why SetVisible realigns the parent.
            if (c->Align() != which || !c->Visible()) continue;
            switch (which) {
                case TAlign::alTop:
                    c->SetBounds(area.Left, area.Top, area.Width(), c->Height());
                    area.Top += c->Height();
                    break;
                case TAlign::alBottom:
                    c->SetBounds(area.Left, area.Bottom - c->Height(), area.Width(), c->Height());
                    area.Bottom -= c->Height();
                    break;
                case TAlign::alLeft:
                    c->SetBounds(area.Left, area.Top, c->Width(), area.Height());
                    area.Left += c->Width();
                    break;
                case TAlign::alRight:
                    c->SetBounds(area.Right - c->Width(), area.Top, c->Width(), area.Height());
                    area.Right -= c->Width();
                    break;
                case TAlign::alClient:
                    c->SetBounds(area.Left, area.Top, area.Width(), area.Height());
                    break;
                case TAlign::alNone:
                    break;
            }
        }
    };
    try {
        // The order settles who gets the corners: top and bottom take the full width, left and
        // right the height between them, and the client whatever remains. In an area of 200 x 100,
        // a top child 18 high gets {0, 0, 200, 18} and a client child then 200 x 82 from y 18.
        for (TAlign a : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) place(a);
    } catch (...) {
        // If the flag stayed set after an exception, later calls would return without placing
        // anything.
        realigning_ = false;
        throw;
    }
    realigning_ = false;
}

TControl* TWinControl::ControlAtPos(int x, int y) {
    // Goes from front to back, so the control painted last wins. Hidden and disabled ones are
    // passed over, and the point falls to what lies behind them or to this control.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        TControl* c = *it;
        if (!c->Visible() || !c->Enabled()) continue;
        if (!c->BoundsRect().Contains(x, y)) continue;
        // The point is turned into the child's coordinates: (30, 40) over a child at (10, 25) is
        // asked for as (20, 15).
        if (auto* w = dynamic_cast<TWinControl*>(c)) return w->ControlAtPos(x - c->Left(), y - c->Top());
        return c;
    }
    return this;
}

void TWinControl::ParentColorChanged() {
    // This control takes its colour first, because the children read it from here.
    TControl::ParentColorChanged();
    NotifyChildrenColour();
}

void TWinControl::ParentFontChanged() {
    // Children hear of the new font through font_.OnChange and FontChangedByUser, so nothing is
    // passed on here.
    TControl::ParentFontChanged();
}

void TWinControl::NotifyChildrenColour() {
    for (TControl* c : controls_) c->ParentColorChanged();
}

void TWinControl::NotifyChildrenFont() {
    for (TControl* c : controls_) c->ParentFontChanged();
}

// ---------------------------------------------------------------------------------------------

void NotifyControlDestroyed(TControl* c) {
    if (Application) Application->ControlGone(c);
}

namespace {
// Paints a control and its children. `covered` holds the visible parts of the controls painted
// after this one that cover their bounds with opaque pixels; the fills of this control leave them
// out, as everything painted there would be overwritten.
void PaintTree(TControl& control, Raster& target, TPoint origin, TRect clip, std::vector<TRect>& covered) {
    if (!control.Visible()) return;
    TRect bounds{origin.X, origin.Y, origin.X + control.Width(), origin.Y + control.Height()};
    TRect visible = clip.Intersect(bounds);
    if (visible.IsEmpty()) return;
    auto* w = dynamic_cast<TWinControl*>(&control);
    // The height of the stack on entry, to which it returns before this call ends.
    const size_t outer = covered.size();
    // The children paint after the control and each after the ones before it: every opaque child
    // covers the control, child i is covered by the opaque children after it. Each child's part
    // (empty unless it paints opaque) is pushed, the last child's first, so that while child i
    // paints the parts of the children after it lie on top of what the outer levels gave.
    if (w) {
        const std::vector<TControl*>& children = w->ControlList();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            TControl* child = *it;
            TRect part;
            if (child->Visible() && child->PaintsOpaque()) {
                const int x = origin.X + child->Left(), y = origin.Y + child->Top();
                part = visible.Intersect({x, y, x + child->Width(), y + child->Height()});
            }
            // Pushed even when empty, so that there is one entry for each child and the pops below
            // stay in step.
            covered.push_back(part);
        }
    }
    {
        TCanvas canvas(target, origin, visible);
        canvas.SetCovered(&covered);
        control.Paint(canvas);
    }
    if (w) {
        for (TControl* child : w->ControlList()) {
            // Takes off the child's own part, which must not hold back its own fills. With
            // children A, B and C the parts were pushed as C, B, A; while A paints, C and B
            // remain.
            if (covered.size() > outer) covered.pop_back();
            PaintTree(*child, target, {origin.X + child->Left(), origin.Y + child->Top()}, visible, covered);
        }
        // Restores the outer level's entries even if painting changed the number of children.
        covered.resize(outer);
    }
}
}  // namespace

void PaintControlTree(TControl& control, Raster& target, TPoint origin, TRect clip) {
    std::vector<TRect> covered;
    PaintTree(control, target, origin, clip, covered);
}

std::string StripAccelerator(const std::string& caption, int* underlined) {
    std::string out;
    if (underlined) *underlined = -1;
    for (size_t i = 0; i < caption.size(); ++i) {
        // A single & is dropped and marks the next letter, a double one gives one &, and one at
        // the very end stays. "&Save && Exit" becomes "Save & Exit" with underlined 0. Of several
        // marks, the first one counts.
        if (caption[i] == '&' && i + 1 < caption.size()) {
            ++i;
            if (caption[i] != '&' && underlined && *underlined < 0) *underlined = static_cast<int>(out.size());
        }
        out += caption[i];
    }
    return out;
}
