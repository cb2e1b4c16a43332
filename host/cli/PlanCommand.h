#pragma once
// `tevuno-host goal` and `tevuno-host note`: a patient's goals and the notes of trainings from the
// command line, for scripts and tests, in the store the window uses.
//
//   goal add --patient NAME (--right P | --reaction T) --level L [--kind pary|kolekcje]
//            [--in-a-row K] [--from DATE] [--target DATE] [--store STORE]
//   goal list --patient NAME [--store STORE]
//   goal remove --patient NAME --goal N [--store STORE]
//   note --patient NAME --training N|last TEXT [--store STORE]
//
// P is a share of right answers in percent (80, 87,5), T a reaction time in seconds; L the level
// (of the kind's own numbers when --kind is given, else as the exercise's bar shows it); K the
// trainings in a row (1 when not given). DATE is YYYY-MM-DD or DD.MM.YYYY; without --from the goal
// counts from the day it is set. N of a goal is its number in `goal list`; N of a training its
// number among the patient's trainings (the second host value; "last": the newest). An empty
// TEXT clears the training's note.
//
// `goal list` prints one line a goal: "N. WHAT; od DAY[, termin DAY]; osiągnięty DD.MM.RRRR" or
// "...; nie osiągnięty". `goal add` prints the new goal's line, `goal remove` the removed one's.
#include <cstdio>
#include <string>
#include <vector>

// Exit codes: 0 done, 2 a wrong command line (no patient, goal or training of that name or number
// included), 6 the store cannot be opened or refuses the write.
int RunGoalCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
int RunNoteCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

extern const char* const kGoalCommandSynopsis;
extern const char* const kGoalCommandSummary;
extern const char* const kNoteCommandSynopsis;
extern const char* const kNoteCommandSummary;
