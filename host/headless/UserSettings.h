#pragma once
// --settings: the module's settings panel set as a person sets it, in the order given. The text
// and the names follow the settings text's grammar and lookup (session/PanelSettings.h), the same
// as the window's stored settings.
#include <string>

class HeadlessBackend;
class TWinControl;

// Sets every NAME=VALUE of `text` (UTF-8) on the shown panel as a user would: types into an edit
// (the panel checks it when it is left and answers a wrong value with a message box), steps a
// spin with its arrow buttons (or types into its edit when that takes typing; an edit that only
// shows its spin's position is set through the spin), clicks a check box or a radio button,
// chooses a list's item. Every value is then read back: a setting must hold when all are set.
// Answers false with one line in `error` naming the setting and why when the panel has no such
// control, the control is not enabled now, the value is of the wrong form, out of range or refused
// by the panel, or a later setting (through the panel's rules) changed it again.
bool ApplyUserSettings(TWinControl& panel, const std::string& text, HeadlessBackend& backend, std::string& error);
