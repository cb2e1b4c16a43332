#include "app/WallClock.h"

#include <cmath>
#include <ctime>

#include "toolkit/SysUtils.h"

int64_t UnixMsOfLocal(double local) {
    constexpr double kUnixEpochDays = 25569.0;  // 1 January 1970 counted from 30 December 1899
    const double localMs = std::floor((local - kUnixEpochDays) * 86400000.0 + 0.5);
    const auto wholeSeconds = static_cast<time_t>(std::floor(localMs / 1000.0));
    const auto ms = static_cast<int64_t>(localMs - static_cast<double>(wholeSeconds) * 1000.0);
    // The local reading's fields, read as if they were UTC, then placed in the local time zone.
    std::tm fields{};
    gmtime_r(&wholeSeconds, &fields);
    fields.tm_isdst = -1;
    const time_t utc = mktime(&fields);
    return static_cast<int64_t>(utc) * 1000 + ms;
}

int64_t WallClockUnixMs() {
    return UnixMsOfLocal(Now());
}
