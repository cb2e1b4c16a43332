#pragma once
#include <functional>

#include "toolkit/Controls.h"

enum TUDBtnType { btNext, btPrev };
enum class TUDOrientation { udHorizontal, udVertical };

// A spin: two arrow buttons that step a position between Min and Max, normally coupled to an
// edit (Associate) that shows the position.
//
// SetPosition clamps to Min .. Max and writes the position as decimal text into the associated
// edit every time it is called; so does setting Associate and the creation of the up-down's window
// (the form first shown, or the up-down put into a shown window). Changing Min or Max leaves the
// position alone.
//
// A mouse press fires OnMouseDown first, then steps: the upper (vertical) or right (horizontal)
// half is btNext, the other btPrev. A step starts from the number in the edit's trimmed text (the
// position when it is not a number, clamped to Min .. Max), adds or subtracts Increment, clamps
// (or wraps around with Wrap), asks OnChanging (a refusal ends the step), sets Position and fires
// OnClick(this, button), also when a limit kept the value. With ArrowKeys, Up and Down in the
// associated edit step the same way. The completed mouse click fires nothing more.
//
// OnClick here takes the button and hides TControl's notify event of the same name. 17 x 24.
class TUpDown : public TWinControl {
public:
    explicit TUpDown(TComponent* owner);
    ~TUpDown() override;

    int Min() const { return min_; }
    void SetMin(int v);
    int Max() const { return max_; }
    void SetMax(int v);
    int Position() const { return position_; }
    void SetPosition(int v);
    int Increment() const { return increment_; }
    void SetIncrement(int v) { increment_ = v; }
    TWinControl* Associate() const { return associate_; }
    void SetAssociate(TWinControl* edit);
    TUDOrientation Orientation() const { return orientation_; }
    void SetOrientation(TUDOrientation o);
    bool Wrap() const { return wrap_; }
    void SetWrap(bool w) { wrap_ = w; }
    // Digit grouping in the written text; kept for the property, never grouped here.
    bool Thousands() const { return thousands_; }
    void SetThousands(bool t) { thousands_ = t; }
    bool ArrowKeys() const { return arrowKeys_; }
    void SetArrowKeys(bool a);

    std::function<void(TObject* sender, TUDBtnType button)> OnClick;
    std::function<void(TObject* sender, bool& allowChange)> OnChanging;

    // One step as by the arrow button, without the mouse events.
    void Step(TUDBtnType button);

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Click() override;
    void Paint(TCanvas& canvas) override;

protected:
    void CreateWnd() override;

private:
    void WriteAssociate();
    void HookAssociate();
    void UnhookAssociate();
    int Clamp(int v) const;

    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
    int increment_ = 1;
    TWinControl* associate_ = nullptr;
    TUDOrientation orientation_ = TUDOrientation::udVertical;
    bool wrap_ = false;
    bool thousands_ = false;
    bool arrowKeys_ = true;
    int pressed_ = -1;  // the button held down (a TUDBtnType), -1 when none
};
