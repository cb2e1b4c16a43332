#pragma once
#include <cstdint>

#include "records/ScriptTypes.h"

// One evaluated answer, appended by the exercise window after every evaluation. A new record is
// all zeros.
class CWyniki {
public:
    int32_t pauses = 0;
    int32_t corrections = 0;    // already capped at the allowed number of corrections
    double idleTime = 0.0;      // days: the part of the task spent outside the waiting state
    double reactionTime = 0.0;  // days
    bool isCorrect = false;
    int32_t timedOut = 0;     // 0 or 1
    int32_t levelNumber = 0;  // 1-based progression position of the level the answer was given on
    int32_t plays = 0;        // counted replays of the word
};

// Resets a results record: date = now, times and counts 0, levelStart 100, minReaction 60.0 and both
// texts empty. The host values, the percentage and the user-break flag are not touched.
void ResetResults(TRN_RESULTS& r);

// Sums one answer into a segment record: times, counts and levelStop. Reaction statistics
// (minimum, maximum, mean) are not touched.
void AddAnswerCounts(TRN_RESULTS& s, const CWyniki& a);

// Merges a segment record into a training record: times, counts, score and mean reaction added,
// levelStart the smaller, levelStop the segment's, minReaction the smaller and maxReaction the
// larger; a minimum above the maximum (a segment without a single timely answer) becomes 1.0.
void MergeResults(TRN_RESULTS& target, const TRN_RESULTS& segment);

// The score of a summed segment: (c/n - 0.5) / (1 + 0.2 k/n + 0.8 e/n) x 200 with n answers, c of
// them right, k corrections and e time-outs; 0 when there are no answers.
float SegmentScore(const TRN_RESULTS& s);
