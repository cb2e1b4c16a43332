#pragma once
#include "toolkit/Controls.h"

// A button without a window (it never takes the focus). While the left mouse button, pressed on
// it, is held over it, it is pressed (drawn sunken); releasing over it clicks. With GroupIndex > 0
// it stays Down after a click and releases the other buttons of its parent with the same group
// index; AllowAllUp lets a click release a Down button of such a group. 23 x 22.
//
// Painting can be replaced: a subclass overrides Paint() and draws with Canvas(), whose Font, Pen
// and Brush keep whatever was set on them outside painting (Canvas()->Font is independent of the
// control's Font). The default painting uses the control's Font and leaves the canvas font alone.
class TSpeedButton : public TGraphicControl {
public:
    explicit TSpeedButton(TComponent* owner);

    bool Flat() const { return flat_; }
    void SetFlat(bool f);
    bool Down() const { return down_; }
    void SetDown(bool d);
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int g);
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool a) { allowAllUp_ = a; }

    // Held down by the mouse and over the button.
    bool Pressed() const { return pressed_; }
    // The mouse moved over the button since it last left (for flat painting).
    bool MouseInControl() const { return hot_; }

    void Click() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    ~TSpeedButton() override;

protected:
    void Paint() override;

private:
    void SetHot(bool hot);
    void ReleaseGroup();

    bool flat_ = false;
    bool down_ = false;
    int groupIndex_ = 0;
    bool allowAllUp_ = false;
    bool tracking_ = false;
    bool pressed_ = false;
    bool hot_ = false;
};
