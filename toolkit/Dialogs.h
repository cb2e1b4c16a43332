#pragma once
#include <string>

#include "toolkit/Backend.h"
#include "toolkit/Forms.h"

// Shows a message box as a modal form of the toolkit's own (for backends that draw their own
// windows) and answers the modal result of the button pressed. Buttons come in the order Yes, No,
// OK, Cancel, Abort, Retry, Ignore; the first is the default button (Enter), Cancel or No (or the
// only button) answers Esc.
int RunMessageForm(Backend::BoxKind kind, const std::string& caption, const std::string& text, TMsgDlgButtons buttons);
