#pragma once
// Choosing and opening the results store from one text, the store's "address":
//   ""                  the embedded database in the per-user data folder (DefaultStorePath)
//   "sqlite:FILE"       the embedded database in FILE
//   "/path/file.db"     the same: an absolute path, or a relative one with neither ':' nor '='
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
    // Whether a store that is not there yet may be made: the embedded database's file and its
    // folder, or the tables of an empty server database. Commands that only read (export, report,
    // store check, the source of store copy) pass false: a mistyped path is then an error, not a
    // new empty store.
    bool create = true;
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
// Makes `folder` and every missing folder above it readable by their owner only (0700), as
// health data's folders must be; folders that exist are left as they are. Throws StoreError.
void MakeOwnerOnlyFolders(const std::string& folder);
// DataFolder() + "/results.db".
std::string DefaultStorePath();

// The file of the embedded database an address names ("", "sqlite:FILE" and a bare path, made
// absolute); empty for other engines.
std::string SqlitePathOf(const std::string& address);

// The address as it may be shown or written into a file name, with no secret of it left:
// libpq's own parser (PQconninfoParse) tells which parts of a connection URI or key=value text are
// secret (the password, and whatever else libpq shows only masked). In a URI the user
// information's password goes ("user:secret@" becomes "user@") and a secret parameter's value
// becomes "***"; a key=value text is written again with "***" for each secret value. An address
// with no secret is answered as it is (so the fallback file keeps its name). A text libpq cannot
// read loses its user information's password and everything from the first mention of a
// password on.
std::string WithoutPassword(const std::string& address);
// `message` (libpq's words about `address`, say) with every secret value of `address` in it,
// as typed or as it decodes, replaced by "***".
std::string WithoutSecretsOf(const std::string& message, const std::string& address);

// Where records wait that the store named by `address` could not take: beside the embedded database
// ("results.db" -> "results.db.fallback.jsonl"); for a server, in the data folder under a name
// made from the server's address without its password.
std::string FallbackFileFor(const std::string& address);
