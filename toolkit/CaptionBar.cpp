/*
 * Paints a title bar inside the form and turns the left button on it into moving or closing that
 * form. MouseDown decides which of the two a press starts and sets closePressed_ or dragging_;
 * MouseMove acts on dragging_ alone, and MouseUp ends both. Painting and hit testing share the
 * rectangle from CloseBox, so they cannot drift apart.
 */
#include "toolkit/CaptionBar.h"

namespace {
constexpr int kBarHeight = 18;
constexpr int kTextLeft = 4;
constexpr int kBoxWidth = 16, kBoxHeight = 14, kBoxMargin = 2;
}  // namespace

TCaptionBar::TCaptionBar(TComponent* owner) : TGraphicControl(owner) {
    SetHeight(kBarHeight);
    SetAlign(TAlign::alTop);
}

// On a bar 200 wide and 18 high this gives {182, 2, 198, 16}.
TRect TCaptionBar::CloseBox() const {
    const int right = Width() - kBoxMargin;
    const int top = (Height() - kBoxHeight) / 2;
    return {right - kBoxWidth, top, right, top + kBoxHeight};
}

void TCaptionBar::Paint() {
    TCanvas& c = *Canvas();
    const TRect all = ClientRect();
    c.Brush.Style = TBrushStyle::bsSolid;
    c.Brush.Color = clActiveCaption;
    c.FillRect(all);

    TRect box = CloseBox();
    c.Brush.Color = clBtnFace;
    c.FillRect(box);
    TRect edge = box;
    if (closePressed_) {
        c.Frame3D(edge, cl3DDkShadow, clBtnHighlight, 1);
    } else {
        c.Frame3D(edge, clBtnHighlight, cl3DDkShadow, 1);
        c.Frame3D(edge, cl3DLight, clBtnShadow, 1);
    }
    // The cross: two strokes two pixels wide, one pixel further when pressed.
    const int shift = closePressed_ ? 1 : 0;
    const int x0 = box.Left + 4 + shift, y0 = box.Top + 3 + shift;
    const int x1 = box.Right - 5 + shift, y1 = box.Bottom - 4 + shift;
    c.Pen.Color = clBtnText;
    c.Pen.Width = 1;
    for (int d = 0; d < 2; ++d) {
        c.MoveTo(x0 + d, y0);
        c.LineTo(x1 + d + 1, y1 + 1);
        c.MoveTo(x1 + d, y0);
        c.LineTo(x0 + d - 1, y1 + 1);
    }

    TForm* form = ParentForm();
    std::string text = form ? form->Caption() : std::string();
    c.Font.SetName("MS Sans Serif");
    c.Font.SetSize(8);
    c.Font.SetStyle(fsBold);
    c.Font.SetColor(clCaptionText);
    const int room = box.Left - 2 - kTextLeft;
    // The width is measured with the dots included. If not even one letter fits beside them, the
    // text ends up as the dots alone.
    if (c.TextWidth(text) > room) {
        while (!text.empty() && c.TextWidth(text + "...") > room) text.pop_back();
        text += "...";
    }
    c.Brush.Style = TBrushStyle::bsClear;
    const TRect textArea{kTextLeft, 0, box.Left - 2, Height()};
    c.TextRect(textArea, kTextLeft, (Height() - c.TextHeight(text)) / 2, text);
}

void TCaptionBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != TMouseButton::mbLeft) return;
    if (CloseBox().Contains(x, y)) {
        closePressed_ = true;
        Invalidate();
        return;
    }
    dragging_ = true;
    // grab_ stays fixed during the drag because the bar moves along: taken at x 50 with the
    // pointer now at 53, the form moves by 3 and the pointer is at 50 again.
    grab_ = {x, y};
}

void TCaptionBar::MouseMove(TShiftState shift, int x, int y) {
    TGraphicControl::MouseMove(shift, x, y);
    // The left button must also still be down, so a release that never arrived here does not leave
    // the form following the pointer.
    if (!dragging_ || !(shift & ssLeft)) return;
    // The pointer keeps its place on the bar: the form follows it by what it moved.
    if (TForm* form = ParentForm())
        if (x != grab_.X || y != grab_.Y)
            form->SetBounds(form->Left() + x - grab_.X, form->Top() + y - grab_.Y, form->Width(), form->Height());
}

void TCaptionBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseUp(button, shift, x, y);
    if (button != TMouseButton::mbLeft) return;
    dragging_ = false;
    if (!closePressed_) return;
    // Reset before Close, so a form that stays open shows the raised box again. A release outside
    // the box cancels the closing.
    closePressed_ = false;
    Invalidate();
    if (CloseBox().Contains(x, y))
        if (TForm* form = ParentForm()) form->Close();
}

// The form owns all three controls, while the parents nest: the frame panel holds the bar and the
// client panel. Realign places alTop before alClient, so the client panel gets what the bar
// leaves.
TPanel* AddDrawnDialogFrame(TForm& form) {
    form.SetBorderStyle(TFormBorderStyle::bsNone);
    auto* frame = new TPanel(&form);
    frame->SetParent(&form);
    frame->SetAlign(TAlign::alClient);
    frame->SetCaption("");
    frame->SetBevelOuter(bvRaised);
    frame->SetBevelInner(bvRaised);
    frame->SetBorderWidth(1);
    auto* bar = new TCaptionBar(&form);
    bar->SetParent(frame);
    auto* client = new TPanel(&form);
    client->SetParent(frame);
    client->SetAlign(TAlign::alClient);
    client->SetCaption("");
    client->SetBevelOuter(bvNone);
    return client;
}
