#include "engine/Cproperties.h"

#include "engine/Enginelinks.h"

bool CProperties::LevelUp(int levelCount) {
    return Step(+1, levelCount);
}

bool CProperties::LevelDown() {
    return Step(-1, 0);
}

// Outside sets mode `level` holds the progression position while the level rule runs, so the
// panel's EPoziom receives the 1-based position.
bool CProperties::Step(int delta, int levelCount) {
    int& counted = setsMode ? materialLevel : level;
    if (delta > 0 ? counted >= levelCount - 1 : counted <= 0) return false;
    level += delta;
    if (setsMode) materialLevel += delta;
    if (panel) panel->WriteBackLevel(setsMode, counted + 1, tempo);
    return true;
}
