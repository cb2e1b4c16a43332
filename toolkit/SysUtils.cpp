#include "toolkit/SysUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "toolkit/Backend.h"
#include "toolkit/Cp1250.h"
#include "toolkit/Exception.h"

// Shared by the writing and the parsing functions, so changing a separator also changes which
// input StrToTime and StrToFloat accept.
TFormatSettings FormatSettings;

namespace {

constexpr long long kMsPerDay = 86400000;
// Converts between Unix day numbers and TDateTime day counts: 2000-01-01 is Unix day 10957 and so
// day count 36526.
constexpr long long kUnixEpochDay = 25569;  // 1970-01-01 as a day count
// Day counts of 0001-01-01 and 9999-12-31.
constexpr long long kMinDay = -693593;
constexpr long long kMaxDay = 2958465;

// Days since 1970-01-01 of a proleptic Gregorian date (valid for every year, negative included).
long long DaysFromCivil(long long y, int m, int d) {
    // The year is counted from March, which puts the leap day last; January and February belong to
    // the year before.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. Taking off 399 first makes the division round down for
    // negative years: -1 gives era -1 and year 399 of that era.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // Days since 1 March: (153 * n + 2) / 5 yields the month starts 0, 31, 61, 92 and so on
    // without a table, where n is 0 for March and 11 for February.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    // No term for the 400-year rule is needed because yoe stays within 0 to 399.
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 moves the origin from 0000-03-01 to 1970-01-01. For 2000-03-01 the era is 5 and doe
    // is 0, so the result is 730485 - 719468 = 11017.
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil: it finds the 400-year era, then the year, then the month counted
// from March.
void CivilFromDays(long long z, int& year, int& month, int& day) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    // The corrections take out leap days before dividing by 365. The last one matters only on the
    // final day of an era: doe 146096 gives 145999 / 365 = 399, where 146000 would spill into year
    // 400.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp runs from 0 for March to 11 for February, so 10 and 11 wrap to January and February,
    // which the next line moves into the following calendar year.
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

bool IsLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must already be within 1 to 12, since it indexes the table directly.
int DaysInMonth(int y, int m) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// The order of the tests matters: DaysInMonth is reached only once the month is known to be a
// valid table index.
bool ValidDate(int y, int m, int d) {
    return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m);
}

// The day count and the milliseconds into that day of a value, rounded to the millisecond. The
// day count truncates toward zero and the time is the absolute fraction, which is how negative
// values are read.
bool SplitDateTime(TDateTime value, long long& day, long long& msOfDay) {
    // Rejecting NaN, infinities and huge values here keeps the product below within the range of
    // llround. The outputs are left unset on failure, so callers must test the result before using
    // them.
    if (!std::isfinite(value) || std::fabs(value) > static_cast<double>(kMaxDay + 2)) return false;
    // Rounding the whole value, not just its fraction, lets a time just short of midnight carry
    // into the next day: 0.9999999999 becomes day 1 at 0 ms rather than 24:00 on day 0.
    const long long total = std::llround(value * static_cast<double>(kMsPerDay));
    day = total / kMsPerDay;
    msOfDay = total % kMsPerDay;
    // The remainder takes the sign of the value: -1.25 gives day -1 and -21600000 ms, which is
    // read as 06:00.
    if (msOfDay < 0) msOfDay = -msOfDay;
    return true;
}

// A day count and a non-negative time of day as a value (see the header for negative days).
TDateTime Combine(long long day, double fraction) {
    // For a negative day the time moves the value away from zero: day -1 at 06:00 is -1.25, which
    // SplitDateTime takes apart the same way.
    return day < 0 ? static_cast<double>(day) - fraction : static_cast<double>(day) + fraction;
}

std::string TwoDigits(int v) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", v);
    return buffer;
}

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// Answers -1 for a character that is not a hexadecimal digit, which ParseInteger uses as its stop
// signal.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An optional sign, then decimal digits or '$' and hexadecimal digits. maxPositive is the largest
// magnitude of a positive value; a negative one may be one more.
bool ParseInteger(const std::string& text, unsigned long long maxPositive, long long& out) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    }
    // A sign or '$' with no digit after it is rejected, as is empty text.
    if (i == text.size()) return false;
    // Hexadecimal input obeys the same limits as decimal: for an int, "$FFFFFFFF" is too large
    // rather than -1.
    const unsigned long long limit = negative ? maxPositive + 1 : maxPositive;
    unsigned long long magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = base == 16 ? HexValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0) return false;
        // Tests for overflow before multiplying. With the int limit 2147483647, "2147483648" fails
        // at its last digit because 214748364 > 2147483639 / 10 = 214748363; with a minus sign the
        // limit is one higher and it passes.
        if (magnitude > (limit - static_cast<unsigned>(digit)) / static_cast<unsigned>(base)) return false;
        magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    }
    // The magnitude of the most negative value does not fit in a long long, its negation does.
    out = negative ? static_cast<long long>(0ull - magnitude) : static_cast<long long>(magnitude);
    return true;
}

// The first 15 significant decimal digits of a finite, non-negative value and its exponent:
// value = 0.d1d2d3... * 10^exponent. Zero gives "0" and exponent 1.
void SignificantDigits(double value, std::string& digits, int& exponent) {
    // Handled apart because zero has no leading significant digit; callers recognise it by the
    // text "0".
    if (value == 0) {
        digits = "0";
        exponent = 1;
        return;
    }
    char buffer[40];
    // Fourteen decimals plus the leading digit make 15 digits. 1234.5 prints as
    // 1.23450000000000e+03 and ends up as digits "12345" with exponent 4.
    std::snprintf(buffer, sizeof buffer, "%.14e", value);  // "d.dddddddddddddde+XX"
    digits.assign(1, buffer[0]);
    // The decimal point is skipped by position, so the character the C locale uses for it is not
    // examined.
    const char* p = buffer + 2;
    while (*p >= '0' && *p <= '9') digits += *p++;
    // p stands on the 'e' here and atoi reads the signed exponent after it. One is added because
    // the result is scaled as 0.d1d2..., not d1.d2....
    exponent = std::atoi(p + 1) + 1;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

std::string NonFiniteText(double value) {
    if (std::isnan(value)) return "NAN";
    return value < 0 ? "-INF" : "INF";
}

// Decimal digits of round(value * 10^decimals), rounding half away from zero on the 15-digit
// decimal form of value (finite, non-negative); no leading zeros, "0" for zero.
std::string ScaledDigits(double value, int decimals) {
    std::string digits;
    int exponent;
    SignificantDigits(value, digits, exponent);
    if (digits == "0") return "0";
    const long long keep = static_cast<long long>(exponent) + decimals;
    if (keep < 0) return "0";
    if (keep == 0) return digits[0] >= '5' ? "1" : "0";
    std::string n =
        digits.substr(0, static_cast<std::size_t>(std::min<long long>(keep, static_cast<long long>(digits.size()))));
    if (static_cast<long long>(n.size()) < keep) n.append(static_cast<std::size_t>(keep) - n.size(), '0');
    if (keep < static_cast<long long>(digits.size()) && digits[static_cast<std::size_t>(keep)] >= '5') {
        std::size_t i = n.size();
        while (i > 0 && n[i - 1] == '9') n[--i] = '0';
        if (i == 0)
            n.insert(n.begin(), '1');
        else
            ++n[i - 1];
    }
    return n;
}

// One section of a picture format.
struct Picture {
    std::string text;
    int integerPlaceholders = 0;  // '0' and '#' before the decimal point
    // Minimum width of the integer part: "#,##0" has four placeholders and a minimum of 1, "0##" a
    // minimum of 3.
    int minIntegerDigits = 0;     // placeholders from the first '0' to the point
    int maxDecimals = 0;          // placeholders after the point
    int minDecimals = 0;          // up to the last '0' after the point
    // Set by a comma anywhere before the point; its position does not matter, since groups are
    // counted in threes from the right.
    bool grouping = false;
};

// Only counts placeholders; RenderPicture walks the same text again, so both must agree on how
// quotes, points and commas are read.
Picture ParsePicture(const std::string& text) {
    Picture p;
    p.text = text;
    bool afterPoint = false;
    int firstZero = -1;  // integer placeholder index of the first '0'
    char quote = 0;
    for (char c : text) {
        // Quoted characters are literals, so a '0' or '.' between quotes does not count. Either
        // quote character is closed only by its own kind.
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '.') {
            afterPoint = true;
        } else if (c == ',') {
            if (!afterPoint) p.grouping = true;
        } else if (c == '0' || c == '#') {
            if (afterPoint) {
                ++p.maxDecimals;
                // Overwritten at each '0', so the last one decides: "0.0#0" always shows three
                // decimals, "0.0##" at least one.
                if (c == '0') p.minDecimals = p.maxDecimals;
            } else {
                if (c == '0' && firstZero < 0) firstZero = p.integerPlaceholders;
                ++p.integerPlaceholders;
            }
        }
    }
    if (firstZero >= 0) p.minIntegerDigits = p.integerPlaceholders - firstZero;
    return p;
}

// Always answers at least one section, possibly empty, so the first can be used without a check.
// Quotes stay in the text because the later passes need them, and a ';' inside quotes does not
// split.
std::vector<std::string> SplitSections(const std::string& format) {
    std::vector<std::string> sections(1);
    char quote = 0;
    for (char c : format) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            sections.emplace_back();
            continue;
        }
        sections.back() += c;
    }
    return sections;
}

// Writes the digits into the picture: the integer digits at its integer placeholders (digits
// beyond them go in front of the first one), the decimals at the decimal placeholders, every
// other character copied.
std::string RenderPicture(const Picture& p, std::string integerDigits, std::string decimalDigits) {
    if (static_cast<int>(integerDigits.size()) < p.minIntegerDigits)
        integerDigits.insert(0, static_cast<std::size_t>(p.minIntegerDigits) - integerDigits.size(), '0');
    // Optional decimals lose their trailing zeros: 1.5 under "0.0##" arrives with "500" and keeps
    // "5".
    while (static_cast<int>(decimalDigits.size()) > p.minDecimals && decimalDigits.back() == '0')
        decimalDigits.pop_back();

    const long long length = static_cast<long long>(integerDigits.size());
    std::string out;
    auto emitInteger = [&](long long index) {
        out += integerDigits[static_cast<std::size_t>(index)];
        // Digits still to come decide where a group ends: in 1234567 a separator follows the first
        // digit, with 6 remaining, and the fourth, with 3.
        const long long remaining = length - 1 - index;
        if (p.grouping && remaining > 0 && remaining % 3 == 0) out += FormatSettings.ThousandSeparator;
    };

    // Negative when there are fewer digits than placeholders; the surplus placeholders at the left
    // then write nothing. One digit under "###" gives -2, and only the third placeholder prints.
    const long long offset = length - p.integerPlaceholders;  // digits beyond the placeholders
    int placeholder = 0;
    std::size_t decimal = 0;
    bool afterPoint = false;
    bool pointSeen = false;
    char quote = 0;
    for (char c : p.text) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                out += c;
            continue;
        }
        if (c == '"' || c == '\'') {
            // Commas outside quotes are dropped here, because emitInteger places the separators
            // itself.
            quote = c;
        } else if (c == ',') {
        } else if (c == '.') {
            // A picture without integer placeholders (".00") still shows the integer digits.
            if (!pointSeen && p.integerPlaceholders == 0)
                for (long long i = 0; i < length; ++i) emitInteger(i);
            // The separator appears only if decimals are left, so 3 under "0.##" gives "3" without
            // a trailing point. Later points in the picture are ignored.
            if (!pointSeen && !decimalDigits.empty()) out += FormatSettings.DecimalSeparator;
            afterPoint = pointSeen = true;
        } else if (c == '0' || c == '#') {
            if (afterPoint) {
                if (decimal < decimalDigits.size()) out += decimalDigits[decimal++];
            } else {
                // The first placeholder also writes the digits that have none of their own: 1234
                // under a single "0" emits 1, 2 and 3 here and the 4 below.
                if (placeholder == 0)
                    for (long long i = 0; i < offset; ++i) emitInteger(i);
                const long long index = offset + placeholder;
                if (index >= 0) emitInteger(index);
                ++placeholder;
            }
        } else {
            out += c;
        }
    }
    return out;
}

// Matches '*' (any run) and '?' (one byte) under the CP1250 case mapping, backtracking only to
// the last '*', so the time stays proportional to name length times pattern length.
bool MatchesPattern(const std::string& name, const std::string& pattern) {
    if (pattern == "*.*") return true;
    std::size_t n = 0, p = 0, starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || Cp1250Lower(pattern[p]) == Cp1250Lower(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}
bool IsSeparatorOrDrive(char c) {
    return IsSeparator(c) || c == ':';
}

// Index of the last separator or drive colon, or npos.
std::size_t LastDelimiter(const std::string& path) {
    for (std::size_t i = path.size(); i > 0; --i)
        if (IsSeparatorOrDrive(path[i - 1])) return i - 1;
    return std::string::npos;
}

// Index of the extension's dot in the final component, or npos.
std::size_t ExtensionDot(const std::string& path) {
    for (std::size_t i = path.size(); i > 0; --i) {
        const char c = path[i - 1];
        // A dot at the start of the name counts too, so ".profile" is all extension. The search
        // ends at the first delimiter, so the dot in "dir.d/file" is not taken for one.
        if (c == '.') return i - 1;
        if (IsSeparatorOrDrive(c)) break;
    }
    return std::string::npos;
}

std::string DiskPath(const std::string& path) {
    return Cp1250ToUtf8(path);
}

// The conversion can lose characters, so its result may not lead back to the same file.
std::string FromDisk(const std::string& utf8) {
    std::string text;
    Utf8ToCp1250(utf8, text);  // characters outside the code page read '?'
    return text;
}

// Follows symbolic links: the answer describes the target, and a dangling link counts as a
// failure.
bool StatPath(const std::string& path, struct stat& st) {
    return ::stat(DiskPath(path).c_str(), &st) == 0;
}

TDateTime FileTimeToDateTime(const struct timespec& ts) {
    struct tm local {};
    const time_t seconds = ts.tv_sec;
    if (!localtime_r(&seconds, &local)) return 0;
    const int year = local.tm_year + 1900;
    const int month = local.tm_mon + 1;
    if (!ValidDate(year, month, local.tm_mday)) return 0;
    const long long day = DaysFromCivil(year, month, local.tm_mday) + kUnixEpochDay;
    const double secondsOfDay = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + ts.tv_nsec / 1e9;
    return Combine(day, secondsOfDay / 86400.0);
}

}  // namespace

// ---- Dates and times ----------------------------------------------------------------------------

TDateTime Now() {
    return CurrentBackend().Now();
}

TDateTime Date() {
    return std::trunc(Now());
}

// Date and Time each read the clock, so a pair taken around midnight can belong to different days;
// code that needs both parts of one moment should split a single Now().
TDateTime Time() {
    const TDateTime now = Now();
    return std::fabs(now - std::trunc(now));
}

TDateTime EncodeDate(int year, int month, int day) {
    if (!ValidDate(year, month, day)) throw EConvertError("Invalid argument to date encode");
    return static_cast<double>(DaysFromCivil(year, month, day) + kUnixEpochDay);
}

// The result is a fraction of a day: 18:00 is 64800000 / 86400000 = 0.75. The hour 24 is refused.
TDateTime EncodeTime(int hour, int min, int sec, int msec) {
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
        throw EConvertError("Invalid argument to time encode");
    const long long ms = ((hour * 60LL + min) * 60 + sec) * 1000 + msec;
    return static_cast<double>(ms) / static_cast<double>(kMsPerDay);
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
    long long days, ms;
    // The range test is needed besides SplitDateTime, whose own limit is symmetric around zero and
    // admits days before year 1. Such values answer 0, 0, 0 instead of throwing.
    if (!SplitDateTime(value, days, ms) || days < kMinDay || days > kMaxDay) {
        year = month = day = 0;
        return;
    }
    CivilFromDays(days - kUnixEpochDay, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec) {
    long long days, ms;
    // A value that cannot be split reads as midnight; ms would otherwise be unset.
    if (!SplitDateTime(value, days, ms)) ms = 0;
    hour = static_cast<int>(ms / 3600000);
    min = static_cast<int>(ms / 60000 % 60);
    sec = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

TDateTime DateTimeFromUnix(double unixSecondsLocal) {
    const double days = unixSecondsLocal / 86400.0 + static_cast<double>(kUnixEpochDay);
    // Floor, not truncation, gives Combine the non-negative fraction it needs. A linear day count
    // of -1.25 becomes day -2 and 0.75, hence -2.75, which reads as 18:00 on day -2.
    const double day = std::floor(days);
    return Combine(static_cast<long long>(day), days - day);
}

// Year, month, day order. A value outside the supported years prints as zeros in all three fields,
// because DecodeDate answers zeros.
std::string DateToStr(TDateTime value) {
    int y, m, d;
    DecodeDate(value, y, m, d);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d%c%02d%c%02d", y, FormatSettings.DateSeparator, m,
                  FormatSettings.DateSeparator, d);
    return buffer;
}

std::string TimeToStr(TDateTime value) {
    int h, m, s, ms;
    DecodeTime(value, h, m, s, ms);
    const std::string sep(1, FormatSettings.TimeSeparator);
    return TwoDigits(h) + sep + TwoDigits(m) + sep + TwoDigits(s);
}

std::string DateTimeToStr(TDateTime value) {
    return DateToStr(value) + " " + TimeToStr(value);
}

TDateTime StrToTime(const std::string& text) {
    auto fail = [&]() -> TDateTime { throw EConvertError(Quoted(text) + " is not a valid time"); };
    const char sep = FormatSettings.TimeSeparator;
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // h:mm:ss is 7 bytes, hh:mm:ss 8.
    if (text.size() != 7 && text.size() != 8) return fail();
    // Either 1 or 2. For "9:05:07" it is 1, so the separators must stand at 1 and 4, the minutes
    // start at 2 and the seconds at 5.
    const std::size_t h = text.size() - 6;  // digits of the hour
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool separator = i == h || i == h + 3;
        if (separator ? text[i] != sep : !isDigit(text[i])) return fail();
    }
    // stoi cannot fail here, since the loop above has established that these positions hold only
    // digits.
    auto field = [&](std::size_t at, std::size_t n) { return std::stoi(text.substr(at, n)); };
    const int hours = field(0, h), minutes = field(h + 1, 2), seconds = field(h + 4, 2);
    // Checked before EncodeTime so that the error quotes the offending text.
    if (hours > 23 || minutes > 59 || seconds > 59) return fail();
    return EncodeTime(hours, minutes, seconds, 0);
}

// ---- Numbers ------------------------------------------------------------------------------------

std::string IntToStr(long long value) {
    return std::to_string(value);
}

std::string IntToHex(long long value, int digits) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%llX", static_cast<unsigned long long>(value));
    std::string text = buffer;
    // digits is a minimum width, capped at 32, and never shortens: 255 with 4 gives "00FF", while
    // -1 gives sixteen F's whatever the width.
    const int width = std::min(digits, 32);
    if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
    return text;
}

bool TryStrToInt64(const std::string& text, long long& out) {
    return ParseInteger(text, static_cast<unsigned long long>(std::numeric_limits<long long>::max()), out);
}

bool TryStrToInt(const std::string& text, int& out) {
    long long value;
    // The limit of int is applied during parsing, so the cast below cannot lose anything; out
    // keeps its old value on failure.
    if (!ParseInteger(text, static_cast<unsigned long long>(std::numeric_limits<int>::max()), value)) return false;
    out = static_cast<int>(value);
    return true;
}

int StrToInt(const std::string& text) {
    int value;
    if (!TryStrToInt(text, value)) throw EConvertError(Quoted(text) + " is not a valid integer value");
    return value;
}

int StrToIntDef(const std::string& text, int def) {
    int value;
    return TryStrToInt(text, value) ? value : def;
}

std::string FloatToStr(double value) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    std::string digits;
    int exponent;
    SignificantDigits(std::fabs(value), digits, exponent);
    if (digits == "0") return "0";
    std::string out = value < 0 ? "-" : "";
    const char point = FormatSettings.DecimalSeparator;
    // Plain notation covers magnitudes from 0.0001 up to but not including 1E15; beyond that 1E15
    // and 1E-5 are written with an exponent. It is one less than the local exponent because one
    // digit stands before the point.
    if (exponent > 15 || exponent < -3) {
        out += digits[0];
        if (digits.size() > 1) out += point + digits.substr(1);
        out += "E" + std::to_string(exponent - 1);
    } else if (exponent <= 0) {
        out += "0";
        out += point;
        // Zeros between the point and the first digit: 0.00012 has digits "12" and exponent -3,
        // giving "0.000" and then "12".
        out.append(static_cast<std::size_t>(-exponent), '0');
        out += digits;
    } else {
        const auto integer = static_cast<std::size_t>(exponent);
        if (digits.size() <= integer) {
            out += digits;
            // Restores the trailing zeros that SignificantDigits removed: 1200 arrives as "12"
            // with exponent 4.
            out.append(integer - digits.size(), '0');
        } else {
            out += digits.substr(0, integer);
            out += point;
            out += digits.substr(integer);
        }
    }
    return out;
}

double StrToFloat(const std::string& text) {
    auto fail = [&]() -> double { throw EConvertError(Quoted(text) + " is not a valid floating point value"); };
    std::size_t begin = 0, end = text.size();
    while (begin < end && text[begin] == ' ') ++begin;
    while (end > begin && text[end - 1] == ' ') --end;
    // Rewrite as [-]digits[.digits][e[-]digits] for a locale-independent parse.
    std::string plain;
    std::size_t i = begin;
    auto isDigit = [&](std::size_t k) { return k < end && text[k] >= '0' && text[k] <= '9'; };
    if (i < end && (text[i] == '+' || text[i] == '-')) {
        // A leading '+' is dropped because from_chars does not accept one there, though it does in
        // the exponent.
        if (text[i] == '-') plain += '-';
        ++i;
    }
    int mantissaDigits = 0;
    for (; isDigit(i); ++i, ++mantissaDigits) plain += text[i];
    // A '.' is accepted whatever the configured separator is; thousand separators are not.
    if (i < end && (text[i] == FormatSettings.DecimalSeparator || text[i] == '.')) {
        plain += '.';
        for (++i; isDigit(i); ++i, ++mantissaDigits) plain += text[i];
    }
    // At least one digit is required on either side of the point, so "5." and ".5" pass while ".",
    // "-" and "INF" fail.
    if (mantissaDigits == 0) return fail();
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < end && (text[i] == '+' || text[i] == '-')) plain += text[i++];
        if (!isDigit(i)) return fail();
        for (; isDigit(i); ++i) plain += text[i];
    }
    if (i != end) return fail();
    double value = 0;
    const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // Also turns a number out of range, such as 1e999, into the conversion error.
    if (result.ec != std::errc() || result.ptr != plain.data() + plain.size()) return fail();
    return value;
}

std::string FormatFloat(const std::string& format, double value) {
    if (format.empty() || !std::isfinite(value)) return FloatToStr(value);
    const std::vector<std::string> sections = SplitSections(format);
    Picture picture = ParsePicture(sections[0]);
    // For 1234.5 under "#,##0.00" this yields "123450", split below into "1234" and "50" and
    // rendered with the separators as 1,234.50 when they are ',' and '.'.
    std::string scaled = ScaledDigits(std::fabs(value), picture.maxDecimals);
    // The sign depends on the rounded digits, so -0.001 under "0.00" shows no minus.
    bool negative = value < 0 && scaled != "0";
    if (negative && sections.size() > 1 && !sections[1].empty()) {
        picture = ParsePicture(sections[1]);
        // The negative section may have a different number of decimals, so the value is rounded
        // again from the original.
        scaled = ScaledDigits(std::fabs(value), picture.maxDecimals);
        negative = false;  // the negative section writes its own sign
    }
    // Chosen by the rounded digits, so small nonzero values use the zero section as well,
    // including a negative one that the second section rounded to zero.
    if (scaled == "0" && sections.size() > 2 && !sections[2].empty()) {
        picture = ParsePicture(sections[2]);
        scaled = "0";
        negative = false;
    }
    const auto decimals = static_cast<std::size_t>(picture.maxDecimals);
    // Guarantees an integer digit to split off: 0.05 with 2 decimals has the digits "5", which
    // become "005" and then "0" and "05".
    if (scaled.size() <= decimals) scaled.insert(0, decimals + 1 - scaled.size(), '0');
    std::string integerDigits = scaled.substr(0, scaled.size() - decimals);
    const std::string decimalDigits = scaled.substr(scaled.size() - decimals);
    // No digit of its own for a zero integer part; a '0' placeholder supplies one.
    integerDigits.erase(0, integerDigits.find_first_not_of('0'));
    // The sign goes before the whole picture, literals included: -5 under "$0.00" gives "-$5.00".
    return (negative ? "-" : "") + RenderPicture(picture, integerDigits, decimalDigits);
}

// ---- Strings ------------------------------------------------------------------------------------

namespace {
bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}
}  // namespace

std::string Trim(const std::string& text) {
    return TrimLeft(TrimRight(text));
}

std::string TrimLeft(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    return text.substr(i);
}

std::string TrimRight(const std::string& text) {
    std::size_t n = text.size();
    while (n > 0 && IsBlank(text[n - 1])) --n;
    return text.substr(0, n);
}

std::string StringReplace(const std::string& s, const std::string& oldPattern, const std::string& newPattern,
                          unsigned flags) {
    if (oldPattern.empty()) return s;
    const bool ignoreCase = (flags & rfIgnoreCase) != 0;
    // The case mapping keeps every byte a byte, so positions in the folded copy are positions in s.
    const std::string haystack = ignoreCase ? Cp1250LowerCase(s) : s;
    const std::string needle = ignoreCase ? Cp1250LowerCase(oldPattern) : oldPattern;
    std::string out;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = haystack.find(needle, from);
        if (at == std::string::npos) break;
        out.append(s, from, at - from);
        out += newPattern;
        from = at + needle.size();
        if (!(flags & rfReplaceAll)) break;
    }
    out.append(s, from, std::string::npos);
    return out;
}

// Changes ASCII letters only; accented CP1250 letters need AnsiUpperCase. LowerCase and
// AnsiLowerCase differ in the same way.
std::string UpperCase(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string LowerCase(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string AnsiUpperCase(const std::string& text) {
    return Cp1250UpperCase(text);
}

std::string AnsiLowerCase(const std::string& text) {
    return Cp1250LowerCase(text);
}

bool SameText(const std::string& a, const std::string& b) {
    return Cp1250SameText(a, b);
}

// ---- Paths --------------------------------------------------------------------------------------

std::string ExtractFilePath(const std::string& path) {
    const std::size_t i = LastDelimiter(path);
    // Keeps the delimiter, so the path and ExtractFileName joined together give back the input.
    return i == std::string::npos ? std::string() : path.substr(0, i + 1);
}

std::string ExtractFileDir(const std::string& path) {
    std::size_t i = LastDelimiter(path);
    if (i == std::string::npos) return std::string();
    // Keep a separator that is the root: the first character, or one after a drive or another
    // separator.
    if (i > 0 && IsSeparator(path[i]) && !IsSeparatorOrDrive(path[i - 1])) return path.substr(0, i);
    // Reached for roots and bare drives: "/x" gives "/", "C:\x" gives "C:\" and "C:x" gives "C:",
    // whereas "a/b" has returned "a" above.
    return path.substr(0, i + 1);
}

std::string ExtractFileName(const std::string& path) {
    const std::size_t i = LastDelimiter(path);
    return i == std::string::npos ? path : path.substr(i + 1);
}

std::string ExtractFileExt(const std::string& path) {
    const std::size_t dot = ExtensionDot(path);
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

// ext must bring its own dot; an empty ext removes the extension, and a path without one gets ext
// appended.
std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    const std::size_t dot = ExtensionDot(path);
    return (dot == std::string::npos ? path : path.substr(0, dot)) + ext;
}

// A drive colon is not a trailing delimiter here, so "C:" becomes "C:/"; an empty path becomes
// "/".
std::string IncludeTrailingPathDelimiter(const std::string& path) {
    if (!path.empty() && IsSeparator(path.back())) return path;
    return path + "/";
}

// ---- Files --------------------------------------------------------------------------------------

bool FileExists(const std::string& path) {
    struct stat st;
    return StatPath(path, st) && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return StatPath(path, st) && S_ISDIR(st.st_mode);
}

bool CreateDir(const std::string& path) {
    return !path.empty() && ::mkdir(DiskPath(path).c_str(), 0777) == 0;
}

bool RemoveDir(const std::string& path) {
    return !path.empty() && ::rmdir(DiskPath(path).c_str()) == 0;
}

bool DeleteFile(const std::string& path) {
    struct stat st;
    const std::string disk = DiskPath(path);
    // lstat looks at the link itself, so a symbolic link to a directory can be deleted without
    // touching its target, while real directories are left to RemoveDir.
    if (::lstat(disk.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return ::unlink(disk.c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
    const std::string a = DiskPath(from), b = DiskPath(to);
    // The kernel checks and renames in one step, so an existing target is never overwritten.
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return true;
    // Other errors, such as an existing target, are final; only an unsupported flag or call leads
    // to the fallback.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace flag: check first (racy, but nothing else renames here).
    struct stat st;
    // lstat makes a dangling link count as an existing target, which stat would miss.
    if (::lstat(b.c_str(), &st) == 0) return false;
    return ::rename(a.c_str(), b.c_str()) == 0;
}

bool AppendToFile(const std::string& path, const std::string& bytes) {
    const int fd = ::open(DiskPath(path).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = true;
    std::size_t done = 0;
    // write may take only part of the bytes, so the loop goes on from done. On failure, bytes
    // already written stay in the file.
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            ok = false;
    }
    // Some file systems report a write error only on close, so its result counts.
    if (::close(fd) != 0) ok = false;
    return ok;
}

bool ReadFileBytes(const std::string& path, std::string& bytes) {
    bytes.clear();
    const int fd = ::open(DiskPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // Checked on the open descriptor, so the test and the reads concern the same file; a directory
    // is refused here.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            bytes.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0)
            break;
        else if (errno != EINTR)
            ok = false;
    }
    ::close(fd);
    // Callers get the whole file or nothing, never a partial read.
    if (!ok) bytes.clear();
    return ok;
}

std::vector<TSearchRec> FindFiles(const std::string& dir, const std::string& pattern) {
    std::vector<TSearchRec> found;
    std::string folder = DiskPath(dir.empty() ? std::string(".") : dir);
    DIR* d = ::opendir(folder.c_str());
    if (!d) return found;
    if (folder.back() != '/') folder += '/';
    while (const dirent* entry = ::readdir(d)) {
        const std::string diskName = entry->d_name;
        if (diskName.empty() || diskName[0] == '.') continue;
        const std::string name = FromDisk(diskName);
        if (!MatchesPattern(name, pattern)) continue;
        struct stat st;
        if (::stat((folder + diskName).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        found.push_back(
            {name, FileTimeToDateTime(st.st_mtim), static_cast<long long>(st.st_size), (st.st_mode & S_IWUSR) == 0});
    }
    ::closedir(d);
    std::sort(found.begin(), found.end(), [](const TSearchRec& a, const TSearchRec& b) { return a.Name < b.Name; });
    return found;
}

bool SetFileTime(const std::string& path, TDateTime localTime) {
    long long day, ms;
    if (!SplitDateTime(localTime, day, ms) || day < kMinDay || day > kMaxDay) return false;
    int year, month, dayOfMonth;
    CivilFromDays(day - kUnixEpochDay, year, month, dayOfMonth);
    struct tm local {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = dayOfMonth;
    local.tm_hour = static_cast<int>(ms / 3600000);
    local.tm_min = static_cast<int>(ms / 60000 % 60);
    local.tm_sec = static_cast<int>(ms / 1000 % 60);
    local.tm_isdst = -1;  // let the time zone decide whether daylight saving applies
    errno = 0;
    const time_t seconds = std::mktime(&local);
    if (seconds == static_cast<time_t>(-1) && errno != 0) return false;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // the access time stays
    times[1].tv_sec = seconds;
    times[1].tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    return ::utimensat(AT_FDCWD, DiskPath(path).c_str(), times, 0) == 0;
}

std::string RunningProgramPath() {
    std::string buffer(256, '\0');
    while (true) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return std::string();
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string ParamStr0() {
    return FromDisk(RunningProgramPath());
}

std::string ProgramDirectory() {
    return ExtractFileDir(ParamStr0());
}

bool GetEnvironmentVariable(const std::string& name, std::string& value) {
    // An environment name cannot contain '=', and a NUL would cut it short in c_str() and look up
    // a different variable.
    if (name.empty() || name.find('=') != std::string::npos || name.find('\0') != std::string::npos) return false;
    const char* raw = std::getenv(DiskPath(name).c_str());
    if (!raw) return false;
    // A variable that is set but empty answers true with empty text; value is left alone when the
    // answer is false.
    value = FromDisk(raw);
    return true;
}
