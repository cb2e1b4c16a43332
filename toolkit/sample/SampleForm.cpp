/*
 * Fills a form with sample controls in fixed places and states (checked, disabled, flat, coupled),
 * so that painting and tests have a known picture to work on. Each control is created with the
 * form as owner, set up, and in most cases passed to the add lambda, which lists it in the result;
 * a last loop names the listed ones. The result holds plain pointers, which are of no use once the
 * owner has destroyed the form.
 */
#include "toolkit/sample/SampleForm.h"

#include <memory>

#include "toolkit/Buttons.h"
#include "toolkit/ComCtrls.h"
#include "toolkit/Cp1250.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/ListBox.h"
#include "toolkit/StdCtrls.h"

SampleForm BuildSampleForm(TComponent* owner) {
    SampleForm s;
    auto* form = s.form = new TForm(owner);
    form->SetCaption(Pl("Przykładowy formularz"));
    form->SetBounds(0, 0, 520, 400);
    form->Font()->SetName("MS Sans Serif");
    form->Font()->SetSize(8);

    // The order of these calls is the order of s.controls and decides the names given at the end.
    // It returns a plain TControl*, so controls that need their own setters are kept in typed
    // variables first.
    auto add = [&](TControl* c) {
        s.controls.push_back(c);
        return c;
    };

    add(CreateChild<TLabel>(form, form, 12, 12, 0, 0, Pl("&Etykieta z akceleratorem")));
    auto* disabledLabel = CreateChild<TLabel>(form, form, 12, 32, 0, 0, Pl("Wyłączona etykieta"));
    disabledLabel->SetEnabled(false);
    add(disabledLabel);
    auto* edit = s.edit = CreateChild<TEdit>(form, form, 12, 54, 121, 21);
    edit->SetText(Pl("Zażółć gęślą"));
    add(edit);
    auto* flat = CreateChild<TEdit>(form, form, 12, 82, 60, 21);
    flat->SetCtl3D(false);
    flat->SetColor(clInfoBk);
    flat->SetText("30");
    add(flat);
    // Starts at x 72, where the edit ends (12 + 60), and stands 2 pixels above it and 1 below.
    auto* ud = CreateChild<TUpDown>(form, form, 72, 80, 17, 24);
    ud->SetAssociate(flat);
    // Needed after SetAssociate, which has just replaced the edit's "30" with the up-down's
    // initial position 0.
    ud->SetPosition(30);
    add(ud);
    auto* ok = CreateChild<TButton>(form, form, 12, 116, 80, 25, Pl("&Zastosuj"));
    ok->SetDefault(true);
    add(ok);
    auto* cancel = CreateChild<TButton>(form, form, 100, 116, 80, 25, Pl("&Anuluj"));
    add(cancel);
    auto* off = CreateChild<TButton>(form, form, 188, 116, 80, 25, Pl("Wyłączony"));
    off->SetEnabled(false);
    add(off);

    auto* check = CreateChild<TCheckBox>(form, form, 12, 152, 150, 17, Pl("Podpisy obrazków"));
    check->SetChecked(true);
    add(check);
    add(CreateChild<TCheckBox>(form, form, 12, 172, 150, 17, Pl("Ponowna prezentacja")));
    auto* grey = CreateChild<TCheckBox>(form, form, 12, 192, 150, 17, Pl("Wyłączony wybór"));
    grey->SetChecked(true);
    grey->SetEnabled(false);
    add(grey);
    auto* r1 = CreateChild<TRadioButton>(form, form, 12, 214, 113, 17, Pl("detekcja"));
    r1->SetChecked(true);
    add(r1);
    add(CreateChild<TRadioButton>(form, form, 12, 234, 113, 17, Pl("analiza")));

    auto* combo = s.combo = CreateChild<TComboBox>(form, form, 12, 260, 120, 21);
    combo->SetStyle(TComboBoxStyle::csDropDownList);
    // Inside the loop s is the item's text and hides the SampleForm of that name.
    for (const char* s : {"wolne", "normalne", "szybkie"}) combo->Items()->Add(s);
    // Index 1 is the second text, "normalne", so the items have to be added first.
    combo->SetItemIndex(1);
    add(combo);

    auto* group = CreateChild<TGroupBox>(form, form, 290, 12, 210, 90, Pl("Informacja o błędzie"));
    add(group);
    // The group is the parent here while the form stays the owner, so 12, 24 counts from the
    // group's corner. These two are not passed to add and get no name below.
    CreateChild<TRadioButton>(form, group, 12, 24, 150, 17, Pl("detekcja"))->SetChecked(true);
    CreateChild<TRadioButton>(form, group, 12, 46, 150, 17, Pl("analiza"));

    auto* panel = CreateChild<TPanel>(form, form, 290, 112, 210, 50, Pl("Panel z &napisem"));
    panel->SetBevelInner(bvLowered);
    panel->SetBorderWidth(2);
    add(panel);

    auto* circle = CreateChild<TShape>(form, form, 290, 172, 60, 60);
    circle->SetShape(stCircle);
    circle->Brush()->Color = clYellow;
    circle->Pen()->Width = 3;
    add(circle);
    auto* round = CreateChild<TShape>(form, form, 360, 172, 80, 60);
    round->SetShape(stRoundRect);
    // With red in the lowest byte this is red 254, green 253, blue 241, close to white.
    round->Brush()->Color = (TColor)15859198;
    round->Pen()->Color = clGreen;
    round->Pen()->Width = 2;
    add(round);
    auto* frame = CreateChild<TShape>(form, form, 450, 172, 50, 60);
    frame->Brush()->Style = TBrushStyle::bsClear;
    // Red 252, green 233, blue 3: a strong yellow, drawn as a thick border around an unfilled
    // inside.
    frame->Pen()->Color = (TColor)256508;
    frame->Pen()->Width = 8;
    add(frame);

    auto* image = CreateChild<TImage>(form, form, 290, 242, 100, 60);
    {
        auto bmp = std::make_unique<TBitmap>(40, 30);
        // A gradient that changes along both axes, so a flipped or badly scaled picture is easy to
        // see. The largest values, 39 * 6 = 234 and 29 * 8 = 232, each fit their byte and do not
        // spill into the next one.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                bmp->Pixels().SetPixel(
                    x, y,
                    0xFF000000u | (static_cast<uint32_t>(x * 6) << 16) | (static_cast<uint32_t>(y * 8) << 8) | 0x80u);
        // The picture takes the bitmap over, and bmp is empty from here on.
        image->Picture()->SetGraphic(std::move(bmp));
    }
    // Fitted into 100 x 60 with its proportions kept, a 40 x 30 bitmap becomes 80 x 60, which
    // leaves 20 pixels of width for centring to share out.
    image->SetStretch(true);
    image->SetProportional(true);
    image->SetCenter(true);
    add(image);

    add(CreateChild<TSpeedButton>(form, form, 400, 242, 100, 24, Pl("DALEJ")));
    auto* flatButton = CreateChild<TSpeedButton>(form, form, 400, 272, 100, 24, Pl("Płaski"));
    flatButton->SetFlat(true);

    auto* rg = CreateChild<TRadioGroup>(form, form, 150, 152, 130, 80, Pl("Tempo"));
    for (const char* s : {"wolne", "normalne", "szybkie"}) rg->Items()->Add(s);
    rg->SetItemIndex(0);
    add(rg);

    auto* list = CreateChild<TListBox>(form, form, 150, 240, 130, 64);
    for (const char* w : {"kot", "kos", "lis", "las", "mysz", "maska"}) list->Items()->Add(w);
    list->SetItemIndex(1);
    add(list);

    // n grows only when a name is given. If none has a name yet, the first label becomes Sample0
    // and s.edit Sample2, so a control added earlier in the list shifts the later names.
    int n = 0;
    for (TControl* c : s.controls)
        if (c->Name().empty()) c->SetName("Sample" + std::to_string(n++));
    return s;
}
