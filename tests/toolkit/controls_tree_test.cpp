// The control tree as the standard controls use it: child order, hit testing, exact class
// identity.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "tests/common/FormTest.h"
#include "toolkit/Buttons.h"
#include "toolkit/ComCtrls.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/Testing.h"

namespace {

// Adds nothing to its base; it gives these tests a suite name of their own and, unlike a fixture
// with its own SetUp, leaves the form as the base class provides it.
class ControlTree : public tvxtest::FormTest {};

std::vector<TControl*> Children(const TWinControl& w) {
    // The list runs from back to front, so in the tests the last entry of a group is its topmost
    // control.
    return w.ControlList();
}

// Controls that say they cover their bounds but paint nothing, so that what the others leave out
// under them shows: one without a window and one with.
class TCoverStub : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    bool PaintsOpaque() const override { return true; }
};
class TWindowedCoverStub : public TWinControl {
public:
    using TWinControl::TWinControl;
    bool PaintsOpaque() const override { return true; }
};

// The raster as text: '#' the colour it held before painting, '.' white, R red, B blue, G green.
std::vector<std::string> Art(const Raster& r, uint32_t before) {
    std::vector<std::string> rows;
    for (int y = 0; y < r.Height(); ++y) {
        std::string row;
        for (int x = 0; x < r.Width(); ++x) {
            const uint32_t p = r.Pixel(x, y);
            row += p == before                 ? '#'
                   : p == ColorToArgb(clWhite) ? '.'
                   : p == ColorToArgb(clRed)   ? 'R'
                   : p == ColorToArgb(clBlue)  ? 'B'
                   : p == ColorToArgb(clGreen) ? 'G'
                                               : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

TEST_F(ControlTree, ControlsWithoutAWindowComeFirstEachGroupInCreationOrder) {
    // Windowed and graphic controls are created in turn, so plain creation order would not give
    // the expected list.
    auto* panel = Make<TPanel>(0, 0, 50, 50);
    auto* label = Make<TLabel>(0, 0, 50, 50);
    auto* edit = Make<TEdit>(0, 0, 50, 50);
    auto* shape = Make<TShape>(0, 0, 50, 50);
    auto* image = Make<TImage>(0, 0, 50, 50);
    EXPECT_EQ(Children(*form), (std::vector<TControl*>{label, shape, image, panel, edit}));

    label->BringToFront();
    // The label moves to the end of the graphic group but stays behind the panel and the edit.
    EXPECT_EQ(Children(*form), (std::vector<TControl*>{shape, image, label, panel, edit}));
    panel->BringToFront();
    EXPECT_EQ(Children(*form), (std::vector<TControl*>{shape, image, label, edit, panel}));
    // Sending to the back is limited in the same way: the panel goes to the front of the list only
    // as far as its own group reaches.
    image->SendToBack();
    panel->SendToBack();
    EXPECT_EQ(Children(*form), (std::vector<TControl*>{image, shape, label, panel, edit}));
}

TEST_F(ControlTree, HitTestingFindsTheTopmostVisibleEnabledControl) {
    auto* shape = Make<TShape>(0, 0, 100, 100);
    auto* label = Make<TLabel>(0, 0, 100, 100);
    // Without this the label, which has no caption, could shrink to its measured size and no
    // longer cover (10, 10).
    label->SetAutoSize(false);
    auto* panel = Make<TPanel>(50, 50, 100, 100);
    // In form coordinates the button covers 50 + 10 = 60 up to 80, so (65, 65) hits it while (55,
    // 55) hits only the panel.
    auto* inner = Make<TButton>(10, 10, 20, 20, panel);

    EXPECT_EQ(form->ControlAtPos(10, 10), label);   // created after the shape
    EXPECT_EQ(form->ControlAtPos(55, 55), panel);   // windowed controls lie above graphic ones
    EXPECT_EQ(form->ControlAtPos(65, 65), inner);   // nested, in the panel's coordinates
    EXPECT_EQ(form->ControlAtPos(300, 200), form);  // nothing there

    label->BringToFront();
    EXPECT_EQ(form->ControlAtPos(55, 55), panel);  // still only within its own group
    // A disabled control is passed over just like a hidden one, so the search goes on to the shape
    // beneath.
    label->SetEnabled(false);
    EXPECT_EQ(form->ControlAtPos(10, 10), shape);
    shape->Hide();
    EXPECT_EQ(form->ControlAtPos(10, 10), form);
    inner->Hide();
    EXPECT_EQ(form->ControlAtPos(65, 65), panel);
}

namespace {
// Same behaviour as its base, but a type of its own, which is all the identity test needs.
class TDerivedPanel : public TPanel {
public:
    using TPanel::TPanel;
};
class TDerivedGroupBox : public TGroupBox {
public:
    using TGroupBox::TGroupBox;
};
}  // namespace

TEST_F(ControlTree, ExactClassTellsAPlainPanelFromADerivedOne) {
    // Held as TControl pointers so that typeid has to look up the class of the object at run time
    // instead of the declared type.
    TControl* plain = Make<TPanel>(0, 0, 10, 10);
    TControl* derived = Make<TDerivedPanel>(0, 0, 10, 10);
    TControl* group = Make<TGroupBox>(0, 0, 10, 10);
    TControl* radioGroup = Make<TRadioGroup>(0, 0, 10, 10);
    TControl* derivedGroup = Make<TDerivedGroupBox>(0, 0, 10, 10);

    EXPECT_TRUE(typeid(*plain) == typeid(TPanel));
    EXPECT_FALSE(typeid(*derived) == typeid(TPanel));
    // The cast accepts derived classes, so it cannot tell a plain panel from a derived one; only
    // comparing typeid can.
    EXPECT_NE(dynamic_cast<TPanel*>(derived), nullptr);
    EXPECT_TRUE(typeid(*group) == typeid(TGroupBox));
    EXPECT_FALSE(typeid(*radioGroup) == typeid(TGroupBox));
    EXPECT_FALSE(typeid(*derivedGroup) == typeid(TGroupBox));
}

TEST_F(ControlTree, DefaultSizesAndColours) {
    struct Case {
        TControl* control;
        int width, height;
    };
    // These controls get the form as constructor argument but no parent and no bounds, so the
    // sizes are those their constructors set.
    const Case cases[] = {
        {new TLabel(form), 65, 17},  // no text measured yet
        {new TPanel(form), 185, 41}, {new TShape(form), 65, 65},        {new TImage(form), 105, 105},
        {new TButton(form), 75, 25}, {new TCheckBox(form), 97, 17},     {new TComboBox(form), 145, 21},
        {new TUpDown(form), 17, 24}, {new TSpeedButton(form), 23, 22},  {new TGroupBox(form), 185, 105},
        {new TEdit(form), 121, 21},  {new TRadioButton(form), 113, 17},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.control->Width(), c.width) << typeid(*c.control).name();
        EXPECT_EQ(c.control->Height(), c.height) << typeid(*c.control).name();
    }

    auto* label = new TLabel(form);
    label->SetParent(form);
    // The label already has its parent when the colour changes, while the check box is created
    // afterwards, so following the parent is tested in both orders.
    form->SetColor(clRed);
    auto* check = Make<TCheckBox>(0, 0, 10, 10);
    auto* edit = Make<TEdit>(0, 0, 10, 10);
    auto* panel = Make<TPanel>(0, 0, 10, 10);
    EXPECT_EQ(check->Color(), clRed);  // follows its parent
    EXPECT_EQ(label->Color(), clRed);
    // The edit and the panel keep colours of their own and ignore the red form.
    EXPECT_EQ(edit->Color(), clWindow);
    EXPECT_EQ(panel->Color(), clBtnFace);
}

// Painting leaves out what controls painted later cover with opaque pixels: the fills of their
// parent, of the siblings before them and of everything under the parts of them that show, but
// not of the siblings after them, nor under a hidden control or beyond the part its parent shows.
TEST_F(ControlTree, FillsLeaveOutWhatControlsPaintedLaterCover) {
    form->SetBounds(0, 0, 20, 10);
    form->SetColor(clWhite);
    auto shape = [&](int left, int top, int width, int height, TColor colour, TWinControl* parent = nullptr) {
        auto* s = Make<TShape>(left, top, width, height, parent);
        s->Brush()->Color = colour;
        s->Pen()->Style = TPenStyle::psClear;
        return s;
    };
    shape(14, 0, 4, 4, clBlue);
    Make<TCoverStub>(16, 2, 4, 4);
    shape(17, 4, 3, 3, clGreen);
    Make<TCoverStub>(0, 0, 2, 2)->Hide();
    auto* panel = Make<TPanel>(2, 2, 10, 6);
    panel->SetBevelOuter(bvNone);
    panel->SetColor(clRed);
    Make<TCoverStub>(1, 1, 2, 2, panel);
    shape(4, 1, 4, 2, clBlue, panel);
    Make<TCoverStub>(6, 1, 3, 3, panel);
    Make<TCoverStub>(8, 4, 4, 4, panel);  // reaches out of the panel
    Make<TWindowedCoverStub>(0, 7, 5, 3);

    const uint32_t before = 0xFF123456;
    Raster r(20, 10, before);
    form->PaintArea(r, {0, 0, 20, 10});
    const std::vector<std::string> expected = {
        "..............BBBB..",  //
        "..............BBBB..",  //
        "..RRRRRRRRRR..BB####",  //
        "..R##RBB###R..BB####",  //
        "..R##RBB###R....#GGG",  //
        "..RRRRRR###R....#GGG",  //
        "..RRRRRRRR##.....GGG",  //
        "#####RRRRR##........",  //
        "#####...............",  //
        "#####...............",  //
    };
    EXPECT_EQ(Art(r, before), expected);
}
