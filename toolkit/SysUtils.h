#pragma once
#include <string>
#include <vector>

// Run-time helpers: dates and times, number texts, string utilities, paths and file services.
// Every text is the module's 8-bit CP1250 text; the file services convert paths to UTF-8 for the
// operating system.

// ---- Dates and times ----------------------------------------------------------------------------

// Days since 30 December 1899, local time; the fraction is the time of day. A value before that
// day is negative in its day count while its fraction still counts forward from midnight
// (-1.25 is 29 December 1899, 06:00).
using TDateTime = double;

// The fixed formats used on this platform (Polish regional settings).
struct TFormatSettings {
    char DecimalSeparator = ',';
    char ThousandSeparator = '\xA0';  // no-break space in CP1250
    char DateSeparator = '-';
    char TimeSeparator = ':';
};
extern TFormatSettings FormatSettings;

// The clock of the current backend (CurrentBackend().Now()); throws Exception with no backend.
TDateTime Now();
TDateTime Date();  // Now() truncated to the day
TDateTime Time();  // the fraction of Now()

// Years 1..9999; throws EConvertError for a date that does not exist.
TDateTime EncodeDate(int year, int month, int day);
// hour 0..23, min and sec 0..59, msec 0..999; throws EConvertError otherwise.
TDateTime EncodeTime(int hour, int min, int sec, int msec);
// Both decode the value rounded to the millisecond, so a time a hair below midnight belongs to the
// next day in both. A value outside years 1..9999 (or not finite) decodes as all zeros.
void DecodeDate(TDateTime value, int& year, int& month, int& day);
// Of the fraction; a negative value uses its absolute fraction (-0.25 is 06:00).
void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec);
// For backends: seconds since 1970-01-01 00:00, already local time.
TDateTime DateTimeFromUnix(double unixSecondsLocal);

std::string DateToStr(TDateTime value);      // "2026-12-22" (DateSeparator)
std::string TimeToStr(TDateTime value);      // "09:41:07" (TimeSeparator; milliseconds dropped)
std::string DateTimeToStr(TDateTime value);  // "2026-12-22 09:41:07", the time always shown
// "h:mm:ss" or "hh:mm:ss" with hours 0..23 and minutes, seconds 0..59; throws EConvertError
// ("'24:00:00' is not a valid time") on anything else, surrounding blanks included.
TDateTime StrToTime(const std::string& text);

// ---- Numbers ------------------------------------------------------------------------------------

std::string IntToStr(long long value);
// Upper-case, zero padded to at least digits (at most 32); a negative value shows its 64-bit
// two's complement.
std::string IntToHex(long long value, int digits);
// An optional '+' or '-', then decimal digits or '$' and hexadecimal digits; nothing else, no
// blanks. Throws EConvertError ("'abc' is not a valid integer value") otherwise, also when the
// value does not fit in 32 bits.
int StrToInt(const std::string& text);
int StrToIntDef(const std::string& text, int def);
bool TryStrToInt(const std::string& text, int& out);  // out untouched on failure
bool TryStrToInt64(const std::string& text, long long& out);

// General format: up to 15 significant digits, DecimalSeparator, no grouping; an exponent only
// below 0.0001 or from 1E15 on ("0,5", "99", "1E20", "1,5E-7").
std::string FloatToStr(double value);
// An optional sign, digits with DecimalSeparator or '.', an optional exponent; blanks around are
// allowed. Throws EConvertError ("'x' is not a valid floating point value") otherwise.
double StrToFloat(const std::string& text);
// Picture formats: '0' a digit, '#' a digit only where needed, ',' in the integer part turns on
// grouping with ThousandSeparator, '.' marks where DecimalSeparator goes; text in quotes and other
// characters are copied. Up to three sections separated by ';': positive, negative (written
// without a sign of its own), zero. The value is first taken to 15 significant digits and then
// rounded half away from zero, so 3.005 with two decimals gives "3,01". An empty format gives
// FloatToStr. Example: FormatFloat("#,##0.00", 1234.5) == "1\xA0" "234,50".
std::string FormatFloat(const std::string& format, double value);

// ---- Strings ------------------------------------------------------------------------------------

// Remove bytes <= ' ' (blanks and control characters) from both ends / the start / the end.
std::string Trim(const std::string& text);
std::string TrimLeft(const std::string& text);
std::string TrimRight(const std::string& text);

enum TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
// Replaces the first (or with rfReplaceAll every) occurrence; rfIgnoreCase compares under the
// CP1250 case mapping. An empty oldPattern changes nothing.
std::string StringReplace(const std::string& s, const std::string& oldPattern, const std::string& newPattern,
                          unsigned flags);

std::string UpperCase(const std::string& text);             // ASCII letters only
std::string LowerCase(const std::string& text);             // ASCII letters only
std::string AnsiUpperCase(const std::string& text);         // CP1250 mapping
std::string AnsiLowerCase(const std::string& text);         // CP1250 mapping
bool SameText(const std::string& a, const std::string& b);  // CP1250 case-insensitive

// ---- Paths --------------------------------------------------------------------------------------
// Both '/' and '\\' separate path components (archive entry names use '\\', disk paths use '/');
// a ':' ends a drive ("C:").

std::string ExtractFilePath(const std::string& path);  // up to and including the last separator
// ExtractFilePath without its trailing separator, unless that separator is the root ("/x" -> "/",
// "C:\\x" -> "C:\\").
std::string ExtractFileDir(const std::string& path);
std::string ExtractFileName(const std::string& path);
// From the last '.' of the final component, dot included; "" if there is none.
std::string ExtractFileExt(const std::string& path);
std::string ChangeFileExt(const std::string& path, const std::string& ext);
std::string IncludeTrailingPathDelimiter(const std::string& path);  // adds '/' unless it ends in '/' or '\\'

// ---- Files --------------------------------------------------------------------------------------
// CP1250 paths, converted to UTF-8 for the operating system. None throws; failures answer false
// or an empty result.

bool FileExists(const std::string& path);  // a regular file (symbolic links followed)
bool DirectoryExists(const std::string& path);
bool CreateDir(const std::string& path);   // one level; false if the parent is missing or it exists
bool RemoveDir(const std::string& path);   // an empty folder
bool DeleteFile(const std::string& path);  // not a folder
// False when the target already exists: nothing is replaced.
bool RenameFile(const std::string& from, const std::string& to);
// Creates the file if missing; opens, appends all bytes, closes.
bool AppendToFile(const std::string& path, const std::string& bytes);
// The whole file; bytes is emptied on failure.
bool ReadFileBytes(const std::string& path, std::string& bytes);

struct TSearchRec {
    std::string Name;  // file name only, CP1250 (characters CP1250 cannot hold read '?')
    TDateTime Time;    // last modification, local time
    long long Size;    // bytes
    bool ReadOnly;     // no write permission for the owner
};
// The regular, non-hidden files (name not starting with '.') of dir whose names match pattern
// ('*' any run, '?' one character, case-insensitive under CP1250; "*.*" matches every name).
// Folders are not listed; a missing folder gives an empty list. Sorted by name (bytes).
std::vector<TSearchRec> FindFiles(const std::string& dir, const std::string& pattern);
// Sets the last-modification time; false on failure.
bool SetFileTime(const std::string& path, TDateTime localTime);

std::string ParamStr0();         // the running program's own path, CP1250
std::string ProgramDirectory();  // its directory, without a trailing '/'
// The running program's own path as the file system spells it (UTF-8); empty when unknown.
std::string RunningProgramPath();

// The value of an environment variable (name and value CP1250); false when it is not set. The
// value ends at its first NUL.
bool GetEnvironmentVariable(const std::string& name, std::string& value);
