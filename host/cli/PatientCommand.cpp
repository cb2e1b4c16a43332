/*
 * Runs one patient subcommand against a results store and turns its outcome into an exit code. The
 * command line is parsed and checked in full before the store is opened, so a wrong one never
 * touches it. Each subcommand then looks up its patient, acts through the store and prints a line
 * about what was done. Store failures travel as StoreError to a single handler at the end, while a
 * patient who cannot be found counts as a usage error. Purging looks among the removed patients,
 * the other commands that take a name among those not removed.
 */
#include "cli/PatientCommand.h"

#include <time.h>

#include <memory>
#include <optional>

#include "report/PatientArchive.h"
#include "report/Pseudonym.h"
#include "session/ExitCodes.h"
#include "store/OpenStore.h"
#include "store/PatientRules.h"
#include "store/Schema.h"
#include "store/Store.h"
#include "store/StoreConfig.h"
#include "store/Trail.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Translate.h"

const char* const kPatientCommandSynopsis =
    TrMark("patient list|export|remove|purge|assign ... (patient --help lists them)");
const char* const kPatientCommandSummary = TrMark(
    "a patient's data as health data: list, export all of it, remove (then purge for good), assign to a therapist");

namespace {

// The limit for texts that may run long, such as reasons, paths and error messages; names go
// through ShownText with its own default.
constexpr size_t kMostShown = 600;

void Usage(std::FILE* out) {
    std::fputs(Tr("usage: tevuno-host patient list [--removed] [--store STORE]\n"
                  "       tevuno-host patient export NAME -o FILE.zip|FOLDER [--pseudonymise] [--store STORE]\n"
                  "       tevuno-host patient remove NAME --reason TEXT [--store STORE]\n"
                  "       tevuno-host patient purge NAME [--yes] [--store STORE]\n"
                  "       tevuno-host patient assign NAME --therapist LOGIN [--store STORE]\n"
                  "NAME: the patient's name (letter case does not matter) or code (P-0007).\n"
                  "remove: the patient and their data leave every list, history, export and count; the\n"
                  "store keeps them, with who removed them, when and why, until purge erases them for good.\n"
                  "Without --store: the store this workstation's host uses.\n"),
               out);
}

struct Args {
    std::string command, patient, output, reason, therapist, store;
    bool removed = false, yes = false, pseudonymise = false;
};

// Returns the problem in words, or an empty string when `a` is filled and consistent. An option is
// accepted only with the command it belongs to, so `--reason` after `export` is refused as
// unknown.
std::string Parse(const std::vector<std::string>& args, Args& a) {
    if (args.empty()) return Tr("patient needs a command: list, export, remove, purge or assign");
    a.command = args[0];
    const bool known = a.command == "list" || a.command == "export" || a.command == "remove" || a.command == "purge" ||
                       a.command == "assign";
    if (!known)
        return Fmt(Tr("patient has no command \"%s\"; use list, export, remove, purge or assign"),
                   ShownText(a.command));
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& o = args[i];
        const std::string& c = a.command;
        if (o == "--removed" && c == "list") {
            a.removed = true;
            continue;
        }
        if (o == "--yes" && c == "purge") {
            a.yes = true;
            continue;
        }
        if ((o == "--pseudonymise" || o == "--pseudonymize") && c == "export") {
            a.pseudonymise = true;
            continue;
        }
        // Stays null unless the word is an option that takes a value and fits the command; the one
        // assignment at the loop's end then serves all of them. An option given twice keeps its
        // last value.
        std::string* slot = nullptr;
        if (o == "--store") slot = &a.store;
        if ((o == "-o" || o == "--output") && c == "export") slot = &a.output;
        if (o == "--reason" && c == "remove") slot = &a.reason;
        if (o == "--therapist" && c == "assign") slot = &a.therapist;
        if (!slot) {
            // A bare word is the patient, and only one is taken: in `remove P-0007 P-0008` the
            // second is refused, so a name with a space has to be quoted in the shell. `list`
            // takes none.
            if (o.rfind("-", 0) == 0 || c == "list" || !a.patient.empty())
                return Fmt(Tr("%s: unknown option %s"), "patient " + c, ShownText(o));
            a.patient = o;
            continue;
        }
        // The next word is taken as the value whatever it looks like, so a reason may begin with a
        // dash.
        if (i + 1 >= args.size()) return Fmt(Tr("%s: %s needs a value"), "patient " + c, o);
        *slot = args[++i];
    }
    // Checked after tidying, so a name that tidies away to nothing counts as missing, as does such
    // a reason below.
    if (a.command != "list" && TidyPatientName(a.patient).empty())
        return Fmt(Tr("patient %s needs the patient's NAME or code"), a.command);
    if (a.command == "export" && a.output.empty()) return Tr("patient export needs -o FILE.zip or -o FOLDER");
    if (a.command == "remove" && TidyPatientName(a.reason).empty())
        return Tr("patient remove needs --reason TEXT: why the patient's data are removed");
    if (a.command == "assign" && a.therapist.empty()) return Tr("patient assign needs --therapist LOGIN");
    return "";
}

// Local date and time to the minute; the milliseconds are cut off by the division. With the zone
// at UTC, 90500 becomes 90 seconds and prints as 1970-01-01 00:01. A time that cannot be converted
// prints as "?".
std::string Day(int64_t unixMs) {
    time_t seconds = static_cast<time_t>(unixMs / 1000);
    struct tm t {};
    char text[32] = "?";
    if (localtime_r(&seconds, &t)) strftime(text, sizeof text, "%Y-%m-%d %H:%M", &t);
    return text;
}

std::string Shown(const std::string& text) {
    return ShownText(text, kMostShown);
}

// The patient NAME names among those not removed.
std::optional<Patient> Live(ResultsStore& store, const Args& a, std::FILE* err) {
    std::optional<Patient> p = store.FindPatient(a.patient);
    if (!p)
        std::fprintf(
            err, "tevuno-host patient %s: %s\n", a.command.c_str(),
            Fmt(Tr("there is no patient called \"%s\" in %s"), ShownText(a.patient), Shown(store.Describe())).c_str());
    return p;
}

// Prints one line per patient, code first. An empty list prints nothing and still succeeds.
int List(ResultsStore& store, const Args& a, std::FILE* out) {
    if (!a.removed) {
        for (const Patient& p : store.Patients("", true))
            std::fprintf(out, "%s  %s%s\n", p.code.c_str(), ShownText(p.name).c_str(),
                         p.archived ? (std::string("  ") + Tr("(archived)")).c_str() : "");
        return kExitOk;
    }
    for (const Patient& p : store.RemovedPatients()) {
        // Relies on the store filling `removal` for each patient that RemovedPatients returns.
        const Removal& r = *p.removal;
        // The database role follows in brackets only when there is one: user `desk` with role
        // `clinic` gives "desk (clinic)".
        const std::string by =
            r.dbRole.empty() ? ShownText(r.osUser) : ShownText(r.osUser) + " (" + ShownText(r.dbRole) + ")";
        std::fprintf(out, "%s  %s  %s\n", p.code.c_str(), ShownText(p.name).c_str(),
                     Fmt(Tr("removed %s by %s: %s"), Day(r.atUnixMs), by, Shown(r.reason)).c_str());
    }
    return kExitOk;
}

// Settles the target, records the step in the trail, then writes the archive. A wrong target is
// refused before anything is recorded.
int Export(ResultsStore& store, const Args& a, std::FILE* out, std::FILE* err) {
    std::optional<Patient> p = Live(store, a, err);
    if (!p) return kExitUsage;
    PatientArchiveInput in;
    in.store = &store;
    in.patient = *p;
    in.pseudonymise = a.pseudonymise;
    // `patient` stays as the store has it, while `shown` carries the code in place of the name;
    // the closing message uses `shown`, so a pseudonymised export does not print the name either.
    in.shown = a.pseudonymise ? Pseudonymised(*p) : *p;
    // Needs at least one character before the ending and matches lower case only: "a.zip" counts,
    // ".zip" and "a.ZIP" do not. It serves only the wording of the trail entry.
    const bool zip = a.output.size() > 4 && a.output.compare(a.output.size() - 4, 4, ".zip") == 0;
    std::string why;
    const std::string target = OutputFileFor(a.output, *p, "zip", a.pseudonymise, why);
    if (target.empty()) {
        std::fprintf(err, "tevuno-host patient export: %s\n", why.c_str());
        return kExitUsage;
    }
    const int64_t trainings = store.CountTrainings(p->id);
    // Outside the try block and before the writing: if the trail does not take the entry, the
    // StoreError leaves this function and no archive is made. A target that differs from what was
    // typed is recorded as a zip too.
    store.AppendTrail(kTrailPatientExport, p->code,
                      std::string(zip || target != a.output ? "zip" : "folder") + ", " + std::to_string(trainings) +
                          (trainings == 1 ? " training" : " trainings") + (a.pseudonymise ? ", pseudonymised" : ""));
    try {
        PatientArchiveOutcome written = WritePatientArchive(target, in);
        const std::string counted = Fmt(TrN("%lld training", "%lld trainings", static_cast<unsigned long>(trainings)),
                                        static_cast<long long>(trainings));
        const std::string files = Fmt(TrN("in %zu file", "in %zu files", written.files.size()), written.files.size());
        std::fprintf(
            out, "%s\n",
            Fmt(Tr("%s: all data of %s, %s, %s"), Shown(target), ShownText(in.shown.name), counted, files).c_str());
    } catch (const StoreError&) {
        // Passed on so that a store failure while the archive is written ends in the store's exit
        // code; the handler below would report it as a failed output.
        throw;
    } catch (const std::exception& e) {
        std::fprintf(err, "tevuno-host patient export: %s\n", Shown(e.what()).c_str());
        return kExitFailure;
    }
    return kExitOk;
}

// `p` is a copy fetched before the removal, so its code and name can still be printed afterwards,
// when a lookup would no longer find the patient.
int Remove(ResultsStore& store, const Args& a, std::FILE* out, std::FILE* err) {
    std::optional<Patient> p = Live(store, a, err);
    if (!p) return kExitUsage;
    store.RemovePatient(p->id, a.reason);
    std::fprintf(out, "%s\n",
                 Fmt(Tr("removed %s (%s): they leave every list, history, export and count; the store keeps their "
                        "data, with who removed them, when and why, until `tevuno-host patient purge %s` erases them "
                        "for good"),
                     p->code, ShownText(p->name), p->code)
                     .c_str());
    return kExitOk;
}

// Erases only a patient who was removed before. Without `--yes` the code has to be typed on
// `confirm`, and every refusal returns before the store is changed.
int Purge(ResultsStore& store, const Args& a, std::FILE* out, std::FILE* err, std::FILE* confirm) {
    std::optional<Patient> p;
    const std::string folded = FoldPatientName(TidyPatientName(a.patient));
    const std::string code = NormalisedPatientCode(a.patient);
    for (const Patient& r : store.RemovedPatients())
        if (FoldPatientName(r.name) == folded || r.code == code) {
            // A match by code ends the search and wins over one by name. After a match by name the
            // search goes on, so a later match replaces it.
            p = r;
            if (r.code == code) break;
        }
    if (!p) {
        // Tells a patient who exists but was not removed apart from one the store does not know;
        // neither is erased.
        if (std::optional<Patient> live = store.FindPatient(a.patient)) {
            std::fprintf(err, "tevuno-host patient purge: %s\n", NotRemovedWhy(*live).c_str());
        } else {
            std::fprintf(err, "tevuno-host patient purge: %s\n",
                         Fmt(Tr("there is no removed patient called \"%s\" in %s"), ShownText(a.patient),
                             Shown(store.Describe()))
                             .c_str());
        }
        return kExitUsage;
    }
    if (!a.yes) {
        // A null `confirm` means there is nobody to ask, so only `--yes` can go ahead.
        if (!confirm) {
            std::fprintf(
                err, "tevuno-host patient purge: %s\n",
                Fmt(Tr("erasing %s for good needs a confirmation: run it in a terminal, or give --yes"), p->code)
                    .c_str());
            return kExitUsage;
        }
        std::fputs(Fmt(Tr("Erase %s (%s, removed %s: %s) for good, with every training, setting, goal and note? This "
                          "cannot be undone; the trail keeps the code, the dates and the reason.\nType the code %s to "
                          "erase: "),
                       p->code, ShownText(p->name), Day(p->removal->atUnixMs), Shown(p->removal->reason), p->code)
                       .c_str(),
                   out);
        // The question ends without a newline, so it could stay in the buffer while fgets waits.
        std::fflush(out);
        char line[128] = {};
        const bool read = std::fgets(line, sizeof line, confirm) != nullptr;
        // The code is asked for even if the patient was chosen by name, and typing the name does
        // not confirm. End of input counts as a refusal.
        if (!read || NormalisedPatientCode(line) != p->code) {
            std::fprintf(err, "tevuno-host patient purge: %s\n", Tr("not confirmed; nothing was erased"));
            return kExitUsage;
        }
    }
    const PurgeOutcome purged = store.PurgePatient(p->id);
    // The count picks the plural form and also fills the number; the settings are mentioned only
    // if the purge reports them.
    const std::string erased =
        Fmt(purged.settings ? TrN("%zu training and the settings", "%zu trainings and the settings", purged.trainings)
                            : TrN("%zu training", "%zu trainings", purged.trainings),
            purged.trainings);
    std::fprintf(
        out, "%s\n",
        Fmt(Tr("erased %s for good: %s; the trail keeps the code, the dates and the reason"), p->code, erased).c_str());
    // The purge has succeeded even so, which is why this is a notice on `out` and the exit code
    // stays the same.
    if (purged.tracesLeft)
        std::fprintf(out, "%s\n",
                     Fmt(Tr("another program has %s open: the freed bytes leave the database file when it closes it "
                            "(or at the next purge)"),
                         Shown(store.Describe()))
                         .c_str());
    return kExitOk;
}

// The login goes to the store as typed; if the store refuses it with a StoreError, no success line
// is printed.
int Assign(ResultsStore& store, const Args& a, std::FILE* out, std::FILE* err) {
    std::optional<Patient> p = Live(store, a, err);
    if (!p) return kExitUsage;
    store.AssignTherapist(p->id, a.therapist);
    std::fprintf(out, "%s\n",
                 Fmt(Tr("%s (%s) is assigned to the therapist %s"), p->code, ShownText(p->name), ShownText(a.therapist))
                     .c_str());
    return kExitOk;
}

}  // namespace

// Help is recognised only as the first argument and needs no store. `confirm` matters to purge
// alone and may be null.
int RunPatientCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, std::FILE* confirm) {
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        Usage(out);
        return kExitOk;
    }
    Args a;
    if (std::string why = Parse(args, a); !why.empty()) {
        std::fprintf(err, "tevuno-host: %s\n", Shown(why).c_str());
        Usage(err);
        return kExitUsage;
    }
    try {
        StoreOptions options;
        options.create = false;  // a mistyped store is an error, never a new empty one
        std::unique_ptr<ResultsStore> store = OpenStore(ResolveStoreAddress(a.store), options);
        if (a.command == "list") return List(*store, a, out);
        if (a.command == "export") return Export(*store, a, out, err);
        if (a.command == "remove") return Remove(*store, a, out, err);
        if (a.command == "purge") return Purge(*store, a, out, err, confirm);
        // Parse lets only five commands through, so what is left here is `assign`. A new command
        // needs its own branch above this line as well as a place in Parse.
        return Assign(*store, a, out, err);
    } catch (const StoreError& e) {
        // The one place where StoreError from opening the store or from any subcommand becomes a
        // message and exit code.
        std::fprintf(err, "tevuno-host patient %s: %s\n", a.command.c_str(), Shown(e.what()).c_str());
        return kExitStore;
    }
}
