#pragma once
// The period a therapist chooses, in local days: the same words and the same trainings for the
// window's history page, `report --from --to` and `export --from --to`.
#include <cstdint>
#include <optional>
#include <string>

#include "store/Store.h"

// A day typed as YYYY-MM-DD or DD.MM.YYYY (surrounding blanks allowed), as "YYYY-MM-DD"; nullopt
// when it is neither or names no day (31.02.2027).
std::optional<std::string> ReadDay(const std::string& typed);

// The day "YYYY-MM-DD" as the toolkit's date (days since 30 December 1899, midnight).
double DayNumber(const std::string& day);
// The local day a date-time falls on, as "YYYY-MM-DD".
std::string DayText(double dateTime);
// "DD.MM.YYYY" of a "YYYY-MM-DD" day.
std::string DayWordsOf(const std::string& day);
// The local day of a wall-clock time (milliseconds since 1970, UTC), as the toolkit's date.
double LocalDayOfUnixMs(int64_t unixMs);

// Milliseconds since 1970 of the local midnight that begins the day "YYYY-MM-DD" (on a day whose
// midnight a clock change skips, the first moment of the day).
int64_t LocalMidnightUnixMs(const std::string& day);

// The trainings from the day `from` to the day `to`, both included, each typed as ReadDay takes
// it; an empty (or blank) text leaves that end open.
struct Period {
    std::string from, to;  // "YYYY-MM-DD", "" for an open end
    HistoryFilter filter;  // started at or after the midnight beginning `from`, before the one ending `to`
};
enum class PeriodProblem { None, BadFrom, BadTo, FromAfterTo };
// Sets `period` when the texts make one; the caller words the problem in its own language.
PeriodProblem ReadPeriod(const std::string& fromTyped, const std::string& toTyped, Period& period);
