#pragma once

class SettingsPanelLink;

// The training time (minutes) and the reaction time (seconds) of a row whose check box is off: no
// practical limit, 23 hours of training and 23 minutes for one task. 1380 rather than 1440 keeps
// the largest value the time conversion accepts below a day.
inline constexpr int kNoLimit = 1380;

// The settings of one training, copied from the settings panel when the training starts. The
// values below are the defaults before the first intake.
class CProperties {
public:
    int level = 1;          // current level, an index into the material's levels
    int levelPosition = 0;  // current position in the level progression (index into the mapping)
    int trainingMinutes = 30;
    int reactionSeconds = 5;  // for one task
    int maxCorrections = 2;   // per task
    int minTasks = 3;         // answers needed for a complete training
    int maxPlays = 3;         // extra presentations of the word per task
    int lowerThreshold = 60;  // percent: below it the level goes down
    int upperThreshold = 80;  // percent: the level goes up above this value minus 1
    bool keyboard = true;
    bool bar = false;
    bool mouse = false;
    bool touchScreen = false;
    bool analysis = false;  // error information: analysis
    bool detection = true;  // error information: detection (always !analysis)
    bool visualFeedback = true;
    bool auditoryFeedback = false;
    bool levelChangeInfo = false;
    int infoMode = 1;       // control bar: 0 nothing, 1 level, 2 everything
    int tempo = 1;          // 1 slow, 2 normal, 3 fast
    bool setsMode = false;  // material kind and level chosen explicitly instead of by progression
    int materialKind = 0;   // sets mode: 0 pairs, 1 collections
    int materialLevel = 0;  // sets mode: level within the chosen kind, from 0

    // Where a level change is written back (not owned); null writes nowhere.
    SettingsPanelLink* panel = nullptr;

    // One level up within levelCount levels: level (and in sets mode materialLevel) + 1, written
    // back into the panel with the tempo. False, and nothing changes, at the top.
    bool LevelUp(int levelCount);
    // One level down; false, and nothing changes, at 0.
    bool LevelDown();

private:
    bool Step(int delta, int levelCount);
};
