/* The compile-time layout checks of the plain-C records, in C and in C++ alike. */
#ifndef TVX_RECORDS_TRNLAYOUT_H
#define TVX_RECORDS_TRNLAYOUT_H

#ifdef __cplusplus
#define TRN_LAYOUT_CHECK(condition) static_assert(condition, #condition)
#else
#define TRN_LAYOUT_CHECK(condition) _Static_assert(condition, #condition)
#endif

#endif
