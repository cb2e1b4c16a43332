#pragma once
// The password a clinic's server asks for, typed in a small dialog of the window host's own. It is
// handed to the connection and kept nowhere else (PgConnection keeps it in memory, to connect
// again after a lost connection).
#include <optional>
#include <string>

#include "store/PgConnection.h"

class TApplication;

// Asks in a modal dialog of `app`; nullopt when cancelled. `again` says the server refused the
// password typed before.
std::optional<std::string> AskPasswordInDialog(TApplication* app, const std::string& login, const std::string& server,
                                               bool again);

// The window host's way of asking: in its application when it has one open, else on a screen
// opened for the question alone (the host connects to its server before its window opens). Only
// the thread that made it asks; a connection opened on another thread gets no answer.
PasswordPrompt WindowPasswordPrompt();
