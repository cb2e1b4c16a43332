#pragma once
// The binary records that cross the boundary between the module and its host. The host includes
// this header too, so both sides agree on every offset; the layout is checked at compile time.
#include <cstddef>
#include <cstdint>

#include "toolkit/AnsiString.h"

// The module's description, filled by GetScriptInfo into a record the host allocates. Each field
// is CP1250 text, ended by a zero byte and padded with zero bytes to its full width.
struct SCRIPT_INIT {
    char category[50];  // exercise category
    char name[80];      // exercise name
    char code[30];      // the module's short identifier (names its library, archive and log folder)
};

// Results of one segment or of a whole training, handed to the host's callback. Times are OLE
// automation dates (days since 30 December 1899, the fraction is the time of day); durations are
// days; reaction times are whole seconds stored as floats. The two texts are reference-counted
// CP1250 strings (one pointer each, null when empty); the host reads them during the callback and
// must not keep the pointers.
//
// On a 32-bit target the record is 112 bytes with the text references at 84 and 88 and the
// percentage at 96. On a 64-bit target the references are 8 bytes each and what follows them
// takes its natural alignment (120 bytes in all). The doubles carry an explicit 8-byte alignment
// because a 32-bit ABI would otherwise place them on 4-byte boundaries.
struct TRN_RESULTS {
    alignas(8) double date = 0.0;       // the moment of the last reset, or when the segment was summed
    alignas(8) double workTime = 0.0;   // days
    alignas(8) double pauseTime = 0.0;  // days
    int32_t hostValue1 = 0;             // the host's two values, given back unchanged
    int32_t hostValue2 = 0;
    int32_t levelStart = 0;  // 1-based progression positions
    int32_t levelStop = 0;
    int32_t correct = 0;
    int32_t incorrect = 0;
    int32_t total = 0;
    int32_t timeExp = 0;  // answers whose reaction time ran out
    int32_t pausesUsed = 0;
    int32_t repetUsed = 0;
    int32_t correctionUsed = 0;
    float score = 0.0f;         // -100 .. 100
    float minReaction = 0.0f;   // seconds
    float maxReaction = 0.0f;   // seconds
    float meanReaction = 0.0f;  // seconds
    AnsiString script;
    AnsiString props;                 // the settings text of the panel
    alignas(8) double percent = 0.0;  // 99.0 for a complete training, else 0.0
    uint8_t userBreak = 0;            // 1 when the user stopped the training with Esc
};

// The host's results callback: it reads the record during the call and returns nothing.
typedef void (*TRN_CALLBACK)(TRN_RESULTS& results);

class TApplication;
class TScreen;
class TForm;
class TPanel;

// The module's entry points as a host binds them: by these names, with C linkage. The two forms
// are also exported as data, the pointers TolvamirMainForm and TolvamirPanelForm.
extern "C" {
typedef int (*InitializeScriptFormsFn)(TApplication* application, TScreen* screen);  // 0 or -1
typedef int (*ShowExerFormFn)(int32_t hostValue1, int32_t hostValue2);               // 0 or -1
typedef TForm* (*GetExerFormAddressFn)();
typedef TForm* (*GetPropFormAddressFn)();
typedef TPanel* (*GetPanelAddressFn)();
typedef void (*FinalizeScriptFormsFn)();
typedef SCRIPT_INIT* (*GetScriptInfoFn)(SCRIPT_INIT* record);
typedef int (*SetCallbackFunctionFn)(TRN_CALLBACK callback);  // always 0
}

static_assert(sizeof(SCRIPT_INIT) == 160);
static_assert(offsetof(SCRIPT_INIT, category) == 0);
static_assert(offsetof(SCRIPT_INIT, name) == 50);
static_assert(offsetof(SCRIPT_INIT, code) == 130);

static_assert(offsetof(TRN_RESULTS, date) == 0);
static_assert(offsetof(TRN_RESULTS, workTime) == 8);
static_assert(offsetof(TRN_RESULTS, pauseTime) == 16);
static_assert(offsetof(TRN_RESULTS, hostValue1) == 24);
static_assert(offsetof(TRN_RESULTS, hostValue2) == 28);
static_assert(offsetof(TRN_RESULTS, levelStart) == 32);
static_assert(offsetof(TRN_RESULTS, levelStop) == 36);
static_assert(offsetof(TRN_RESULTS, correct) == 40);
static_assert(offsetof(TRN_RESULTS, incorrect) == 44);
static_assert(offsetof(TRN_RESULTS, total) == 48);
static_assert(offsetof(TRN_RESULTS, timeExp) == 52);
static_assert(offsetof(TRN_RESULTS, pausesUsed) == 56);
static_assert(offsetof(TRN_RESULTS, repetUsed) == 60);
static_assert(offsetof(TRN_RESULTS, correctionUsed) == 64);
static_assert(offsetof(TRN_RESULTS, score) == 68);
static_assert(offsetof(TRN_RESULTS, minReaction) == 72);
static_assert(offsetof(TRN_RESULTS, maxReaction) == 76);
static_assert(offsetof(TRN_RESULTS, meanReaction) == 80);
static_assert(sizeof(AnsiString) == sizeof(void*));
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(offsetof(TRN_RESULTS, script) == 84);
static_assert(offsetof(TRN_RESULTS, props) == 88);
static_assert(offsetof(TRN_RESULTS, percent) == 96);
static_assert(offsetof(TRN_RESULTS, userBreak) == 104);
static_assert(sizeof(TRN_RESULTS) == 112);
#else
static_assert(offsetof(TRN_RESULTS, script) == 88);
static_assert(offsetof(TRN_RESULTS, props) == 96);
static_assert(offsetof(TRN_RESULTS, percent) == 104);
static_assert(offsetof(TRN_RESULTS, userBreak) == 112);
static_assert(sizeof(TRN_RESULTS) == 120);
#endif
