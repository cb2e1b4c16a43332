#pragma once
// Choosing and opening the results store from one text, the store's "address":
//   ""                  the embedded database in the per-user data folder (DefaultStorePath)
//   "sqlite:FILE"       the embedded database in FILE
//   "postgresql://..."  (and any other scheme an engine registers) that engine
// Engines other than the embedded one register themselves with RegisterStoreEngine from their own
// source file, so this factory does not change when one is added.
#include <functional>
#include <memory>
#include <string>

#include "store/Store.h"

class StoreInterrupt;

struct StoreOptions {
    // How long a write waits for another program that holds the database before it gives up
    // (the record then goes to the fallback file).
    int busyTimeoutMs = 5000;
    // A server's limit for one statement (its statement_timeout); a server that does not answer
    // at all is given up a second later.
    int statementTimeoutMs = 10000;
    // Raised when the host stops waiting for its server (it is ending); null for none. Not owned.
    const StoreInterrupt* interrupt = nullptr;
};

// Throws StoreError with a one-line reason when the store cannot be opened.
std::unique_ptr<ResultsStore> OpenStore(const std::string& address, const StoreOptions& options = {});

using StoreOpener = std::function<std::unique_ptr<ResultsStore>(const std::string& address, const StoreOptions&)>;
// Addresses that start with `prefix` (for example "postgresql://") go to `opener`. Answers true, so
// that a registration can initialise a static variable.
bool RegisterStoreEngine(const std::string& prefix, StoreOpener opener);

// A per-user base folder: $`variable` when it is set to an absolute path, else $HOME/`underHome`
// (XdgBase("XDG_STATE_HOME", ".local/state")). Empty when neither can be told.
std::string XdgBase(const char* variable, const char* underHome);
// XdgBase("XDG_DATA_HOME", ".local/share").
std::string UserDataHome();
// The host's per-user data folder: $XDG_DATA_HOME/tevuno, else $HOME/.local/share/tevuno. Not made.
std::string DataFolder();
// DataFolder() + "/results.db".
std::string DefaultStorePath();

// The file of the embedded database an address names ("" and "sqlite:FILE", made absolute); empty for
// other engines.
std::string SqlitePathOf(const std::string& address);

// The address as it may be shown or written into a file name: "user:password@" becomes "user@" and
// the value of a "password=" parameter becomes "***".
std::string WithoutPassword(const std::string& address);

// Where records wait that the store named by `address` could not take: beside the embedded database
// ("results.db" -> "results.db.fallback.jsonl"); for a server, in the data folder under a name
// made from the server's address without its password.
std::string FallbackFileFor(const std::string& address);
