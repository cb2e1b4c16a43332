// tevuno-host: loads the exercise module the way the therapy program does and gives a therapist
// the window to work in (see --help). Subcommands and the headless host run without a window.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "Version.h"
#include "app/HostApp.h"
#include "app/Options.h"
#include "cli/HistoryCommand.h"
#include "cli/PasswordPrompt.h"
#include "cli/PatientCommand.h"
#include "cli/PlanCommand.h"
#include "cli/StoreCommand.h"
#include "headless/HeadlessHost.h"
#include "session/ExitCodes.h"
#include "store/PgConnection.h"
#include "toolkit/Translate.h"

namespace {

// The subcommands: `tevuno-host NAME ARGUMENTS...`, each run with the arguments after its name.
const std::vector<Subcommand>& Subcommands() {
    static const std::vector<Subcommand> all = {
        {"export", kExportCommandSynopsis,
         TrMark("write a patient's history: CSV or JSON for programs, xlsx or csv-pl for people; with --answers "
                "every answer, one row each (a TSV with a JSON description of its columns beside it)"),
         [](const std::vector<std::string>& args) { return RunExportCommand(args, stdout, stderr); }},
        {"report", kReportCommandSynopsis, TrMark("write a printable one-patient report (PDF)"),
         [](const std::vector<std::string>& args) { return RunReportCommand(args, stdout, stderr); }},
        {"goal", kGoalCommandSynopsis, kGoalCommandSummary,
         [](const std::vector<std::string>& args) { return RunGoalCommand(args, stdout, stderr); }},
        {"note", kNoteCommandSynopsis, kNoteCommandSummary,
         [](const std::vector<std::string>& args) { return RunNoteCommand(args, stdout, stderr); }},
        {"store", kStoreCommandSynopsis, kStoreCommandSummary,
         [](const std::vector<std::string>& args) { return RunStoreCommand(args); }},
        {"patient", kPatientCommandSynopsis, kPatientCommandSummary,
         [](const std::vector<std::string>& args) {
             // A purge asks for its confirmation only where someone can type it.
             return RunPatientCommand(args, stdout, stderr, isatty(STDIN_FILENO) ? stdin : nullptr);
         }},
    };
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    StartMessages();
    const std::vector<std::string> args(argv + 1, argv + argc);
    // A clinic's server that wants a password libpq did not find (~/.pgpass) asks for it on the
    // terminal, when there is one; the window asks in a dialog of its own.
    if (isatty(STDIN_FILENO))
        SetPasswordPrompt([](const std::string& login, const std::string& server, bool again) {
            return ReadPassword(
                stdin, stderr,
                Fmt(again ? Tr("The server did not accept it. Password of %s for %s: ") : Tr("Password of %s for %s: "),
                    login, server));
        });
    try {
        if (!args.empty())
            for (const Subcommand& s : Subcommands())
                if (args[0] == s.name) return s.run(std::vector<std::string>(args.begin() + 1, args.end()));
        // The headless host reads its own options (--headless --help lists them).
        for (const std::string& a : args)
            if (a == "--headless") return RunHeadless(argc, argv);

        HostOptions options;
        std::string error;
        switch (ParseHostOptions(args, options, error)) {
            case ParseOutcome::Help:
                PrintHelp(stdout, Subcommands());
                return kExitOk;
            case ParseOutcome::Version: {
                const VersionReport version = ProgramVersion("tevuno-host");
                std::fputs(version.text.c_str(), stdout);
                return version.moduleLoaded ? kExitOk : kExitModule;
            }
            case ParseOutcome::Error:
                std::fprintf(stderr, "tevuno-host: %s\n", error.c_str());
                return kExitUsage;
            case ParseOutcome::Run:
                break;
        }
        return RunHostWindow(options, args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tevuno-host: %s\n", e.what());
        return kExitFailure;
    }
}
