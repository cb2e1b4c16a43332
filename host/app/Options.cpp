/*
 * Turns the host's arguments into HostOptions and prints the help text. Both rest on the kOptions
 * table, which settles the names that exist, whether they take a value and what the help says
 * about them. ParseHostOptions reads from left to right and returns at the first error or request
 * for help or version, so options before that point may already be stored in the result. Session
 * options are passed to SetSessionOption; the window size and the two switches for starting and
 * quitting are set here.
 */
#include "app/Options.h"

#include <cstdlib>

#include "session/ExitCodes.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Translate.h"

namespace {

struct OptionHelp {
    const char* name;
    const char* argument;
    const char* text;
};

// A new row makes a name known and lists it in the help, but it also needs a branch in
// ParseHostOptions or support in SetSessionOption, or it is accepted without effect. A null
// argument marks a switch without a value. The marked texts go through Tr when the help is
// printed.
const OptionHelp kOptions[] = {
    {"--patient", TrMark("NAME"), TrMark("choose this patient (a new name adds a new patient)")},
    {"--material", TrMark("PATH"), TrMark("train on this archive made with tvxpack instead of the sample material")},
    {"--store", TrMark("STORE"),
     TrMark("where the results are kept: sqlite:FILE or postgresql://...; default the workstation's "
            "setting, else the file $XDG_DATA_HOME/tevuno/results.db")},
    {"--results", TrMark("FILE"), TrMark("also append every results record to FILE as one JSON line")},
    {"--window", "WxH", TrMark("run the exercise in a window of that size instead of the whole screen")},
    {"--module", TrMark("PATH"), TrMark("load this exercise module instead of the one that comes with the program")},
    {"--start", nullptr, TrMark("begin a training as soon as the window is shown")},
    {"--quit-after-training", nullptr, TrMark("end the program when that training is over")},
    {"--help", nullptr, TrMark("show this help and exit")},
    {"--version", nullptr, TrMark("show the version and the exercise module's description, and exit")},
};

// Gives false for an unknown name too, so ParseHostOptions asks IsOption first.
bool TakesValue(const std::string& name) {
    for (const OptionHelp& o : kOptions)
        if (name == o.name) return o.argument != nullptr;
    return false;
}

bool IsOption(const std::string& name) {
    for (const OptionHelp& o : kOptions)
        if (name == o.name) return true;
    return false;
}

bool ParseWindow(const std::string& text, int& width, int& height) {
    const size_t x = text.find('x');
    // Both sides need at least one character, so "x480" and "640x" are refused.
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
    // Only the first x is skipped, so a second one, a sign or a space fails as a non-digit.
    for (size_t i = 0; i < text.size(); ++i)
        if (i != x && (text[i] < '0' || text[i] > '9')) return false;
    // At most six digits a side keeps atoi within the range of int. For "1280x720" x is 4 and the
    // height has 8 - 4 - 1 = 3 digits.
    if (x > 6 || text.size() - x - 1 > 6) return false;
    width = std::atoi(text.substr(0, x).c_str());
    height = std::atoi(text.substr(x + 1).c_str());
    return true;
}

}  // namespace

ParseOutcome ParseHostOptions(const std::vector<std::string>& args, HostOptions& o, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        // --name=value is accepted as well as --name value.
        if (const size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            // The cut is at the first '=', so --store=sqlite:a=b.db keeps "sqlite:a=b.db" as its
            // value.
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasValue = true;
        }
        // Tested ahead of the table because -h has no row there. A wrong argument further on is
        // not reached, while one further left has already ended in Error.
        if (name == "--help" || name == "-h") return ParseOutcome::Help;
        if (name == "--version") return ParseOutcome::Version;
        if (!IsOption(name)) {
            error = name.rfind("-", 0) == 0 ? Fmt(Tr("unknown option %s (see --help)"), ShownText(name))
                                            : Fmt(Tr("unexpected argument %s (see --help)"), ShownText(name));
            return ParseOutcome::Error;
        }
        if (TakesValue(name)) {
            if (!hasValue) {
                if (i + 1 >= args.size()) {
                    error = Fmt(Tr("%s needs a value (see --help)"), name);
                    return ParseOutcome::Error;
                }
                // Takes the next argument as it stands, even one that begins with a dash, and
                // moves i past it so that the loop does not read it as an option.
                value = args[++i];
            }
            // Covers "--store=" as well as an empty argument after the name.
            if (value.empty()) {
                error = Fmt(Tr("%s needs a value that is not empty"), name);
                return ParseOutcome::Error;
            }
        } else if (hasValue) {
            error = Fmt(Tr("%s takes no value"), name);
            return ParseOutcome::Error;
        }
        if (name == "--window") {
            // The minimum also rules out 0x0, since a width of 0 in HostOptions stands for the
            // whole screen.
            if (!ParseWindow(value, o.width, o.height) || o.width < 320 || o.height < 240) {
                error = Fmt(Tr("--window takes WIDTHxHEIGHT, at least 320x240, not %s"), ShownText(value));
                return ParseOutcome::Error;
            }
        } else if (SetSessionOption(o.session, name, value)) {
        } else if (name == "--start") {
            o.start = true;
        } else if (name == "--quit-after-training") {
            o.quitAfterTraining = true;
        }
    }
    return ParseOutcome::Run;
}

void PrintHelp(std::FILE* out, const std::vector<Subcommand>& subcommands) {
    std::fputs(Tr("usage: tevuno-host [OPTIONS]\n"
                  "       tevuno-host COMMAND [ARGUMENTS]\n"
                  "\n"
                  "Opens the therapist's window: the patient list, the exercise module's settings, the\n"
                  "patient's history with its plot, the keys of a training. Every training's results are\n"
                  "stored for the chosen patient before the exercise window has closed.\n"
                  "\n"
                  "Options:\n"),
               out);
    for (const OptionHelp& o : kOptions) {
        std::string left = std::string(o.name) + (o.argument ? std::string(" ") + Tr(o.argument) : "");
        // Padded by characters, not bytes: a translated argument may have letters of two bytes.
        size_t characters = 0;
        // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: "ł" is C5 82, and
        // only C5 adds one.
        for (unsigned char c : left) characters += (c & 0xC0) != 0x80;
        // "--window WxH" has 12 characters and gets 12 spaces. The test keeps the unsigned
        // subtraction from wrapping when the left part is longer than 24; the text then follows
        // after a single space.
        left.append(characters < 24 ? 24 - characters : 0, ' ');
        std::fprintf(out, "  %s %s\n", left.c_str(), Tr(o.text));
    }
    // With an empty list the heading is left out as well.
    if (!subcommands.empty()) {
        std::fprintf(out, "\n%s\n", Tr("Commands:"));
        for (const Subcommand& s : subcommands) std::fprintf(out, "  %s\n      %s\n", Tr(s.synopsis), Tr(s.summary));
    }
    std::fputs(Tr("\nWithout a screen:\n"
                  "  --headless [OPTIONS]\n"
                  "      run trainings on a virtual clock with a simulated or scripted patient\n"
                  "      (tevuno-host --headless --help lists its options)\n"),
               out);
    std::fprintf(out, "\n%s", ExitCodeTable().c_str());
}
