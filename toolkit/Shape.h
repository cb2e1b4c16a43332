#pragma once
#include "toolkit/Controls.h"

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

// A geometric figure. The pen's outline occupies exactly the outer Pen.Width pixels of the
// figure and the brush fills the inside (nothing with bsClear, so the parent shows through).
// Squares and circles use the smaller side, centred. Brush() and Pen() give write access for one
// expression (shape->Brush()->Color = clRed) and mark the shape for repainting when the expression
// changed them. 65 x 65; white solid brush, black pen 1 wide.
class TShape : public TGraphicControl {
public:
    // Write access to the brush or the pen while an expression lasts; at its end the shape is
    // repainted if the tool changed.
    template <class T>
    class Tool {
    public:
        Tool(TShape& shape, T& tool) : shape_(shape), tool_(tool), before_(tool) {}
        ~Tool() {
            if (!(tool_ == before_)) shape_.Invalidate();
        }
        Tool(const Tool&) = delete;
        Tool& operator=(const Tool&) = delete;
        T* operator->() const { return &tool_; }
        T& operator*() const { return tool_; }

    private:
        TShape& shape_;
        T& tool_;
        const T before_;
    };

    explicit TShape(TComponent* owner);

    TShapeType Shape() const { return shape_; }
    void SetShape(TShapeType s);
    Tool<TBrush> Brush() { return {*this, brush_}; }
    const TBrush* Brush() const { return &brush_; }
    Tool<TPen> Pen() { return {*this, pen_}; }
    const TPen* Pen() const { return &pen_; }

    // A rectangle (or a square on square bounds) with a solid brush and a pen, both of a colour,
    // or no pen.
    bool PaintsOpaque() const override;

protected:
    void Paint() final;

private:
    TShapeType shape_ = stRectangle;
    TBrush brush_;
    TPen pen_;
};
