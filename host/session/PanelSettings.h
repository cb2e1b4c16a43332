#pragma once
// The module's settings panel as the host keeps it per patient: the settings text (the same
// "name=value; " line the module puts into every results record) and the restoring of the panel's
// controls from such a text by the controls' names.
//
// The panel's controls are the module's objects (its own copy of the toolkit); they are told
// apart by their exact class name, as the module's own settings walk does.
#include <string>
#include <utility>
#include <vector>

#include "report/TrainingSettings.h"

class TWinControl;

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
// the others. What does not fit (no control of that name, a value out of range or
// not in the list, a value of the wrong form) is left as it is and named in `skipped`.
RestoreReport RestorePanelSettings(TWinControl* panel, const std::string& text);
