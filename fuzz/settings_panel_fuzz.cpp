// The settings panel's edits with any bytes: every check box is switched on (so that the edits it
// governs take input), the input is split at every byte 0x1E into pieces, and piece i is typed
// into the i-th edit of the panel (all of them in turn, round and round; one that cannot take
// the focus is passed over), which is then left, so that its exit check runs; every message box
// is answered. Then the panel's
// values are read as the training reads them and its settings text is written as the host stores
// it. The toolkit's own exceptions (a conversion that fails) are what a user could meet and are
// expected; anything else, a crash or a sanitizer report is a finding.
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "settings/Panelcont.h"
#include "toolkit/Exception.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/Testing.h"

namespace {

// Every control of type T below the control, in child order.
template <class T>
void Collect(TControl* c, std::vector<T*>& out) {
    if (T* t = dynamic_cast<T*>(c)) out.push_back(t);
    if (TWinControl* w = dynamic_cast<TWinControl*>(c))
        for (int i = 0; i < w->ControlCount(); ++i) Collect(w->Controls(i), out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    HeadlessApp world;
    TTolvamirPanelForm* form = new TTolvamirPanelForm(world.app);
    form->SetLevelCounts(4, 3);
    form->ApplyLoadedLevels();
    form->Show();
    // Every check box on, so that the edits they govern take input.
    std::vector<TCheckBox*> boxes;
    Collect(form->Panel_Tolvamir, boxes);
    for (TCheckBox* b : boxes) b->SetChecked(true);
    std::vector<TEdit*> edits;
    Collect(form->Panel_Tolvamir, edits);
    if (edits.empty()) return 0;

    size_t start = 0, field = 0;
    while (start <= input.size()) {
        size_t end = input.find('\x1E', start);
        if (end == std::string::npos) end = input.size();
        TEdit& edit = *edits[field++ % edits.size()];
        // What the user cannot reach cannot be typed into.
        if (!edit.CanFocus()) {
            start = end + 1;
            continue;
        }
        try {
            Enter(edit);
            ClearText(edit);
            // Typed as the keyboard would: each byte a CP1250 character, control bytes included.
            form->DispatchText(input.substr(start, end - start));
            Leave(edit);
        } catch (const Exception&) {
        }
        start = end + 1;
    }
    try {
        form->ReadValues();
    } catch (const Exception&) {
    }
    form->SettingsText();
    return 0;
}
