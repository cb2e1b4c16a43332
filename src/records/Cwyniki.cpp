/*
 * Accumulates training results in two stages: answers are summed into a segment record, and
 * segment records are merged into a training record. Both stages add to what is already there, so
 * a record needs a reset before its first use, and the score is computed from a segment's finished
 * sums.
 */
#include "records/Cwyniki.h"

#include "toolkit/SysUtils.h"

void ResetResults(TRN_RESULTS& r) {
    r.date = Now();
    r.workTime = 0.0;
    r.pauseTime = 0.0;
    // Starts high because merging keeps the smaller level: 100 gives way to a first segment
    // starting at 7.
    r.levelStart = 100;
    r.levelStop = 0;
    r.correct = 0;
    r.incorrect = 0;
    r.total = 0;
    r.timeExp = 0;
    r.pausesUsed = 0;
    r.repetUsed = 0;
    r.correctionUsed = 0;
    r.score = 0.0f;
    r.minReaction = 60.0f;
    r.maxReaction = 0.0f;
    r.meanReaction = 0.0f;
    r.script = AnsiString();
    r.props = AnsiString();
}

void AddAnswerCounts(TRN_RESULTS& s, const CWyniki& a) {
    s.workTime += a.reactionTime;
    s.pauseTime += a.idleTime;
    if (a.isCorrect)
        ++s.correct;
    else
        ++s.incorrect;
    // Keeps total equal to correct plus incorrect; a timed-out answer is counted in one of those
    // too.
    ++s.total;
    s.pausesUsed += a.pauses;
    s.correctionUsed += a.corrections;
    s.repetUsed += a.plays;
    s.timeExp += a.timedOut;
    s.levelStop = a.levelNumber;
}

void MergeResults(TRN_RESULTS& target, const TRN_RESULTS& segment) {
    target.workTime += segment.workTime;
    target.pauseTime += segment.pauseTime;
    if (segment.levelStart < target.levelStart) target.levelStart = segment.levelStart;
    // The last merged segment wins, so segments must be merged in training order.
    target.levelStop = segment.levelStop;
    target.correct += segment.correct;
    target.incorrect += segment.incorrect;
    target.total += segment.total;
    target.timeExp += segment.timeExp;
    target.pausesUsed += segment.pausesUsed;
    target.repetUsed += segment.repetUsed;
    target.correctionUsed += segment.correctionUsed;
    target.score += segment.score;
    target.meanReaction += segment.meanReaction;
    if (segment.minReaction < target.minReaction) target.minReaction = segment.minReaction;
    if (segment.maxReaction > target.maxReaction) target.maxReaction = segment.maxReaction;
    if (target.maxReaction < target.minReaction) target.minReaction = 1.0f;
}

float SegmentScore(const TRN_RESULTS& s) {
    if (s.total <= 0) return 0.0f;
    // A double, so the divisions below keep their fractions.
    const double n = s.total;
    const double share = s.correct / n;
    // With 10 answers, 8 right, 2 corrections and 1 time-out, damping is 1.12 and the score about
    // 53.6.
    const double damping = 1.0 + 0.2 * s.correctionUsed / n + 0.8 * s.timeExp / n;
    return static_cast<float>((share - 0.5) / damping * 200.0);
}
