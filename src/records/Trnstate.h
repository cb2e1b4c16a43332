/* Where a training stands, for a host that follows it from outside (a trace, a supervisor's
 * view): the task state, the texts on screen, the level and the task. Plain C, so that any host can
 * include it.
 *
 * A host that wants it looks up the module's optional entry point
 *
 *     int GetTrainingState(TRN_STATE* state);
 *
 * with dlsym (a module without it has none), sets state->size to sizeof(TRN_STATE) and calls it
 * whenever it wants to look, on the user-interface thread. The module fills the fields that fit
 * into that size, sets `size` to the bytes it filled and `version` to its own TRN_STATE_VERSION,
 * and answers 0; it answers -1 and fills nothing for a null pointer, a size below 8 bytes, or
 * before InitializeScriptForms. Looking changes nothing in the training. A later module may append
 * fields and raise the version, never move or change one.
 *
 * Times are OLE automation dates on the module's clock (days since 30 December 1899, local time).
 * Texts are CP1250, zero-terminated, cut to their field. Tiles are numbered from 0. */
#ifndef TVX_RECORDS_TRNSTATE_H
#define TVX_RECORDS_TRNSTATE_H

#include <stddef.h>
#include <stdint.h>

#include "Trnlayout.h"

#define TRN_STATE_VERSION 1
#define TRN_STATE_TILES 6
#define TRN_STATE_WORD_SIZE 128
#define TRN_STATE_INFO_SIZE 256
#define TRN_STATE_BAR_SIZE 64

typedef struct TRN_STATE {
    uint32_t size;    /* in: the bytes the host gives; out: the bytes the module filled */
    uint32_t version; /* out: TRN_STATE_VERSION of the module */
    int32_t shown;    /* 1 while the exercise window is on screen */
    /* The task state machine: the state's number (0 waiting for an answer, 1 paused, 2 and 3
     * feedback, 4 end of task, 5 answer chosen, 6 showing the right answer, 7 time out, 8 stopping,
     * 9 after a right answer, 10 after the time out, 11 start-up instruction, 12 training time over,
     * 15 level-change message, 21 and 22 after a wrong answer) and its countdown in ticks. */
    int32_t state;
    int32_t countdown;
    int32_t levelIndex;     /* 0-based index into the material's levels: pairs levels first */
    int32_t levelKind;      /* 0 pairs, 1 collections, -1 neither */
    int32_t levelPosition;  /* 1-based position in the level progression, as the bar shows it */
    int32_t levelCount;     /* positions of the level progression */
    int32_t segmentAnswers; /* answers since the level was last judged; fewer than before: judged */
    int32_t levelDecision;  /* the last judgement: 0 none yet, 'C' the same level, 'N' harder, 'P' easier */
    int32_t setId;          /* the task set's number in the material; -1 once a tile was replaced */
    int32_t tileCount;      /* tiles of the task on screen; 0 before the first task */
    int32_t targetTile;     /* the tile whose word is played */
    int32_t tileElements[TRN_STATE_TILES]; /* the material's element number on each tile, -1 none */
    double taskShownTime;                  /* when the task on screen was shown; a new value means a new task */
    char infoText[TRN_STATE_INFO_SIZE];    /* the message line above the tiles */
    char barText[TRN_STATE_BAR_SIZE];      /* the control bar's large message while it shows, else "" */
    char tileWords[TRN_STATE_TILES][TRN_STATE_WORD_SIZE]; /* each tile's word */
} TRN_STATE;

#ifdef __cplusplus
extern "C" {
#endif
typedef int (*GetTrainingStateFn)(TRN_STATE* state); /* 0, or -1 (nothing filled) */
#ifdef __cplusplus
}
#endif

/* The layout is the same on 32-bit and 64-bit targets: the double lies at a multiple of 8 and the
 * size is one too. */
TRN_LAYOUT_CHECK(offsetof(TRN_STATE, size) == 0);
TRN_LAYOUT_CHECK(offsetof(TRN_STATE, version) == 4);
TRN_LAYOUT_CHECK(offsetof(TRN_STATE, shown) == 8);
TRN_LAYOUT_CHECK(offsetof(TRN_STATE, state) == 12);
TRN_LAYOUT_CHECK(offsetof(TRN_STATE, segmentAnswers) == 36);
TRN_LAYOUT_CHECK(offsetof(TRN_STATE, tileElements) == 56);
TRN_LAYOUT_CHECK(offsetof(TRN_STATE, taskShownTime) == 80);
TRN_LAYOUT_CHECK(offsetof(TRN_STATE, infoText) == 88);
TRN_LAYOUT_CHECK(offsetof(TRN_STATE, barText) == 344);
TRN_LAYOUT_CHECK(offsetof(TRN_STATE, tileWords) == 408);
TRN_LAYOUT_CHECK(sizeof(TRN_STATE) == 1176);

#endif
