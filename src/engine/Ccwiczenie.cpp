/*
 * Resets the task on screen and draws the tile to point at.
 */
#include "engine/Ccwiczenie.h"

#include "toolkit/Random.h"

void CCwiczenie::Reset(double now) {
    *this = CCwiczenie();
    reactionStart = now;
}

int CCwiczenie::ChooseTarget(int n) {
    if (n <= 0) return 0;
    target = Rand() % n;
    return target;
}
