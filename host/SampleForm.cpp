/*
 * Builds one hidden form that shows the toolkit's controls side by side in several states, such as
 * disabled, checked, flat and nested. A placing helper creates and positions each child, and a
 * lambda appends the chosen ones to the returned list in order of creation. A last pass numbers
 * the unnamed ones, so that order decides their names. The returned pointers own nothing and are
 * good only while the form lives.
 */
#include "SampleForm.h"

#include <memory>

#include "toolkit/Buttons.h"
#include "toolkit/ComCtrls.h"
#include "toolkit/Cp1250.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/StdCtrls.h"

namespace {
// The form owns every control, even one whose parent is another control, as with the group's radio
// buttons. The caption test happens at run time, so T must have SetCaption even where no caption
// is passed.
template <class T>
T* Place(TForm* owner, TWinControl* parent, int left, int top, int width, int height, const char* caption = nullptr) {
    auto* c = new T(owner);
    c->SetParent(parent);
    c->SetBounds(left, top, width, height);
    if (caption) c->SetCaption(Pl(caption));  // after the bounds: a label sizes itself to it
    return c;
}
}  // namespace

SampleForm BuildSampleForm(TComponent* owner) {
    SampleForm s;
    auto* form = s.form = new TForm(owner);
    form->SetCaption(Pl("Przykładowy formularz"));
    form->SetBounds(0, 0, 520, 400);
    form->Font()->SetName("MS Sans Serif");
    form->Font()->SetSize(8);

    auto add = [&](TControl* c) {
        s.controls.push_back(c);
        return c;
    };

    add(Place<TLabel>(form, form, 12, 12, 0, 0, "&Etykieta z akceleratorem"));
    auto* disabledLabel = Place<TLabel>(form, form, 12, 32, 0, 0, "Wyłączona etykieta");
    disabledLabel->SetEnabled(false);
    add(disabledLabel);
    auto* edit = s.edit = Place<TEdit>(form, form, 12, 54, 121, 21);
    edit->SetText(Pl("Zażółć gęślą"));
    add(edit);
    auto* flat = Place<TEdit>(form, form, 12, 82, 60, 21);
    flat->SetCtl3D(false);
    flat->SetColor(clInfoBk);
    flat->SetText("30");
    add(flat);
    // Left 72 is the edit's left 12 plus its width 60, and position 30 matches the text already in
    // it.
    auto* ud = Place<TUpDown>(form, form, 72, 80, 17, 24);
    ud->SetAssociate(flat);
    ud->SetPosition(30);
    add(ud);
    auto* ok = Place<TButton>(form, form, 12, 116, 80, 25, "&Zastosuj");
    ok->SetDefault(true);
    add(ok);
    auto* cancel = Place<TButton>(form, form, 100, 116, 80, 25, "&Anuluj");
    add(cancel);
    auto* off = Place<TButton>(form, form, 188, 116, 80, 25, "Wyłączony");
    off->SetEnabled(false);
    add(off);

    auto* check = Place<TCheckBox>(form, form, 12, 152, 150, 17, "Podpisy obrazków");
    check->SetChecked(true);
    add(check);
    add(Place<TCheckBox>(form, form, 12, 172, 150, 17, "Ponowna prezentacja"));
    auto* grey = Place<TCheckBox>(form, form, 12, 192, 150, 17, "Wyłączony wybór");
    grey->SetChecked(true);
    grey->SetEnabled(false);
    add(grey);
    auto* r1 = Place<TRadioButton>(form, form, 12, 214, 113, 17, "detekcja");
    r1->SetChecked(true);
    add(r1);
    add(Place<TRadioButton>(form, form, 12, 234, 113, 17, "analiza"));

    auto* combo = s.combo = Place<TComboBox>(form, form, 12, 260, 120, 21);
    combo->SetStyle(TComboBoxStyle::csDropDownList);
    // Here s is the item text and hides the SampleForm of the same name.
    for (const char* s : {"wolne", "normalne", "szybkie"}) combo->Items()->Add(s);
    combo->SetItemIndex(1);
    add(combo);

    auto* group = Place<TGroupBox>(form, form, 290, 12, 210, 90, "Informacja o błędzie");
    add(group);
    Place<TRadioButton>(form, group, 12, 24, 150, 17, "detekcja")->SetChecked(true);
    Place<TRadioButton>(form, group, 12, 46, 150, 17, "analiza");

    auto* panel = Place<TPanel>(form, form, 290, 112, 210, 50, "Panel z &napisem");
    panel->SetBevelInner(bvLowered);
    panel->SetBorderWidth(2);
    add(panel);

    auto* circle = Place<TShape>(form, form, 290, 172, 60, 60);
    circle->SetShape(stCircle);
    circle->Brush()->Color = clYellow;
    circle->Pen()->Width = 3;
    add(circle);
    auto* round = Place<TShape>(form, form, 360, 172, 80, 60);
    round->SetShape(stRoundRect);
    round->Brush()->Color = (TColor)15859198;
    round->Pen()->Color = clGreen;
    round->Pen()->Width = 2;
    add(round);
    auto* frame = Place<TShape>(form, form, 450, 172, 50, 60);
    frame->Brush()->Style = TBrushStyle::bsClear;
    frame->Pen()->Color = (TColor)256508;
    frame->Pen()->Width = 8;
    add(frame);

    auto* image = Place<TImage>(form, form, 290, 242, 100, 60);
    {
        auto bmp = std::make_unique<TBitmap>(40, 30);
        // Red reaches 39 * 6 = 234 and green 29 * 8 = 232, so neither spills into the next byte; a
        // larger bitmap would need smaller factors.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                bmp->Pixels().SetPixel(
                    x, y,
                    0xFF000000u | (static_cast<uint32_t>(x * 6) << 16) | (static_cast<uint32_t>(y * 8) << 8) | 0x80u);
        image->Picture()->SetGraphic(std::move(bmp));
    }
    // The 40 x 30 picture keeps its 4:3 shape in the 100 x 60 box: it grows to 80 x 60, with 10
    // pixels free on either side.
    image->SetStretch(true);
    image->SetProportional(true);
    image->SetCenter(true);
    add(image);

    add(Place<TSpeedButton>(form, form, 400, 242, 100, 24, "DALEJ"));
    auto* flatButton = Place<TSpeedButton>(form, form, 400, 272, 100, 24, "Płaski");
    flatButton->SetFlat(true);

    auto* rg = Place<TRadioGroup>(form, form, 150, 152, 130, 80, "Tempo");
    for (const char* s : {"wolne", "normalne", "szybkie"}) rg->Items()->Add(s);
    rg->SetItemIndex(0);
    add(rg);

    // n advances only when a name is given out, so the numbers have no gaps: Sample0, Sample1 and
    // so on. Adding a control in the middle renumbers the unnamed ones after it.
    int n = 0;
    for (TControl* c : s.controls)
        if (c->Name().empty()) c->SetName("Sample" + std::to_string(n++));
    return s;
}
