// One form holding every kind of standard control, painted into a PNG for a person to look at
// (/tmp/controls_sample.png), and checked for each control having painted its area.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "toolkit/Buttons.h"
#include "toolkit/ComCtrls.h"
#include "toolkit/Cp1250.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/Png.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/Testing.h"
#include "toolkit/sample/SampleForm.h"

namespace {

// How many different colours a control's area holds in the picture.
int ColoursIn(const Raster& r, const TControl& c) {
    TPoint o = c.ClientOrigin();
    std::set<uint32_t> colours;
    for (int y = o.Y; y < o.Y + c.Height(); ++y)
        for (int x = o.X; x < o.X + c.Width(); ++x) colours.insert(r.Pixel(x, y));
    return static_cast<int>(colours.size());
}

}  // namespace

TEST(ControlsSample, EveryKindOfControlPaintsItsArea) {
    HeadlessApp world;
    SampleForm sample = BuildSampleForm(world.app);
    TForm* form = sample.form;
    TEdit* edit = sample.edit;
    TComboBox* combo = sample.combo;
    const std::vector<TControl*>& all = sample.controls;

    form->Show();
    form->SetActiveControl(edit);

    Raster picture = form->Render();
    SavePng(picture, "/tmp/controls_sample.png");
    for (TControl* c : all) EXPECT_GE(ColoursIn(picture, *c), 2) << c->Name() << " " << typeid(*c).name();

    // The same form with the combo box's list open over the controls below it.
    form->SetActiveControl(combo);
    combo->SetDroppedDown(true);
    ASSERT_TRUE(combo->DroppedDown());
    Raster open = form->Render();
    SavePng(open, "/tmp/controls_sample_open.png");
    TControl* list = form->Popup();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Left(), combo->Left());
    EXPECT_EQ(list->Top(), combo->Top() + combo->Height());
    EXPECT_NE(open, picture);
}
