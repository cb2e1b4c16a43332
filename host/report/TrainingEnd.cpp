/*
 * Works out a short code for why a training ended and turns such codes into Polish words, long or
 * for a table's cell. What the host knows for certain is asked first, then the record's Esc flag,
 * then the window's text, and the module's rules are applied to the record only when these do not
 * settle it. A stored code is preferred when a finished record is read back, and one is derived
 * only if it is empty. The codes are plain strings shared by the deciding functions and kEnds, so
 * a new one needs a row there or it is told as unknown.
 */
#include "report/TrainingEnd.h"

#include <signal.h>
#include <string.h>

#include <cstdlib>

#include "report/TrainingSettings.h"

namespace {

// What the module itself ends a training with, or "host" when its rules cannot have ended it.
std::string ModuleEnd(const TrainingRecord& r) {
    const SettingsReader settings(r.props);
    auto set = [&settings](const char* design) { return settings.On(design).value_or(false); };
    const int pairs = r.pairLevels, collections = r.collectionLevels;
    // Also keeps the division by r.total below from meeting zero. Answers without any levels give
    // an empty code, which Told shows as "?".
    if (r.total <= 0 || pairs + collections <= 0) return r.total <= 0 ? "host" : "";
    const bool sets = set("CkZestawy");
    // Levels are numbered with the pairs first: with 4 pairs levels and 3 of collections, level 5
    // is the first collection.
    const bool ofCollections = sets ? set("RBKolekcje") : r.levelStart > pairs;
    // 1380 minutes: the module's value for a training time that is not limited.
    const int minutes = set("CkCzasTreningu") ? settings.Number("ECzasTreningu").value_or(1380) : 1380;
    const bool timeChecked = ofCollections && !set("CkPojedyncza") && !set("RBUzupelnianie");
    // The times are fractions of a day, so 1440 turns them into minutes: 0.03125 is 45. Being
    // tested before the levels, time wins even when the training also stopped at an end of its
    // range.
    if (timeChecked && (r.workTime - r.pauseTime) * 1440.0 > minutes) return "time";
    int bottom = 1, top = pairs + collections;
    // With CkZestawy on, the range is one kind of material only: for 4 and 3 levels it is 1 to 4
    // or 5 to 7, otherwise 1 to 7.
    if (sets) {
        bottom = ofCollections ? pairs + 1 : 1;
        top = ofCollections ? pairs + collections : pairs;
    }
    // Top and bottom are the same level here, so only the share can decide. With the threshold at
    // 80, 4 right of 5 is "material", while exactly 79% is "lowest".
    if (bottom == top && r.levelStop == top) {
        const int upper = settings.Number("EPoziomWyzszy").value_or(80);
        return r.correct * 100.0 / r.total > upper - 1 ? "material" : "lowest";
    }
    if (r.levelStop == top) return "material";
    if (r.levelStop == bottom) return "lowest";
    return "host";
}

// sigabbrev_np gives the name without its prefix, "TERM" for 15, and null for a number it does not
// know.
std::string SignalName(int number) {
    const char* abbrev = sigabbrev_np(number);
    return abbrev ? std::string("SIG") + abbrev : "sygnał " + std::to_string(number);
}

}  // namespace

std::string EndReasonOf(const TrainingRecord& r, int signal, bool closedByHost, const WindowAtClose* window) {
    if (signal > 0) return "signal:" + std::to_string(signal);
    if (closedByHost) return "host";
    if (r.userBreak) return "esc";
    if (!window) return ModuleEnd(r);
    if (window->infoText == "MINĄŁ CZAS TRENINGU") return "time";
    if (window->infoText != "KONIEC TRENINGU") return "host";  // the module did not end it
    if (window->levelDecision == 'N') return "material";
    if (window->levelDecision == 'P') return "lowest";
    // The text says the module ended it but the judgement names no direction, so the record's
    // levels have to tell.
    return ModuleEnd(r);
}

std::string EndReason(const TrainingRecord& r) {
    // Tested first, so a stored code is not looked at for an unfinished training.
    if (!r.finished) return "unfinished";
    return r.endReason.empty() ? EndReasonOf(r, 0, false) : r.endReason;
}

namespace {

struct EndName {
    const char* reason;
    const char* words;
    const char* cell;
};

const EndName kEnds[] = {
    {"unfinished", "nie ukończony: program skończył się w trakcie treningu", "nie ukończony"},
    {"time", "minął czas treningu", "czas minął"},
    {"material", "przeszedł cały materiał", "cały materiał"},
    {"lowest", "zakończony na najniższym poziomie", "najniższy poziom"},
    {"esc", "przerwany klawiszem Esc", "Esc"},
    {"host", "zamknięty przez program", "program"},
};

// The words of the record's end: the long ones or those for a cell.
std::string Told(const TrainingRecord& r, bool cell) {
    const std::string reason = EndReason(r);
    for (const EndName& e : kEnds)
        if (reason == e.reason) return cell ? e.cell : e.words;
    // Signals have no row in kEnds because their number varies. It is read from behind the 7
    // characters of the prefix: "signal:15" becomes "SIGTERM".
    if (reason.rfind("signal:", 0) == 0) {
        const std::string name = SignalName(std::atoi(reason.c_str() + 7));
        return cell ? name : "zamknięty sygnałem " + name;
    }
    return cell ? "?" : "nie wiadomo, jak się zakończył";
}

}  // namespace

std::string EndWords(const TrainingRecord& r) {
    return Told(r, false);
}

std::string EndCellWords(const TrainingRecord& r) {
    return Told(r, true);
}
