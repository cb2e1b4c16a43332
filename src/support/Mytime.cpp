/*
 * Goes between seconds and time values by integer division and remainder; FormatSeconds also words
 * the error that TimeOfSeconds throws.
 */
#include "support/Mytime.h"

#include "toolkit/Exception.h"
#include "toolkit/SysUtils.h"

namespace {

constexpr int32_t kSecondsPerDay = 86400;

std::string TwoDigits(int32_t v) {
    if (v >= 0 && v <= 9) return "0" + IntToStr(v);
    return IntToStr(v);
}

}  // namespace

int32_t SecondsOfTime(double t) {
    int h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(t, h, m, s, ms);
    return h * 3600 + m * 60 + s;
}

std::string FormatSeconds(int32_t seconds) {
    // 3675 gives 3675 / 3600 = 1, then 75 / 60 = 1, then 15: "01:01:15".
    return TwoDigits(seconds / 3600) + ":" + TwoDigits(seconds % 3600 / 60) + ":" + TwoDigits(seconds % 60);
}

double TimeOfSeconds(int32_t seconds) {
    if (seconds < 0 || seconds >= kSecondsPerDay)
        throw EConvertError("'" + FormatSeconds(seconds) + "' is not a valid time");
    return static_cast<double>(seconds) / kSecondsPerDay;
}
