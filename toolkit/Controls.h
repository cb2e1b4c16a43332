#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/Graphics.h"
#include "toolkit/Types.h"

// The retained tree of the toolkit: components (ownership and names), controls (geometry, state,
// painting, mouse) and windowed controls (children, focus, keys).

class TObject {
public:
    virtual ~TObject() = default;
};

class TComponent;
class TControl;
class TWinControl;
class TForm;

using TNotifyEvent = std::function<void(TObject* sender)>;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

enum TShiftFlag : unsigned {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
    ssDouble = 64,
};
using TShiftState = unsigned;

using TMouseEvent = std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;
using TKeyEvent = std::function<void(TObject* sender, uint16_t& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TObject* sender, char& key)>;

// Key codes as the platform numbers them.
enum : uint16_t {
    vkBack = 8,
    vkTab = 9,
    vkReturn = 13,
    vkShift = 16,
    vkControl = 17,
    vkMenu = 18,
    vkPause = 19,
    vkEscape = 27,
    vkSpace = 32,
    vkPrior = 33,
    vkNext = 34,
    vkEnd = 35,
    vkHome = 36,
    vkLeft = 37,
    vkUp = 38,
    vkRight = 39,
    vkDown = 40,
    vkInsert = 45,
    vkDelete = 46,
    vkNumpad0 = 96,
    vkMultiply = 106,
    vkAdd = 107,
    vkSubtract = 109,
    vkDecimal = 110,
    vkDivide = 111,
    vkF1 = 112,
    vkF11 = 122,
    vkF12 = 123,
};
// Letters and digits use their upper-case ASCII code ('G' = 71).

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TTextLayout { tlTop, tlCenter, tlBottom };
enum class TBorderStyle { bsNone, bsSingle };

using TCursor = int;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crHandPoint = -21;

// Owner and name. Owned components are destroyed with their owner, last created first.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    virtual void SetName(const std::string& name) { name_ = name; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int i) const { return components_.at(static_cast<size_t>(i)); }
    // The owned component with that name (case-insensitive), or null.
    TComponent* FindComponent(const std::string& name) const;
    void InsertComponent(TComponent* c);
    void RemoveComponent(TComponent* c);
    // Destroys every owned component.
    void DestroyComponents();

    int Tag = 0;

private:
    TComponent* owner_ = nullptr;
    std::string name_;
    std::vector<TComponent*> components_;
};

// Anything on screen: bounds relative to the parent's client area, visibility, state, colour, font.
class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* parent);
    // Controls without a window of their own paint on their parent and come first in its child list.
    virtual bool IsWindowed() const { return false; }

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
    virtual void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const { return {left_, top_, left_ + width_, top_ + height_}; }
    virtual int ClientWidth() const { return width_; }
    virtual int ClientHeight() const { return height_; }
    void SetClientWidth(int w);
    void SetClientHeight(int h);
    TRect ClientRect() const { return {0, 0, ClientWidth(), ClientHeight()}; }
    // Position of this control's top-left corner in its form's client coordinates.
    TPoint ClientOrigin() const;
    TPoint ClientToScreen(TPoint p) const;
    TPoint ScreenToClient(TPoint p) const;

    bool Visible() const { return visible_; }
    virtual void SetVisible(bool v);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible and every parent up to a shown form visible.
    bool Showing() const;
    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool e);
    // Enabled and every parent enabled.
    bool EffectivelyEnabled() const;

    TColor Color() const { return color_; }
    void SetColor(TColor c);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool p);
    TFont* Font() { return &font_; }
    const TFont* Font() const { return &font_; }
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool p);

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& text);
    // Edits and combo boxes call their caption Text.
    const std::string& Text() const { return caption_; }
    void SetText(const std::string& text) { SetCaption(text); }
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& h) { hint_ = h; }
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool s) { showHint_ = s; }
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor c) { cursor_ = c; }
    TAlign Align() const { return align_; }
    void SetAlign(TAlign a);

    // Moves the control to the end (front) or the start (back) of its group among its siblings.
    void BringToFront();
    void SendToBack();

    // Asks for a repaint of the control's form.
    void Invalidate();
    // Brings the control's form on the screen up to date at once (what is invalidated is painted
    // and shown) instead of at the next round of the loop.
    void Update();
    // The control painted again and shown at once.
    void Repaint() {
        Invalidate();
        Update();
    }
    void Refresh() { Repaint(); }

    // Paints the control itself into a canvas whose origin is the control's top-left corner and
    // whose clip is the control's visible part. Children are painted by the caller afterwards.
    virtual void Paint(TCanvas& canvas) {}
    // Whether Paint covers every pixel of the control's bounds with opaque colour, whatever lay
    // there before. What the parent and the earlier siblings would fill there is overwritten, so
    // PaintControlTree lets their fills leave it out. A class answering true keeps its Paint final,
    // so that no subclass paints differently from what it answers.
    virtual bool PaintsOpaque() const { return false; }

    // Input, in client coordinates. The default handlers fire the events.
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    // The mouse wheel turned over the control by whole notches, positive away from the user.
    // Answers whether the control used it; if not, its parent is offered the turn. Unused here.
    virtual bool MouseWheel(TShiftState shift, int notches, int x, int y) { return false; }
    // A completed click (left button released over the control).
    virtual void Click();

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnResize;

    TForm* ParentForm() const;

protected:
    // Called after the caption, the font or the bounds changed.
    virtual void CaptionChanged() { Invalidate(); }
    virtual void FontChanged() { Invalidate(); }
    virtual void BoundsChanged() {}
    // The parent's colour or font changed; the default follows them when ParentColor/ParentFont.
    virtual void ParentColorChanged();
    virtual void ParentFontChanged();
    void SetColorDefault(TColor c) { color_ = c; }
    void SetParentColorDefault(bool p) { parentColor_ = p; }
    void SetParentFontDefault(bool p) { parentFont_ = p; }
    // Sets the size without the bounds-change path (used by auto-sizing).
    void SetSizeSilently(int w, int h) {
        width_ = w;
        height_ = h;
    }

private:
    friend class TWinControl;
    friend class TForm;
    void FontChangedByUser();
    // The control's bounds in its form's client coordinates.
    TRect FormArea() const;
    // The parts of `area` (form coordinates, inside this control's bounds) that no later sibling
    // shown and painting opaque covers, appended to `out`: what a change of this control can show
    // through. A sibling that changes itself (moves, hides, turns see-through) invalidates its own
    // area, so what it covers now is all that can be left out.
    void AddUncoveredAreas(const TRect& area, std::vector<TRect>& out) const;

    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    TColor color_ = clBtnFace;
    bool parentColor_ = false;
    TFont font_;
    bool parentFont_ = true;
    bool inheritingFont_ = false;
    std::string caption_;
    std::string hint_;
    bool showHint_ = false;
    TCursor cursor_ = crDefault;
    TAlign align_ = TAlign::alNone;
    // A change of visibility the form has noted and its frame not yet painted: whether the control
    // was visible when last painted, and where.
    bool visibilityNoted_ = false;
    bool paintedVisible_ = false;
    TRect paintedArea_;
};

// A control without a window of its own. It keeps a canvas whose font, pen and brush persist
// between paints; it draws only while the control is being painted.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* owner);
    TCanvas* Canvas() { return &canvas_; }

    // Binds Canvas() to the paint target and calls Paint().
    void Paint(TCanvas& canvas) final;

protected:
    // Draws the control with Canvas(); subclasses replace it.
    virtual void Paint() {}

private:
    TCanvas canvas_;
};

// A control with a window: it holds children, can take the focus and receives keys.
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;
    bool IsWindowed() const override { return true; }

    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int i) const { return controls_.at(static_cast<size_t>(i)); }
    const std::vector<TControl*>& ControlList() const { return controls_; }

    // The window exists from the moment its form is first shown or its parent already has one.
    bool HandleAllocated() const { return handle_; }
    void HandleNeeded();

    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool t) { tabStop_ = t; }
    // Whether a click or Tab may give this control the focus.
    virtual bool AcceptsFocus() const { return false; }
    bool CanFocus() const;
    bool Focused() const;
    void SetFocus();

    virtual void KeyDown(uint16_t& key, TShiftState shift);
    virtual void KeyUp(uint16_t& key, TShiftState shift);
    virtual void KeyPress(char& key);
    virtual void DoEnter();
    virtual void DoExit();

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;

    // Lays out aligned children within AlignArea().
    void Realign();
    virtual TRect AlignArea() const { return ClientRect(); }
    // Topmost visible, enabled control under a point in client coordinates (this when none).
    TControl* ControlAtPos(int x, int y);
    // The border width around the client area, for auto-sizing.
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int w);

protected:
    // Hook: the window was just created (first showing of the form, or embedding in a shown window).
    virtual void CreateWnd() {}
    virtual void DestroyWnd() {}
    void SetBoundsChildrenRealign();
    void BoundsChanged() override;
    void ParentColorChanged() override;
    void ParentFontChanged() override;

private:
    friend class TControl;
    void InsertControl(TControl* c);
    void RemoveControl(TControl* c);
    void CreateHandleTree();
    void DestroyHandleTree();
    void NotifyChildrenColour();
    void NotifyChildrenFont();

    std::vector<TControl*> controls_;
    bool handle_ = false;
    bool tabStop_ = false;
    int borderWidth_ = 0;
    bool realigning_ = false;
};

// Called by every control's destructor so that forms and backends drop references to it.
void NotifyControlDestroyed(TControl* c);
// Paints a control and its visible children into a raster; origin is the control's top-left in
// the raster and clip the part that may be touched.
void PaintControlTree(TControl& control, Raster& target, TPoint origin, TRect clip);
// Text with the accelerator markers removed ("&Zastosuj" -> "Zastosuj", "&&" -> "&") and the
// index of the underlined character (-1 when there is none).
std::string StripAccelerator(const std::string& caption, int* underlined = nullptr);

// Creates a control of class T that `owner` destroys, inside `parent` at left, top, width x height,
// named `name` and captioned `caption` (CP1250) when they are not empty. The caption is set after
// the bounds, so an auto-sized label sizes itself to its text where it stands.
template <class T>
T* CreateChild(TComponent* owner, TWinControl* parent, int left, int top, int width, int height,
               const std::string& caption = {}, const std::string& name = {}) {
    auto* c = new T(owner);
    if (!name.empty()) c->SetName(name);
    c->SetParent(parent);
    c->SetBounds(left, top, width, height);
    if (!caption.empty()) c->SetCaption(caption);
    return c;
}
