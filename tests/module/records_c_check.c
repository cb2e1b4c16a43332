/* The module's plain-C records as a C host includes them: compiled as C11 (and, by the test, for
 * a 32-bit target), so a C++ construct in them or a layout that differs between targets fails the
 * build. Their static assertions fix every offset. */
#include "records/Trnanswer.h"
#include "records/Trnstate.h"

TRN_LAYOUT_CHECK(sizeof(TRN_ANSWER) == 944);
TRN_LAYOUT_CHECK(sizeof(TRN_STATE) == 1176);
