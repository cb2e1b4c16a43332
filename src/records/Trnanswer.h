/* One record per evaluated answer, for a host that wants every answer of a training and not only
 * its sums. Plain C, so that any host can include it.
 *
 * A host that wants the answers looks up the module's optional entry point
 *
 *     int SetAnswerCallbackFunction(TRN_ANSWER_CALLBACK callback);
 *
 * with dlsym (a module without it simply has none) and calls it after InitializeScriptForms, as it
 * calls SetCallbackFunction. It answers 0 when the callback is stored and -1 when the module's
 * window does not exist; a null callback switches the answers off. A host that never looks the
 * entry point up sees the module exactly as before: the results record, the results callback, the
 * settings text and the log lines do not change with it.
 *
 * The window calls the callback once for every evaluated answer, on the user-interface thread, at
 * the moment it appends its own per-answer record: in the tick that evaluates the answer, before
 * the feedback is shown. The answers of one training arrive in order before its results callback;
 * their sums are the record's: their number is `total`, the right ones `correct`, those with
 * `timedOut` set `timeExp`, and `replays`, `pauses` and `corrections` add up to `repetUsed`,
 * `pausesUsed` and `correctionUsed`.
 *
 * The record is valid during the call only; a host that keeps it copies it (it holds no pointer,
 * so a plain copy is a complete one). It begins with its size and version: a later module may
 * append fields and raise the version, never move or change one, so a host reads the fields it
 * knows when `size` covers them.
 *
 * Times are OLE automation dates on the module's clock (days since 30 December 1899, local time;
 * the fraction is the time of day), durations are days. Texts are CP1250, zero-terminated. Tiles
 * are numbered from 0 in the order the task shows them (left to right, then the second row).
 *
 * Time-outs: when the reaction time runs out the window shows the right answer and goes on with a
 * new target in the same task; that gives no answer of its own. The next answer of the task
 * carries `timedOut` = 1 (as the results record counts it), with the tile then chosen. */
#ifndef TVX_RECORDS_TRNANSWER_H
#define TVX_RECORDS_TRNANSWER_H

#include <stddef.h>
#include <stdint.h>

#include "Trnlayout.h"

#define TRN_ANSWER_VERSION 1
#define TRN_ANSWER_TILES 6
/* Bytes kept of each tile's word, its terminating zero included. */
#define TRN_ANSWER_WORD_SIZE 128

/* How the answer was given. */
#define TRN_INPUT_UNKNOWN 0
#define TRN_INPUT_MOUSE 1    /* a click on a picture or a caption */
#define TRN_INPUT_TOUCH 2    /* a touch on a picture or a caption */
#define TRN_INPUT_KEYBOARD 3 /* Enter or G on the tile under the keyboard's cursor */

/* What the window does after a wrong answer (the error-information setting). */
#define TRN_MODE_DETECTION 0 /* it says the answer was wrong */
#define TRN_MODE_ANALYSIS 1  /* it also shows the right picture */

/* The level's material kind. */
#define TRN_KIND_PAIRS 0
#define TRN_KIND_COLLECTIONS 1

typedef struct TRN_ANSWER {
    uint32_t size;      /* sizeof(TRN_ANSWER) of the module that sent it */
    uint32_t version;   /* TRN_ANSWER_VERSION of the module that sent it */
    int32_t hostValue1; /* the host's two values of ShowExerForm, as in the results record */
    int32_t hostValue2;
    int32_t answerNumber; /* 1 for the training's first answer */
    int32_t segment;      /* 1 for the first level pass; the level is judged after each pass */

    double inputTime;     /* when the patient gave the answer: the input event's own time stamp */
    double evaluatedTime; /* when the module evaluated it (up to two ticks later) */
    double wordEndTime;   /* when the last presentation of the word before the answer ended */
    double taskShownTime; /* when the task's pictures were shown */
    /* The module's own reaction time of the answer, in days: from the showing of the task to its
     * evaluation, less idleTime (the per-answer record's value). */
    double reactionTime;
    double idleTime; /* days of the task spent outside the waiting state (pauses, feedback) */

    /* The reaction in milliseconds: from the end of the last presentation of the word (a replay,
     * asked for or automatic, starts it anew, as the module's reaction clock does) to inputTime,
     * less the time spent paused meanwhile. Negative when the answer came before the word had
     * ended. */
    int32_t reactionMs;
    /* The module's whole seconds of reactionTime, the figure its results count: the record's
     * minReaction, maxReaction and meanReaction are made of these, over the answers with
     * timedOut = 0. */
    int32_t reactionSeconds;

    int32_t levelIndex;                     /* 0-based index into the material's levels: pairs levels first */
    int32_t levelKind;                      /* TRN_KIND_PAIRS or TRN_KIND_COLLECTIONS, -1 for neither */
    int32_t levelPosition;                  /* 1-based position in the level progression, as the bar shows it */
    int32_t setId;                          /* the task set's number in the material; -1 once a tile was replaced */
    int32_t tileCount;                      /* tiles of the task: 2, 4 or 6 */
    int32_t targetTile;                     /* the tile whose word was played */
    int32_t chosenTile;                     /* the tile chosen, -1 when none was */
    int32_t correct;                        /* 1 when chosenTile is targetTile, else 0 */
    int32_t timedOut;                       /* 1 when the reaction time ran out since the task's previous answer */
    int32_t replays;                        /* counted replays of the word for this target so far */
    int32_t attempt;                        /* 1 for the first answer given in this task, then 2, ... */
    int32_t pauses;                         /* pauses in this task so far */
    int32_t corrections;                    /* corrections counted for this answer (0 while corrections are off) */
    int32_t input;                          /* TRN_INPUT_... */
    int32_t mode;                           /* TRN_MODE_... */
    int32_t tempo;                          /* 1 slow, 2 normal, 3 fast */
    int32_t captionsShown;                  /* 1 when the words were shown under the pictures */
    int32_t wordsCut;                       /* 1 when a word was longer than TRN_ANSWER_WORD_SIZE - 1 bytes */
    int32_t tileElements[TRN_ANSWER_TILES]; /* the material's element number on each tile, -1 none */
    char tileWords[TRN_ANSWER_TILES][TRN_ANSWER_WORD_SIZE]; /* each tile's word; "" past tileCount */
} TRN_ANSWER;

typedef void (*TRN_ANSWER_CALLBACK)(const TRN_ANSWER* answer);

#ifdef __cplusplus
extern "C" {
#endif
typedef int (*SetAnswerCallbackFunctionFn)(TRN_ANSWER_CALLBACK callback); /* 0, or -1 without a window */
#ifdef __cplusplus
}
#endif

/* The layout is the same on 32-bit and 64-bit targets: every double lies at a multiple of 8 and
 * the size is one too, so no target pads differently. */
TRN_LAYOUT_CHECK(offsetof(TRN_ANSWER, size) == 0);
TRN_LAYOUT_CHECK(offsetof(TRN_ANSWER, version) == 4);
TRN_LAYOUT_CHECK(offsetof(TRN_ANSWER, hostValue1) == 8);
TRN_LAYOUT_CHECK(offsetof(TRN_ANSWER, segment) == 20);
TRN_LAYOUT_CHECK(offsetof(TRN_ANSWER, inputTime) == 24);
TRN_LAYOUT_CHECK(offsetof(TRN_ANSWER, evaluatedTime) == 32);
TRN_LAYOUT_CHECK(offsetof(TRN_ANSWER, wordEndTime) == 40);
TRN_LAYOUT_CHECK(offsetof(TRN_ANSWER, taskShownTime) == 48);
TRN_LAYOUT_CHECK(offsetof(TRN_ANSWER, reactionTime) == 56);
TRN_LAYOUT_CHECK(offsetof(TRN_ANSWER, idleTime) == 64);
TRN_LAYOUT_CHECK(offsetof(TRN_ANSWER, reactionMs) == 72);
TRN_LAYOUT_CHECK(offsetof(TRN_ANSWER, reactionSeconds) == 76);
TRN_LAYOUT_CHECK(offsetof(TRN_ANSWER, levelIndex) == 80);
TRN_LAYOUT_CHECK(offsetof(TRN_ANSWER, chosenTile) == 104);
TRN_LAYOUT_CHECK(offsetof(TRN_ANSWER, input) == 132);
TRN_LAYOUT_CHECK(offsetof(TRN_ANSWER, wordsCut) == 148);
TRN_LAYOUT_CHECK(offsetof(TRN_ANSWER, tileElements) == 152);
TRN_LAYOUT_CHECK(offsetof(TRN_ANSWER, tileWords) == 176);
TRN_LAYOUT_CHECK(sizeof(TRN_ANSWER) == 944);

#endif
