#include "report/TrainingEnd.h"

#include <signal.h>
#include <string.h>

#include <cstdlib>

#include "report/TrainingSettings.h"

namespace {

bool Set(const std::string& props, const char* name) {
    return SettingValue(props, name) == "1";
}

int NumberOr(const std::string& props, const char* name, int otherwise) {
    const std::string v = SettingValue(props, name);
    char* end = nullptr;
    const long n = std::strtol(v.c_str(), &end, 10);
    return v.empty() || *end ? otherwise : static_cast<int>(n);
}

// What the module itself ends a training with, or "host" when its rules cannot have ended it.
std::string ModuleEnd(const TrainingRecord& r) {
    const std::string& props = r.props;
    const int pairs = r.pairLevels, collections = r.collectionLevels;
    if (r.total <= 0 || pairs + collections <= 0) return r.total <= 0 ? "host" : "";
    const bool sets = Set(props, "TolvamirCkZestawy");
    const bool ofCollections = sets ? Set(props, "TolvamirRBKolekcje") : r.levelStart > pairs;
    // 1380 minutes: the module's value for a training time that is not limited.
    const int minutes = Set(props, "TolvamirCkCzasTreningu") ? NumberOr(props, "TolvamirECzasTreningu", 1380) : 1380;
    const bool timeChecked =
        ofCollections && !Set(props, "TolvamirCkPojedyncza") && !Set(props, "TolvamirRBUzupelnianie");
    if (timeChecked && (r.workTime - r.pauseTime) * 1440.0 > minutes) return "time";
    int bottom = 1, top = pairs + collections;
    if (sets) {
        bottom = ofCollections ? pairs + 1 : 1;
        top = ofCollections ? pairs + collections : pairs;
    }
    if (bottom == top && r.levelStop == top) {
        const int upper = NumberOr(props, "TolvamirEPoziomWyzszy", 80);
        return r.correct * 100.0 / r.total > upper - 1 ? "material" : "lowest";
    }
    if (r.levelStop == top) return "material";
    if (r.levelStop == bottom) return "lowest";
    return "host";
}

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
    return ModuleEnd(r);
}

std::string EndReason(const TrainingRecord& r) {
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
