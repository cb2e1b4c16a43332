/*
 * Parses one `store` command line and runs its action on the results store it names.
 * RunStoreCommand is the one way in: Parse fills Args and refuses options that belong to another
 * action, then the matching function opens the store or, for grant, hands the address on. Check,
 * trail and backup open without creating; migrate and the target of a copy open with the default
 * options. Beside the store there is this workstation's fallback journal of records not yet taken,
 * which check, copy and backup each account for. A StoreError that an action lets through ends as
 * one message and kExitStore.
 */
#include "cli/StoreCommand.h"

#include <time.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <variant>

#include "cli/PasswordPrompt.h"
#include "report/Wording.h"
#include "session/ExitCodes.h"
#include "store/Fallback.h"
#include "store/OpenStore.h"
#include "store/PatientName.h"
#include "store/PatientRules.h"
#include "store/PostgresAccess.h"
#include "store/SqliteStore.h"
#include "store/Store.h"
#include "store/StoreConfig.h"
#include "store/Trail.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Translate.h"

const char* const kStoreCommandSynopsis = TrMark(
    "store migrate|check|trail [--store STORE] | store copy [--from STORE] --to STORE | store backup FILE "
    "[--store STORE] | store grant --admin LOGIN|--therapist LOGIN ... (store --help)");
const char* const kStoreCommandSummary = TrMark(
    "bring a results store to this host's schema, check what it holds, show its trail (who exported, "
    "removed or copied what), copy a workstation's history onto another store (sqlite:FILE, "
    "postgresql://...; copying again stores nothing twice), back the embedded database up into FILE "
    "while hosts use it, or give a login on the clinic's server an administrator's or a therapist's rights");

namespace {

// The most characters of a message that echoes outside text (names inside it are cut shorter on
// their own).
constexpr size_t kMostShown = 600;

// Goes to `out` for --help, and to `err` after the message about a wrong command line.
void Usage(std::FILE* out) {
    std::fputs(Tr("usage: tevuno-host store migrate [--store STORE]\n"
                  "       tevuno-host store check [--store STORE]\n"
                  "       tevuno-host store trail [--patient CODE] [--store STORE]\n"
                  "       tevuno-host store copy [--from STORE] --to STORE\n"
                  "       tevuno-host store backup FILE [--store STORE]\n"
                  "       tevuno-host store grant --admin LOGIN | --therapist LOGIN [--password] [--store STORE]\n"
                  "STORE: sqlite:FILE, or postgresql://[USER@]HOST[:PORT]/DATABASE (any libpq URI).\n"
                  "Without --store: the store this workstation's host uses (its setting file, else its own\n"
                  "database file); without --from: this workstation's own database file.\n"
                  "backup copies the embedded database as it is at one moment, while hosts go on storing;\n"
                  "the clinic's server is backed up with its own tools (pg_dump, see the README).\n"),
               out);
}

// An empty optional means that the option was not given. Parse fills only the members the chosen
// command accepts, so the others stay empty.
struct Args {
    std::string command;
    std::optional<std::string> store, from, to, file, patient, admin, therapist;
    bool password = false;
};

// Answers an error line, "" when the arguments are good.
std::string Parse(const std::vector<std::string>& args, Args& a) {
    if (args.empty()) return Tr("store needs a command: migrate, check, trail, copy, backup or grant");
    a.command = args[0];
    if (a.command != "migrate" && a.command != "check" && a.command != "copy" && a.command != "backup" &&
        a.command != "trail" && a.command != "grant")
        return Fmt(Tr("store has no command \"%s\"; use migrate, check, trail, copy, backup or grant"),
                   ShownText(a.command));
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& o = args[i];
        // The first argument of backup without a leading dash is FILE, before or after --store's
        // pair. A second one falls through and is refused as an unknown option; a file whose name
        // starts with a dash has to be given with a path, as ./-name.
        if (a.command == "backup" && !a.file && (o.empty() || o[0] != '-')) {
            a.file = o;
            continue;
        }
        // Points at the member that will take the value. Each test pairs an option with its
        // command, so `store copy --store X` leaves it null and is refused: copy names its two
        // stores with --from and --to.
        std::optional<std::string>* slot = nullptr;
        if (o == "--store" && a.command != "copy") slot = &a.store;
        if (o == "--from" && a.command == "copy") slot = &a.from;
        if (o == "--to" && a.command == "copy") slot = &a.to;
        if (o == "--patient" && a.command == "trail") slot = &a.patient;
        if (o == "--admin" && a.command == "grant") slot = &a.admin;
        if (o == "--therapist" && a.command == "grant") slot = &a.therapist;
        // A switch without a value, so it is handled before the next argument is taken. The
        // password itself is never an argument; Grant asks for it.
        if (o == "--password" && a.command == "grant") {
            a.password = true;
            continue;
        }
        if (!slot) return Fmt(Tr("%s: unknown option %s"), "store " + a.command, ShownText(o));
        // The option needs an argument after it. The value is taken as it stands, and an option
        // given again overwrites the earlier value.
        if (i + 1 >= args.size())
            return Fmt(Tr("%s: %s needs a store (sqlite:FILE or postgresql://...)"), "store " + a.command, o);
        *slot = args[++i];
    }
    // The two negations are equal when both logins were given or neither was, so exactly one
    // passes. Grant relies on this when it dereferences the therapist's login.
    if (a.command == "grant" && !a.admin == !a.therapist)
        return Tr("store grant needs one of --admin LOGIN or --therapist LOGIN");
    // Together with the next check this makes it valid for RunStoreCommand to dereference `to` for
    // a copy and `file` for a backup.
    if (a.command == "copy" && !a.to) return Tr("store copy needs --to STORE, the store to copy into");
    if (a.command == "backup" && !a.file) return Tr("store backup needs FILE, the file to write the copy into");
    return "";
}

// Archived patients are part of `patients`, not added to it: ten patients of whom two are archived
// give 10 and 2.
struct Counts {
    int patients = 0;
    int archived = 0;
    int settings = 0;
    int64_t trainings = 0;
};

// Asks the store twice for each patient, so the time grows with the number of patients. Settings
// are loaded only to see whether there are some.
Counts Count(ResultsStore& store) {
    Counts c;
    for (const Patient& p : store.Patients("", true)) {
        ++c.patients;
        if (p.archived) ++c.archived;
        if (store.LoadSettings(p.id)) ++c.settings;
        c.trainings += store.CountTrainings(p.id);
    }
    return c;
}

int Migrate(const std::string& address, std::FILE* out) {
    // Opening a store brings it to this host's schema, in one transaction.
    auto store = OpenStore(address);
    // Printed only after OpenStore has returned, so the version shown is the one the store has
    // now; a store that cannot be brought up throws before this line.
    std::fprintf(out, "%s\n",
                 Fmt(Tr("%s: schema version %d, the newest this host knows"), store->Describe(), store->SchemaVersion())
                     .c_str());
    return kExitOk;
}

// How a command that only reads opens a store: a store that is not there is an error, never made.
StoreOptions Reading() {
    StoreOptions o;
    o.create = false;
    return o;
}

// What waits in this workstation's journal for the store at `address`: one line of counts and
// places, then one line per entry (answers only counted: a training has dozens). Nothing when
// nothing waits.
void ReportWaiting(const std::string& address, std::FILE* out) {
    FallbackJournal journal = FallbackJournal::ForStore(address);
    // Counts journal lines that cannot be read as a record. They are reported next to the entries,
    // so a journal holding nothing else still gives a line.
    int unreadable = 0;
    const std::vector<JournalEntry> pending = journal.Pending(&unreadable);
    if (pending.empty() && unreadable == 0) return;
    size_t trainings = 0, begun = 0, answers = 0, settings = 0, goals = 0, notes = 0;
    for (const JournalEntry& e : pending) {
        const JournalRecord& r = e.record;
        // Each test gives 0 or 1, and a record holds one alternative, so an entry raises one of
        // the six counts.
        trainings += std::holds_alternative<TrainingRecord>(r);
        begun += std::holds_alternative<BegunTraining>(r);
        answers += std::holds_alternative<AnswerRecord>(r);
        settings += std::holds_alternative<SettingsChange>(r);
        goals += std::holds_alternative<GoalChange>(r);
        notes += std::holds_alternative<TrainingNote>(r);
    }
    // Kinds with a count of zero are left out. The exception is a journal with only unreadable
    // lines: `pending` is empty then, and "0 trainings" is kept so that the sentence still has a
    // subject.
    std::vector<std::string> parts;
    // "1 training", "2 trainings": each count with its noun.
    if (trainings > 0 || pending.size() == 0)
        parts.push_back(Fmt(TrN("%zu training", "%zu trainings", trainings), trainings));
    if (begun > 0) parts.push_back(Fmt(TrN("%zu training's start", "%zu trainings' starts", begun), begun));
    if (answers > 0) parts.push_back(Fmt(TrN("%zu answer", "%zu answers", answers), answers));
    if (settings > 0) parts.push_back(Fmt(TrN("%zu settings change", "%zu settings changes", settings), settings));
    if (goals > 0) parts.push_back(Fmt(TrN("%zu goal change", "%zu goal changes", goals), goals));
    if (notes > 0) parts.push_back(Fmt(TrN("%zu note", "%zu notes", notes), notes));
    // Commas between the parts and "and" before the last: three parts give "2 trainings, 5 answers
    // and 1 note", two give "2 trainings and 1 note".
    std::string counts;
    for (size_t i = 0; i < parts.size(); ++i)
        counts += std::string(i == 0 ? "" : i + 1 == parts.size() ? Tr(" and ") : ", ") + parts[i];
    // The verb follows the number of entries, not of kinds: one entry "waits", two of the same
    // kind "wait".
    std::string line = Fmt(pending.size() == 1 ? Tr("%s waits in this workstation's fallback file for it")
                                               : Tr("%s wait in this workstation's fallback file for it"),
                           counts);
    if (unreadable > 0)
        line += Fmt(TrN(" (and %d line that is no record)", " (and %d lines that are no record)",
                        static_cast<unsigned long>(unreadable)),
                    unreadable);
    line += ":";
    for (const std::string& place : journal.Places()) line += " " + place;
    std::fprintf(out, "%s\n", line.c_str());
    // Answers match none of the branches, so their text stays empty and no line is printed for
    // them.
    for (const JournalEntry& e : pending) {
        std::string entry;
        if (const auto* r = std::get_if<TrainingRecord>(&e.record)) {
            entry = Fmt(Tr("training of %s started %s on %s"), r->patientName, StartWords(*r), r->workstation);
        } else if (const auto* b = std::get_if<BegunTraining>(&e.record)) {
            entry = Fmt(Tr("training of %s begun %s on %s"), b->training.patientName, StartWords(b->training),
                        b->training.workstation);
        } else if (const auto* c = std::get_if<SettingsChange>(&e.record)) {
            entry = Fmt(Tr("settings of %s changed on %s (on version %lld)"), c->patientName, c->workstation,
                        static_cast<long long>(c->readVersion));
        } else if (const auto* g = std::get_if<GoalChange>(&e.record)) {
            entry = Fmt(g->remove ? Tr("goal of %s removed on %s") : Tr("goal of %s set on %s"), g->goal.patientName,
                        g->goal.workstation);
        } else if (const auto* n = std::get_if<TrainingNote>(&e.record)) {
            entry = Fmt(Tr("note of %s written on %s"), n->patientName, n->workstation);
        }
        if (!entry.empty()) std::fprintf(out, "  %s\n", entry.c_str());
    }
}

int Check(const std::string& address, std::FILE* out) {
    // Declared outside the try so that the opened store outlives it and can be counted below.
    std::unique_ptr<ResultsStore> store;
    try {
        store = OpenStore(address, Reading());
        // A host's start checks only what it reads; this is where the whole file is.
        if (auto* sqlite = dynamic_cast<SqliteStore*>(store.get())) sqlite->CheckWholeFile();
    } catch (const StoreError&) {
        // What waits on this workstation is worth knowing most when the store cannot be used.
        ReportWaiting(address, out);
        // The same error goes on to RunStoreCommand, which prints it and answers kExitStore; the
        // waiting records were already written to `out` by then.
        throw;
    }
    // Reached only when the store opened and, for an embedded database, the check of the whole
    // file did not throw.
    Counts c = Count(*store);
    std::fprintf(out, "%s\n",
                 Fmt(Tr("%s: schema version %d; patients: %d (archived: %d), with settings: %d, trainings: %lld"),
                     store->Describe(), store->SchemaVersion(), c.patients, c.archived, c.settings,
                     static_cast<long long>(c.trainings))
                     .c_str());
    // What this workstation kept while the store could not take it; the host sends it as soon as
    // the store takes records again.
    ReportWaiting(address, out);
    return kExitOk;
}

// Milliseconds are cut to whole seconds, 1999 giving second 1, and shown in the time zone of the
// machine that runs the command. If the conversion fails the text stays "?".
std::string LocalTime(int64_t unixMs) {
    time_t seconds = static_cast<time_t>(unixMs / 1000);
    struct tm t {};
    char text[32] = "?";
    if (localtime_r(&seconds, &t)) strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &t);
    return text;
}

// One line per entry, oldest first: when (local time), who (the system's user, the database's
// login on a server) and where, what, whose (the patient's code), and the detail.
int Trail(const std::string& address, const std::optional<std::string>& patient, std::FILE* out) {
    auto store = OpenStore(address, Reading());
    // Brought to the normal form once, before the loop, because the entries are compared with it
    // exactly.
    const std::string code = patient ? NormalisedPatientCode(*patient) : "";
    size_t shown = 0;
    for (const TrailEntry& e : store->Trail()) {
        // With a patient given, an entry without a code does not match P-0007 and is left out;
        // this concerns entries about the whole store, such as the two that Copy writes.
        if (patient && e.patientCode != code) continue;
        std::string who = ShownText(e.osUser);
        // The database login is added in brackets only when the entry has one.
        if (!e.dbRole.empty()) who += " (" + ShownText(e.dbRole) + ")";
        std::fprintf(out, "%s  %s at %s  %s  %s  %s\n", LocalTime(e.atUnixMs).c_str(), who.c_str(),
                     ShownText(e.workstation).c_str(), e.action.c_str(),
                     e.patientCode.empty() ? "-" : e.patientCode.c_str(), ShownText(e.detail, kMostShown).c_str());
        ++shown;
    }
    // An empty result is told in words and still ends with exit code 0. With a patient the message
    // shows the normalised code, which is what was searched for.
    if (shown == 0)
        std::fprintf(out, "%s\n",
                     (patient ? Fmt(Tr("%s: the trail holds no entry of %s"), store->Describe(), code)
                              : Fmt(Tr("%s: the trail holds no entry"), store->Describe()))
                         .c_str());
    return kExitOk;
}

// Copies in three stages: the source's patients with their data, then what this workstation's
// journal holds for the source, then what it holds for the target. Keys make it repeatable: a
// training, goal or note the target already has is not stored again, so after a partial failure
// the whole copy can be run again.
int Copy(const std::string& fromAddress, const std::string& toAddress, std::FILE* out, std::FILE* err) {
    auto from = OpenStore(fromAddress, Reading());
    auto to = OpenStore(toAddress);
    // Compared after opening, by the stores' own descriptions, so two spellings of an address that
    // lead to the same description are caught. It has to come before the trails and the data are
    // written.
    if (from->Describe() == to->Describe()) throw StoreError(Tr("store copy: --from and --to name the same store"));
    // A copy takes every patient's data out of one store into another: both trails say so first.
    from->AppendTrail(kTrailStoreCopy, "", "to " + to->Describe());
    // Both trail entries are made outside the per-patient try: if either throws, the copy ends
    // before a single patient is read.
    to->AppendTrail(kTrailStoreCopy, "", "from " + from->Describe());
    int newPatients = 0, settingsCopied = 0, settingsKept = 0, notCopied = 0, goals = 0, notes = 0;
    size_t stored = 0, already = 0;
    for (const Patient& p : from->Patients("", true)) {
        // One patient the target refuses (a name it cannot keep, say) is named and left; the
        // others are copied all the same, and copying again later doubles nothing.
        try {
            // A name fault is thrown as a StoreError so that it takes the same way out as a
            // refusal by the target. Below, the target is searched and filled with the checked
            // name, not with the source's spelling.
            const NameCheck name = CheckPatientName(p.name);
            if (name.fault != NameFault::None) throw StoreError(NameFaultText(name));
            // Patients are matched by name: ids differ from one store to another.
            std::optional<Patient> target = to->FindPatient(name.name);
            // The archived mark is carried over only to a patient created here; one the target
            // already had keeps the state it has there.
            if (!target) {
                target = to->AddPatient(name.name);
                if (p.archived) to->SetArchived(target->id, true);
                ++newPatients;
            }
            // Three outcomes: none in the target, copied with the workstation that wrote them;
            // different text, kept and reported; the same text, neither counted nor mentioned.
            if (std::optional<StoredSettings> s = from->LoadSettings(p.id)) {
                std::optional<StoredSettings> there = to->LoadSettings(target->id);
                if (!there) {
                    to->SaveSettings(target->id, s->text, 0, s->workstation);
                    ++settingsCopied;
                } else if (there->text != s->text) {
                    // The target's settings are the ones its rooms work with; a copy never replaces them.
                    std::fprintf(out, "%s\n",
                                 Fmt(Tr("kept the settings %s already has for %s (written by %s)"), to->Describe(),
                                     ShownText(target->name), ShownText(there->workstation))
                                     .c_str());
                    ++settingsKept;
                }
            }
            // Trainings are handed over one by one. The row id and patient id belong to the
            // source, so they are replaced before storing. Copying 40 trainings a second time
            // raises `already` by 40 and `stored` by 0.
            from->EachTraining(p.id, {}, [&](TrainingRecord& r) {
                r.id = 0;
                r.patientId = target->id;
                (to->AddTraining(r) == AddOutcome::Stored ? stored : already)++;
            });
            // Goals (removed ones too, removed again there) and the notes that stand: stored once
            // by their keys, like the trainings.
            for (Goal g : from->Goals(p.id, true)) {
                // Read before the goal is stored, to be acted on afterwards. RemoveGoal also runs
                // when the target already had the goal, so a removal made in the source since an
                // earlier copy reaches the target.
                const bool removed = g.removedUnixMs > 0;
                g.id = 0;
                g.patientId = target->id;
                if (to->AddGoal(g) == AddOutcome::Stored) ++goals;
                if (removed) to->RemoveGoal(g.key);
            }
            // Taken by value, since the ids are rewritten for the target; the note's key and its
            // training's key stay, and they tie it to the training copied above.
            for (TrainingNote n : from->Notes(p.id)) {
                n.id = 0;
                n.patientId = target->id;
                if (to->AddNote(n) == AddOutcome::Stored) ++notes;
            }
        } catch (const StoreError& e) {
            // A refusal costs only this patient, but Copy takes nothing back: what was stored for
            // them before the error stays, and so do the counts. A later run goes over it again by
            // key.
            if (e.unreachable) throw;  // no other patient would fare better
            std::fprintf(err, "tevuno-host: store copy: %s\n",
                         Fmt(Tr("the patient \"%s\" (number %lld in %s) was not copied: %s"), ShownText(p.name),
                             static_cast<long long>(p.id), from->Describe(), ShownText(e.what(), kMostShown))
                             .c_str());
            ++notCopied;
        }
    }
    // What this workstation keeps for the source store and it has not taken yet belongs to the
    // history too: it is copied as well (it stays waiting for the source store). Patients are
    // matched by name, as above; answers go last, after the trainings they belong to.
    size_t fromJournal = 0, answers = 0;
    int entriesNotCopied = 0;
    std::vector<JournalEntry> waiting = FallbackJournal::ForStore(fromAddress).Pending();
    // The stable form matters: apart from the answers moving to the end, entries keep their
    // journal order, so a goal set and later removed is still handled in that order. For example
    // answer, training, note becomes training, note, answer.
    std::stable_partition(waiting.begin(), waiting.end(),
                          [](const JournalEntry& e) { return !std::holds_alternative<AnswerRecord>(e.record); });
    // With `add` the patient is created when missing, so the result always holds a value and
    // copyTraining may use it directly. Settings, goals and notes pass false: they do not bring a
    // patient into being, and their entry is passed over when the target has none of that name.
    auto targetOf = [&](const std::string& name, bool add) {
        std::optional<Patient> target = to->FindPatient(name);
        if (!target && add) {
            target = to->AddPatient(name);
            ++newPatients;
        }
        return target;
    };
    // Takes the record by value, so the journal's entry is not altered. The journal file is noted
    // as the origin only if the record names no other one already.
    auto copyTraining = [&](TrainingRecord r, const std::string& file) {
        std::optional<Patient> target = targetOf(r.patientName, true);
        r.id = 0;
        r.patientId = target->id;
        if (r.importedFrom.empty()) r.importedFrom = file;
        const bool isNew = to->AddTraining(r) == AddOutcome::Stored;
        (isNew ? stored : already)++;
        // Only trainings new to the target count, so fromJournal is a part of `stored`, not an
        // addition to it.
        fromJournal += isNew;
    };
    for (JournalEntry& e : waiting) {
        try {
            if (auto* r = std::get_if<TrainingRecord>(&e.record)) {
                copyTraining(*r, e.file);
            } else if (auto* b = std::get_if<BegunTraining>(&e.record)) {
                copyTraining(b->training, e.file);
            } else if (auto* a = std::get_if<AnswerRecord>(&e.record)) {
                // The training is found by its key; its patient's id is the source's, not needed.
                a->patientId = 0;
                // Answers come last in `waiting`, so the trainings of this journal were already
                // offered to the target when AddAnswer looks for theirs.
                answers += to->AddAnswer(*a) == AddOutcome::Stored;
            } else if (auto* change = std::get_if<SettingsChange>(&e.record)) {
                std::optional<Patient> target = targetOf(change->patientName, false);
                if (!target) continue;
                // The target's own settings win here as well. The texts are not compared this
                // time, so equal ones are counted as kept.
                if (!to->LoadSettings(target->id)) {
                    to->SaveSettings(target->id, change->text, 0, change->workstation);
                    ++settingsCopied;
                } else {
                    ++settingsKept;
                }
            } else if (auto* g = std::get_if<GoalChange>(&e.record)) {
                std::optional<Patient> target = targetOf(g->goal.patientName, false);
                if (!target) continue;
                // Removal goes by the goal's key and raises no count; `goals` tells only of goals
                // stored.
                if (g->remove) {
                    to->RemoveGoal(g->goal.key);
                } else {
                    Goal goal = g->goal;
                    goal.id = 0;
                    goal.patientId = target->id;
                    if (to->AddGoal(goal) == AddOutcome::Stored) ++goals;
                }
            } else if (auto* n = std::get_if<TrainingNote>(&e.record)) {
                std::optional<Patient> target = targetOf(n->patientName, false);
                if (!target) continue;
                TrainingNote note = *n;
                note.id = 0;
                note.patientId = target->id;
                if (to->AddNote(note) == AddOutcome::Stored) ++notes;
            }
        } catch (const StoreError& ex) {
            // An unreachable target ends the run, as in the patient loop; any other error costs
            // this one entry.
            if (ex.unreachable) throw;
            // One entry the target refuses (an answer of a training that never reached either
            // store) leaves the others to be copied.
            std::fprintf(
                err, "tevuno-host: store copy: %s\n",
                Fmt(Tr("an entry of %s was not copied: %s"), e.file, ShownText(ex.what(), kMostShown)).c_str());
            ++entriesNotCopied;
        }
    }
    // `stored` and `already` cover both the source store and its journal. With 40 trainings from
    // the store and 2 from the journal, all new, this line says 42 and the next one says that 2 of
    // them had been waiting.
    std::fprintf(
        out, "%s\n",
        Fmt(Tr("copied %s to %s: %zu trainings stored, %zu were there already; %d new patients; settings "
               "of %d patients copied, %d kept; %d goals and %d notes stored"),
            from->Describe(), to->Describe(), stored, already, newPatients, settingsCopied, settingsKept, goals, notes)
            .c_str());
    if (fromJournal > 0 || answers > 0)
        std::fprintf(out, "%s\n",
                     Fmt(Tr("%zu of the trainings stored and %zu answers waited in this workstation's fallback file "
                            "for %s"),
                         fromJournal, answers, from->Describe())
                         .c_str());
    // And what waited here for the target store goes to it now, each record once.
    const ImportReport sent = FallbackJournal::ForStore(toAddress).ImportInto(*to);
    // Says nothing when no record went over. Settings changes are counted separately because they
    // are not part of the two training counts.
    if (sent.stored + sent.alreadyStored > 0 || !sent.settings.empty())
        std::fprintf(out, "%s\n",
                     Fmt(Tr("sent what waited for %s in this workstation's fallback file: %d trainings stored, %d "
                            "were there already, %zu settings changes"),
                         to->Describe(), sent.stored, sent.alreadyStored, sent.settings.size())
                         .c_str());
    // A failure while sending is told on `out` and leaves the exit code alone: the copy asked for
    // is done, and those records stay in the journal.
    if (!sent.failure.empty())
        std::fprintf(out, "%s\n",
                     Fmt(Tr("what waits for %s in this workstation's fallback file still waits: %s"), to->Describe(),
                         ShownText(sent.failure, kMostShown))
                         .c_str());
    if (entriesNotCopied > 0)
        std::fprintf(err, "tevuno-host: store copy: %s\n",
                     Fmt(TrN("%d entry of the fallback file was not copied (see above)",
                             "%d entries of the fallback file were not copied (see above)",
                             static_cast<unsigned long>(entriesNotCopied)),
                         entriesNotCopied)
                         .c_str());
    // Only a copy in which no patient and no entry was refused answers 0. If only entries were
    // refused, they were reported just above, and the advice about renaming patients is skipped.
    if (notCopied == 0 && entriesNotCopied == 0) return kExitOk;
    if (notCopied == 0) return kExitStore;
    std::fprintf(err, "tevuno-host: store copy: %s\n",
                 Fmt(TrN("%d patient was not copied (see above); rename them in the window of the workstation and "
                         "copy again",
                         "%d patients were not copied (see above); rename them in the window of the workstation and "
                         "copy again",
                         static_cast<unsigned long>(notCopied)),
                     notCopied)
                     .c_str());
    return kExitStore;
}

// The embedded database, copied whole while hosts use it; a server has its own tools.
int Backup(const std::string& address, const std::string& file, std::FILE* out, std::FILE* err) {
    // An empty path means that the address is not an embedded database. It is refused before
    // anything is opened, as a wrong command line, and its password is taken out before it is
    // shown.
    if (SqlitePathOf(address).empty()) {
        std::fprintf(err, "tevuno-host: %s\n",
                     Fmt(Tr("store backup copies the embedded database; %s is a server, which its own tools back up "
                            "(pg_dump, see \"Backing up\" in the README)"),
                         ShownText(WithoutPassword(address), kMostShown))
                         .c_str());
        return kExitUsage;
    }
    auto store = OpenStore(address, Reading());
    // BackupTo belongs to the SQLite store alone, hence the cast; another kind of store ends in an
    // error before the file is touched.
    auto* sqlite = dynamic_cast<SqliteStore*>(store.get());
    if (!sqlite) throw StoreError(Fmt(Tr("store backup: %s is no embedded database"), store->Describe()));
    // The figures printed below come from this report, not from a separate count of the live
    // store, which hosts may have changed meanwhile.
    const SqliteStore::BackupReport r = sqlite->BackupTo(file);
    std::fprintf(
        out, "%s\n",
        Fmt(Tr("backed up %s into %s: schema version %d, patients: %lld, trainings: %lld, bytes: %lld, checked"),
            ShownText(store->Describe(), kMostShown), ShownText(file, kMostShown), r.schemaVersion,
            static_cast<long long>(r.patients), static_cast<long long>(r.trainings), static_cast<long long>(r.bytes))
            .c_str());
    // What waits in the fallback file is not in the database yet, so not in the copy.
    const size_t waiting = FallbackJournal::ForStore(address).Waiting().size();
    // Waiting trainings are a remark, not a failure: the backup is complete for what the database
    // held, so the exit code stays 0.
    if (waiting > 0)
        std::fprintf(out, "%s\n",
                     Fmt(TrN("%zu training waits in this workstation's fallback file and is not in the backup; the "
                             "host stores it at its next start",
                             "%zu trainings wait in this workstation's fallback file and are not in the backup; the "
                             "host stores them at its next start",
                             waiting),
                         waiting)
                         .c_str());
    return kExitOk;
}

int Grant(const std::string& address, const Args& a, std::FILE* in, std::FILE* out, std::FILE* err) {
    // The opposite test to Backup's: an address with a file path is refused, because logins exist
    // only on a server.
    if (!SqlitePathOf(address).empty()) {
        std::fprintf(err, "tevuno-host: %s\n",
                     Tr("store grant is for a clinic's server (postgresql://...); a workstation's own database file "
                        "has no logins: it is readable by its owner only"));
        return kExitUsage;
    }
    // Parse let exactly one of the two logins through, so when `admin` is empty `therapist` holds
    // a value.
    const StaffKind kind = a.admin ? StaffKind::Admin : StaffKind::Therapist;
    const std::string login = a.admin ? *a.admin : *a.therapist;
    // Left empty without --password, and GrantStaff is then told of no password; this is not the
    // same as an empty one, which is refused below.
    std::optional<std::string> password;
    if (a.password) {
        password = ReadPassword(in, err, Fmt(Tr("Password for the login %s: "), login));
        // No input and an empty line are treated alike, and both stop before GrantStaff is called,
        // so the login's rights are unchanged too.
        if (!password || password->empty()) {
            std::fprintf(err, "tevuno-host: store grant: %s\n", Tr("no password given; nothing was changed"));
            return kExitUsage;
        }
    }
    // The address goes straight to GrantStaff; no results store is opened here. The outcome tells
    // whether the login had to be made and whether a password was set, and the message is put
    // together from that.
    const GrantOutcome g = GrantStaff(address, kind, login, password);
    std::fprintf(out, "%s%s%s\n",
                 Fmt(kind == StaffKind::Admin ? Tr("%s is an administrator (sees every patient) of %s")
                                              : Tr("%s is a therapist (sees the patients assigned to them) of %s"),
                     ShownText(login), ShownText(WithoutPassword(address), kMostShown))
                     .c_str(),
                 g.madeLogin ? Tr("; the login was made") : "", g.passwordSet ? Tr("; its password was set") : "");
    // A login made in this run without a password may be unable to connect yet, so the
    // administrator is told what is still to do. A login that existed before gets no such remark.
    if (g.madeLogin && !g.passwordSet)
        std::fprintf(out, "%s\n",
                     Tr("the login has no password yet: give it one (store grant ... --password) unless the server "
                        "lets it in another way (pg_hba.conf)"));
    return kExitOk;
}

}  // namespace

// For callers that use the process's own streams; `in` is left to the default given in the
// declaration.
int RunStoreCommand(const std::vector<std::string>& args) {
    return RunStoreCommand(args, stdout, stderr);
}

int RunStoreCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, std::FILE* in) {
    // Help is looked for only as the first argument; after a command, --help is an unknown option.
    // It needs no store.
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        Usage(out);
        return kExitOk;
    }
    Args a;
    std::string error = Parse(args, a);
    if (!error.empty()) {
        // The message can echo text from the command line, so it passes through ShownText with the
        // length limit before it is printed.
        std::fprintf(err, "tevuno-host: %s\n", ShownText(error, kMostShown).c_str());
        Usage(err);
        return kExitUsage;
    }
    // Opening and acting both happen inside this try, so the actions hold no handler of their own
    // unless they have something to add before failing, as Check and Copy do.
    try {
        // Without --store, the store this workstation's host uses; without --from, its own file.
        if (a.command == "migrate") return Migrate(ResolveStoreAddress(a.store.value_or("")), out);
        if (a.command == "check") return Check(ResolveStoreAddress(a.store.value_or("")), out);
        if (a.command == "backup") return Backup(ResolveStoreAddress(a.store.value_or("")), *a.file, out, err);
        if (a.command == "trail") return Trail(ResolveStoreAddress(a.store.value_or("")), a.patient, out);
        if (a.command == "grant") return Grant(ResolveStoreAddress(a.store.value_or("")), a, in, out, err);
        // Copy is what remains after Parse and the tests above. Its addresses do not go through
        // ResolveStoreAddress: an absent --from is passed as empty text, which does not consult
        // the setting the other commands follow.
        return Copy(a.from.value_or(""), *a.to, out, err);
    } catch (const StoreError& e) {
        std::fprintf(err, "tevuno-host: %s\n", ShownText(e.what(), kMostShown).c_str());
        return kExitStore;
    }
}
