#pragma once
// `tevuno-host store migrate|check|copy`: looking after a results store without the window.
//
//   store migrate [--store STORE]          bring the store to this host's schema and say so
//   store check [--store STORE]            open it, count what it holds and what waits in its
//                                         fallback file; exit 6 when it cannot be used
//   store copy [--from STORE] --to STORE    copy every patient, their settings and every training
//                                         (a workstation's file onto the clinic server); run again,
//                                         it copies nothing twice
//   store backup FILE [--store STORE]      a consistent copy of the embedded database in FILE,
//                                         made while hosts go on storing (a server: pg_dump)
//   store trail [--patient CODE] [--store STORE]
//                                         who exported, reported, removed, purged or copied what
//   store grant --admin LOGIN | --therapist LOGIN [--password] [--store STORE]
//                                         on a clinic's server: the login (made when missing) as
//                                         an administrator or a therapist (store/PostgresAccess.h)
//
// STORE is a store as --store takes it (sqlite:FILE or postgresql://...). Without --store the
// command works on the store the host uses (ResolveStoreAddress: the workstation's setting, else its
// own database file); --from defaults to the workstation's own database file, the history to move. Messages go to
// standard output, errors to standard error.
#include <cstdio>
#include <string>
#include <vector>

// `args` are the arguments after "store". Answers the exit code: 0 done, 2 a wrong command line,
// 6 a store that cannot be opened or written. `in` is where `grant --password` reads the password
// (standard input when not given).
int RunStoreCommand(const std::vector<std::string>& args);
int RunStoreCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, std::FILE* in = stdin);

extern const char* const kStoreCommandSynopsis;
extern const char* const kStoreCommandSummary;
