#pragma once
// Wall-clock times for the records, from the toolkit's clock (the only clock the host reads, so a
// headless run with virtual time gives virtual times here too).
#include <cstdint>

// Milliseconds since 1970 (UTC) of a toolkit date-time, which is local time. In the hour a
// daylight-saving change repeats, the earlier reading is taken.
int64_t UnixMsOfLocal(double localDateTime);

// Now, as milliseconds since 1970 (UTC).
int64_t WallClockUnixMs();
