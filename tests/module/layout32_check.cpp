// Compiled for a 32-bit target only (object, never linked): the header's static assertions then
// prove the layout the host reads on that target, 112 bytes with the texts at 84 and 88.
#include "records/ScriptTypes.h"

static_assert(sizeof(void*) == 4, "this file is compiled with -m32");
static_assert(sizeof(TRN_RESULTS) == 112);
