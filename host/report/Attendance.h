#pragma once
// How often a patient trained: trainings and minutes per ISO week (weeks begin on Monday; week 1
// of a year is the week with its first Thursday, so 28.12.2026 - 03.01.2027 is week 53 of 2026)
// over a period, and the gaps of more than two weeks between trainings. A training belongs to the
// local day it started on (time zone and daylight-saving changes included); its minutes are its
// duration as the module measured it. Every training counts, those without answers too: the
// patient came.
#include <optional>
#include <string>
#include <vector>

#include "store/TrainingRecord.h"

struct AttendanceWeek {
    int isoYear = 0;
    int isoWeek = 0;    // 1..53
    double monday = 0;  // the week's Monday (days since 30 December 1899)
    int trainings = 0;
    double minutes = 0;
    bool inGap = false;  // lies wholly within a gap of more than two weeks
};

struct AttendanceGap {
    double lastDay = 0;  // the day of the training before the gap
    double nextDay = 0;  // the day of the training after it
    int Days() const { return static_cast<int>(nextDay - lastDay); }
};

struct Attendance {
    std::vector<AttendanceWeek> weeks;  // every week of the period, oldest first, empty ones too
    std::vector<AttendanceGap> gaps;    // more than 14 days from one training's day to the next one's
    int trainings = 0;
    double minutes = 0;
};

// Days between two trainings above which a gap shows.
constexpr int kAttendanceGapDays = 14;

// The ISO week of a day: {year, week}.
struct IsoWeek {
    int year = 0;
    int week = 0;
};
IsoWeek IsoWeekOf(double day);

// `history` oldest first. The weeks run from the week of `fromDay` (else of the first training)
// to the week of `toDay` (else of the last training); days as the toolkit's dates.
Attendance MakeAttendance(const std::vector<TrainingRecord>& history, std::optional<double> fromDay = std::nullopt,
                          std::optional<double> toDay = std::nullopt);

// "2026-W53".
std::string IsoWeekWords(const AttendanceWeek& week);
// "28.12-03.01" (the week's Monday to Sunday).
std::string WeekDaysWords(const AttendanceWeek& week);
// One line for a therapist: "12 treningów, 3 h 05 min w 6 tygodniach (średnio 2 treningi i 31 min
// w tygodniu); przerwa 17 dni: 03.12.2026 - 20.12.2026".
std::string AttendanceWords(const Attendance& attendance);
