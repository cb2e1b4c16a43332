/*
 * Turns the arguments of `goal` and `note` into Options, checks them, and only then opens the
 * store, so a wrong command line leaves the store untouched. Command carries what the actions
 * share: the name for messages, the two streams, the open store and the patient found in it. Its
 * Open must have answered kExitOk before the store or the patient is used. New goals and notes are
 * stored under a fresh entry key, and a goal's line number is only a way to name it on the command
 * line. StoreError does not leave the actions: it becomes a message and kExitStore.
 */
#include "cli/PlanCommand.h"

#include <cmath>
#include <map>
#include <memory>
#include <optional>

#include "report/GoalProgress.h"
#include "report/Period.h"
#include "report/Wording.h"
#include "session/ExitCodes.h"
#include "store/OpenStore.h"
#include "store/Store.h"
#include "store/StoreConfig.h"
#include "toolkit/Cp1250.h"
#include "toolkit/SysUtils.h"
#include "toolkit/Translate.h"

const char* const kGoalCommandSynopsis = TrMark(
    "goal add|list|remove --patient NAME [--right P | --reaction T] [--level L] [--kind pary|kolekcje] "
    "[--in-a-row K] [--from DATE] [--target DATE] [--goal N] [--store STORE]");
const char* const kGoalCommandSummary = TrMark(
    // xgettext:no-c-format
    "set a patient's goal (share right >= P % or reaction <= T s at level >= L in K trainings in a row), "
    "list the goals with the date each was met, or remove one");
const char* const kNoteCommandSynopsis = TrMark("note --patient NAME --training N|last TEXT [--store STORE]");
const char* const kNoteCommandSummary = TrMark("write the note of a patient's training (an empty TEXT clears it)");

namespace {

// Takes the stream because the same text goes to `out` when help was asked for and to `err` after
// a wrong command line.
void GoalUsage(std::FILE* f) {
    std::fputs(Tr("usage: tevuno-host goal add --patient NAME (--right P | --reaction T) --level L [--kind "
                  "pary|kolekcje]\n"
                  "                            [--in-a-row K] [--from DATE] [--target DATE] [--store STORE]\n"
                  "       tevuno-host goal list --patient NAME [--store STORE]\n"
                  "       tevuno-host goal remove --patient NAME --goal N [--store STORE]\n"
                  "P: percent of right answers; T: seconds (the median reaction once answers are stored, else the\n"
                  "training's mean); L: the level, of the kind's own numbers with --kind; K: trainings in a row (1).\n"
                  "DATE: YYYY-MM-DD or DD.MM.YYYY; without --from the goal counts from the day it is set.\n"
                  "N: the goal's number in goal list.\n"),
               f);
}

// `values` is keyed by the option with its dashes, as in values["--level"] = "4", and holds the
// text as typed; the actions convert and check it.
struct Options {
    std::map<std::string, std::string> values;
    std::vector<std::string> words;  // the arguments that are no option
};

// Options taking a value, the rest words. Answers an error line, "" when the arguments are good.
std::string Read(const std::string& command, const std::vector<std::string>& args, size_t first,
                 const std::vector<std::string>& known, Options& o) {
    // Set by a bare `--`: what follows is taken as words even when it starts with dashes, so a
    // note's text may be `-- "--better today"`.
    bool onlyWords = false;
    for (size_t i = first; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Only two leading dashes make an option. An empty argument is a word, which is how `note
        // ... ""` reaches RunNoteCommand as a text to clear; "-5" is a word too.
        if (onlyWords || a.size() < 2 || a.compare(0, 2, "--") != 0) {
            o.words.push_back(a);
            continue;
        }
        if (a == "--") {
            onlyWords = true;
            continue;
        }
        bool isKnown = false;
        // The whole argument has to match: a shortened option or `--level=4` is unknown.
        for (const std::string& k : known) isKnown = isKnown || a == k;
        if (!isKnown) return Fmt(Tr("%s: unknown option %s"), command, ShownText(a));
        // Whatever comes next is the value, even if it looks like an option: `--patient --store`
        // reads "--store" as the patient's name.
        if (i + 1 >= args.size()) return Fmt(Tr("%s: %s needs a value"), command, a);
        // A repeated option is refused instead of letting the last one win, so a script cannot
        // name two patients and silently get one.
        if (o.values.count(a)) return Fmt(Tr("%s: %s is given twice"), command, a);
        o.values[a] = args[++i];
    }
    // Required here for both commands; Command::Open relies on it when it reads the value with
    // at().
    if (!o.values.count("--patient")) return Fmt(Tr("%s needs --patient NAME"), command);
    return "";
}

// Both bounds are included. Text that is no number and a number out of range give the same empty
// answer, so callers have one message for both.
std::optional<int> Whole(const std::string& text, int low, int high) {
    int v = 0;
    if (!TryStrToInt(text, v) || v < low || v > high) return std::nullopt;
    return v;
}

// "1. co najmniej 80 % ...; od 03.01.2027, termin 31.01.2027; nie osiągnięty"
std::string GoalLine(const GoalStatus& g) {
    std::string line = std::to_string(g.number) + ". " + GoalWords(g.goal);
    const std::string from = GoalFromDay(g.goal);
    if (!from.empty()) line += "; od " + DayWordsOf(from);
    // The separator depends on whether a start was written: "; od A, termin B" with one, "; termin
    // B" without.
    if (!g.goal.targetDay.empty()) line += (from.empty() ? "; termin " : ", termin ") + DayWordsOf(g.goal.targetDay);
    return line + "; " + g.state;
}

// One run of a command. store_ is null and patient_ blank until Open succeeds, so Store(), Who()
// and Statuses() may only be called after it.
class Command {
public:
    Command(std::string name, std::FILE* out, std::FILE* err) : name_(std::move(name)), out_(out), err_(err) {}

    // Answers the exit code so that a caller can report and return in one statement. Callers pass
    // a usage printer when the shape of the command is wrong, and null when just one value is,
    // where the reason alone says enough.
    int Usage(const std::string& why, void (*usage)(std::FILE*)) {
        std::fprintf(err_, "tevuno-host %s\n", why.c_str());
        if (usage) usage(err_);
        return kExitUsage;
    }
    // Opens the store (never making a new one) and finds the patient; an exit code when it cannot.
    int Open(const Options& o) {
        try {
            const auto store = o.values.find("--store");
            StoreOptions reading;
            reading.create = false;
            store_ = OpenStore(ResolveStoreAddress(store == o.values.end() ? "" : store->second), reading);
            const std::string& name = o.values.at("--patient");
            std::optional<Patient> p = store_->FindPatient(name);
            if (!p) {
                std::fprintf(err_, "tevuno-host %s: %s\n", name_.c_str(),
                             Fmt(Tr("there is no patient called \"%s\" in %s"), name, store_->Describe()).c_str());
                // An unknown patient counts as a wrong command line (2), unlike a store that fails
                // (6), so scripts can tell the two apart.
                return kExitUsage;
            }
            patient_ = *p;
        } catch (const StoreError& e) {
            return StoreFailed(e);
        }
        return kExitOk;
    }
    int StoreFailed(const StoreError& e) {
        std::fprintf(err_, "tevuno-host %s: %s\n", name_.c_str(), e.what());
        return kExitStore;
    }
    // Read from the store anew at each call, so a goal just added is in the list.
    std::vector<GoalStatus> Statuses() { return GoalStatusesOf(*store_, patient_.id); }

    ResultsStore& Store() { return *store_; }
    const Patient& Who() const { return patient_; }
    std::FILE* Out() { return out_; }
    std::FILE* Err() { return err_; }
    const std::string& Name() const { return name_; }

private:
    std::string name_;
    std::FILE* out_;
    std::FILE* err_;
    std::unique_ptr<ResultsStore> store_;
    Patient patient_;
};

int AddGoal(Command& c, const Options& o) {
    // An option not given reads as empty text, and ReadTypedGoal receives it like that; only
    // --kind is tested for presence separately.
    const auto value = [&](const char* name) -> std::string {
        auto it = o.values.find(name);
        return it == o.values.end() ? std::string() : it->second;
    };
    const bool right = o.values.count("--right") > 0, reaction = o.values.count("--reaction") > 0;
    // Equal flags mean that both options were given or neither was; one comparison refuses both
    // cases.
    if (right == reaction) return c.Usage(Tr("goal add needs one of --right P and --reaction T"), GoalUsage);
    if (!o.values.count("--level")) return c.Usage(Tr("goal add needs --level L"), GoalUsage);
    TypedGoal typed;
    typed.measure = right ? GoalMeasure::Share : GoalMeasure::Reaction;
    typed.threshold = value(right ? "--right" : "--reaction");
    typed.level = value("--level");
    typed.inARow = value("--in-a-row");
    typed.fromDay = value("--from");
    typed.targetDay = value("--target");
    if (o.values.count("--kind")) {
        // `--kind ""` is refused by its own test, whatever KindOfWord answers for empty text.
        // Without --kind, typed.kind keeps its initial value.
        std::optional<LevelKind> k = KindOfWord(value("--kind"));
        if (!k || value("--kind").empty())
            return c.Usage(Fmt(Tr("goal add: --kind is pary or kolekcje, not \"%s\""), value("--kind")), nullptr);
        typed.kind = *k;
    }
    Goal g;
    // ReadTypedGoal fills `g` and names the first thing wrong with the typed texts; this switch
    // only translates that fault into the option the user has to correct, quoting the text as
    // typed.
    switch (ReadTypedGoal(typed, g)) {
        case GoalFault::None:
            break;
        case GoalFault::Threshold:
            return c.Usage(
                Fmt(right ? Tr("goal add: --right is a percent above 0 and at most 100, not \"%s\"")
                          : Tr("goal add: --reaction is a number of seconds above 0 and at most 600, not \"%s\""),
                    typed.threshold),
                nullptr);
        case GoalFault::Level:
            return c.Usage(Fmt(Tr("goal add: --level is a level number from 1 to 99, not \"%s\""), typed.level),
                           nullptr);
        case GoalFault::InARow:
            return c.Usage(
                Fmt(Tr("goal add: --in-a-row is a number of trainings from 1 to 99, not \"%s\""), value("--in-a-row")),
                nullptr);
        case GoalFault::FromDay:
            return c.Usage(
                Fmt(Tr("%s: --from takes a date as YYYY-MM-DD or DD.MM.YYYY, not \"%s\""), "goal add", typed.fromDay),
                nullptr);
        case GoalFault::TargetDay:
            return c.Usage(
                Fmt(Tr("goal add: --target takes a date as YYYY-MM-DD or DD.MM.YYYY, not \"%s\""), typed.targetDay),
                nullptr);
        case GoalFault::TargetBeforeFrom:
            return c.Usage(Fmt(Tr("goal add: --target %s is before --from %s"), DayWordsOf(*ReadDay(typed.targetDay)),
                               DayWordsOf(*ReadDay(typed.fromDay))),
                           nullptr);
    }
    // Comes after the value checks, so a bad value is reported before a stray word, yet still
    // before the store is opened.
    if (!o.words.empty()) return c.Usage(Fmt(Tr("%s: unexpected \"%s\""), "goal add", o.words[0]), GoalUsage);
    if (int code = c.Open(o); code != kExitOk) return code;
    try {
        // The patient is known only after Open, so identity and key are added to the goal here,
        // after its terms were read.
        g.patientId = c.Who().id;
        g.patientName = c.Who().name;
        g.workstation = WorkstationName();
        g.key = MakeEntryKey("goal", g.workstation);
        c.Store().AddGoal(g);
        // The goal's number exists only in the list, so the list is read back and the goal is
        // recognised by the key just made; the printed line then carries the number `goal remove`
        // expects.
        for (const GoalStatus& s : c.Statuses())
            if (s.goal.key == g.key) std::fprintf(c.Out(), "%s\n", GoalLine(s).c_str());
    } catch (const StoreError& e) {
        return c.StoreFailed(e);
    }
    return kExitOk;
}

int ListGoals(Command& c, const Options& o) {
    if (!o.words.empty()) return c.Usage(Fmt(Tr("%s: unexpected \"%s\""), "goal list", o.words[0]), GoalUsage);
    if (int code = c.Open(o); code != kExitOk) return code;
    try {
        const std::vector<GoalStatus> goals = c.Statuses();
        // A patient without goals gets a sentence and exit code 0, not an error; the loop below
        // then prints nothing.
        if (goals.empty()) std::fprintf(c.Out(), "Pacjent %s nie ma celów.\n", c.Who().name.c_str());
        for (const GoalStatus& g : goals) std::fprintf(c.Out(), "%s\n", GoalLine(g).c_str());
    } catch (const StoreError& e) {
        return c.StoreFailed(e);
    }
    return kExitOk;
}

int RemoveGoal(Command& c, const Options& o) {
    auto it = o.values.find("--goal");
    if (it == o.values.end()) return c.Usage(Tr("goal remove needs --goal N (its number in goal list)"), GoalUsage);
    // The lower bound of 1 keeps the later index *n - 1 from going negative; the upper one,
    // 1073741824, still fits an int.
    std::optional<int> n = Whole(it->second, 1, 1 << 30);
    if (!n)
        return c.Usage(Fmt(Tr("goal remove: --goal is a goal's number in goal list, not \"%s\""), it->second), nullptr);
    if (!o.words.empty()) return c.Usage(Fmt(Tr("%s: unexpected \"%s\""), "goal remove", o.words[0]), GoalUsage);
    if (int code = c.Open(o); code != kExitOk) return code;
    try {
        // The number is looked up in a list read now, by position: --goal 3 takes goals[2], and
        // with two goals it is refused with exit code 2.
        const std::vector<GoalStatus> goals = c.Statuses();
        if (*n > static_cast<int>(goals.size())) {
            std::fprintf(
                c.Err(), "tevuno-host goal remove: %s\n",
                Fmt(TrN("%s has %zu goal, there is no goal %d", "%s has %zu goals, there is no goal %d", goals.size()),
                    c.Who().name, goals.size(), *n)
                    .c_str());
            return kExitUsage;
        }
        // The store is given the key, not the number. The reference points into the local list, so
        // the removed goal can still be printed, in the state it had before the removal.
        const GoalStatus& g = goals[*n - 1];
        c.Store().RemoveGoal(g.goal.key);
        std::fprintf(c.Out(), "%s\n", GoalLine(g).c_str());
    } catch (const StoreError& e) {
        return c.StoreFailed(e);
    }
    return kExitOk;
}

void NoteUsage(std::FILE* f) {
    // The synopsis constant is only marked for translation; it is translated here and then placed
    // into the usage line.
    std::fprintf(f, "%s\n", Fmt(Tr("usage: tevuno-host %s"), Tr(kNoteCommandSynopsis)).c_str());
}

}  // namespace

int RunGoalCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    Command c("goal", out, err);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        GoalUsage(out);
        return kExitOk;
    }
    if (args.empty()) return c.Usage(Tr("goal needs a command: add, list or remove"), GoalUsage);
    const std::string& action = args[0];
    // The accepted options depend on the action, so `goal list --goal 2` fails as an unknown
    // option and is not quietly ignored.
    std::vector<std::string> known = {"--patient", "--store"};
    if (action == "add")
        known.insert(known.end(), {"--right", "--reaction", "--level", "--kind", "--in-a-row", "--from", "--target"});
    else if (action == "remove")
        known.push_back("--goal");
    else if (action != "list")
        return c.Usage(Fmt(Tr("goal has no command \"%s\"; use add, list or remove"), ShownText(action)), GoalUsage);
    Options o;
    // Reading starts at index 1, past the action word; `note` has no action and starts at 0.
    if (std::string why = Read("goal " + action, args, 1, known, o); !why.empty()) return c.Usage(why, GoalUsage);
    if (action == "add") return AddGoal(c, o);
    if (action == "list") return ListGoals(c, o);
    return RemoveGoal(c, o);
}

int RunNoteCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    Command c("note", out, err);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        NoteUsage(out);
        return kExitOk;
    }
    Options o;
    if (std::string why = Read("note", args, 0, {"--patient", "--training", "--store"}, o); !why.empty())
        return c.Usage(why, NoteUsage);
    auto training = o.values.find("--training");
    if (training == o.values.end()) return c.Usage(Tr("note needs --training N (or last)"), NoteUsage);
    // Stays empty for "last"; the search below takes an empty number to mean the final training of
    // the history.
    std::optional<int> number;
    if (training->second != "last") {
        number = Whole(training->second, 1, 1 << 30);
        if (!number)
            return c.Usage(
                Fmt(Tr("note: --training is a training's number or \"last\", not \"%s\""), ShownText(training->second)),
                nullptr);
    }
    // The text must arrive as one argument: `note ... good day` gives two words and is refused,
    // while an empty argument counts as one and is accepted.
    if (o.words.size() != 1) return c.Usage(Tr("note needs the note's TEXT, one argument (in quotes)"), NoteUsage);
    if (int code = c.Open(o); code != kExitOk) return code;
    try {
        const std::vector<TrainingRecord> history = c.Store().History(c.Who().id);
        const TrainingRecord* chosen = nullptr;
        for (size_t i = 0; i < history.size(); ++i) {
            // The store's number; a training stored before the store numbered them has its place.
            const int n = history[i].trainingNumber > 0 ? history[i].trainingNumber : static_cast<int>(i) + 1;
            // Without a number each pass overwrites the choice, so the last element stands; this
            // relies on History ending with the newest training. With an empty history nothing is
            // chosen, and "last" is reported as not found.
            if (!number || n == *number) chosen = &history[i];
        }
        if (!chosen) {
            std::fprintf(err, "tevuno-host note: %s\n",
                         Fmt(Tr("%s has no training %s"), c.Who().name, training->second).c_str());
            return kExitUsage;
        }
        TrainingNote n;
        n.workstation = WorkstationName();
        n.key = MakeEntryKey("note", n.workstation);
        // The note is tied to the training by the training's key, not by the number typed.
        n.trainingKey = chosen->idempotencyKey;
        n.patientId = c.Who().id;
        n.patientName = c.Who().name;
        // Text of nothing but blanks is trimmed to empty and so clears the note, as the message
        // chosen below then says.
        n.text = Trim(o.words[0]);
        c.Store().AddNote(n);
        std::fprintf(
            out, n.text.empty() ? "Usunięto notatkę do treningu %d (%s).\n" : "Zapisano notatkę do treningu %d (%s).\n",
            chosen->trainingNumber, StartWords(*chosen).c_str());
    } catch (const StoreError& e) {
        return c.StoreFailed(e);
    }
    return kExitOk;
}
