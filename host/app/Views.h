#pragma once
// The host window's own controls, drawn with the toolkit canvas so they look the same in the
// real window and in headless pictures: a list of rows to choose from, a table, and the plot of a
// patient's trainings.
#include <functional>
#include <string>
#include <vector>

#include "report/PlotModel.h"
#include "report/ReactionPlot.h"
#include "toolkit/Controls.h"

// A list of one-line rows (CP1250); a click chooses a row. The chosen row is kept in view.
class TRowList : public TGraphicControl {
public:
    explicit TRowList(TComponent* owner);
    void SetRows(std::vector<std::string> rows);
    const std::vector<std::string>& Rows() const { return rows_; }
    int Selected() const { return selected_; }
    void SetSelected(int index);  // -1: none; fires nothing
    std::function<void(int index)> OnSelect;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

    static constexpr int kRowHeight = 18;

protected:
    void Paint() override;

private:
    int FirstShown() const;
    std::vector<std::string> rows_;
    int selected_ = -1;
};

// A table with a header row; the newest rows (the last ones) are shown when not all fit, and the
// mouse wheel turns back to older ones (three rows a notch) and forward again. A table of a list
// whose first rows matter most (SetTopFirst) shows them first instead and the wheel turns on to
// the later ones. A click on a column's heading tells OnHeaderClick its index.
class TTable : public TGraphicControl {
public:
    struct Column {
        std::string title;  // CP1250
        int width;
    };
    explicit TTable(TComponent* owner);
    void SetColumns(std::vector<Column> columns);
    void SetRows(std::vector<std::vector<std::string>> rows);  // CP1250 cells
    void SetEmptyText(const std::string& text) { empty_ = text; }
    int RowCount() const { return static_cast<int>(rows_.size()); }
    const std::vector<std::vector<std::string>>& Rows() const { return rows_; }
    int RowsShown() const;
    // The index of the first row shown (0 when all fit); new rows show the newest again.
    int FirstShown() const;
    bool MouseWheel(TShiftState shift, int notches, int x, int y) override;
    // After the wheel moved the rows shown.
    TNotifyEvent OnScroll;
    // A click on a row chooses it (drawn highlighted) and tells OnSelect its index; -1: none.
    int Selected() const { return selected_; }
    void SetSelected(int index);  // fires nothing
    std::function<void(int index)> OnSelect;
    void SetTopFirst(bool topFirst);
    std::function<void(int column)> OnHeaderClick;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

    static constexpr int kRowHeight = 17;

protected:
    void Paint() override;

private:
    std::vector<Column> columns_;
    std::vector<std::vector<std::string>> rows_;
    std::string empty_;
    int back_ = 0;  // rows left out below the ones shown, towards the newest (above them when top first)
    bool topFirst_ = false;
    int selected_ = -1;
};

// Score (left axis, -100..100) and level reached (right axis) per training, dates below.
class TPlotView : public TGraphicControl {
public:
    explicit TPlotView(TComponent* owner);
    void SetModel(PlotModel model);
    const PlotModel& Model() const { return model_; }

    static constexpr TColor kScoreColor = 0xB05010;  // blue
    static constexpr TColor kLevelColor = 0x1080E0;  // orange
    static constexpr TColor kGoalColor = 0x308030;   // green: a goal's line at its level

protected:
    void Paint() override;

private:
    PlotModel model_;
};

// The reaction time per level over the trainings (report/ReactionPlot.h): a coloured line per
// level, the trainings' numbers below, milliseconds on the left, the levels' legend on top.
class TReactionPlotView : public TGraphicControl {
public:
    explicit TReactionPlotView(TComponent* owner);
    void SetModel(ReactionPlotModel model);
    const ReactionPlotModel& Model() const { return model_; }

protected:
    void Paint() override;

private:
    ReactionPlotModel model_;
};
