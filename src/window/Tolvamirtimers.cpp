// The window's timers besides the state machine's own dispatch: the waiting state's reaction
// clock, bar texts and re-presentation, the time-out sequence, the key guard, the blinking answer
// frame, and the training-time limit.
#include <algorithm>

#include "controlbar/Untcontrolpanel.h"
#include "support/Mytime.h"
#include "toolkit/Cp1250.h"
#include "toolkit/SysUtils.h"
#include "window/Tolvamirform.h"
#include "window/Tolvamirlook.h"

using namespace tolvamir_window;

void TTolvamirMainForm::WaitingTick() {
    CCwiczenie& x = engine.exercise;
    const CProperties& s = engine.settings;
    const double now = Now();

    // Time spent in feedback and message states does not count against the patient. Without a
    // limit (kNoLimit seconds) the time out comes after 23 minutes.
    const double deadline = x.reactionStart + s.reactionSeconds * kOneSecond + x.idleTime;
    if (deadline < now) {
        x.timedOut = 1;
        x.wrongFlag = 0;
        x.isCorrect = false;
        StartTimeOut();
        return;
    }

    const int32_t elapsed = SecondsOfTime(now - x.reactionStart - x.idleTime);
    BarClockFill(1.0f - static_cast<float>(elapsed) / static_cast<float>(s.reactionSeconds));

    // idleTime holds only this task's idle time, so the working time shown includes the idle
    // time of earlier tasks.
    const double worked = now - windowStartTime - x.idleTime;
    BarInfo(2, TimeToStr(worked));
    BarInfo(3, TimeToStr(TrainingLimit(s.trainingMinutes) - worked));
    const std::string level = IntToStr(engine.PositionOfLevel(s.level) + 1);
    BarInfo(4, level);
    BarInfo(7, level);
    int right = 0, wrong = 0;
    engine.AnswerCounts(right, wrong);
    BarInfo(5, IntToStr(right));
    BarInfo(6, IntToStr(wrong));

    // The word comes once more, repeatDelay + 1 ticks after it was last played.
    if (++secondsSincePlay > engine.repeatDelay) {
        if (engine.autoRepeat && autoRepeatPending) {
            countNextPlay = false;
            PlayWord(false);
        }
        autoRepeatPending = false;
    }
}

void TTolvamirMainForm::StartTimeOut() {
    CCwiczenie& x = engine.exercise;
    x.state = TaskState::TimeOut;
    x.countdown = 2;  // not divided by the tempo: the time out always lasts three ticks
    x.timeoutSoundPending = true;
    BarShowClock(false);
    fadeLevel = 1.0f;
    LInfo->SetCaption("");
    TimerOpoznienie->SetInterval(14);
    TimerOpoznienie->SetEnabled(true);
    PlaceCursor(1, 0, false, kDarkGreen);
}

void TTolvamirMainForm::TimeOutTick() {
    CCwiczenie& x = engine.exercise;
    // 2 -> 1 (message, sound) -> 3, 3 -> 2 -> 4 -> 0, 0 -> -1 (leave).
    if (--x.countdown >= 0) {
        BarMessage(ControlPanel::kMsgMinalCzas);
        if (engine.settings.auditoryFeedback && x.timeoutSoundPending) PlaySync("std\\wav\\_saytimeexp.wav");
        x.timeoutSoundPending = false;
        x.countdown += 2;
        if (x.countdown >= 4) x.countdown = 0;
        return;
    }
    TimerOpoznienie->SetEnabled(false);
    TimerOpoznienie->SetInterval(200);
    x.state = TaskState::AfterTimeOut;
    x.timeoutSoundPending = true;
    x.reactionStart = Now() - x.idleTime;
}

void TTolvamirMainForm::TimerOpoznienieTimer(TObject*) {
    CCwiczenie& x = engine.exercise;
    if (x.state != TaskState::TimeOut) {
        // The key guard: one replay or cursor move per interval.
        TimerOpoznienie->SetEnabled(false);
        return;
    }
    // The time-out animation: the clock empties in 50 steps.
    ++x.fadeTicks;
    if (x.fadeTicks <= 50) {
        fadeLevel -= 0.02f;
        BarClockFill(fadeLevel);
    } else {
        BarClockFill(0.0f);
        TimerOpoznienie->SetEnabled(false);
    }
}

void TTolvamirMainForm::TimerTicsTimer(TObject*) {
    const int target = engine.exercise.target;
    TShape* frame = target >= 0 && target < 6 ? SRamkaOdpowiedzi[static_cast<size_t>(target)] : nullptr;
    if (blinkPhase == 1) {
        if (frame) frame->Hide();
        blinkPhase = 2;
    } else if (blinkPhase == 2) {
        if (frame) frame->Show();
        blinkPhase = 1;
    } else {
        TimerTics->SetEnabled(false);
    }
}

void TTolvamirMainForm::TimerSignalTimer(TObject*) {
    // Its flag is never set: the timer only stops itself.
    TimerSignal->SetEnabled(false);
}

bool TTolvamirMainForm::TrainingTimeIsOver() const {
    const double limit = engine.settings.trainingMinutes * 60 * kOneSecond;
    return Now() > engine.startTime + limit + engine.pausedTime;
}

// ---- The diagnostic overlay ---------------------------------------------------------------------

std::string TTolvamirMainForm::DiagnosticText() const {
    const CCwiczenie& x = engine.exercise;
    const int level = engine.settings.level;
    const int kind = engine.KindOfLevel(level);
    const int n = TileCount();
    const bool target = x.target >= 0 && x.target < 6;
    std::string t;
    t += "\nPoziom = \t" + IntToStr(level);
    t += "\nPoziom wirt. = \t" + IntToStr(engine.PositionOfLevel(level));
    t += "\nSegment = \t" + IntToStr(kind) + "\t(" + (kind == 0 ? "Pary" : kind == 1 ? "Kolekcje" : "") + ")";
    t += Pl("\n\nNr ćwiczenia = \t") + IntToStr(x.taskNo + 1LL);
    t += Pl("\nZostało/Wsz. = \t") + IntToStr(engine.material.RemainingSets(level)) + " / " +
         IntToStr(engine.material.SetCount(level));
    t += Pl("\nIndeksów = \t") + IntToStr(static_cast<long long>(engine.shownElements.size())) + " / " +
         IntToStr(engine.UnshownElements(level));
    t += Pl("\nBieżący/Popr. = \t") + IntToStr(x.currentTile) + " / " + IntToStr(x.target);
    for (size_t i = 0; i < static_cast<size_t>(n); ++i)
        t += "\nIdx - Obr : \t[" + IntToStr(x.elements[i]) + "]\t\t<" + x.captions[i] + ">";
    t += Pl("\n\nDźwięk = \t\t[") + (target ? x.sounds[static_cast<size_t>(x.target)] : std::string()) + "]";
    t += "\nPoprawny = \t\t{" +
         ((kind == 0 || kind == 1) && target ? x.captions[static_cast<size_t>(x.target)] : std::string()) + "}";
    return t;
}

void TTolvamirMainForm::ShowDiagnosticOverlay() {
    MessageDlg(DiagnosticText(), mtInformation, mbCancel);
}
