#include "controlbar/Tempodialog.h"

#include <array>
#include <memory>

#include "toolkit/CaptionBar.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Forms.h"
#include "toolkit/StdCtrls.h"

int ChooseTempo(TComponent* owner, int current) {
    auto form = std::make_unique<TForm>(owner);
    form->SetPosition(TPosition::poScreenCenter);
    form->SetCaption(Pl("Przyspieszenie"));
    form->SetBounds(0, 0, 200, 185);
    // The dialog draws its own title bar within its 200 x 185, as the desktop did: a window
    // manager's bar would lie outside it and, at this width, cut the caption.
    TPanel* client = AddDrawnDialogFrame(*form);

    auto* label = new TLabel(form.get());
    label->SetParent(client);
    label->SetAutoSize(false);
    label->SetBounds(8, 8, 177, 20);
    label->SetCaption(Pl("Określ tempo zadania:"));

    auto* group = new TGroupBox(form.get());
    group->SetParent(client);
    group->SetBounds(8, 28, form->Width() - 3 * 8, 85);
    group->SetCaption("Tempo");

    static const char* const kCaptions[3] = {"wolne (domyślne)", "normalne", "szybkie"};
    std::array<TRadioButton*, 3> radios{};
    for (int i = 0; i < 3; ++i) {
        radios[i] = new TRadioButton(form.get());
        radios[i]->SetParent(group);
        radios[i]->SetBounds(28, 18 + 20 * i, radios[i]->Width(), radios[i]->Height());
        radios[i]->SetCaption(Pl(kCaptions[i]));
    }

    // The caller takes the checked choice whatever the modal result; no button answers Esc.
    auto* ok = new TButton(form.get());
    ok->SetParent(client);
    ok->SetBounds(100, 120, 82, 30);
    ok->SetCaption("OK");
    ok->SetDefault(true);
    ok->SetModalResult(mrCancel);

    if (current >= 1 && current <= 3) radios[current - 1]->SetChecked(true);

    form->ShowModal();

    int result = 0;
    for (int i = 2; i >= 0; --i)
        if (radios[i]->Checked()) result = i + 1;

    delete label;
    for (TRadioButton* r : radios) delete r;
    delete group;
    delete ok;
    form.reset();
    return result;
}
