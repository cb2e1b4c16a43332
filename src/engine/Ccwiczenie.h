#pragma once
#include <array>
#include <string>

// The states of the window's task state machine. Every task passes through them on the window's
// one-second tick; the numbers are the ones the module has always used (the trace and the tests
// show them), so they never change.
enum class TaskState : int {
    Waiting = 0,              // waiting for an answer
    Paused = 1,               // the summary panel shows
    Feedback = 2,             // feedback on the bar, detection mode
    FeedbackAnalysis = 3,     // feedback on the bar, analysis mode
    EndOfTask = 4,            // no tile left: training time, level message or the next task
    AnswerChosen = 5,         // the answer is evaluated on the next tick or two
    ShowingAnswer = 6,        // the correct answer is shown
    TimeOut = 7,              // the reaction time ran out
    Stopping = 8,             // "KONIEC TRENINGU" before the window closes
    AfterRight = 9,           // after a right answer: how to go on
    AfterTimeOut = 10,        // after the time out
    StartUp = 11,             // the start-up instruction
    TimeOver = 12,            // "MINĄŁ CZAS TRENINGU" before the window closes
    LevelMessage = 15,        // the level-change message
    AfterWrong = 21,          // after a wrong answer: the same set with a new target
    AfterWrongAnalysis = 22,  // after a wrong answer, analysis mode: the correct answer first
};

// The task on screen and the variables of the window's task state machine. The engine writes the
// tiles (captions, pictures, sounds, elements), count and taskNo, and on the end of a training
// state and countdown; every other field belongs to the exercise window, which keeps it here so
// that each new task resets it. A tile is a position 0..5 of the task on screen.
class CCwiczenie {
public:
    static constexpr int kTiles = 6;

    std::array<std::string, kTiles> captions;  // CP1250 word of each tile
    std::array<std::string, kTiles> pictures;  // picture name of each tile ("pic\" + name + ".jpg")
    std::array<std::string, kTiles> sounds;    // sound name of each tile ("wav\" + name + ".wav")
    int count = 0;                             // tiles of the task
    int target = -1;                           // tile whose word is played and must be pointed at
    int plays = 0;                             // counted replays of the word in this task
    int cursorRow = 0;                         // keyboard cursor: row 0 captions, row 1 pictures
    int cursorCol = 0;
    int clickRow = 0;  // last clicked row and tile
    int clickCol = 0;
    int evaluations = 0;
    std::array<int, kTiles> elements{-1, -1, -1, -1, -1, -1};  // element id on each tile, -1 empty
    int taskNo = -1;                                           // id of the drawn set; -1 after a tile was replaced
    int currentTile = 0;                                       // tile chosen by the keyboard, or tile being replaced
    int countdown = 0;                                         // ticks left in the current state
    double idleTime = 0.0;       // days: time of this task spent outside the waiting state
    double reactionStart = 0.0;  // date and time from which the reaction time runs
    TaskState state = TaskState::Waiting;
    bool isCorrect = false;
    int pauses = 0;
    TaskState savedState = TaskState::Waiting;  // state and countdown saved while paused
    int savedCountdown = 0;
    int timedOut = 0;   // 0 or 1
    int wrongFlag = 0;  // 1 after a wrong answer, 0 after a right one
    bool timeoutSoundPending = false;
    int fadeTicks = 0;

    // Every field back to its reset value; reactionStart becomes `now` (a date and time).
    void Reset(double now);
    // For n > 0: target = the next random value mod n, answered. For n <= 0: 0, nothing changes.
    int ChooseTarget(int n);
};
