#pragma once
// The module's settings panel as the host keeps it per patient: the settings text (the same
// "name=value; " line the module puts into every results record) and the restoring of the panel's
// controls from such a text by the controls' names.
//
// The panel's controls are the module's objects (its own copy of the toolkit); they are told
// apart by their exact class name, as the module's own settings walk does.
//
// One grammar (ParseSettingsText, report/TrainingSettings.h) and one lookup serve every reader of
// such a text: the window's stored settings and the headless host's --settings. A NAME is a
// settings control's name, with or without the module's "Tolvamir" prefix ("TolvamirEPoziom" or
// "EPoziom").
#include <cstring>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "report/TrainingSettings.h"  // ParseSettingsText, the grammar
#include "toolkit/Controls.h"

// The panel's settings controls (edits, spins, combo boxes, check boxes, radio buttons, radio
// groups) in the order the module's own settings walk finds them: it enters plain panels and
// group boxes, nothing derived from them.
std::vector<TControl*> SettingsControls(const TWinControl* panel);

// The settings control that `name` (CP1250) names on the panel, or null.
TControl* FindSettingControl(const TWinControl* panel, const std::string& name);

// What the settings text says of the control: an edit's or a combo box's text, a spin's position,
// 1 or 0 for a check box or a radio button, a radio group's item index.
std::string SettingValue(const TControl* control);

// The spin whose associate `edit` is (the edit shows the spin's position), or null.
TControl* SpinOfEdit(const TWinControl* panel, const TControl* edit);

// Whether the control is exactly of class T (not of a class derived from it), told by its type's
// name: the module's objects carry the module's own copy of the toolkit's type information, which
// names the same classes.
template <class T>
bool IsExactly(const TControl* c) {
    return c && std::strcmp(typeid(*c).name(), typeid(T).name()) == 0;
}

// The panel's settings text, UTF-8, in the module's format (sorted by name).
std::string PanelSettingsText(const TWinControl* panel);

struct RestoreReport {
    int restored = 0;                  // values set (or found set already)
    std::vector<std::string> skipped;  // one line per value that did not fit, UTF-8 Polish
};

// Sets the panel's controls from a stored text (UTF-8), in an order that lets the module's mode
// rules act as a therapist's clicks would: check boxes and radio buttons first, then lists, then
// the spins (within their ranges as they are after the rules), then free edits. The edit of a
// spin follows its spin; hidden controls (the material level last chosen per kind) are set like
// the others; an edit of a spin named without its spin sets the spin. What does not fit (no
// control of that name, a value out of range or not in the list, a value of the wrong form, a piece
// that is not NAME=VALUE) is left as it is and named in `skipped`.
RestoreReport RestorePanelSettings(TWinControl* panel, const std::string& text);
