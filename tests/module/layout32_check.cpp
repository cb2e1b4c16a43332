// Compiled for a 32-bit target only (object, never linked): the headers' static assertions then
// prove the layout the host reads on that target, 112 bytes with the texts at 84 and 88, and the
// answer and state records as on every target.
#include "records/ScriptTypes.h"
#include "records/Trnanswer.h"
#include "records/Trnstate.h"

static_assert(sizeof(void*) == 4, "this file is compiled with -m32");
static_assert(sizeof(TRN_RESULTS) == 112);
static_assert(sizeof(TRN_ANSWER) == 944);
static_assert(sizeof(TRN_STATE) == 1176);
