#pragma once
// How a training ended, as the host records it (TrainingRecord::endReason) and as a therapist
// reads it.
//
// The module's record says only whether Esc stopped the training (userBreak). A module that lets
// the host look at its window tells the rest by what the window showed as it closed ("MINĄŁ CZAS
// TRENINGU", or "KONIEC TRENINGU" after a judgement to a harder or an easier level). Without that
// look, the rest follows from the module's rules and from what the host knows:
// - the host closed the exercise window itself (on a signal, or when its own window closed): it
//   says so;
// - Esc: "esc";
// - the training time is checked only between tasks of collections with disappearing pictures
//   and without single answer (a training that had a pairs task keeps single answer to its end);
//   when the record shows that material and a working time beyond the training time: "time";
// - otherwise the module ends a training only at the end of its level range: the last answer on
//   the range's top level is the end of the material ("material"), on its lowest level the fall
//   below it ("lowest"); with a range of one level the share of right answers against the upper
//   threshold tells which;
// - anything else was closed from outside the module: "host".
#include <string>

#include "store/TrainingRecord.h"

// What the exercise window showed as it closed, when the module lets the host look (its optional
// training state).
struct WindowAtClose {
    std::string infoText;    // UTF-8: "KONIEC TRENINGU", "MINĄŁ CZAS TRENINGU", ...
    char levelDecision = 0;  // the last judgement of a level: 'N' harder, 'P' easier, 'C' the same
};

// The endReason code for a training whose record the module has just delivered. `signal`: the
// ending signal the host received before the window closed, 0 for none; `closedByHost`: the host
// closed the window for another reason; `window`: what the window showed, when known (then the
// time over, the end of the material and the fall below the lowest level are read from it).
std::string EndReasonOf(const TrainingRecord& record, int signal, bool closedByHost,
                        const WindowAtClose* window = nullptr);

// The record's end, as stored, or for a record without one (an older host's) as its record shows it;
// "unfinished" for a training whose results never came (its host ended during it).
std::string EndReason(const TrainingRecord& record);

// In words: "nie ukończony: ...", "minął czas treningu", "przeszedł cały materiał", "spadł poniżej najniższego
// poziomu", "przerwany klawiszem Esc", "zamknięty przez program", "zamknięty sygnałem SIGTERM".
std::string EndWords(const TrainingRecord& record);
// The same in two or three words for a table's cell: "nie ukończony", "czas minął", "cały materiał", "najniższy
// poziom", "Esc", "program", "SIGTERM".
std::string EndCellWords(const TrainingRecord& record);
