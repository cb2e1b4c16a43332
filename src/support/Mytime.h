#pragma once
#include <cstdint>
#include <string>

// Conversions between whole seconds, "hh:mm:ss" texts and time values (days as a double, the
// fraction being the time of day).

// Whole seconds of the time-of-day part of t: the day count is ignored (25 hours give 3600) and a
// fraction of a second is dropped (59.999 s give 59). The value is first rounded to the
// millisecond, as the toolkit's time decoding does.
int32_t SecondsOfTime(double t);

// hours:minutes:seconds, each at least two digits ("00:01:15"); hours may take more (360000 s give
// "100:00:00"). seconds >= 0.
std::string FormatSeconds(int32_t seconds);

// seconds / 86400 days, for 0 <= seconds < 86400. A value outside a day cannot be a time of day:
// throws EConvertError ("'24:00:00' is not a valid time").
double TimeOfSeconds(int32_t seconds);
