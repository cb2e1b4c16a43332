#pragma once
// A small strip of the history page: how often the patient trained over the period shown, one
// column per ISO week (a bar as high as its trainings, their count below when it fits), the
// weeks of a gap of more than two weeks tinted, and the period's figures in words above.
#include "report/Attendance.h"
#include "toolkit/Controls.h"

class TAttendanceStrip : public TGraphicControl {
public:
    explicit TAttendanceStrip(TComponent* owner);
    void SetAttendance(Attendance attendance);
    const Attendance& Shown() const { return attendance_; }
    // How many of the latest weeks the strip has room for (the rest are left out at the left).
    int WeeksShown() const;

    static constexpr TColor kBarColor = 0x3C9C5C;  // green
    static constexpr TColor kGapColor = 0xD6DCFA;  // light red
    static constexpr int kMinWeekWidth = 8;

protected:
    void Paint() override;

private:
    Attendance attendance_;
};
